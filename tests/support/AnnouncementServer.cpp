/*
 * Runs a Python HTTP server as a child process and exchanges everything with it through files in
 * one temporary folder. The constructor writes the JSON, starts the script and waits for it to
 * write its port there. The query methods read the record files afresh on each call, so results
 * grow as the server logs more.
 */
#include "AnnouncementServer.h"

namespace
{
    constexpr int startTimeoutMs = 10000;
}

AnnouncementServer::AnnouncementServer (const juce::String& json, const juce::String& misbehave, int requestedPort)
{
    // The holder supplies an unused path, which becomes a directory here.
    folder = folderHolder.getFile();
    folder.createDirectory();
    const auto jsonFile = folder.getChildFile ("announcements.json");
    const auto portFile = folder.getChildFile ("port");
    jsonFile.replaceWithText (json);

    const juce::StringArray command { "python3", ORVANT_ANNOUNCEMENT_SERVER,
                                      "--json", jsonFile.getFullPathName(),
                                      "--port", juce::String (requestedPort),
                                      "--misbehave", misbehave,
                                      "--record", folder.getChildFile ("requests.jsonl").getFullPathName(),
                                      "--connections", folder.getChildFile ("connections").getFullPathName(),
                                      "--port-file", portFile.getFullPathName() };

    // With stream flags 0 no output is captured, so the child cannot stall on a pipe nobody reads.
    if (! process.start (command, 0))
        return;

    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (startTimeoutMs);

    // Ends early if the child exits, so a failed script doesn't cost the whole timeout.
    while (! portFile.existsAsFile() && process.isRunning() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    // A missing file loads as empty text and gives 0, which isRunning() reports as false.
    port = portFile.loadFileAsString().getIntValue();
}

AnnouncementServer::~AnnouncementServer()
{
    // The process must be gone before its folder is, or it could still be writing there.
    process.kill();
    process.waitForProcessToFinish (5000);
    folder.deleteRecursively();
}

std::vector<AnnouncementServer::Request> AnnouncementServer::requests() const
{
    std::vector<Request> list;
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("requests.jsonl").loadFileAsString());

    for (const auto& line : lines)
    {
        const auto entry = juce::JSON::parse (line);

        // Skips lines that don't parse to an object, such as an empty one.
        if (! entry.isObject())
            continue;

        Request request { entry["method"].toString(), entry["path"].toString(), entry["raw_query"].toString(), {} };

        // Pairs rather than a map, so repeated names survive.
        if (const auto* pairs = entry["query"].getArray())
            for (const auto& pair : *pairs)
                request.query.emplace_back (pair[0].toString(), pair[1].toString());

        list.push_back (std::move (request));
    }

    return list;
}

int AnnouncementServer::connections() const
{
    juce::StringArray lines;
    // One line stands for one connection; no file yet counts as 0.
    lines.addLines (folder.getChildFile ("connections").loadFileAsString().trim());
    lines.removeEmptyStrings();
    return lines.size();
}

std::vector<AnnouncementServer::Request> AnnouncementServer::requestsTo (const juce::String& path) const
{
    std::vector<Request> matching;

    for (auto& request : requests())
        if (request.path == path)
            matching.push_back (std::move (request));

    return matching;
}

juce::String AnnouncementServer::refusingBaseUrl()
{
    // Bind a free port and let it go again: nothing listens there for the test's short life.
    juce::StreamingSocket socket;
    // Port 0 lets the system pick a free one.
    socket.createListener (0, "127.0.0.1");
    const int freePort = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String (freePort);
}
