#include "AnnouncementClient.h"

#include "AnnouncementProtocol.h"
#include "BoundedHttp.h"
#include "DeviceFingerprint.h"
#include "LeftoverThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvant
{

namespace
{
    constexpr BoundedHttp::Limits limits { AnnouncementClient::requestTimeoutMs, AnnouncementClient::maxResponseBytes };
    constexpr const char* localServerVariable = "ORVANT_ANNOUNCEMENTS_SERVER";

    /** http(s)://127.0.0.1, localhost or [::1], with an optional port and nothing after it. */
    bool isLocalServer (const juce::String& base)
    {
        const auto afterScheme = base.startsWith ("http://") ? base.substring (7)
            : base.startsWith ("https://")                   ? base.substring (8)
                                                             : juce::String();

        for (const auto* host : { "127.0.0.1", "localhost", "[::1]" })
        {
            if (! afterScheme.startsWith (host))
                continue;

            const auto rest = afterScheme.substring (static_cast<int> (std::strlen (host)));
            return rest.isEmpty() || (rest[0] == ':' && rest.length() > 1 && rest.substring (1).containsOnly ("0123456789"));
        }

        return false;
    }

    /** The build's server, unless the environment names a server on this machine: for trying the
        banner against the local test server, and so that tests never reach out. Nothing else in
        the environment can redirect the plug-in's requests. */
    juce::String serverBaseForThisProcess()
    {
        const auto local = juce::SystemStats::getEnvironmentVariable (localServerVariable, {});
        return isLocalServer (local) ? local : juce::String (ORVANT_ANNOUNCEMENTS_SERVER);
    }
}

/** The queue and what the worker thread uses, shared by the client and its thread: whichever lets
    go last destroys it, which never waits for the network. */
struct AnnouncementClient::Worker
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void (Worker&)>> jobs;
    bool stopping = false;
    BoundedHttp http;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>> (false);

    void run()
    {
        for (;;)
        {
            std::function<void (Worker&)> job;

            {
                std::unique_lock<std::mutex> held (lock);
                wake.wait (held, [this] { return stopping || ! jobs.empty(); });

                if (stopping)
                    return;

                job = std::move (jobs.front());
                jobs.pop_front();
            }

            job (*this);
        }
    }

    /** Posts to the message thread unless the client has gone; under the lock the client's
        destructor takes, so nothing is posted once it has passed. */
    void post (std::function<void()> message)
    {
        const std::lock_guard<std::mutex> held (lock);

        if (! stopping)
            juce::MessageManager::callAsync (std::move (message));
    }
};

/** Read and written on the message thread only. */
struct AnnouncementClient::Delivery
{
    bool open = true;
};

AnnouncementClient::AnnouncementClient()
    : serverBase (serverBaseForThisProcess()),
      fingerprint (DeviceFingerprint::forThisMachine()),
      delivery (std::make_shared<Delivery>())
{
}

AnnouncementClient::~AnnouncementClient()
{
    delivery->open = false;

    if (worker == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> held (worker->lock);
        worker->stopping = true;
        worker->jobs.clear();
    }

    worker->wake.notify_all();
    worker->http.cancel();
    LeftoverThreads::adopt (std::move (thread), [ended = worker->ended] { return ended->load(); });
}

void AnnouncementClient::enqueue (std::function<void (Worker&)> job)
{
    if (worker == nullptr)
    {
        worker = std::make_shared<Worker>();
        thread = std::thread ([shared = worker]() mutable {
            shared->run();

            // Let go of the worker first: when the client has gone this destroys it, and this
            // thread must not count as ended (to be joined) until that is done.
            const auto ended = shared->ended;
            shared.reset();
            ended->store (true);
        });
    }

    {
        const std::lock_guard<std::mutex> held (worker->lock);
        worker->jobs.push_back (std::move (job));
    }

    worker->wake.notify_one();
}

void AnnouncementClient::fetch (ListHandler onList)
{
    const juce::URL url (AnnouncementProtocol::checkUrl (serverBase, fingerprint));

    enqueue ([url, handler = std::move (onList), to = delivery] (Worker& w) {
        // Read on the worker too: a large body is no work for the host's window.
        const auto body = w.http.request (url, BoundedHttp::Method::get, limits);
        auto list = body.has_value() ? AnnouncementProtocol::parseAnnouncementList (*body) : std::nullopt;

        w.post ([handler, to, parsed = std::move (list)] {
            if (to->open)
                handler (parsed);
        });
    });
}

void AnnouncementClient::report (const juce::String& announcementId, const juce::String& action)
{
    const juce::URL url (AnnouncementProtocol::reportUrl (serverBase, announcementId, action, fingerprint));
    enqueue ([url] (Worker& w) { w.http.request (url, BoundedHttp::Method::post, limits); });
}

} // namespace orvant
