#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** The local announcement server (tools/announcement-server) on 127.0.0.1, for as long as this
    object lives: started on a free port, or a given one, and stopped on destruction. */
class AnnouncementServer
{
public:
    struct Request
    {
        juce::String method, path, rawQuery;
        std::vector<std::pair<juce::String, juce::String>> query;   // in the order sent, decoded
    };

    /** Serves `json` at the check path; `misbehave` is one of the server's modes ("none", ...). */
    explicit AnnouncementServer (const juce::String& json, const juce::String& misbehave = "none", int port = 0);
    ~AnnouncementServer();

    bool isRunning() const noexcept { return port > 0; }
    int getPort() const noexcept { return port; }
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (port); }

    /** Every request received so far, in order of arrival. */
    std::vector<Request> requests() const;
    std::vector<Request> requestsTo (const juce::String& path) const;

    /** Connections accepted so far, whether or not anything was sent on them. */
    int connections() const;

    /** A base URL on which nothing listens: a connection to it is refused at once. */
    static juce::String refusingBaseUrl();

private:
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
};
