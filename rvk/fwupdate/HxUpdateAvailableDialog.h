#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

/// Tells the user what the update server offers for a pedal: "The device
/// firmware is up to date", or "Update Available" with both versions, the
/// release notes and the choice to install.
class HxUpdateAvailableDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HxUpdateAvailableDialog(QWidget* parent);

    void setInstalledVersion(const QString& text);
    void setLatest(const QString& version, const QString& picturePath, bool offerReinit);
    /// Only http(s) links are shown: anything else would open a local file.
    void setReleaseNotesUrl(const QString& url);
    bool reinitRequested() const;

public slots:
    void on_installButton_clicked();

private:
    void buildForm();
    void updateVersionLabels();
    QFrame* makeVersionFrame(const QString& name, const QString& caption, const QString& labelName,
                             const QString& placeholder, QLabel*& valueLabel);

    QLabel* m_iconLable = nullptr;
    QLabel* m_headerLabel = nullptr;
    QFrame* m_latestVerFrame = nullptr;
    QLabel* m_latestVerLable = nullptr;
    QFrame* m_installedVerFrame = nullptr;
    QLabel* m_installedVerLable = nullptr;
    QLabel* m_releaseNotesLable = nullptr;
    QCheckBox* m_reinitPresetCheckBox = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_installButton = nullptr;
    QString m_installedVersion;
};
