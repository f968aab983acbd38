/*
 * Checks the image label and the lamp widget by the pixels they show. The label keeps named
 * images; selecting, hovering, pressing, flashing and blinking change which one is shown or how it
 * is drawn. The tests send mouse, enter, leave and drag events straight to the widget and then
 * read its pixmap back, with plain colours to tell the images apart. Tests of timed changes run
 * the event loop until the state they wait for is reached.
 */
#include "app/HxImgLabel.h"
#include "app/HxLed.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The default of 40 equals the fixture's label size, so pixel positions in the image and in the
// label agree.
QPixmap filled(const QColor& colour, int size = 40)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

QRgb shownCentre(const HxImgLabel& label)
{
    const QImage image = label.pixmap(Qt::ReturnByValue).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// The corner tells a pressed look from a normal one: a pressed image is inset, which leaves pixel
// (0, 0) transparent.
QRgb shownCorner(const HxImgLabel& label)
{
    return label.pixmap(Qt::ReturnByValue).toImage().pixel(0, 0);
}

// Qt reports the buttons held after the event, hence none for a release. sendEvent handles the
// event before returning, so the caller can check the label at once.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

struct ImgLabel : ::testing::Test
{
    HxImgLabel label;
    int clicks = 0;
    int lastUserInt = -1;

    ImgLabel()
    {
        label.resize(40, 40);
        label.addImage(QStringLiteral("normal"), filled(Qt::white));
        QObject::connect(&label, &HxImgLabel::clicked, [this](int userInt) {
            ++clicks;
            lastUserInt = userInt;
        });
    }
};

} // namespace

TEST_F(ImgLabel, CheckedIsMadeOnceFromNormalAndMissingNamesSaySo)
{
    // The checked image does not exist until it is first asked for; the equal cache keys below
    // show that later calls return the same stored pixmap.
    EXPECT_FALSE(label.hasImage(QStringLiteral("checked")));
    const QImage checked = label.image(QStringLiteral("checked")).toImage();
    EXPECT_TRUE(label.hasImage(QStringLiteral("checked")));
    EXPECT_EQ(checked.pixel(1, 1), QColor(Qt::white).rgb()) << "the rim stays";
    EXPECT_LT(qGray(checked.pixel(20, 20)), 120) << "the inside is darkened";
    EXPECT_EQ(label.image(QStringLiteral("checked")).cacheKey(),
              label.image(QStringLiteral("checked")).cacheKey());

    // An image added under an empty name is not handed out, and asking for an unknown name gives
    // some other pixmap of the label's size without storing it.
    label.addImage(QString(), filled(Qt::red));
    for (const QString& name : {QString(), QStringLiteral("hover")}) {
        const QPixmap missing = label.image(name);
        EXPECT_EQ(missing.size(), label.size());
        EXPECT_NE(missing.toImage().pixel(20, 20), QColor(Qt::red).rgb());
        EXPECT_FALSE(label.hasImage(QStringLiteral("hover")));
    }
}

TEST_F(ImgLabel, PressShrinksTheImageAndAReleaseInsideClicks)
{
    // The clicked signal carries this number, so one receiver can tell several labels apart.
    label.setUserInt(7);
    label.selectImage(QStringLiteral("normal"));
    sendMouse(label, QEvent::MouseButtonPress, {20, 20});
    EXPECT_EQ(qAlpha(shownCorner(label)), 0) << "pressed look is inset by 2";
    EXPECT_EQ(shownCentre(label), QColor(Qt::white).rgb());
    sendMouse(label, QEvent::MouseMove, {60, 60});
    EXPECT_EQ(shownCorner(label), QColor(Qt::white).rgb()) << "outside: the image again";
    sendMouse(label, QEvent::MouseMove, {10, 10});
    EXPECT_EQ(qAlpha(shownCorner(label)), 0);
    sendMouse(label, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(shownCorner(label), QColor(Qt::white).rgb());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastUserInt, 7);
}

TEST_F(ImgLabel, AReleaseOutsideDoesNotClickButStillTogglesCheckedMode)
{
    const struct
    {
        bool checkedMode;
        bool checkedAfter;
        const char* stateAfter;
    } cases[] = {{false, false, "normal"}, {true, true, "checked"}};
    for (const auto& c : cases) {
        label.setSupportCheckedMode(c.checkedMode);
        label.selectImage(QStringLiteral("normal"));
        sendMouse(label, QEvent::MouseButtonPress, {20, 20});
        // x = 80 lies outside the 40 pixel wide label, so no click is signalled, yet the release
        // still switches the checked state where that mode is on.
        sendMouse(label, QEvent::MouseButtonRelease, {80, 20});
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(label.isChecked(), c.checkedAfter);
        EXPECT_EQ(label.stateName(), QString::fromLatin1(c.stateAfter));
    }
}

TEST_F(ImgLabel, HoverShowsTheHoverImageExceptInCheckedMode)
{
    label.addImage(QStringLiteral("hover"), filled(Qt::blue));
    label.selectImage(QStringLiteral("normal"));
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(shownCentre(label), QColor(Qt::blue).rgb());
    // The override cursor belongs to the whole application, so an enter has to be matched by a
    // leave that takes it away again.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(shownCentre(label), QColor(Qt::white).rgb());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    label.setSupportCheckedMode(true);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(shownCentre(label), QColor(Qt::white).rgb());
    QCoreApplication::sendEvent(&label, &leave);
    // A leave without an enter leaves other cursors alone.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Takes off the test's own wait cursor, which would otherwise stay for the following tests.
    QApplication::restoreOverrideCursor();
}

