#include "tests/support/PrivateSettings.h"

#include <gtest/gtest.h>

#include <QApplication>

// As test_main.cpp, for tests that need fonts, pixmaps or widgets: a full
// application object (the offscreen platform in CTest).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto settingsDir = usePrivateSettings(QStringLiteral("KavriTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
