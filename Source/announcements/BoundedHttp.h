#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvant
{

/** HTTP requests bounded in time and size, for a worker thread (never the host's message thread).
    The framework's streams bound only the connection (and on Linux not even that by default): a
    black-holed server or one that trickles its body would hold their reader for minutes. Each
    request runs on a thread of its own that the caller waits for; at the bound, or when cancel()
    is called, the caller goes on at once and the request stops at its next step (at the latest
    when the framework's own time-outs end a stalled connection, about the bound later). Its thread
    is joined later, and on destruction left to LeftoverThreads, so that destroying the client never
    waits for the network either.

    Redirects are followed here rather than by the framework, which would follow them to any
    scheme its transport knows: at most maxRedirects of them, only to http or https (never from
    https down to http), within the same time bound, the last answer within the same size bound. */
class BoundedHttp
{
public:
    struct Limits
    {
        int timeoutMs = 5000;             // the whole request: connecting, redirects, reading the body
        size_t maxBodyBytes = 256 * 1024; // a longer body is a failed request
    };

    enum class Method
    {
        get,
        post
    };

    static constexpr int maxRedirects = 3;

    BoundedHttp() = default;
    /** Cancels what is under way; never waits for it to wind down. */
    ~BoundedHttp();

    /** The response body's bytes, as they came, of a successful (2xx) request within the limits;
        nothing otherwise. Blocks the calling thread for at most limits.timeoutMs. */
    std::optional<juce::MemoryBlock> request (const juce::URL& url, Method method, Limits limits);

    /** From any thread: the caller of the request under way goes on at once, and every later
        request fails at its start. */
    void cancel();

    /** Where a redirect from `from` with this Location leads: an absolute http or https address
        (https only, when coming from https), or a path on the same server; nothing otherwise. */
    static std::optional<juce::URL> redirectTarget (const juce::URL& from, const juce::String& location);

private:
    struct Exchange;
    static void perform (const std::shared_ptr<Exchange>& exchange, juce::URL url, Method method, Limits limits);
    static std::optional<juce::MemoryBlock> readBody (juce::WebInputStream& stream, size_t maxBodyBytes, Exchange& exchange);
    void joinFinishedWorkers();

    struct Worker
    {
        std::shared_ptr<Exchange> exchange;
        std::thread thread;
    };

    std::mutex lock;                   // guards current and cancelled
    std::shared_ptr<Exchange> current; // the request under way, if any
    bool cancelled = false;
    std::vector<Worker> abandoned; // the caller's thread only

    JUCE_DECLARE_NON_COPYABLE (BoundedHttp)
};

} // namespace orvant
