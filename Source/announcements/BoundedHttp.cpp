#include "BoundedHttp.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    constexpr int readChunkBytes = 4096;
    constexpr int maxRedirects = 5;
    constexpr int firstSuccessStatus = 200, firstNonSuccessStatus = 300;
}

/** What the waiting caller and the worker share. */
struct BoundedHttp::Exchange
{
    std::mutex lock;
    std::condition_variable finishedSignal;
    juce::WebInputStream* stream = nullptr;   // while the worker has one open
    bool abandoned = false;                   // the caller gave up: cancel, keep nothing
    bool finished = false;
    std::optional<juce::String> body;
};

BoundedHttp::~BoundedHttp()
{
    for (auto& worker : abandoned)
        worker.thread.join();
}

std::optional<juce::String> BoundedHttp::request (const juce::URL& url, Method method, Limits limits)
{
    joinFinishedWorkers();

    auto exchange = std::make_shared<Exchange>();
    std::thread thread (perform, exchange, url, method, limits);

    std::unique_lock<std::mutex> held (exchange->lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limits.timeoutMs);

    if (exchange->finishedSignal.wait_until (held, deadline, [&exchange] { return exchange->finished; }))
    {
        auto body = std::move (exchange->body);
        held.unlock();
        thread.join();
        return body;
    }

    exchange->abandoned = true;

    if (exchange->stream != nullptr)
        exchange->stream->cancel();

    held.unlock();
    abandoned.push_back ({ std::move (exchange), std::move (thread) });
    return std::nullopt;
}

void BoundedHttp::perform (const std::shared_ptr<Exchange>& exchange, juce::URL url, Method method, Limits limits)
{
    // The caller may cancel the stream only while it exists and only under the lock.
    const auto lendStream = [&exchange] (juce::WebInputStream& stream)
    {
        const std::lock_guard<std::mutex> held (exchange->lock);

        if (! exchange->abandoned)
            exchange->stream = &stream;

        return ! exchange->abandoned;
    };

    const auto takeStreamBack = [&exchange]
    {
        const std::lock_guard<std::mutex> held (exchange->lock);
        exchange->stream = nullptr;
    };

    std::optional<juce::String> body;

    {
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (limits.timeoutMs).withNumRedirectsToFollow (maxRedirects);

        if (method == Method::post)
            stream.withCustomRequestCommand ("POST");

        if (lendStream (stream))
            body = readSuccessfulBody (stream, limits.maxBodyBytes);

        takeStreamBack();
    }

    const std::lock_guard<std::mutex> held (exchange->lock);
    exchange->body = std::move (body);
    exchange->finished = true;
    exchange->finishedSignal.notify_all();
}

std::optional<juce::String> BoundedHttp::readSuccessfulBody (juce::WebInputStream& stream, size_t maxBodyBytes)
{
    const bool connected = stream.connect (nullptr);
    const int status = stream.getStatusCode();

    if (! connected || status < firstSuccessStatus || status >= firstNonSuccessStatus)
        return std::nullopt;

    juce::MemoryOutputStream body;
    char chunk[readChunkBytes];

    while (! stream.isExhausted())
    {
        const int read = stream.read (chunk, readChunkBytes);

        if (read <= 0)
            break;

        if (body.getDataSize() + static_cast<size_t> (read) > maxBodyBytes)
            return std::nullopt;

        body.write (chunk, static_cast<size_t> (read));
    }

    if (stream.isError())
        return std::nullopt;

    return body.toUTF8();
}

void BoundedHttp::joinFinishedWorkers()
{
    const auto finished = [] (Worker& worker)
    {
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
