#pragma once

#include "cmn/qt/qcmn/HxPresetDataLocations.h"

#include <QImage>
#include <QObject>
#include <QString>

class HUD;
class HxMdiEditor;
class QGraphicsItem;
class QWidget;

/// What the backups need of the window that runs them.
class HxPresetBackupsHost
{
public:
    virtual ~HxPresetBackupsHost() = default;
    /// Null until the first show made it.
    virtual HUD* hud() const = 0;
    virtual void showStatusMessage(const QString& text, int timeoutMs) = 0;
    /// After a dialog or an event pass: true when the editor (null once
    /// deleted) closed meanwhile, the user then told that the operation stopped.
    virtual bool closedMeanwhile(QWidget* editor, const QString& operation,
                                 const QString& deviceName) = 0;
    /// The item as the central view shows it, at export size.
    virtual QImage grabItemImage(QGraphicsItem* item) = 0;
};

/// A pedal's presets to and from disk for the main window: backups into the
/// pedal's own folder, a restore of one of them into the editor's table, and
/// the export of selected presets with pictures of the front panel showing each.
class HxPresetBackups : public QObject
{
    Q_OBJECT

public:
    /// Dialogs open on \a window.
    HxPresetBackups(HxPresetBackupsHost& host, QWidget* window);

    /// The pedal's own folder of backups, in the application data folder.
    static QString folderOf(const HxMdiEditor* editor);
    /// Writes a backup of the editor's presets; the overlay says whether it
    /// was written.
    void backupDevice(HxMdiEditor* editor);
    /// Lets the user pick one of the pedal's backups and restores it.
    void chooseAndRestore(HxMdiEditor* editor);
    /// Puts the backup into the editor's table as one undoable step, once the
    /// whole file has been checked; false, with the reason shown, when nothing
    /// was restored.
    bool restoreBackup(HxMdiEditor* editor, const QString& fileName);
    /// One .syx and one front-panel picture per selected preset.
    void exportPresets(HxMdiEditor* editor, const HxPresetDataLocations& locations);

private:
    HxPresetBackupsHost& m_host;
    QWidget* m_window;
};
