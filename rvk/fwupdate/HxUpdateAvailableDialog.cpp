/*
 * Shows whether a pedal's firmware is current and, if an update exists, offers to install it. The
 * dialog starts in its "up to date" form with the update widgets hidden, and the setters reveal
 * them as facts arrive. setInstalledVersion and setLatest may come in either order, because both
 * end in updateVersionLabels, which derives colours and header from what is known so far. The
 * result is the usual accept or reject, with the reinitialize choice read separately.
 */
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The markup makes QLabel show the text as rich text, which it detects by itself.
QString green(const QString& v)
{
    return QStringLiteral("<font size= \"3\" color=\"#35DB35\"> <b>") + v +
           QStringLiteral("</b></font>");
}

QString orange(const QString& v)
{
    return QStringLiteral("<font size= \"3\" color=\"#FDB71B\"> <b>") + v +
           QStringLiteral("</b></font>");
}

// Works on a copy of the widget's own font, so family and other traits are kept while size and
// weight change.
QFont sized(QFont font, int points, bool bold)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}
} // namespace

HxUpdateAvailableDialog::HxUpdateAvailableDialog(QWidget* parent) : QDialog(parent)
{
    // Has to come first, as the lines below use the widgets it creates.
    buildForm();
    m_latestVerFrame->hide();
    m_installedVerFrame->hide();
    m_installButton->hide();
    m_reinitPresetCheckBox->setChecked(false);
    m_reinitPresetCheckBox->hide();
    m_releaseNotesLable->hide();
    // Drops the question mark button that Windows puts in a dialog's title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Builds one captioned box and hands its value label back through valueLabel, so that the text can
// be changed later. The frame is a child of the dialog and the labels are children of the frame,
// so Qt deletes them all together.
QFrame* HxUpdateAvailableDialog::makeVersionFrame(const QString& name, const QString& caption,
                                                  const QString& labelName,
                                                  const QString& placeholder, QLabel*& valueLabel)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setStyleSheet(QStringLiteral("QFrame {background-color: none;}"));
    auto* column = new QVBoxLayout(frame);
    auto* title = new QLabel(caption, frame);
    title->setFont(sized(title->font(), title->font().pointSize(), true));
    title->setStyleSheet(QStringLiteral("QLabel {background-color: none;}"));
    column->addWidget(title);
    valueLabel = new QLabel(placeholder, frame);
    valueLabel->setObjectName(labelName);
    valueLabel->setFont(sized(valueLabel->font(), 20, true));
    valueLabel->setAlignment(Qt::AlignCenter);
    valueLabel->setStyleSheet(QStringLiteral("QLabel {background-color: none;}"));
    column->addWidget(valueLabel);
    return frame;
}