TEST_F(ImgLabel, FlashFadesToTheImageAndBackToNormal)
{
    label.addImage(QStringLiteral("x"), filled(Qt::green));
    label.selectImage(QStringLiteral("normal"));
    label.show();
    QElapsedTimer clock;
    clock.start();
    label.flash(QStringLiteral("x"));
    EXPECT_EQ(label.stateName(), QStringLiteral("x"));
    EXPECT_TRUE(label.isFading());
    // The name goes back to normal first and the fade runs on after it, so the two ends are waited
    // for one after the other.
    ASSERT_TRUE(processEventsUntil([&] { return label.stateName() == QStringLiteral("normal"); }));
    EXPECT_GE(clock.elapsed(), 15);
    EXPECT_TRUE(label.isFading()) << "fades back over 100 ms";
    ASSERT_TRUE(processEventsUntil([&] { return !label.isFading(); }));
    EXPECT_EQ(shownCentre(label), QColor(Qt::white).rgb());
    EXPECT_DOUBLE_EQ(label.pulseOp(), 0.0);
}

TEST_F(ImgLabel, SelectingEndsAFlash)
{
    label.addImage(QStringLiteral("x"), filled(Qt::green));
    label.addImage(QStringLiteral("y"), filled(Qt::blue));
    label.flash(QStringLiteral("x"), 40);
    label.selectImage(QStringLiteral("y"));
    EXPECT_FALSE(label.isFading());
    QElapsedTimer clock;
    clock.start();
    // Waits twice the 40 ms of the flash, long enough for a leftover timer to replace y.
    processEventsUntil([&] { return clock.elapsed() > 80; });
    EXPECT_EQ(label.stateName(), QStringLiteral("y")) << "the flash does not come back";
}

TEST_F(ImgLabel, BlinkShowsBLongAndAShort)
{
    label.addImage(QStringLiteral("a"), filled(Qt::green));
    label.addImage(QStringLiteral("b"), filled(Qt::blue));
    QStringList seen;
    QElapsedTimer clock;
    QList<qint64> at;
    label.blink(QStringLiteral("a"), QStringLiteral("b"));
    clock.start();
    QString last;
    processEventsUntil([&] {
        if (label.stateName() != last) {
            last = label.stateName();
            seen << last;
            at << clock.elapsed();
        }
        // Four entries cover both starts: when b comes second, its time is at[2] - at[1] and that
        // of a is at[3] - at[2].
        return seen.size() >= 4;
    });
    ASSERT_EQ(seen.size(), 4);
    // The phase is shared by every label, so the cycle may start on either image.
    const int bIndex = seen[0] == QStringLiteral("b") ? 0 : 1;
    EXPECT_EQ(seen[bIndex], QStringLiteral("b"));
    EXPECT_EQ(seen[bIndex + 1], QStringLiteral("a"));
    const qint64 bLasts = at[bIndex + 1] - at[bIndex];
    const qint64 aLasts = at[bIndex + 2] - at[bIndex + 1];
    EXPECT_GT(bLasts, aLasts);
    EXPECT_GE(bLasts, 350);
}

TEST_F(ImgLabel, OnlyUrlDragsAreTakenAndDropsGiveTheLocalPath)
{
    label.setAcceptDrops(true);
    label.selectImage(QStringLiteral("normal"));
    QString dropped = QStringLiteral("none");
    QObject::connect(&label, &HxImgLabel::fileDropped,
                     [&](const QString& path) { dropped = path; });

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(40, 40));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/bank.syx"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // While a file is held over it the label shows a slightly smaller image, 39 instead of 40
    // pixels; the drop restores the full size.
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(39, 39));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(40, 40));
    EXPECT_EQ(dropped, QStringLiteral("/tmp/bank.syx"));
}

TEST(Led, DimDarkensWhatLiesBeneathAndLitShowsTheLamp)
{
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    back.setPalette(palette);
    back.resize(20, 20);
    auto* lamp = new HxLed(8, QBrush(QColor(255, 0, 0)));
    // The parent takes ownership, so the lamp is deleted along with back.
    lamp->setParent(&back);
    EXPECT_EQ(lamp->sizeHint(), QSize(8, 8));
    lamp->resize(8, 8);

    // grab paints the background and the lamp into a pixmap without showing a window; (4, 4) is
    // the middle of the 8 by 8 lamp at the origin.
    const auto centre = [&] { return back.grab().toImage().pixel(4, 4); };
    const QColor dim = centre();
    // Grey (128, 128, 128) against red (255, 0, 0) gives 128 for red and 0 for green; the limit of
    // 10 leaves room for small deviations.
    EXPECT_LE(dim.green(), 10) << "darken keeps the smaller of each channel";
    EXPECT_EQ(dim.red(), 128);
    lamp->setLit(true);
    EXPECT_TRUE(lamp->isLit());
    const QColor lit = centre();
    EXPECT_EQ(lit.red(), 255);
    EXPECT_LE(lit.green(), 10);
}
