#include "tests/support/PrivateSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests run with a Qt application object, so queued calls, timers and event
// loops behave as they do in the program.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto settingsDir = usePrivateSettings(QStringLiteral("KavriTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
