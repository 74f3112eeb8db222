#pragma once

#include "Announcement.h"

#include <optional>
#include <vector>

namespace orvant
{

/** What the plug-in and the maker's announcement server say to each other: the two request
    addresses and the reading of the list. Pure functions, so the protocol is tested offline. */
namespace AnnouncementProtocol
{
    inline constexpr const char* checkPath = "/api/announcements";
    inline constexpr const char* reportPath = "/api/analytics/announcement";
    inline constexpr const char* pluginName = "orvant";
    inline constexpr const char* licenseType = "paid";

    inline constexpr const char* shown = "shown";
    inline constexpr const char* dismissed = "dismissed";
    inline constexpr const char* clicked = "clicked";

    /** The check's address: plugin, license_type, device_fingerprint, in that order. */
    juce::String checkUrl (const juce::String& serverBase, const juce::String& fingerprint);

    /** A report's address: announcement_id, action, device_fingerprint, license_type, in that order. */
    juce::String reportUrl (const juce::String& serverBase, const juce::String& announcementId,
                            const juce::String& action, const juce::String& fingerprint);

    /** How deeply a response may nest arrays and objects. The protocol needs three levels (the
        response, its list, an announcement); the rest is margin for fields the server may add. */
    inline constexpr int maxNestingDepth = 8;
    /** The longest run of digits a number may have: the framework's parser adds digits up in a
        64-bit integer (19 digits overflow it) and an exponent's in a 32-bit one. */
    inline constexpr int maxNumberDigits = 18;
    inline constexpr int maxExponentDigits = 4;

    /** The announcements a response body lists, in order; nothing when the body is not an object
        with an "announcements" array, or falls outside the parser's limits (the stored list then
        stays as it is). Elements that are not objects are skipped; a missing key reads as an empty
        string, a number as its text. */
    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::String& body);

    /** The same for a body's bytes as they came: nothing unless they are UTF-8 text without a zero
        byte, since the framework's text reading runs past the end of broken sequences and its parser
        past a zero byte. */
    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::MemoryBlock& body);

    /** Whether JSON text stays within what the framework's parser handles safely: no array or
        object deeper than maxNestingDepth (it recurses once per level, and a body of nothing but
        brackets overflows the stack of the thread that reads it), no number with a longer run of
        digits than it can add up, no minus sign but before a number's digits. One pass, no
        recursion: it runs before the parser sees the text. */
    bool staysWithinParserLimits (const juce::String& json);
}

} // namespace orvant
