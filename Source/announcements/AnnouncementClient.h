#pragma once

#include "Announcement.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvant
{

/** Talks to the maker's announcement server: fetches the list and sends the reports. Neither
    call waits for the network: the requests run one after another, in the order they were made,
    on a worker thread of the client's own, each within its bound; a fetched list comes back to the
    message thread as a posted message. */
class AnnouncementClient
{
public:
    static constexpr int requestTimeoutMs = 5000;
    static constexpr size_t maxResponseBytes = 256 * 1024;

    using ListHandler = std::function<void (std::optional<std::vector<Announcement>>)>;

    AnnouncementClient();
    /** Never waits: the request under way is cancelled, the rest dropped, and the worker left to
        wind down by itself (a posted list no longer reaches anyone). */
    ~AnnouncementClient();

    /** Scheme and host (and port) both paths share. The build sets it; the environment variable
        ORVANT_ANNOUNCEMENTS_SERVER may replace it with a server on this machine only. */
    void setServer (const juce::String& baseUrl) { serverBase = baseUrl; }
    const juce::String& getServer() const noexcept { return serverBase; }
    void setFingerprint (const juce::String& deviceFingerprint) { fingerprint = deviceFingerprint; }
    const juce::String& getFingerprint() const noexcept { return fingerprint; }

    /** Asks for the server's list; `onList` gets it on the message thread, or nothing when the
        request or its response failed. Message thread; returns at once. */
    void fetch (ListHandler onList);

    /** Sends one report after everything asked before it; its response and any failure are
        ignored. Message thread; returns at once. */
    void report (const juce::String& announcementId, const juce::String& action);

private:
    struct Worker;
    struct Delivery;

    void enqueue (std::function<void (Worker&)> job);

    juce::String serverBase;
    juce::String fingerprint;
    std::shared_ptr<Worker> worker;     // made at the first request: a host's scans make many clients
    std::shared_ptr<Delivery> delivery; // whether posted lists still have someone to reach
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AnnouncementClient)
};

} // namespace orvant
