// A Kavri main window in a process of its own, for the tests that kill it: it
// makes one change of the collection tree, says "changed" on its output and
// runs until it is killed.
//
//   kavri_collection_child SETTINGS_ROOT APPLICATION_NAME edit|autosave
//
// edit adds a collection; autosave hands an offline Drevon editor's unsaved
// edit over as an Auto Save. The settings and folders are the test's own.
#include "app/HxMdiEditor.h"
#include "app/MdiMainWindow.h"
#include "tests/app/PresetEdit.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace {

QAction* actionNamed(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

bool handOverAnUnsavedEdit(MdiMainWindow& window)
{
    QAction* offline = actionNamed(window, QStringLiteral("Offline Drevon"));
    if (!offline) {
        return false;
    }
    offline->trigger();
    const QList<HxMdiEditor*> editors = window.editors().values();
    if (editors.size() != 1) {
        return false;
    }
    HxMdiEditor* editor = editors.first();
    renamePresetInTable(*editor, 5, QStringLiteral("UNSAVED"));
    editor->saveChangedPresets();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SETTINGS_ROOT APPLICATION_NAME edit|autosave\n", argv[0]);
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Velmari"));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    QStandardPaths::setTestModeEnabled(true);
    const QString root = QString::fromLocal8Bit(argv[1]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);

    MdiMainWindow window;
    window.show();
    // The start-up work at once, as the event loop would run it next.
    window.completeAppInit();
    const QString mode = QString::fromLocal8Bit(argv[3]);
    bool changed = false;
    if (mode == QLatin1String("edit")) {
        QAction* add = actionNamed(window, QStringLiteral("Kelvane Collection"));
        changed = add != nullptr;
        if (add) {
            add->trigger();
        }
    } else if (mode == QLatin1String("autosave")) {
        changed = handOverAnUnsavedEdit(window);
    }
    if (!changed) {
        std::fprintf(stderr, "no change made for %s\n", argv[3]);
        return 3;
    }
    std::printf("changed\n");
    std::fflush(stdout);
    return app.exec();
}
