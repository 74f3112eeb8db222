// The bounded request on its own, against the local server: its size bound to the byte, and its
// time bound with the cancelled worker winding down. The ThreadSanitizer build runs these too.
#include "announcements/BoundedHttp.h"
#include "announcements/LeftoverThreads.h"
#include "support/AnnouncementServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvant;

namespace
{
    constexpr const char* body = R"({"announcements":[{"id":"exact"}]})";

    // The stalling server holds a request for ten minutes and the trickling one sends a byte a
    // second, so a request that waited for either would run minutes over these: the slack is for
    // a loaded machine (and the sanitizers), not a tolerance of waiting.
    constexpr juce::uint32 schedulingSlackMs = 5000;
    constexpr juce::uint32 returnsAtOnceMs = 1000;

    juce::URL checkAt (const AnnouncementServer& server) { return juce::URL (server.getBaseUrl() + "/api/announcements"); }

    TEST (BoundedHttp, ABodyUpToTheLimitIsReadAndOneByteMoreFails)
    {
        AnnouncementServer server (body);
        ASSERT_TRUE (server.isRunning());
        const auto length = std::strlen (body);

        BoundedHttp http;
        const auto exact = http.request (checkAt (server), BoundedHttp::Method::get, { 5000, length });
        ASSERT_TRUE (exact.has_value());
        EXPECT_EQ (exact->toString(), juce::String (body));

        EXPECT_FALSE (http.request (checkAt (server), BoundedHttp::Method::get, { 5000, length - 1 }).has_value());
    }

    TEST (BoundedHttp, AnErrorStatusIsAFailedRequest)
    {
        AnnouncementServer server (body);
        ASSERT_TRUE (server.isRunning());

        BoundedHttp http;
        EXPECT_FALSE (http.request (juce::URL (server.getBaseUrl() + "/no/such/path"), BoundedHttp::Method::get, {}).has_value());
    }

    // A stalled or trickling server is given up at the bound. Destroying the client never waits
    // for the cancelled requests; their threads then end by themselves.
    TEST (BoundedHttp, AbandonedRequestsWindDownWithoutHoldingTheirOwner)
    {
        constexpr int boundMs = 300;
        constexpr juce::uint32 windDownMs = 20000;

        for (const auto* mode : { "stall", "trickle" })
        {
            AnnouncementServer server (body, mode);
            ASSERT_TRUE (server.isRunning());

            auto http = std::make_unique<BoundedHttp>();

            for (int i = 0; i < 3; ++i)
            {
                const auto start = juce::Time::getMillisecondCounter();
                EXPECT_FALSE (http->request (checkAt (server), BoundedHttp::Method::post, { boundMs, 1024 }).has_value()) << mode;
                EXPECT_LT (juce::Time::getMillisecondCounter() - start, static_cast<juce::uint32> (boundMs) + schedulingSlackMs) << mode;
            }

            const auto start = juce::Time::getMillisecondCounter();
            http.reset();
            EXPECT_LT (juce::Time::getMillisecondCounter() - start, returnsAtOnceMs) << mode;

            const auto end = juce::Time::getMillisecondCounter() + windDownMs;
            while (LeftoverThreads::count() > 0 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (10);

            EXPECT_EQ (LeftoverThreads::count(), 0) << mode << ": threads still running after " << windDownMs << " ms";
        }
    }

    TEST (BoundedHttp, CancelEndsTheRequestUnderWayAtOnceAndEveryLaterOne)
    {
        AnnouncementServer server (body, "stall");
        ASSERT_TRUE (server.isRunning());
        BoundedHttp http;

        // A bound far past the cancel; the framework's own time-outs (a second here) end the
        // stalled request's thread afterwards.
        constexpr BoundedHttp::Limits limits { 1000, 1024 };
        std::thread canceller ([&http] { juce::Thread::sleep (200); http.cancel(); });
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (http.request (checkAt (server), BoundedHttp::Method::get, { 60000, 1024 }).has_value());
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 200u + schedulingSlackMs) << "the bound is a minute";
        canceller.join();

        EXPECT_FALSE (http.request (checkAt (server), BoundedHttp::Method::get, limits).has_value());
        EXPECT_EQ (server.requests().size(), 1u) << "a request after the cancel is not even made";
    }

    struct RedirectCase
    {
        const char* name;
        const char* from;
        const char* location;
        const char* to;   // empty: not followed
    };

    void PrintTo (const RedirectCase& c, std::ostream* os) { *os << c.name; }

    class RedirectTarget : public ::testing::TestWithParam<RedirectCase> {};

    TEST_P (RedirectTarget, IsAWebAddressOrAPathOnTheSameServer)
    {
        const auto& c = GetParam();
        const auto target = BoundedHttp::redirectTarget (juce::URL (c.from), c.location);
        EXPECT_EQ (target.has_value() ? target->toString (true) : juce::String(), juce::String (c.to));
    }

    INSTANTIATE_TEST_SUITE_P (Locations, RedirectTarget, ::testing::Values (
        RedirectCase { "httpsElsewhere", "http://a.example/x", "https://b.example/y?q=1", "https://b.example/y?q=1" },
        RedirectCase { "httpToHttp", "http://a.example/x", "HTTP://b.example/y", "HTTP://b.example/y" },
        RedirectCase { "pathKeepsHostAndPort", "http://127.0.0.1:8765/api/x?a=b", "/moved/x?c=d", "http://127.0.0.1:8765/moved/x?c=d" },
        RedirectCase { "noDowngradeFromHttps", "https://a.example/x", "http://a.example/x", "" },
        RedirectCase { "ftp", "http://a.example/x", "ftp://a.example/x", "" },
        RedirectCase { "file", "http://a.example/x", "file:///etc/passwd", "" },
        RedirectCase { "javascript", "http://a.example/x", "javascript:alert(1)", "" },
        RedirectCase { "schemeRelative", "http://a.example/x", "//evil.example/x", "" },
        RedirectCase { "relativePath", "http://a.example/x/y", "z", "" },
        RedirectCase { "empty", "http://a.example/x", "", "" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
