#pragma once

#include "panel/HxImageEntry.h"
#include "rvk/fwupdate/HxBootControl.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class HUD;
class HxDeviceConnection;
class HxDeviceDetails;
class HxBackgroundAssertLoader;
class HxDockWidget;
class HxGraphicsView;
class HxGraphicsViewZoom;
class HxLog;
class HxLogDialog;
class HxMidiData;
class HxMidiIdentity;
class HxSplashScreen;
class QGraphicsScene;
class QUndoGroup;

/// Kavri's one main window: the front-panel scene in its central view, the
/// "Device Details" and "Preset Collections" docks, the overlay and the splash.
class MdiMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MdiMainWindow(QWidget* parent = nullptr);
    ~MdiMainWindow() override;

    /// Set when construction could not complete (the artwork file is missing):
    /// the window must not be shown.
    bool quitRequested() const { return m_quitRequested; }

    QSize sizeHint() const override { return m_defaultSize; }
    QSize defaultSize() const { return m_defaultSize; }
    QPoint defaultPos() const { return m_defaultPos; }
    /// Four fifths of the screen in each direction, centred on it.
    static QRect defaultGeometry(const QRect& screen);

    HxGraphicsView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    HUD* hud() const { return m_hud; }
    HxSplashScreen* splash() const { return m_splash; }
    HxDockWidget* deviceDetailsDock() const { return m_deviceDetailsDock; }
    HxDockWidget* collectionsDock() const { return m_collectionsDock; }
    /// 0 nowhere yet, 1 main window, 2 collection tree, 3 device panel, 4 details dock.
    int focusArea() const { return m_focusArea; }

    /// Window geometry and dock layout from the settings, or the default geometry.
    void readSettings();
    void writeSettings();

    /// Zoom and pan of the view with Shift+Control; the choice is stored.
    void enableZoomAndPan(bool enable);
    /// The stored choice, off at the first start (and stored again).
    void restoreZoomPan();
    bool zoomAndPanEnabled() const { return !m_viewZoom.isNull(); }

    /// The log viewer, made on the first request to show it.
    void showLogDialog(bool show);
    /// Shows the log viewer when it was open at the last close.
    void restoreLogDialog();
    HxLogDialog* logDialog() const { return m_logDialog.get(); }

    /// Shows \a text on the splash; false when the splash is not visible, so
    /// the caller uses the overlay instead.
    bool showSplashMessage(const QString& text);

    /// One firmware update of the pedal on its own ports, from firmwarePath
    /// (a file, a URL, or empty: test firmware when offered, then the update
    /// server or a file the user picks). A pedal stuck in its boot code is
    /// updated too. Returns an HxUpdateOutcome result code; the outcome box
    /// is shown unless quiet.
    int updateDeviceFirmware(const HxDeviceConnection& connection, bool skipTestOffer,
                             const QString& firmwarePath, bool quiet);
    /// Installs a firmware image dropped on the pedal's editor once the user
    /// has agreed; an HxUpdateOutcome result code.
    int installDroppedFirmware(const HxMidiData& fw, const HxDeviceConnection& connection);
    /// text is "title,message".
    bool askYesNo(const QString& text);
    static void makeUpdateDeviceDetails(HxDeviceDetails& out, const HxMidiIdentity& identity,
                                        const QString& deviceName);
    /// The boot code's and the packets' time limits; tests shorten them.
    void setBootTimings(const HxBootTimings& timings) { m_bootTimings = timings; }
    void setFirmwarePacketTimeout(int ms) { m_packetTimeoutMs = ms; }

public slots:
    /// The start-up work of the first show: settings, overlay and splash.
    void completeAppInit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupDataPaths();
    bool checkResources();
    void setupStyle();
    void computeDefaultGeometry();
    void createScene();
    void fitSceneToView();
    void createDeviceDetailsDock();
    void createPresetCollectionsDock();
    void createSplash();
    void fadeOutVisibleSplash();
    /// Its geometry and visibility for the next start; then hidden.
    void saveLogDialogState();
    QString offerTestFirmware(const QString& deviceName, const QString& versionText);
    bool chooseFirmwareSource(const QString& deviceName, QString& path);
    bool confirmDroppedFirmware(const HxMidiData& fw, const HxDeviceConnection& connection);

    HxGraphicsView* m_view = nullptr;
    HxImageEntry m_backgroundTile;
    QGraphicsScene* m_scene = nullptr;
    HxSplashScreen* m_splash = nullptr;
    QSize m_defaultSize;
    QPoint m_defaultPos;
    std::unique_ptr<HxLog> m_log;
    // A window of its own, without parent; it reads m_log, so it goes first.
    std::unique_ptr<HxLogDialog> m_logDialog;
    HxDockWidget* m_deviceDetailsDock = nullptr;
    HxDockWidget* m_collectionsDock = nullptr;
    int m_focusArea = 0;
    QUndoGroup* m_undoGroup = nullptr;
    HUD* m_hud = nullptr;
    bool m_quitRequested = false;
    QPointer<HxGraphicsViewZoom> m_viewZoom;
    QString m_resourceFile;
    // Reads the artwork file: stopped before the file is released.
    std::unique_ptr<HxBackgroundAssertLoader> m_preloader;
    HxBootTimings m_bootTimings;
    int m_packetTimeoutMs = 2000;
};
