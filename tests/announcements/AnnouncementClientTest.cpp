// The client against a real HTTP server on 127.0.0.1: what goes over the wire, and how failures of
// every kind leave the stored announcements alone and the message thread free within the bound.
#include "PluginProcessor.h"
#include "announcements/AnnouncementProtocol.h"
#include "helpers/AnnouncementServer.h"

#include <gtest/gtest.h>

namespace
{
    // The second entry has a bare number for its id and leaves out type, message and link, so
    // storing both entries takes a client that accepts numeric ids and absent fields.
    constexpr const char* twoAnnouncements = R"({"announcements":[
        {"id":"spring","type":"promo","title":"Spring sale","message":"All reverbs 30 % off","link_text":"Shop now","link_url":"https://www.zantoriaudio.com/sale"},
        {"id":42,"title":"Second"}]})";

    using Query = std::vector<std::pair<juce::String, juce::String>>;

    /** A processor whose client talks to the local server, serving the given list. */
    struct ClientAndServer
    {
        explicit ClientAndServer (const char* json) : server (json)
        {
            processor.getAnnouncementClient().setServer (server.getBaseUrl());
        }

        // Declared before the processor, so it is already built when the constructor body asks for
        // its URL, and is destroyed after the processor. The structured bindings in the tests name
        // the two members in this order too.
        AnnouncementServer server;
        ORVANTAudioProcessor processor;
    };

    TEST (AnnouncementClient, CheckStoresTheListAndSendsItsKeysInOrder)
    {
        ClientAndServer c (twoAnnouncements);
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        processor.getAnnouncementClient().setFingerprint ("my box/home 2");
        processor.checkForAnnouncements();

        ASSERT_EQ (processor.announcements.size(), 2u);
        EXPECT_EQ (processor.announcements[0].title, "Spring sale");
        EXPECT_EQ (processor.announcements[1].id, "42");

        const auto checks = server.requestsTo (AnnouncementProtocol::checkPath);
        ASSERT_EQ (checks.size(), 1u);
        EXPECT_EQ (checks[0].method, "GET");
        // The decoded pairs show that the values arrive intact and in order; the raw string below
        // also pins the escaping, a space as %20 rather than + and a slash as %2F.
        EXPECT_EQ (checks[0].query, (Query { { "plugin", "orvant" }, { "license_type", "paid" }, { "device_fingerprint", "my box/home 2" } }));
        EXPECT_EQ (checks[0].rawQuery, "plugin=orvant&license_type=paid&device_fingerprint=my%20box%2Fhome%202");

        // The id the server gave as the number 42 goes back as its text.
        processor.trackAnnouncementAction (processor.announcements[1].id, AnnouncementProtocol::shown);
        const auto reports = server.requestsTo (AnnouncementProtocol::reportPath);
        ASSERT_EQ (reports.size(), 1u);
        // The closing & shows that the action's value ends at "shown". The keys after it are left
        // to the next test.
        EXPECT_TRUE (reports[0].rawQuery.startsWith ("announcement_id=42&action=shown&")) << reports[0].rawQuery;
    }

    TEST (AnnouncementClient, ReportsArePostsWithTheirKeysInOrder)
    {
        ClientAndServer c (twoAnnouncements);
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        processor.getAnnouncementClient().setFingerprint ("f/1 2");

        // The reports are read back with no wait after the last call, so each call must have
        // reached the server by the time it returns.
        for (const auto* action : { AnnouncementProtocol::shown, AnnouncementProtocol::clicked, AnnouncementProtocol::dismissed })
            processor.trackAnnouncementAction ("42", action);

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
        // No setFingerprint() comes first, so what is compared is the fingerprint the client
        // supplies by itself.
        processor.checkForAnnouncements();
        processor.trackAnnouncementAction ("spring", AnnouncementProtocol::shown);

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 2u);
        const auto fingerprint = [] (const AnnouncementServer::Request& r)
        {
            for (const auto& [key, value] : r.query)
                if (key == "device_fingerprint")
                    return value;
            return juce::String();
        };

        // The lambda gives an empty string where the key is missing, so the length check keeps two
        // missing fingerprints from passing as equal.
        EXPECT_EQ (fingerprint (requests[0]).length(), 64);
        EXPECT_EQ (fingerprint (requests[0]), fingerprint (requests[1]));
    }

    struct FailureCase
    {
        const char* name;
        const char* misbehave;   // the server's mode; "refused" means no server at all
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its
    // messages in place of the raw bytes of the struct.
    void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

    class FailedCheck : public ::testing::TestWithParam<FailureCase> {};

    // Each failure leaves the previous list in place and hands the message thread back within
    // the bound, however the server misbehaves: refusing, erroring, garbling, flooding, stalling
    // or trickling one byte a second.
    TEST_P (FailedCheck, ChangesNothingAndReturnsWithinTheBound)
    {
        constexpr juce::uint32 boundMs = AnnouncementClient::requestTimeoutMs;
        constexpr juce::uint32 slackMs = 500;   // thread start-up and scheduling on a busy machine

        const bool refused = juce::String (GetParam().misbehave) == "refused";
        // Stays null when the connection is to be refused. Declared before the processor, so a
        // running server outlives the client that talks to it.
        std::unique_ptr<AnnouncementServer> server;

        if (! refused)
        {
            server = std::make_unique<AnnouncementServer> (twoAnnouncements, GetParam().misbehave);
            ASSERT_TRUE (server->isRunning());
        }

        ORVANTAudioProcessor processor;
        processor.getAnnouncementClient().setServer (refused ? AnnouncementServer::refusingBaseUrl() : server->getBaseUrl());
        // An id that is not in the served list, so a failed check that replaced or cleared the
        // stored one would show in the assertions below.
        processor.announcements = { Announcement { "previous", "", "Earlier news", "", "", "" } };

        // The counter is an unsigned 32-bit number, so the difference stays right even if it wraps
        // round between the two readings.
        const auto start = juce::Time::getMillisecondCounter();
        processor.checkForAnnouncements();
        const auto elapsed = juce::Time::getMillisecondCounter() - start;

        ASSERT_EQ (processor.announcements.size(), 1u);
        EXPECT_EQ (processor.announcements[0].id, "previous");
        EXPECT_LE (elapsed, boundMs + slackMs);
        RecordProperty ("elapsedMs", static_cast<int> (elapsed));
        std::cout << "  " << GetParam().name << ": check returned after " << elapsed << " ms\n";

        // A report to the same server is bounded the same way.
        const auto reportStart = juce::Time::getMillisecondCounter();
        processor.trackAnnouncementAction ("previous", AnnouncementProtocol::shown);
        EXPECT_LE (juce::Time::getMillisecondCounter() - reportStart, boundMs + slackMs);
    }

    // The name becomes part of the test's name, where GoogleTest takes letters, digits and
    // underscores. The server's mode may hold a hyphen, as status-500 does, so the two are
    // separate fields.
    INSTANTIATE_TEST_SUITE_P (Servers, FailedCheck, ::testing::Values (
        FailureCase { "refused", "refused" },
        FailureCase { "status500", "status-500" },
        FailureCase { "notJson", "not-json" },
        FailureCase { "oversizedBody", "oversized" },
        FailureCase { "stalled", "stall" },
        FailureCase { "trickling", "trickle" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // The environment may point the client at a server on this machine (tests, trying the banner
    // locally), never anywhere else.
    TEST (AnnouncementClient, TheEnvironmentCanOnlyChooseALocalServer)
    {
        // Copied into a String, since the setenv calls below may overwrite or free the text getenv
        // points at. The loops use EXPECT rather than ASSERT, so a mismatch does not return before
        // the value is put back at the end.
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
            // In quotes the name is the environment variable; without them it is the built-in
            // address the client falls back to.
            EXPECT_EQ (AnnouncementClient().getServer(), juce::String (ORVANT_ANNOUNCEMENTS_SERVER)) << elsewhere;
        }

        setenv ("ORVANT_ANNOUNCEMENTS_SERVER", previous.toRawUTF8(), 1);
    }

    TEST (AnnouncementClient, AnEmptyListClearsTheStoredOne)
    {
        ClientAndServer c (R"({"announcements":[]})");
        ASSERT_TRUE (c.server.isRunning());
        auto& [server, processor] = c;
        // An empty list is a successful answer, so unlike the failures above it replaces what was
        // stored.
        processor.announcements = { Announcement { "old", "", "", "", "", "" } };
        processor.checkForAnnouncements();

        EXPECT_TRUE (processor.announcements.empty());
    }
}
