#pragma once

#include <QDialog>
#include <QFileSystemWatcher>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

class HxLog;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextBrowser;

/// Shows the end of the application's log file while it grows: new lines
/// are appended, error lines set in bold, the last 300 kept for the
/// clipboard. The user can pause and step the view, switch the logging
/// categories and write a marked note into the log.
class HxLogDialog : public QDialog
{
    Q_OBJECT
public:
    /// Bytes of the log read at each refresh.
    static constexpr int tailBytes = 23000;
    static constexpr int keptLineLimit = 300;
    /// The "opacity" note never makes the window fainter than this.
    static constexpr double minOpacity = 0.2;

    /// \a log may be null; it is not owned and must outlive the dialog.
    HxLogDialog(QWidget* parent, HxLog* log);
    ~HxLogDialog() override;

    void done(int r) override;
    int exec() override;

    const QStringList& keptLines() const { return m_keptLines; }
    bool isPaused() const { return m_paused; }

public slots:
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void updateRefreshButton();
    void on_checkBox_toggled(bool checked);
    void on_horizontalSlider_sliderMoved(int position);
    void on_horizontalSlider_sliderReleased();
    void on_lineEdit_returnPressed();
    void on_verbose_checkBox_clicked();
    void on_debug_checkBox_clicked();
    void on_io_checkBox_clicked();
    void setFilterRulesFromCheckbox();
    void setFilterRulesCheckboxFromFilterRulesState();
    void on_checkpoints_checkBox_clicked();
    void on_errors_checkBox_clicked();
    void toggelScreenUpdates();
    void on_checkBox_2_clicked();
    void on_checkBox_3_clicked();
    void setStayOnTop(bool stayOnTop);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    QCheckBox* addCheckBox(QLayout* row, const char* name, const char* text, bool checked);
    void watchLog();
    void startRefreshTimer(int ms);
    void refresh();
    QString newText(const QString& tail);
    void showLines(const QString& text);
    void showLine(const QString& line, bool isError);
    void countDownRefreshes();
    void writeUserMark(const QString& note);
    void applyWrap();
    QVector<QPair<QString, QCheckBox*>> categoryBoxes() const;
    QByteArray readFileTail(const QString& path, int n) const;
    QString readLogTail(bool topUp, int n) const;
    static QString environmentValue(const QString& name);
    void readSettings();
    void saveSettings();
    void placeOnScreen();

    HxLog* m_logger;
    QFrame* m_controlFrame = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QCheckBox* m_autoBox = nullptr;
    QCheckBox* m_wrapBox = nullptr;
    QCheckBox* m_stayOnTopBox = nullptr;
    QCheckBox* m_verboseBox = nullptr;
    QCheckBox* m_debugBox = nullptr;
    QCheckBox* m_checkpointsBox = nullptr;
    QCheckBox* m_errorsBox = nullptr;
    QCheckBox* m_ioBox = nullptr;
    QTextBrowser* m_text = nullptr;
    QLineEdit* m_note = nullptr;

    QStringList m_keptLines;
    QString m_lastTail;
    int m_sliderTimerId = 0;
    QSet<int> m_refreshTimers;
    QFileSystemWatcher m_watcher;
    bool m_paused = false;
    int m_pendingRefreshes = -1;
};
