#pragma once

#include "diagnostics/HxConsoleForm.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>

// A console whose statements run directly, with what each prints.
class ConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        console.setDefinitionsFolder(folder.path());
        QObject::connect(&console, &HxConsoleForm::entryAdded,
                         [this](const QString& entry) { printed += entry; });
    }

    // What running the statement printed, entries joined.
    QString run(const QString& statement)
    {
        printed.clear();
        console.execute(statement, true);
        return printed;
    }

    QString printed;
    QTemporaryDir folder;
    HxConsoleForm console;
};
