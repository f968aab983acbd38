// The console's definitions file commands.
#include "diagnostics/HxConsoleForm.h"

#include "diagnostics/HxConDefinitionsFile.h"

#include <QDir>

// Returns an empty string as the refusal, after printing the reason, so both callers can stop
// without a message of their own. A good name comes back as a full path with the platform's
// separators.
QString HxConsoleForm::definitionsPath(const HxConArgs& args)
{
    const QString name = args.arg(1);
    // Only a plain name inside the definitions folder: no folder part of the
    // argument can send the file elsewhere.
    if (!HxConDefinitionsFile::isPlainFileName(name)) {
        print("invalid file name: ");
        print(name);
        print("\n");
        return QString();
    }
    return QDir::toNativeSeparators(QDir(m_definitionsFolder).filePath(name));
}

void HxConsoleForm::cmd_defSave(HxConArgs args)
{
    if (!checkArgCount(args, 1)) {
        return;
    }
    const QString path = definitionsPath(args);
    if (path.isEmpty()) {
        return;
    }
    // The folder may not exist before the first save. mkpath creates missing parents too and
    // succeeds when the folder is already there.
    QDir().mkpath(m_definitionsFolder);
    HxConDefinitionsFile::save(path, m_userSymbols);
}

void HxConsoleForm::cmd_defLoad(HxConArgs args)
{
    if (!checkArgCount(args, 1)) {
        return;
    }
    const QString path = definitionsPath(args);
    if (path.isEmpty()) {
        return;
    }
    // The symbol table goes in by reference, so a successful load fills m_userSymbols directly and
    // needs no further step here. Success prints nothing; each refusal has its own message.
    switch (HxConDefinitionsFile::load(path, m_userSymbols)) {
    case HxConDefinitionsFile::LoadResult::Loaded:
        break;
    case HxConDefinitionsFile::LoadResult::BadSignature:
        print("invalid file signature\n");
        break;
    case HxConDefinitionsFile::LoadResult::VersionTooOld:
        print("file version too old\n");
        break;
    case HxConDefinitionsFile::LoadResult::VersionTooNew:
        print("file version too new\n");
        break;
    case HxConDefinitionsFile::LoadResult::Damaged:
        print("damaged file, nothing loaded\n");
        break;
    }
}
