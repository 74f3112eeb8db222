// The bounded request on its own, against the local server: its size bound to the byte, and its
// time bound with the cancelled worker winding down. The ThreadSanitizer build runs these too.
#include "announcements/BoundedHttp.h"
#include "helpers/AnnouncementServer.h"

#include <gtest/gtest.h>

namespace
{
    constexpr const char* body = R"({"announcements":[{"id":"exact"}]})";

    juce::URL checkAt (const AnnouncementServer& server) { return juce::URL (server.getBaseUrl() + "/api/announcements"); }

    TEST (BoundedHttp, ABodyUpToTheLimitIsReadAndOneByteMoreFails)
    {
        AnnouncementServer server (body);
        ASSERT_TRUE (server.isRunning());
        const auto length = std::strlen (body);

        BoundedHttp http;
        const auto exact = http.request (checkAt (server), BoundedHttp::Method::get, { 5000, length });
        ASSERT_TRUE (exact.has_value());
        EXPECT_EQ (*exact, juce::String (body));

        EXPECT_FALSE (http.request (checkAt (server), BoundedHttp::Method::get, { 5000, length - 1 }).has_value());
    }

    TEST (BoundedHttp, AnErrorStatusIsAFailedRequest)
    {
        AnnouncementServer server (body);
        ASSERT_TRUE (server.isRunning());

        BoundedHttp http;
        EXPECT_FALSE (http.request (juce::URL (server.getBaseUrl() + "/no/such/path"), BoundedHttp::Method::get, {}).has_value());
    }

    // A stalled or trickling server is given up at the bound; the cancelled workers then finish on
    // their own, and the owner's destruction waits only for that, not for the server.
    TEST (BoundedHttp, AbandonedRequestsWindDownWithoutHoldingTheirOwner)
    {
        constexpr int boundMs = 300;
        constexpr juce::uint32 windDownMs = 3000;

        for (const auto* mode : { "stall", "trickle" })
        {
            AnnouncementServer server (body, mode);
            ASSERT_TRUE (server.isRunning());

            auto http = std::make_unique<BoundedHttp>();

            for (int i = 0; i < 3; ++i)
            {
                const auto start = juce::Time::getMillisecondCounter();
                EXPECT_FALSE (http->request (checkAt (server), BoundedHttp::Method::post, { boundMs, 1024 }).has_value()) << mode;
                EXPECT_LT (juce::Time::getMillisecondCounter() - start, static_cast<juce::uint32> (boundMs + 500)) << mode;
            }

            const auto start = juce::Time::getMillisecondCounter();
            http.reset();
            EXPECT_LT (juce::Time::getMillisecondCounter() - start, windDownMs) << mode;
        }
    }
}
