/*
 * Pins the text of the five category names, because a filter rule such as hxlib_io=true finds its
 * category by that text.
 */
#include <gtest/gtest.h>

#include "midilib/HxLogCategories.h"

TEST(HxLogCategories, NamesAreTheOnesTheFilterRulesUse)
{
    EXPECT_STREQ(hxlib_dbg().categoryName(), "hxlib_dbg");
    EXPECT_STREQ(hxlib_errors().categoryName(), "hxlib_errors");
    EXPECT_STREQ(hxlib_verbose().categoryName(), "hxlib_verbose");
    EXPECT_STREQ(hxlib_chkpt().categoryName(), "hxlib_chkpt");
    EXPECT_STREQ(hxlib_io().categoryName(), "hxlib_io");
}
