#pragma once

#include "Announcement.h"
#include "BoundedHttp.h"

#include <optional>
#include <vector>

/** Talks to the maker's announcement server: fetches the list and sends the reports. Both
    requests block their caller, the message thread, for at most the bound. */
class AnnouncementClient
{
public:
    static constexpr int requestTimeoutMs = 5000;
    static constexpr size_t maxResponseBytes = 256 * 1024;

    AnnouncementClient();

    /** Scheme and host (and port) both paths share. The build sets it; the environment variable
        ORVANT_ANNOUNCEMENTS_SERVER may replace it with a server on this machine only. */
    void setServer (const juce::String& baseUrl) { serverBase = baseUrl; }
    const juce::String& getServer() const noexcept { return serverBase; }
    void setFingerprint (const juce::String& deviceFingerprint) { fingerprint = deviceFingerprint; }
    const juce::String& getFingerprint() const noexcept { return fingerprint; }

    /** The server's current list; nothing when the request or its response failed. */
    std::optional<std::vector<Announcement>> fetch();

    /** One report; its response and any failure are ignored. */
    void report (const juce::String& announcementId, const juce::String& action);

private:
    juce::String serverBase;
    juce::String fingerprint;
    BoundedHttp http;
};
