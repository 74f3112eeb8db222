#include "BoundedHttp.h"
#include "LeftoverThreads.h"

#include <chrono>
#include <condition_variable>

namespace orvant
{

namespace
{
    constexpr int readChunkBytes = 4096;
    constexpr int firstSuccessStatus = 200, firstRedirectStatus = 300, firstErrorStatus = 400;

    bool isRedirect (int status) noexcept { return status >= firstRedirectStatus && status < firstErrorStatus; }

    /** 307 and 308 repeat the request as it was; the others ask for a GET. */
    bool keepsTheMethod (int status) noexcept { return status == 307 || status == 308; }

    juce::String headerValue (const juce::StringPairArray& headers, const juce::String& name)
    {
        for (const auto& key : headers.getAllKeys())
            if (key.equalsIgnoreCase (name))
                return headers[key];

        return {};
    }

    /** "scheme://host[:port]" of an http(s) address. */
    juce::String originOf (const juce::String& address)
    {
        const int hostStart = address.indexOf ("://") + 3;
        const int pathStart = address.indexOfChar (hostStart, '/');
        return pathStart < 0 ? address : address.substring (0, pathStart);
    }
}

/** What the waiting caller and the request's thread share. The caller never touches the request's
    stream: JUCE's stream reads its own state unguarded while another thread cancels it. A request
    given up on stops at its next step instead, at the latest when the framework's own timeouts end
    a stalled connection. */
struct BoundedHttp::Exchange
{
    std::mutex lock;
    std::condition_variable finishedSignal;
    bool abandoned = false; // the caller gave up: stop at the next step, keep nothing
    bool finished = false;
    std::optional<juce::MemoryBlock> body;

    /** Under the lock. */
    void abandon()
    {
        abandoned = true;
        finishedSignal.notify_all();
    }

    bool isAbandoned()
    {
        const std::lock_guard<std::mutex> held (lock);
        return abandoned;
    }
};

BoundedHttp::~BoundedHttp()
{
    cancel();
    joinFinishedWorkers();

    for (auto& worker : abandoned)
        LeftoverThreads::adopt (std::move (worker.thread), [exchange = worker.exchange] {
            const std::lock_guard<std::mutex> held (exchange->lock);
            return exchange->finished;
        });
}

void BoundedHttp::cancel()
{
    const std::lock_guard<std::mutex> held (lock);
    cancelled = true;

    if (current != nullptr)
    {
        const std::lock_guard<std::mutex> heldExchange (current->lock);
        current->abandon();
    }
}

std::optional<juce::MemoryBlock> BoundedHttp::request (const juce::URL& url, Method method, Limits limits)
{
    joinFinishedWorkers();
    auto exchange = std::make_shared<Exchange>();

    {
        const std::lock_guard<std::mutex> held (lock);

        if (cancelled)
            return std::nullopt;

        current = exchange;
    }

    std::thread thread (perform, exchange, url, method, limits);
    std::optional<juce::MemoryBlock> body;

    {
        std::unique_lock<std::mutex> held (exchange->lock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limits.timeoutMs);
        exchange->finishedSignal.wait_until (held, deadline, [&exchange] { return exchange->finished || exchange->abandoned; });

        if (exchange->finished && ! exchange->abandoned)
            body = std::move (exchange->body);
        else
            exchange->abandon();
    }

    {
        const std::lock_guard<std::mutex> held (lock);
        current.reset();
    }

    if (body.has_value())
        thread.join();
    else
        abandoned.push_back ({ std::move (exchange), std::move (thread) });

    return body;
}

void BoundedHttp::perform (const std::shared_ptr<Exchange>& exchange, juce::URL url, Method method, Limits limits)
{
    std::optional<juce::MemoryBlock> body;

    for (int hop = 0; hop <= maxRedirects && ! exchange->isAbandoned(); ++hop)
    {
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (limits.timeoutMs).withNumRedirectsToFollow (0);

        if (method == Method::post)
            stream.withCustomRequestCommand ("POST");

        const bool connected = stream.connect (nullptr);
        const int status = stream.getStatusCode();
        std::optional<juce::URL> next;

        if (connected && status >= firstSuccessStatus && status < firstRedirectStatus)
            body = readBody (stream, limits.maxBodyBytes, *exchange);
        else if (connected && isRedirect (status))
            next = redirectTarget (url, headerValue (stream.getResponseHeaders(), "Location"));

        if (! next.has_value())
            break;

        // Moved, not copied: the framework copies a URL's empty post data with a null memcpy.
        url = std::move (*next);
        method = keepsTheMethod (status) ? method : Method::get;
    }

    const std::lock_guard<std::mutex> held (exchange->lock);
    exchange->body = std::move (body);
    exchange->finished = true;
    exchange->finishedSignal.notify_all();
}

std::optional<juce::URL> BoundedHttp::redirectTarget (const juce::URL& from, const juce::String& location)
{
    const auto target = location.trim();
    const bool fromSecure = from.toString (true).startsWithIgnoreCase ("https://");

    if (target.startsWithIgnoreCase ("https://") || (! fromSecure && target.startsWithIgnoreCase ("http://")))
        return juce::URL (target);

    // A path on the same server; "//host/..." would be another server under the same scheme,
    // which an absolute address says more plainly.
    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
        return juce::URL (originOf (from.toString (true)) + target);

    return std::nullopt;
}

std::optional<juce::MemoryBlock> BoundedHttp::readBody (juce::WebInputStream& stream, size_t maxBodyBytes, Exchange& exchange)
{
    juce::MemoryOutputStream body;
    char chunk[readChunkBytes];

    while (! stream.isExhausted())
    {
        if (exchange.isAbandoned())
            return std::nullopt;

        const int read = stream.read (chunk, readChunkBytes);

        if (read <= 0)
            break;

        if (body.getDataSize() + static_cast<size_t> (read) > maxBodyBytes)
            return std::nullopt;

        body.write (chunk, static_cast<size_t> (read));
    }

    if (stream.isError())
        return std::nullopt;

    return body.getMemoryBlock();
}

void BoundedHttp::joinFinishedWorkers()
{
    const auto finished = [] (Worker& worker) {
        const std::lock_guard<std::mutex> held (worker.exchange->lock);
        return worker.exchange->finished;
    };

    for (auto it = abandoned.begin(); it != abandoned.end();)
    {
        if (finished (*it))
        {
            it->thread.join();
            it = abandoned.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

} // namespace orvant
