#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QTextBrowser;

/// The About box: the splash image, the version, the maker's notice and web
/// link, in test mode the firmware staging folder, and a hidden area for the
/// system details report.
class HxAboutDialog : public QDialog
{
    Q_OBJECT
public:
    static const char* const splashImage;
    /// Settings with the maker's notice line and web-site address.
    static const char* const legalNoticeKey;
    static const char* const webSiteKey;

    explicit HxAboutDialog(QWidget* parent);

    /// Builds the box over \a mainWindow and runs it modally.
    static int showAbout(QWidget* mainWindow);
    /// Fills and places the box over \a mainWindow, as showAbout does before it runs it.
    void prepare(QWidget* mainWindow);

    QLabel* imageLabel() const { return m_image; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* testModeLabel() const { return m_testMode; }
    QLabel* noticeLabel() const { return m_notice; }
    QLabel* linkLabel() const { return m_link; }
    QCheckBox* detailsCheckBox() const { return m_details; }
    QTextBrowser* detailsBrowser() const { return m_browser; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

private:
    void buildForm();
    static QString stagingFolderText();

    QLabel* m_image = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_testMode = nullptr;
    QLabel* m_version = nullptr;
    QCheckBox* m_details = nullptr;
    QTextBrowser* m_browser = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_link = nullptr;
};
