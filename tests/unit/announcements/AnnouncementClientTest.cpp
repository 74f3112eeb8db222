// The client against a real HTTP server on 127.0.0.1: what goes over the wire, how failures of
// every kind leave the stored announcements alone, and that the message thread never waits for
// any of it. The ThreadSanitizer build runs these too.
#include "core/PluginProcessor.h"
#include "announcements/AnnouncementProtocol.h"
#include "announcements/BoundedHttp.h"
#include "announcements/LeftoverThreads.h"
#include "support/AnnouncementServer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    constexpr const char* twoAnnouncements = R"({"announcements":[
        {"id":"spring","type":"promo","title":"Spring sale","message":"All reverbs 30 % off","link_text":"Shop now","link_url":"https://www.zantoriaudio.com/sale"},
        {"id":42,"title":"Second"}]})";

    constexpr juce::uint32 boundMs = AnnouncementClient::requestTimeoutMs;
    // The misbehaving servers stall for ten minutes or trickle a byte a second, so an answer that
    // waited for one would come minutes late and a call that waited would take the whole bound:
    // the slack is for thread start-up and scheduling on a loaded machine under the sanitizers.
    constexpr juce::uint32 slackMs = 10000;
    constexpr juce::uint32 returnsAtOnceMs = 1000;  // a fifth of the bound a waiting call would take

    using Query = std::vector<std::pair<juce::String, juce::String>>;

    /** A processor whose client talks to the local server, serving the given list. */
    struct ClientAndServer
    {
        explicit ClientAndServer (const char* json, const char* misbehave = "none") : server (json, misbehave)
        {
            processor.getAnnouncementClient().setServer (server.getBaseUrl());
        }

        AnnouncementServer server;
        ORVANTAudioProcessor processor;
    };

    /** Starts a check, timing the call itself, then runs the message loop until its answer is in. */
    struct Check
    {
        explicit Check (ORVANTAudioProcessor& processor)
        {
            const auto start = juce::Time::getMillisecondCounter();
            processor.checkForAnnouncements ([this] { answered = true; });
            callMs = juce::Time::getMillisecondCounter() - start;
        }

        bool waitForAnswer (juce::uint32 timeoutMs = boundMs + slackMs)
        {
            const auto start = juce::Time::getMillisecondCounter();
            const bool arrived = MessageLoop::runUntil ([this] { return answered; }, static_cast<int> (timeoutMs));
            answerMs = juce::Time::getMillisecondCounter() - start;
            return arrived;
        }

        bool answered = false;
        juce::uint32 callMs = 0, answerMs = 0;
    };

    bool waitForRequests (const AnnouncementServer& server, size_t count)
    {
        return MessageLoop::runUntil ([&server, count] { return server.requests().size() >= count; },
                                      static_cast<int> (boundMs + slackMs));
    }

    TEST (AnnouncementClient, CheckStoresTheListAndSendsItsKeysInOrder)
    {
        ClientAndServer c (twoAnnouncements);
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        processor.getAnnouncementClient().setFingerprint ("my box/home 2");

        Check check (processor);
        EXPECT_TRUE (processor.announcements.empty()) << "the list arrives later, as a message";
        ASSERT_TRUE (check.waitForAnswer());

        ASSERT_EQ (processor.announcements.size(), 2u);
        EXPECT_EQ (processor.announcements[0].title, "Spring sale");
        EXPECT_EQ (processor.announcements[1].id, "42");

        const auto checks = server.requestsTo (AnnouncementProtocol::checkPath);
        ASSERT_EQ (checks.size(), 1u);
        EXPECT_EQ (checks[0].method, "GET");
        EXPECT_EQ (checks[0].query, (Query { { "plugin", "orvant" }, { "license_type", "paid" }, { "device_fingerprint", "my box/home 2" } }));
        EXPECT_EQ (checks[0].rawQuery, "plugin=orvant&license_type=paid&device_fingerprint=my%20box%2Fhome%202");

        // The id the server gave as the number 42 goes back as its text.
        processor.trackAnnouncementAction (processor.announcements[1].id, AnnouncementProtocol::shown);
        ASSERT_TRUE (waitForRequests (server, 2));
        const auto reports = server.requestsTo (AnnouncementProtocol::reportPath);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_TRUE (reports[0].rawQuery.startsWith ("announcement_id=42&action=shown&")) << reports[0].rawQuery;
    }

    // Reports go out one after another in the order they were made: "shown" before "clicked".
    TEST (AnnouncementClient, ReportsArePostsSentInTheOrderTheyWereMade)
    {
        ClientAndServer c (twoAnnouncements);
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        processor.getAnnouncementClient().setFingerprint ("f/1 2");

        for (const auto* action : { AnnouncementProtocol::shown, AnnouncementProtocol::clicked, AnnouncementProtocol::dismissed })
            processor.trackAnnouncementAction ("42", action);

        ASSERT_TRUE (waitForRequests (server, 3));
        const auto reports = server.requestsTo (AnnouncementProtocol::reportPath);
        ASSERT_EQ (reports.size(), 3u);

        for (size_t i = 0; i < reports.size(); ++i)
        {
            const juce::String action = std::array { "shown", "clicked", "dismissed" }[i];
            EXPECT_EQ (reports[i].method, "POST");
            EXPECT_EQ (reports[i].query, (Query { { "announcement_id", "42" }, { "action", action },
                                                  { "device_fingerprint", "f/1 2" }, { "license_type", "paid" } }));
        }
    }

    TEST (AnnouncementClient, TheFingerprintIsTheSameInTheCheckAndEveryReport)
    {
        ClientAndServer c (twoAnnouncements);
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        Check check (processor);
        processor.trackAnnouncementAction ("spring", AnnouncementProtocol::shown);
        ASSERT_TRUE (check.waitForAnswer());
        ASSERT_TRUE (waitForRequests (server, 2));

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 2u);
        const auto fingerprint = [] (const AnnouncementServer::Request& r)
        {
            for (const auto& [key, value] : r.query)
                if (key == "device_fingerprint")
                    return value;
            return juce::String();
        };

        EXPECT_EQ (fingerprint (requests[0]).length(), 64);
        EXPECT_EQ (fingerprint (requests[0]), fingerprint (requests[1]));
    }

    struct FailureCase
    {
        const char* name;
        const char* misbehave;   // the server's mode; "refused" means no server at all
    };

    void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

    class FailedCheck : public ::testing::TestWithParam<FailureCase> {};

    // However the server misbehaves (refusing, erroring, garbling, flooding, stalling, trickling one
    // byte a second, nesting its answer deep enough to overflow a recursive parser, redirecting in
    // a loop, to another scheme, or to any of the above), the calls return at once, the answer
    // comes within the bound, and the previous list stays.
    TEST_P (FailedCheck, ChangesNothingAndNeverHoldsTheMessageThread)
    {
        const bool refused = juce::String (GetParam().misbehave) == "refused";
        std::unique_ptr<AnnouncementServer> server;

        if (! refused)
        {
            server = std::make_unique<AnnouncementServer> (twoAnnouncements, GetParam().misbehave);
            ASSERT_TRUE (server->isRunning());
        }

        ORVANTAudioProcessor processor;
        processor.getAnnouncementClient().setServer (refused ? AnnouncementServer::refusingBaseUrl() : server->getBaseUrl());
        processor.announcements = { Announcement { "previous", "", "Earlier news", "", "", "" } };

        Check check (processor);
        EXPECT_LE (check.callMs, returnsAtOnceMs);
        ASSERT_TRUE (check.waitForAnswer());
        EXPECT_LE (check.answerMs, boundMs + slackMs);
        std::cout << "  " << GetParam().name << ": answer after " << check.answerMs << " ms\n";

        ASSERT_EQ (processor.announcements.size(), 1u);
        EXPECT_EQ (processor.announcements[0].id, "previous");

        const auto start = juce::Time::getMillisecondCounter();
        processor.trackAnnouncementAction ("previous", AnnouncementProtocol::shown);
        EXPECT_LE (juce::Time::getMillisecondCounter() - start, returnsAtOnceMs);
    }

    INSTANTIATE_TEST_SUITE_P (Servers, FailedCheck, ::testing::Values (
        FailureCase { "refused", "refused" },
        FailureCase { "status500", "status-500" },
        FailureCase { "notJson", "not-json" },
        FailureCase { "oversizedBody", "oversized" },
        FailureCase { "stalled", "stall" },
        FailureCase { "trickling", "trickle" },
        FailureCase { "deeplyNested", "deep-nesting" },
        FailureCase { "redirectLoop", "redirect-loop" },
        FailureCase { "redirectToFtp", "redirect-to-ftp" },
        FailureCase { "redirectThenStalled", "redirect-then-stall" },
        FailureCase { "redirectThenOversized", "redirect-then-oversized" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (AnnouncementRedirects, AreFollowedOnTheSameServer)
    {
        ClientAndServer c (twoAnnouncements, "redirect");
        ASSERT_TRUE (c.server.isRunning());
        Check check (c.processor);
        ASSERT_TRUE (check.waitForAnswer());

        EXPECT_EQ (c.processor.announcements.size(), 2u);
        EXPECT_EQ (c.server.requestsTo ("/after-redirect" + juce::String (AnnouncementProtocol::checkPath)).size(), 1u);
    }

    TEST (AnnouncementRedirects, StopAfterAFewAndNeverLeaveForAnotherScheme)
    {
        {
            ClientAndServer c (twoAnnouncements, "redirect-loop");
            ASSERT_TRUE (c.server.isRunning());
            Check check (c.processor);
            ASSERT_TRUE (check.waitForAnswer());
            EXPECT_EQ (c.server.requests().size(), static_cast<size_t> (1 + BoundedHttp::maxRedirects));
        }

        {
            // The ftp address is this same server's port: an FTP client connects and waits to be
            // greeted, sending nothing, so a connection that went there shows only as a connection.
            ClientAndServer c (twoAnnouncements, "redirect-to-ftp");
            ASSERT_TRUE (c.server.isRunning());
            Check check (c.processor);
            ASSERT_TRUE (check.waitForAnswer());
            MessageLoop::runFor (300);
            EXPECT_EQ (c.server.requests().size(), 1u);
            EXPECT_EQ (c.server.connections(), 1) << "the redirect to ftp was followed";
        }
    }

    // A host may delete the plug-in while a request still stalls: the deletion must not wait for
    // the network, nothing may be delivered to the deleted processor, and the client's threads must
    // still end by themselves.
    TEST (AnnouncementClient, AProcessorDeletedMidRequestNeitherWaitsNorHearsBack)
    {
        AnnouncementServer server (twoAnnouncements, "stall");
        ASSERT_TRUE (server.isRunning());

        auto processor = std::make_unique<ORVANTAudioProcessor>();
        processor->getAnnouncementClient().setServer (server.getBaseUrl());
        bool answered = false;
        processor->checkForAnnouncements ([&answered] { answered = true; });
        processor->trackAnnouncementAction ("queued", AnnouncementProtocol::shown);
        ASSERT_TRUE (MessageLoop::runUntil ([&server] { return ! server.requests().empty(); }, 5000));

        const auto start = juce::Time::getMillisecondCounter();
        processor.reset();
        EXPECT_LE (juce::Time::getMillisecondCounter() - start, returnsAtOnceMs);

        // The stalled request's thread ends when the framework's own time-outs end its connection.
        EXPECT_TRUE (MessageLoop::runUntil ([] { return LeftoverThreads::count() == 0; }, static_cast<int> (2 * boundMs + slackMs)));
        EXPECT_FALSE (answered);
        EXPECT_EQ (server.requestsTo (AnnouncementProtocol::reportPath).size(), 0u) << "a queued report is dropped";
    }

    // The environment may point the client at a server on this machine (tests, trying the banner
    // locally), never anywhere else.
    TEST (AnnouncementClient, TheEnvironmentCanOnlyChooseALocalServer)
    {
        const juce::String previous (std::getenv ("ORVANT_ANNOUNCEMENTS_SERVER"));

        for (const auto* local : { "http://127.0.0.1:8765", "http://localhost", "https://[::1]:443" })
        {
            setenv ("ORVANT_ANNOUNCEMENTS_SERVER", local, 1);
            EXPECT_EQ (AnnouncementClient().getServer(), juce::String (local));
        }

        for (const auto* elsewhere : { "https://evil.example", "http://127.0.0.1.evil.example", "http://localhost:80/path",
                                       "http://localhost@evil.example", "file:///tmp", "" })
        {
            setenv ("ORVANT_ANNOUNCEMENTS_SERVER", elsewhere, 1);
            EXPECT_EQ (AnnouncementClient().getServer(), juce::String (ORVANT_ANNOUNCEMENTS_SERVER)) << elsewhere;
        }

        setenv ("ORVANT_ANNOUNCEMENTS_SERVER", previous.toRawUTF8(), 1);
    }

    TEST (AnnouncementClient, AnEmptyListClearsTheStoredOne)
    {
        ClientAndServer c (R"({"announcements":[]})");
        ASSERT_TRUE (c.server.isRunning());
        c.processor.announcements = { Announcement { "old", "", "", "", "", "" } };
        Check check (c.processor);
        ASSERT_TRUE (check.waitForAnswer());

        EXPECT_TRUE (c.processor.announcements.empty());
    }
}
