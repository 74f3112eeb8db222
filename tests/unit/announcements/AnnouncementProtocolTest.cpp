/*
 * Pins down the text side of the announcement protocol, with no network: the exact request URLs,
 * what the list parser accepts, and the form of the device fingerprint. Most checks are tables of
 * named cases run through one parameterised test each. For the parser the main distinction is
 * between a list, which may be empty, and no list at all, which comes back as an empty optional.
 * Further tables and byte strings cover input that has to be refused before the JUCE parser reads
 * it.
 */
#include "announcements/AnnouncementProtocol.h"
#include "announcements/DeviceFingerprint.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

using namespace orvant;

namespace
{
    // Has no trailing slash, because the expected URLs continue directly with "/api".
    constexpr const char* base = "https://announcements.example";

    struct UrlCase
    {
        // The url is worked out while the table is being built, so the test body only compares two
        // finished strings.
        const char* name;
        juce::String url;
        const char* expected;
    };

    void PrintTo (const UrlCase& c, std::ostream* os) { *os << c.name; }

    class QueryString : public ::testing::TestWithParam<UrlCase> {};

    // The keys and their order are the protocol; the fingerprint and id are escaped, the action
    // and the license type go out verbatim.
    TEST_P (QueryString, HasItsKeysInOrderWithOnlyTheFreeTextEscaped)
    {
        EXPECT_EQ (GetParam().url, juce::String (GetParam().expected));
    }

