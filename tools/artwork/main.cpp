#include "tools/artwork/ArtWriter.h"
#include "tools/artwork/BuiltinImages.h"
#include "tools/artwork/ControlStrips.h"
#include "tools/artwork/PanelArt.h"
#include "tools/artwork/PedalLooks.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// kavri-artwork <panel folder> <built-in folder>: draws the front-panel
// artwork into the first folder and the compiled-in images into the second,
// each with a "images.qrc" listing its files for rcc.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kavri-artwork <panel folder> <built-in folder>\n");
        return 2;
    }
    const std::vector<PedalLook> looks = pedalLooks();

    ArtWriter panel(args[1]);
    writeSharedControlImages(panel);
    for (const PedalLook& look : looks) {
        writePedalImages(panel, look);
    }
    ArtWriter builtin(args[2]);
    writeBuiltinImages(builtin, looks);

    const bool listed = panel.writeQrc(QStringLiteral("images.qrc")) &&
                        builtin.writeQrc(QStringLiteral("images.qrc"));
    return listed && panel.failures() == 0 && builtin.failures() == 0 ? 0 : 1;
}
