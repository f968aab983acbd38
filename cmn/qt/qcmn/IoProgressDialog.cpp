/*
 * Builds a splash-style progress dialog and keeps it placed over a window. A run starts with
 * reset(), sets its range with setMax(), steps with inc() and asks cancled() between steps,
 * letting events run so that a click can arrive. The text of the one button is also state: while
 * it reads Cancel, closing the dialog counts as a cancel, and with any other text as an accept.
 * The cancel flag then holds until the next reset().
 */
#include "cmn/qt/qcmn/IoProgressDialog.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <iterator>

namespace {
constexpr int placedHeight = 148;

struct HealthBadge
{
    const char* text;
    const char* style;
};
// The index is the level given to setIoHealth; level 0 is a blank badge.
const HealthBadge healthBadges[] = {
    {"                ", "border-radius: 4px;"},
    {"  safe mode  ", "background-color: rgba(250, 84, 69, 230);border-radius: 4px;"},
    {"  workaround mode  ", "background-color: rgba(255, 0, 0, 230);border-radius: 4px;"},
};
} // namespace

IoProgressDialog::IoProgressDialog(QWidget* parent) : QDialog(parent), m_parent(parent)
{
    // Has to come first, because the calls below use the widgets it creates.
    buildForm();
    placeUnderParent();
    m_msgLabel->setOpenExternalLinks(true);
    m_label->setOpenExternalLinks(true);
    // Replaces the percentage set in buildForm with value and maximum, such as 3/10.
    m_progressBar->setFormat(QStringLiteral("%v/%m"));
    m_progressBar->setTextVisible(true);
    setWindowOpacity(0.85);
    // Replaces all window flags, which hides a visible window in Qt, so it belongs here before the
    // first show.
    setWindowFlags(Qt::SplashScreen | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setWindowIcon(QIcon(QStringLiteral(":/images/res/hxpm_256x256x32.png")));
    setIoHealth(0);
}

void IoProgressDialog::buildForm()
{
    setObjectName(QStringLiteral("IoProgressDialog"));
    // The design size; placement under the parent then sets the real one,
    // wider than the design on a wide window.
    resize(600, 183);
    setWindowTitle(QStringLiteral("Transfer Progress"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setFrameShadow(QFrame::Plain);
    m_frame->setLineWidth(1);
    grid->addWidget(m_frame, 0, 0);

    auto* stack = new QVBoxLayout(m_frame);
    stack->setObjectName(QStringLiteral("verticalLayout"));
    stack->addItem(new QSpacerItem(17, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_msgLabel = new QLabel(m_frame);
    m_msgLabel->setObjectName(QStringLiteral("msgLabel"));
    QFont msgFont = m_msgLabel->font();
    msgFont.setPointSize(12);
    m_msgLabel->setFont(msgFont);
    m_msgLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    m_msgLabel->setAutoFillBackground(false);
    m_msgLabel->setAlignment(Qt::AlignCenter);
    m_msgLabel->setIndent(23);
    stack->addWidget(m_msgLabel);

    m_progressBar = new QProgressBar(m_frame);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar {border: 2px solid grey; border-radius: 5px; text-align: center;}\n"
        "QProgressBar::chunk {background-color: #7E33BF; width: 10px; margin: 0.5px;}"));
    m_progressBar->setValue(24);
    m_progressBar->setTextVisible(true);
    m_progressBar->setFormat(QStringLiteral("%p%"));
    stack->addWidget(m_progressBar);

    m_label = new QLabel(m_frame);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setFont(QFont(QStringLiteral("Cordia New"), 12));
    m_label->setStyleSheet(QStringLiteral("color: rgba(79, 79, 79, 200);"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
    stack->addWidget(m_label);

    auto* middle = new QHBoxLayout();
    middle->setObjectName(QStringLiteral("horizontalLayout"));
    middle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    middle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    stack->addLayout(middle);
    stack->addItem(new QSpacerItem(14, 45, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pushButton = new QPushButton(QStringLiteral("Cancel"), m_frame);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    bottom->addWidget(m_pushButton);
    auto* badgeRow = new QHBoxLayout();
    badgeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    badgeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_ioStatusLable = new QLabel(m_frame);
    m_ioStatusLable->setObjectName(QStringLiteral("ioStatusLable"));
    m_ioStatusLable->setFrameShape(QFrame::NoFrame);
    m_ioStatusLable->setTextFormat(Qt::PlainText);
    m_ioStatusLable->setScaledContents(false);
    badgeRow->addWidget(m_ioStatusLable);
    bottom->addLayout(badgeRow);
    stack->addLayout(bottom);

    // Closing a visible dialog ends in reject(), as the Escape key does, so both follow the
    // button's text.
    connect(m_pushButton, &QPushButton::clicked, this, &QDialog::close);
}

// Sets the window to stand over without making it the Qt parent, so the window does not own the
// dialog.
void IoProgressDialog::placeOver(QWidget* window)
{
    m_parent = window;
    if (parentWidget() == nullptr) {
        // Window-modal needs a parent window to block.
        setWindowModality(Qt::ApplicationModal);
    }
    placeUnderParent();
}

void IoProgressDialog::placeUnderParent()
{
    if (m_parent == nullptr) {
        return;
    }
    // For a window at 100, 100 of size 1000 by 800 the dialog becomes 900 wide and goes to 150,
    // 500: centred across, with its top edge at half the height.
    const int width = static_cast<int>(m_parent->width() * 0.9);
    resize(width, placedHeight);
    move(m_parent->x() + (m_parent->width() - width) / 2, m_parent->y() + m_parent->height() / 2);
}

void IoProgressDialog::reject()
{
    // The comparison is with the exact label, so a renamed or translated button would make each
    // cancel an accept.
    if (m_pushButton->text() == QLatin1String("Cancel")) {
        m_cancelled = true;
        QDialog::reject();
    } else {
        accept();
    }
}

void IoProgressDialog::setProgress(int v)
{
    m_progressBar->setValue(v);
}

// QProgressBar ignores a value beyond a set range, so a further step at 5 of 5 leaves the bar
// full.
void IoProgressDialog::inc()
{
    const int v = m_progressBar->value();
    if (v > m_progressBar->maximum()) {
        m_progressBar->setMaximum(v + 1);
    }
    m_progressBar->setValue(v + 1);
}

bool IoProgressDialog::cancled()
{
    return m_cancelled;
}

void IoProgressDialog::reset()
{
    m_progressBar->setValue(0);
    m_progressBar->setVisible(true);
    // The count stays hidden until setMax gives it a range to refer to.
    m_progressBar->setTextVisible(false);
    // Puts the value one below the minimum, so with a minimum of 0 the first inc() brings it from
    // -1 to 0.
    m_progressBar->reset();
    m_pushButton->setText(QStringLiteral("Cancel"));
    m_label->clear();
    m_cancelled = false;
    m_msgLabel->clear();
    // Undoes an earlier setNoCancel(true).
    m_pushButton->show();
    setIoHealth(0);
    // Lets go of the old size; with a window to stand over, the next call sets the real one.
    resize(10, 10);
    placeUnderParent();
    adjustPosition(m_parent);
}

void IoProgressDialog::hideProgress(bool h)
{
    m_progressBar->setVisible(!h);
}

// A maximum of 0 makes Qt show a busy bar without a known end.
void IoProgressDialog::setMax(int max)
{
    m_progressBar->setRange(0, max);
    m_progressBar->setTextVisible(true);
}

// Shares one label with setMessage, so the later call wins; each sets its own colour because the
// other's would remain.
void IoProgressDialog::setError(QString msg)
{
    m_msgLabel->clear();
    m_msgLabel->setStyleSheet(QStringLiteral("color: #E0CE2929"));
    m_msgLabel->setText(msg);
}

void IoProgressDialog::setMessage(QString msg)
{
    m_msgLabel->clear();
    m_msgLabel->setStyleSheet(QStringLiteral("color: rgb(190,190,190)"));
    m_msgLabel->setText(msg);
}

void IoProgressDialog::setFormat(QString fmt)
{
    m_progressBar->setFormat(fmt);
}

// Hides the button alone; Escape still reaches reject().
void IoProgressDialog::setNoCancel(bool noCan)
{
    m_pushButton->setVisible(!noCan);
}

// Changes behaviour as well as the label: with Ok, closing the dialog accepts and leaves the
// cancel flag as it was.
void IoProgressDialog::useOkButton(bool useOk)
{
    m_pushButton->setText(useOk ? QStringLiteral("Ok") : QStringLiteral("Cancel"));
}

void IoProgressDialog::setIoHealth(int badnessLvl)
{
    // Levels outside the table, below 0 or above 2, leave the badge as it is.
    if (badnessLvl < 0 || badnessLvl >= static_cast<int>(std::size(healthBadges))) {
        return;
    }
    m_ioStatusLable->setText(QString::fromLatin1(healthBadges[badnessLvl].text));
    m_ioStatusLable->setStyleSheet(QString::fromLatin1(healthBadges[badnessLvl].style));
}

void IoProgressDialog::setLableText(QString str)
{
    m_label->clear();
    // Needed after a picture, which leaves the label centred.
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setText(str);
}

void IoProgressDialog::setLableImage(QString imgPath)
{
    // A path that cannot be loaded gives a null pixmap, which leaves the label empty.
    setLableImage(QPixmap(imgPath));
}

void IoProgressDialog::setLableImage(QPixmap pm)
{
    m_label->clear();
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_label->setPixmap(pm);
}

void IoProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each show, so the keyboard can work the button at once.
    m_pushButton->setFocus(Qt::OtherFocusReason);
}
