// The check that what comes from outside is well-formed UTF-8 before JUCE's XML parser sees it.
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvant;

namespace
{
    struct Utf8Case
    {
        const char* name;
        std::string bytes;
        bool wellFormed;
    };

    class Utf8Text : public ::testing::TestWithParam<Utf8Case> {};

    TEST_P (Utf8Text, IsWellFormedOnlyWhereRfc3629SaysSo)
    {
        const auto& c = GetParam();
        EXPECT_EQ (Utf8::isWellFormed (c.bytes.data(), static_cast<int> (c.bytes.size())), c.wellFormed);
    }

    INSTANTIATE_TEST_SUITE_P (Sequences, Utf8Text, ::testing::Values (
        Utf8Case { "empty", "", true },
        Utf8Case { "ascii", "<Parameters/>", true },
        Utf8Case { "everyLength", "\x41\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", true },   // A, e acute, euro, a note
        Utf8Case { "largestCodePoint", "\xf4\x8f\xbf\xbf", true },
        Utf8Case { "endsAtAZeroByte", std::string ("ok\0\xff", 4), true },
        Utf8Case { "loneContinuation", "a\x80", false },
        Utf8Case { "leadWithoutContinuation", "<a>\xc5\xc5", false },    // what JUCE 8's own check accepts
        Utf8Case { "cutShortAtTheEnd", "<a>\xe2\x82", false },
        Utf8Case { "cutShortBeforeAZero", std::string ("\xe2\x82\0", 3), false },
        Utf8Case { "overlongPair", "\xc0\xaf", false },
        Utf8Case { "overlongTriple", "\xe0\x80\xaf", false },
        Utf8Case { "overlongQuadruple", "\xf0\x80\x80\xaf", false },
        Utf8Case { "surrogate", "\xed\xa0\x80", false },
        Utf8Case { "pastTheLargestCodePoint", "\xf4\x90\x80\x80", false },
        Utf8Case { "neverALead", "\xf8\x88\x80\x80\x80", false },
        Utf8Case { "badThirdByte", "\xe2\x82\x41", false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Only the length given is read, even with no zero byte after it.
    TEST (Utf8Text, ReadsNoFurtherThanItsLength)
    {
        const char sequence[] = { '\xe2', '\x82', '\xac' };
        EXPECT_FALSE (Utf8::isWellFormed (sequence, 2));
        EXPECT_TRUE (Utf8::isWellFormed (sequence, 3));
    }
}
