/*
 * Builds and runs a modal About box in two stages. The constructor lays out the widgets and fills
 * the two texts that come from the settings; prepare then adds what depends on the running program
 * and the main window: version, test mode text, splash picture and position. showAbout does both
 * on a dialog that lives on the stack, and blocks until it is closed. The settings are opened
 * under the application's organization and name, so both must be set before a dialog is
 * constructed.
 */
#include "app/HxAboutDialog.h"

#include "app/HxDataFolders.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

const char* const HxAboutDialog::splashImage = ":/images/res/kavri_splash.png";
const char* const HxAboutDialog::legalNoticeKey = "about/legalNotice";
const char* const HxAboutDialog::webSiteKey = "about/webSite";

namespace {

QLabel* centredLabel(QWidget* parent, const char* name, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

HxAboutDialog::HxAboutDialog(QWidget* parent) : QDialog(parent)
{
    buildForm();
}

void HxAboutDialog::buildForm()
{
    setObjectName(QStringLiteral("HxAboutDialog"));
    resize(503, 368);
    setWindowOpacity(0.95);
    setSizeGripEnabled(false);
    setWindowTitle(QString());

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(margins.left(), margins.top(), margins.right(), 5);

    auto* labels = new QVBoxLayout;
    labels->setObjectName(QStringLiteral("verticalLayout"));
    m_image = centredLabel(this, "label_3", 28);
    m_image->setScaledContents(true);
    m_image->setOpenExternalLinks(true);
    labels->addWidget(m_image, 0, Qt::AlignHCenter);
    labels->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_notice = centredLabel(this, "urlLabel_2", font().pointSize());
    m_notice->setCursor(Qt::ArrowCursor);
    m_notice->setOpenExternalLinks(true);
    m_notice->setText(QSettings().value(QLatin1String(legalNoticeKey)).toString());
    labels->addWidget(m_notice);
    labels->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_testMode = centredLabel(this, "label_4", 9);
    labels->addWidget(m_testMode);
    m_version = centredLabel(this, "label", 11);
    m_version->setText(tr("Version 0.0.0.0000"));
    labels->addWidget(m_version);
    outer->addLayout(labels);
    outer->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* details = new QVBoxLayout;
    details->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* checkRow = new QHBoxLayout;
    checkRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_details = new QCheckBox(tr("Show System Details"), this);
    m_details->setObjectName(QStringLiteral("checkBox"));
    m_details->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 140);"));
    checkRow->addWidget(m_details);
    checkRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    details->addLayout(checkRow);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("textBrowser"));
    details->addWidget(m_browser, 1);
    outer->addLayout(details, 1);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->setCenterButtons(true);
    grid->addWidget(m_buttons, 0, 1);
    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("urlLabel"));
    m_link->setTextFormat(Qt::AutoText);
    m_link->setCursor(Qt::ArrowCursor);
    m_link->setStyleSheet(QStringLiteral("color: rgb(255, 255, 127);"));
    m_link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_link->setOpenExternalLinks(true);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QString site = QSettings().value(QLatin1String(webSiteKey)).toString();
    if (!site.isEmpty()) {
        // Both values go into one arg call, so a percent sequence in the address such as %2F is
        // not taken for the second place marker, as it would be in chained calls. Escaping also
        // covers quotes, which would end the href attribute.
        m_link->setText(QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; "
                                       "color:#c99996ff;\">%2</span></a>")
                            .arg(site.toHtmlEscaped(), site.toHtmlEscaped()));
    }
    grid->addWidget(m_link, 0, 2);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }
    grid->setColumnMinimumWidth(1, 1);
    outer->addLayout(grid);

    // close() on a visible dialog ends in reject(), so exec gives Rejected (0) for OK too, and
    // showAbout's result does not tell how the box was left.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(m_details, &QCheckBox::clicked, m_browser, &QTextBrowser::setVisible);
    QMetaObject::connectSlotsByName(this);
}

int HxAboutDialog::showAbout(QWidget* mainWindow)
{
    HxAboutDialog dialog(mainWindow);
    dialog.prepare(mainWindow);
    return dialog.exec();
}

// Call this before the dialog is shown, because changing a window flag hides a visible window, and
// once per dialog: a second call would append the style text again and scale the splash to the
// size the first one left.
void HxAboutDialog::prepare(QWidget* mainWindow)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_details->hide();
    m_browser->hide();
    const QPixmap splash{QString::fromLatin1(splashImage)};
    setWindowIcon(QIcon(QStringLiteral(":/images/res/hxpm_256x256x32.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_version->setText(tr("Version ") + QCoreApplication::applicationVersion());
    m_buttons->setFocus();
    // An application without this property gives an invalid variant, which reads as false and
    // leaves the label empty.
    const bool testMode = QCoreApplication::instance()->property("testmode").toBool();
    m_testMode->setText(testMode
                            ? QStringLiteral("<small>Test Mode<br><br>FW Staging Server:<br>") +
                                  stagingFolderText() + QStringLiteral("<br><br></small>")
                            : QString());
    m_details->setStyleSheet(m_details->styleSheet() +
                             QStringLiteral(";color:#20FFFFFF;QCheckBox::indicator:unchecked "
                                            "{background-color:#E0F0000};"));

    // The splash is scaled in device pixels to stay sharp: at ratio 2 the 503 x 368 dialog gives a
    // limit of 1006 x 736, and setting the ratio on the pixmap brings its logical size back within
    // 503 x 368. This reads size(), so it has to come before setGeometry.
    const qreal ratio = mainWindow ? mainWindow->devicePixelRatioF() : 1.0;
    QPixmap scaled = splash.isNull() ? QPixmap()
                                     : splash.scaled(size() * ratio, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    m_image->setScaledContents(false);
    m_image->setPixmap(scaled);
    if (mainWindow && !scaled.isNull()) {
        // The dialog takes the picture's logical size. Centred on the main window and then moved
        // up by half its height, it ends with its bottom edge near the window's centre: 300 high
        // at centre 500, it moves from about 350-650 to 200-500.
        QRect box(QPoint(0, 0), scaled.size() / ratio);
        box.moveCenter(mainWindow->geometry().center());
        box.translate(0, -box.height() / 2);
        setGeometry(box);
    }
}

QString HxAboutDialog::stagingFolderText()
{
    // Share paths use backslashes on every platform.
    const QString index = HxDataFolders::current().stagingIndex;
    const int cut = qMax(index.lastIndexOf(QLatin1Char('/')), index.lastIndexOf(QLatin1Char('\\')));
    return index.left(cut + 1).replace(QLatin1Char('\\'), QLatin1Char('/')).toHtmlEscaped();
}
