/*
 * Loads built-in images by resource path and checks that they decode, with the size checked for
 * one large image and the toolbar icons. Both tests register the resources themselves, so either
 * can run alone.
 */
#include "resources/KavriResources.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(KavriResources, EveryBuiltInImageIsThere)
{
    initKavriResources();
    const char* const paths[] = {
        ":/images/res/hxpm_256x256x32.png",
        ":/images/res/kavri_splash.png",
        ":/images/res/drevon_offline.png",
        ":/images/res/kelvane_offline.png",
        ":/images/res/ostrel_offline.png",
        ":/images/res/drevon_100.png",
        ":/images/res/kelvane_100.png",
        ":/images/res/ostrel_100.png",
        ":/images/res/bootcode_100.png",
        ":/images/res/detect_device_100.png",
        ":/images/res/test_device_100.png",
        ":/images/res/test_device_100",
        ":/res/drevon_large.png",
        ":/res/kelvane_large.png",
        ":/res/ostrel_large.png",
        ":/images/res/ok.png",
        ":/images/res/round_check.png",
        ":/images/res/round_check_green.png",
        ":/images/res/tri_bang.png",
        ":/images/res/velmari_logo.png",
        ":/images/magnifier.png",
        ":/res/gui/dev_sync_normal.png",
        ":/res/material/ic_close_white_24dp_2x.png",
    };
    // QImage is null both for a missing path and for data it can't decode, so one check covers
    // both.
    for (const char* path : paths) {
        EXPECT_FALSE(QImage(QLatin1String(path)).isNull()) << path;
    }
    EXPECT_EQ(QImage(QStringLiteral(":/images/res/hxpm_256x256x32.png")).size(), QSize(256, 256));
}

TEST(KavriResources, ToolbarIconsExistInFourModes)
{
    initKavriResources();
    for (const char* name : {"save", "write", "read"}) {
        for (int mode = 0; mode < 4; ++mode) {
            // The path is put together from name and mode: "save" and 2 give ":/res/save_2.png". A
            // missing icon has size 0 x 0 and fails here.
            const QImage icon(QStringLiteral(":/res/%1_%2.png").arg(QLatin1String(name)).arg(mode));
            EXPECT_EQ(icon.size(), QSize(80, 36)) << name << mode;
        }
    }
    // The size check would pass with one picture used for every mode, so two modes are compared by
    // content.
    EXPECT_NE(QImage(QStringLiteral(":/res/save_0.png")),
              QImage(QStringLiteral(":/res/save_1.png")));
}

} // namespace
