#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

/** HTTP requests that never hold their caller, the host's message thread, past a time bound, and
    never read more than a size bound into memory. The framework's streams bound only the
    connection (and on Linux not even that by default): a black-holed server or one that trickles
    its body would freeze the host's whole user interface. Each request runs on a worker thread
    the caller waits for; at the bound the request is cancelled and the caller goes on at once.
    A cancelled worker winds down by itself and is joined later, at the latest on destruction. */
class BoundedHttp
{
public:
    struct Limits
    {
        int timeoutMs = 5000;               // the whole request: connecting, sending, reading the body
        size_t maxBodyBytes = 256 * 1024;   // a longer body is a failed request
    };

    enum class Method { get, post };

    BoundedHttp() = default;
    ~BoundedHttp();

    /** The response body of a successful (2xx) request within the limits; nothing otherwise. */
    std::optional<juce::String> request (const juce::URL& url, Method method, Limits limits);

private:
    struct Exchange;
    static void perform (const std::shared_ptr<Exchange>& exchange, juce::URL url, Method method, Limits limits);
    static std::optional<juce::String> readSuccessfulBody (juce::WebInputStream& stream, size_t maxBodyBytes);
    void joinFinishedWorkers();

    struct Worker
    {
        std::shared_ptr<Exchange> exchange;
        std::thread thread;
    };

    std::vector<Worker> abandoned;

    JUCE_DECLARE_NON_COPYABLE (BoundedHttp)
};
