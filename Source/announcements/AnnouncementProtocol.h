#pragma once

#include "Announcement.h"

#include <optional>
#include <vector>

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

    /** The announcements a response body lists, in order; nothing when the body is not an object
        with an "announcements" array (the stored list then stays as it is). Elements that are
        not objects are skipped; a missing key reads as an empty string, a number as its text. */
    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::String& body);
}