void HxUpdateAvailableDialog::buildForm()
{
    setObjectName(QStringLiteral("HxUpdateAvailableDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(595, 234);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_iconLable = new QLabel(this);
    m_iconLable->setObjectName(QStringLiteral("iconLable"));
    m_iconLable->setFixedSize(100, 100);
    m_iconLable->setPixmap(QPixmap(QStringLiteral(":/images/res/round_check.png")));
    m_iconLable->setStyleSheet(QStringLiteral("background-color: none;"));
    auto* iconColumn = new QVBoxLayout();
    iconColumn->addWidget(m_iconLable);
    // The expanding spacer takes up the spare height and keeps the icon at the top of its column.
    iconColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(iconColumn, 0, 0, 3, 1);

    m_headerLabel = new QLabel(QStringLiteral("The device firmware is up to date"), this);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_headerLabel->setFont(sized(m_headerLabel->font(), 16, false));
    m_headerLabel->setStyleSheet(QStringLiteral("QLabel {background-color: none;}"));
    grid->addWidget(m_headerLabel, 0, 1);

    auto* versions = new QVBoxLayout();
    auto* frames = new QHBoxLayout();
    // The version in the placeholder is not meant to be seen: the constructor hides the frame, and
    // setLatest fills in the real text in the same call that shows it. The added spaces widen the
    // caption.
    m_latestVerFrame = makeVersionFrame(
        QStringLiteral("latestVerFrame"), QStringLiteral("LATEST VERSION:") + QString(23, ' '),
        QStringLiteral("latestVerLable"),
        QStringLiteral("<html><head/><body><p><span style=\" font-size:medium; font-weight:600; "
                       "color:#2bb62b;\">1.0.4</span></p></body></html>"),
        m_latestVerLable);
    // Here too the placeholder is replaced by updateVersionLabels, which is also what shows the
    // frame.
    m_installedVerFrame =
        makeVersionFrame(QStringLiteral("installedVerFrame"),
                         QStringLiteral("INSTALLED VERSION:") + QString(20, ' '),
                         QStringLiteral("installedVerLable"),
                         QStringLiteral("<font size= \"3\" color=\"#FF0000\"> <b>1.0.4</b></font>"),
                         m_installedVerLable);
    frames->addWidget(m_latestVerFrame);
    frames->addWidget(m_installedVerFrame);
    versions->addLayout(frames);
    m_releaseNotesLable = new QLabel(QStringLiteral("nothing to read"), this);
    m_releaseNotesLable->setObjectName(QStringLiteral("releaseNotesLable"));
    m_releaseNotesLable->setTextFormat(Qt::RichText);
    // A click on the link opens the system browser without a slot in this class, which is why
    // setReleaseNotesUrl restricts the schemes.
    m_releaseNotesLable->setOpenExternalLinks(true);
    m_releaseNotesLable->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_releaseNotesLable->setStyleSheet(QStringLiteral("QLabel {background-color: none;}"));
    versions->addWidget(m_releaseNotesLable);
    grid->addLayout(versions, 2, 1);

    m_reinitPresetCheckBox = new QCheckBox(QStringLiteral("Reinitialize presets?"), this);
    m_reinitPresetCheckBox->setObjectName(QStringLiteral("reinitPresetCheckBox"));
    m_reinitPresetCheckBox->setStyleSheet(QStringLiteral("QCheckBox {background-color: none;}"));
    grid->addWidget(m_reinitPresetCheckBox, 4, 0);

    auto* buttons = new QHBoxLayout();
    m_backButton = new QPushButton(QStringLiteral(" Back to Librarian "), this);
    m_backButton->setObjectName(QStringLiteral("pushButton"));
    m_backButton->setToolTip(QStringLiteral(
        "<html><head/><body><p>Close this dialog, do not update device.</p></body></html>"));
    m_installButton = new QPushButton(QStringLiteral(" Install the Update "), this);
    m_installButton->setObjectName(QStringLiteral("installButton"));
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_installButton);
    grid->addLayout(buttons, 4, 1);

    connect(m_backButton, &QPushButton::clicked, this, &QDialog::reject);
    // This connection is what makes the button work. The slot's name also fits Qt's connection by
    // name, so calling connectSlotsByName as well would run it twice per click.
    connect(m_installButton, &QPushButton::clicked, this,
            &HxUpdateAvailableDialog::on_installButton_clicked);
}

void HxUpdateAvailableDialog::setInstalledVersion(const QString& text)
{
    m_installedVersion = text;
    updateVersionLabels();
}

// Switches the dialog to its update form. The frame must be shown before updateVersionLabels runs,
// because that method takes the frame's state as the sign that an update exists.
void HxUpdateAvailableDialog::setLatest(const QString& version, const QString& picturePath,
                                        bool offerReinit)
{
    m_latestVerFrame->show();
    m_latestVerLable->setText(green(version));
    const QPixmap picture(picturePath);
    // A picture that cannot be loaded leaves the check mark icon in place.
    if (!picture.isNull()) {
        // Fits the picture into the 100 by 100 label without distortion; one of 400 by 200 becomes
        // 100 by 50.
        m_iconLable->setPixmap(
            picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_installButton->show();
    m_reinitPresetCheckBox->setVisible(offerReinit);
    updateVersionLabels();
}

void HxUpdateAvailableDialog::setReleaseNotesUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    // The link is passed to the system when clicked, so only web addresses become one. Anything
    // else, an empty string included, resets the label to its plain text.
    if (!parsed.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_releaseNotesLable->setText(QStringLiteral("nothing to read"));
        return;
    }
    // Encoding and escaping keep characters such as quotes and ampersands from ending the href
    // attribute early. There is a single arg call, so percent codes in the address are not
    // mistaken for placeholders.
    m_releaseNotesLable->setText(
        QStringLiteral("<html><head/><body><p><a href=\"%1\"><span style=\" "
                       "text-decoration: underline; color:#81D4FA;\">read release "
                       "notes</span></a></p></body></html>")
            .arg(parsed.toString(QUrl::FullyEncoded).toHtmlEscaped()));
}

bool HxUpdateAvailableDialog::reinitRequested() const
{
    // The box starts unchecked, so this is false if the user was never offered the choice.
    return m_reinitPresetCheckBox->isChecked();
}

void HxUpdateAvailableDialog::on_installButton_clicked()
{
    accept();
}

void HxUpdateAvailableDialog::updateVersionLabels()
{
    // Without an installed version there is nothing to compare, so its frame stays hidden and the
    // header keeps its text.
    if (m_installedVersion.isEmpty()) {
        return;
    }
    m_installedVerFrame->show();
    QString markup;
    // isHidden reports the explicit hide or show of the frame itself. isVisible would not do, as
    // it is false for every child until the dialog is on screen, and the setters may run before
    // that.
    if (m_latestVerFrame->isHidden()) {
        markup = green(m_installedVersion);
    } else {
        markup = orange(m_installedVersion);
        m_headerLabel->setText(QStringLiteral("Update Available"));
        // The label appears with the update whether or not an address was set; without one it
        // reads "nothing to read".
        m_releaseNotesLable->show();
        m_releaseNotesLable->setOpenExternalLinks(true);
    }
    m_installedVerLable->setText(markup);
}
