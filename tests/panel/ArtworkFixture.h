#pragma once

#include <gtest/gtest.h>

// Registers the generated res.rcc and the compiled-in images once for the
// whole test program, as the program does at start-up, with the pixmap
// cache limit it sets.
class ArtworkEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
