#include <gtest/gtest.h>

#include <vector>

#include "midilib/HxLowPass.h"

namespace {

struct Step
{
    double input;
    double expected;
};

struct Case
{
    const char* name;
    bool setCutoff;
    double cutoff;
    std::vector<Step> steps;
};

} // namespace

TEST(HxLowPass, FollowsRisesLateAndSmoothsEverythingElse)
{
    const double k = 2.0 / 7.0;
    const Case cases[] = {
        // A rise yields the previous input, so a fresh filter starts at 0.
        {"fresh, rise then hold", false, 0, {{10, 0}, {10, 10 * k}}},
        {"fall from a settled 10", false, 0, {{10, 0}, {20, 10}, {10, 10}, {5, 10 + k * (5 - 10)}}},
        {"steady zero", false, 0, {{0, 0}, {0, 0}}},
        {"negative input smooths towards it",
         false,
         0,
         {{-7, -7 * k}, {-7, -7 * k + k * (-7 + 7 * k)}}},
        {"cutoff 2 equals construction", true, 2, {{10, 0}, {10, 10 * k}}},
        {"cutoff 5 halves the distance", true, 5, {{8, 0}, {8, 4}, {8, 6}, {0, 3}}},
        // Coefficient 0: only a rise moves the output.
        {"cutoff 0 holds", true, 0, {{4, 0}, {4, 0}, {2, 0}, {6, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        HxLowPass lp;
        if (c.setCutoff) {
            lp.setCutoff(c.cutoff);
        }
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_NEAR(lp.filter(c.steps[i].input), c.steps[i].expected, 1e-12)
                << c.name << ", step " << i;
        }
    }
}

TEST(HxLowPass, SetCutoffForgetsHistory)
{
    HxLowPass lp;
    lp.filter(50);
    lp.filter(50);
    lp.setCutoff(2);
    // With lastInput back at 0 a reading of 10 is a rise again.
    EXPECT_DOUBLE_EQ(lp.filter(10), 0.0);
    EXPECT_NEAR(lp.filter(10), 20.0 / 7.0, 1e-12);
}