    // Escaping keeps free text inside its own value: a bare & in "new & improved?" would end the
    // id and start another key, so it goes out as %26. A space becomes %20, not a plus sign.
    INSTANTIATE_TEST_SUITE_P (Requests, QueryString, ::testing::Values (
        UrlCase { "check", AnnouncementProtocol::checkUrl (base, "ab12"),
                  "https://announcements.example/api/announcements?plugin=orvant&license_type=paid&device_fingerprint=ab12" },
        UrlCase { "checkWithSpacesAndSlashes", AnnouncementProtocol::checkUrl (base, "my box/home 2"),
                  "https://announcements.example/api/announcements?plugin=orvant&license_type=paid&device_fingerprint=my%20box%2Fhome%202" },
        UrlCase { "shown", AnnouncementProtocol::reportUrl (base, "42", "shown", "my box/home"),
                  "https://announcements.example/api/analytics/announcement?announcement_id=42&action=shown&device_fingerprint=my%20box%2Fhome&license_type=paid" },
        UrlCase { "dismissedWithAnIdNeedingEscapes", AnnouncementProtocol::reportUrl (base, "new & improved?", "dismissed", "f"),
                  "https://announcements.example/api/analytics/announcement?announcement_id=new%20%26%20improved%3F&action=dismissed&device_fingerprint=f&license_type=paid" },
        UrlCase { "clicked", AnnouncementProtocol::reportUrl (base, "spring-sale", "clicked", "f"),
                  "https://announcements.example/api/analytics/announcement?announcement_id=spring-sale&action=clicked&device_fingerprint=f&license_type=paid" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Reduces a list to its ids, so one comparison covers the number of elements, their order and
    // their identity.
    std::vector<juce::String> ids (const std::vector<Announcement>& list)
    {
        std::vector<juce::String> result;
        for (const auto& a : list)
            result.push_back (a.id);
        return result;
    }

    // When isList is false, ids is not looked at. An empty ids with isList true is a different
    // result: a valid list without elements.
    struct ParseCase
    {
        const char* name;
        const char* body;
        bool isList;                        // false: the stored list must stay as it is
        std::vector<juce::String> ids;      // of the parsed list, in order
    };

    void PrintTo (const ParseCase& c, std::ostream* os) { *os << c.name; }

    class ParseAnnouncements : public ::testing::TestWithParam<ParseCase> {};

    TEST_P (ParseAnnouncements, KeepsObjectElementsInOrderOrReportsNoList)
    {
        const auto parsed = AnnouncementProtocol::parseAnnouncementList (GetParam().body);
        // Stops the test on a mismatch; the check of parsed below is still needed, because cases
        // that expect no list get this far with nothing to dereference.
        ASSERT_EQ (parsed.has_value(), GetParam().isList);

        if (parsed)
        {
            EXPECT_EQ (ids (*parsed), GetParam().ids);
        }
    }

    // An element that is not an object is dropped without spoiling the rest, so five elements can
    // give one announcement. A wrong outer shape gives no list: a bare array, a missing key, or an
    // object where the array belongs.
    INSTANTIATE_TEST_SUITE_P (Bodies, ParseAnnouncements, ::testing::Values (
        ParseCase { "threeInOrder", R"({"announcements":[{"id":"a"},{"id":"b"},{"id":"c"}]})", true, { "a", "b", "c" } },
        ParseCase { "emptyArrayClears", R"({"announcements":[]})", true, {} },
        ParseCase { "nonObjectsSkipped", R"({"announcements":[7,"text",null,[1],{"id":"first object"}]})", true, { "first object" } },
        ParseCase { "numberIdIsItsText", R"({"announcements":[{"id":42}]})", true, { "42" } },
        ParseCase { "notAnObject", R"([{"id":"a"}])", false, {} },
        ParseCase { "noArray", R"({"announcements":{"id":"a"}})", false, {} },
        ParseCase { "noKey", R"({"news":[]})", false, {} },
        ParseCase { "notJson", "<html>Service Unavailable</html>", false, {} },
        ParseCase { "empty", "", false, {} }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Every bracket is closed again, so the text is 2 * levels characters long and well formed;
    // inside withTitle only its depth can be the reason for a refusal.
    juce::String nested (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); }
    // The title is inserted as raw JSON, so a case that wants a string has to bring its own
    // quotes. The wrapping adds three levels of its own: the outer object, the array and the
    // element.
    juce::String withTitle (const juce::String& title) { return R"({"announcements":[{"id":"a","title":)" + title + "}]}"; }

    struct LimitCase
    {
        const char* name;
        juce::String body;
        bool isList;
        std::vector<juce::String> ids;
    };

    void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }

    class ParserLimits : public ::testing::TestWithParam<LimitCase> {};

    // The framework's parser recurses once per level of nesting (a 240 KB body of brackets overflowed
    // the stack and took the host down) and adds a number's digits up in fixed-size integers. What
    // it cannot take safely is a failed check; brackets and digits inside strings are only text.
    TEST_P (ParserLimits, BoundNestingAndNumbersBeforeTheParserSeesThem)
    {
        const auto parsed = AnnouncementProtocol::parseAnnouncementList (GetParam().body);
        ASSERT_EQ (parsed.has_value(), GetParam().isList) << GetParam().body.substring (0, 200);

        if (parsed)
        {
            EXPECT_EQ (ids (*parsed), GetParam().ids);
        }
    }

    // The depth limit is eight: withTitle adds 3 levels, so nested (5) makes 8 and passes, and
    // nested (6) makes 9 and fails. Eighteen digits always fit an int64, whose largest value is
    // 9223372036854775807; nineteen nines do not. The exponent 2147483649 is just past the int32
    // range. In the single-quoted cases a double quote is plain text: a scan that took it for the
    // start of a string would miss the 50 brackets after it.
    INSTANTIATE_TEST_SUITE_P (Bodies, ParserLimits, ::testing::Values (
        LimitCase { "nothingButBrackets", nested (120000), false, {} },
        LimitCase { "deepInsideAField", withTitle (nested (50000)), false, {} },
        LimitCase { "eightLevels", withTitle (nested (5)), true, { "a" } },
        LimitCase { "nineLevels", withTitle (nested (6)), false, {} },
        LimitCase { "bracketsInAString", withTitle (R"("[[[[[[[[[[{{{{{{{{{{")"), true, { "a" } },
        LimitCase { "bracketsAfterAnEscapedQuote", withTitle (R"("\"[[[[[[[[[[\\")"), true, { "a" } },
        LimitCase { "singleQuotedString", withTitle (R"('"[[[[[[[[[[')"), true, { "a" } },
        LimitCase { "nestingAfterASingleQuotedQuote", R"({"announcements":[{"id":'"',"title":)" + nested (50) + "}]}", false, {} },
        LimitCase { "eighteenDigits", R"({"announcements":[{"id":123456789012345678}]})", true, { "123456789012345678" } },
        LimitCase { "nineteenDigits", R"({"announcements":[{"id":9999999999999999999}]})", false, {} },
        LimitCase { "digitsInAString", R"({"announcements":[{"id":"99999999999999999999999999"}]})", true, { "99999999999999999999999999" } },
        LimitCase { "longExponent", R"({"announcements":[{"id":"a","n":1e-2147483649}]})", false, {} },
        LimitCase { "shortExponent", R"({"announcements":[{"id":"a","n":1.5e-300}]})", true, { "a" } },
        LimitCase { "negativeNumber", R"({"announcements":[{"id":"a","n":- 123456789012345678}]})", true, { "a" } },
        // Found by the fuzzer under JUCE 8, which reads the brace as the number's first digit (75).
        LimitCase { "minusBeforeABrace", R"({"announcements":[{"id":"a","n":-{444444442444444442}]})", false, {} },
        LimitCase { "minusInAString", withTitle (R"("-{")"), true, { "a" } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Found by the fuzzer: the framework's text reading steps over a broken UTF-8 sequence, and over
    // the string's end with it; its parser reads on past a zero byte, into a number too long for it.
    TEST (ParseAnnouncements, BytesThatAreNotUtf8TextAreNoList)
    {
        // CharPointer_UTF8 is needed because a juce::String made from a plain char pointer expects
        // ASCII. This is the counterpart to the broken texts below: a complete two-byte character
        // has to be accepted and come back unchanged in the id.
        const juce::String valid (juce::CharPointer_UTF8 ("{\"announcements\":[{\"id\":\"caf\xc3\xa9\"}]}"));
        // The size counts bytes, not characters (the last letter of the id takes two), and leaves
        // out the terminating zero, which would itself be a zero byte in the data.
        const juce::MemoryBlock text (valid.toRawUTF8(), valid.getNumBytesAsUTF8());
        const auto parsed = AnnouncementProtocol::parseAnnouncementList (text);
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (ids (*parsed), std::vector<juce::String> { juce::CharPointer_UTF8 ("caf\xc3\xa9") });

        // The last found under JUCE 8, whose own check passes a lead byte before a quote: its parser
        // then ends the string elsewhere and adds up the "string" of digits in an int64 past its range.
        for (const auto* broken : { "{\"announcements\":[{\"id\":\"\xff\xff\xff\"}]}", "{\"announcements\":[]}\xe2\x82",
                                    "{\"announcements\":[{\"titl\xe5\": \"a\", \"id\": \"9999999999999999999999\"}]}" })
            EXPECT_FALSE (AnnouncementProtocol::parseAnnouncementList (juce::MemoryBlock (broken, std::strlen (broken))).has_value()) << broken;

        // An array with sizeof keeps the bytes after the embedded zero; strlen would stop there
        // and hand over only the valid list in front. The 1 taken off is the literal's own
        // terminator.
        const char withZeroByte[] = "{\"announcements\":[{\"id\":\"a\"}]}\0 99999999999999999999999";
        EXPECT_FALSE (AnnouncementProtocol::parseAnnouncementList (juce::MemoryBlock (withZeroByte, sizeof (withZeroByte) - 1)).has_value());
    }

    TEST (ParseAnnouncements, ReadsEveryFieldAndLeavesMissingOnesEmpty)
    {
        const auto parsed = AnnouncementProtocol::parseAnnouncementList (R"({"announcements":[
            {"id":"sale","type":"promo","title":"Spring sale","message":"30 % off","link_text":"Shop","link_url":"https://example.com/sale"},
            {"title":"Only a title"}]})");
        ASSERT_TRUE (parsed.has_value());
        // Has to stop the test on failure, since both elements are accessed by index below.
        ASSERT_EQ (parsed->size(), 2u);

        const auto& full = (*parsed)[0];
        EXPECT_EQ (full.id, "sale");
        EXPECT_EQ (full.type, "promo");
        EXPECT_EQ (full.title, "Spring sale");
        EXPECT_EQ (full.message, "30 % off");
        EXPECT_EQ (full.linkText, "Shop");
        EXPECT_EQ (full.linkUrl, "https://example.com/sale");

        const auto& sparse = (*parsed)[1];
        EXPECT_EQ (sparse.title, "Only a title");
        for (const auto* field : { &sparse.id, &sparse.type, &sparse.message, &sparse.linkText, &sparse.linkUrl })
            EXPECT_TRUE (field->isEmpty());
    }

    TEST (DeviceFingerprint, IsAStableSaltedHashThatHidesTheIdentifier)
    {
        // The identifier consists of 32 lowercase hex digits, the same alphabet as the
        // fingerprint, so it could appear in the 64 characters unchanged; that gives the contains
        // check below its meaning.
        const juce::String identifier ("4c4c4544003957108052b4c04f384833");
        const auto fingerprint = DeviceFingerprint::fromMachineIdentifier (identifier);

        // 64 hex digits are 32 bytes, the length of a SHA-256 hash.
        EXPECT_EQ (fingerprint.length(), 64);
        EXPECT_TRUE (fingerprint.containsOnly ("0123456789abcdef"));
        EXPECT_EQ (fingerprint, DeviceFingerprint::fromMachineIdentifier (identifier));
        EXPECT_NE (fingerprint, DeviceFingerprint::fromMachineIdentifier (identifier + "0"));
        EXPECT_FALSE (fingerprint.contains (identifier));

        // Salted: not the bare hash that any other product could compute from the same identifier.
        EXPECT_NE (fingerprint, juce::SHA256 (identifier.toUTF8()).toHexString());

        // The value differs from machine to machine, so only its repeatability within this run and
        // its length can be checked.
        EXPECT_EQ (DeviceFingerprint::forThisMachine(), DeviceFingerprint::forThisMachine());
        EXPECT_EQ (DeviceFingerprint::forThisMachine().length(), 64);
    }
}
