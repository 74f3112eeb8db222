// The window's side of the announcements, against a real server on 127.0.0.1 with the real
// message loop: the delayed check, the banner, and the reports its clicks send.
#include "announcements/AnnouncementProtocol.h"
#include "support/AnnouncementServer.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/RecordedLinks.h"
#include "ui/LinkOpener.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    // Only the first entry has a message and a link. The other two are there so that a test can
    // tell the list the processor keeps, three long, from the one announcement the banner shows.
    constexpr const char* threeAnnouncements = R"({"announcements":[
        {"id":"spring","type":"promo","title":"Spring sale","message":"All reverbs 30 % off","link_text":"Shop now","link_url":"https://www.zantoriaudio.com/sale"},
        {"id":"second","title":"Second"},
        {"id":"third","title":"Third"}]})";

    constexpr int bannerWaitMs = 8000;   // one second's delay, then the check and the "shown" report

    // Collects the value of each "action" parameter from the report requests, in the order the
    // server lists them. It counts actions and not requests, so a report without an action would
    // add nothing.
    juce::StringArray actionsReported (const AnnouncementServer& server)
    {
        juce::StringArray actions;
        for (const auto& request : server.requestsTo (AnnouncementProtocol::reportPath))
            for (const auto& [key, value] : request.query)
                if (key == "action")
                    actions.add (value);
        return actions;
    }

    /** Runs the message loop until the server has received `count` reports; reports go out from
        a worker thread, after the step that made them. */
    bool waitForReports (const AnnouncementServer& server, int count)
    {
        // The comparison is >= because two reports may arrive between two looks. An extra report
        // therefore passes here, and the tests compare the exact list afterwards.
        return MessageLoop::runUntil ([&server, count] { return actionsReported (server).size() >= count; }, bannerWaitMs);
    }

    // One plug-in instance and its window. The editor is built on a reference to the processor, so
    // it is declared after it and destroyed first. A test that resets both by hand must keep that
    // order.
    struct Session
    {
        explicit Session (const juce::String& serverBase)
        {
            processor = std::make_unique<ORVANTAudioProcessor>();
            // The address is set before a window can open, because the window's delayed check goes
            // to whichever server the client has by then.
            processor->getAnnouncementClient().setServer (serverBase);
        }

        void openEditor() { editor = std::make_unique<ORVANTAudioProcessorEditor> (*processor); }

        bool waitForBanner()
        {
            // A banner that exists but has no size yet does not count, since the tests go on to
            // press points inside it and to check its bounds.
            return MessageLoop::runUntil ([this] { return editor->getAnnouncementBanner() != nullptr
                                                          && ! editor->getAnnouncementBanner()->getBounds().isEmpty(); },
                                          bannerWaitMs);
        }

        bool waitForBannerToGo()
        {
            return MessageLoop::runUntil ([this] { return editor->getAnnouncementBanner() == nullptr; }, bannerWaitMs);
        }

        // Calls the banner's mouseDown directly, so whatever the handler does at once is done when
        // this returns, and whatever it posts still waits for the message loop. The banner must be
        // up: the pointer is not checked.
        void pressBanner (juce::Point<float> at)
        {
            auto& banner = *editor->getAnnouncementBanner();
            banner.mouseDown (MouseEvents::at (banner, at, MouseEvents::leftButton(), at));
        }

        std::unique_ptr<ORVANTAudioProcessor> processor;
        std::unique_ptr<ORVANTAudioProcessorEditor> editor;
    };

    // Points in the banner's own coordinates. The banner is 393 by 50, so y = 25 is half its
    // height and x = 373 lies 20 from its right edge. A change to the banner's layout may have to
    // move both.
    const juce::Point<float> linkPoint { 278.0f, 25.0f }, closePoint { 373.0f, 25.0f };

    /** A window whose banner is up, showing the first announcement the local server lists. */
    class ShownBanner : public ::testing::Test
    {
    protected:
        // An ASSERT that fails in here ends only this function, not the test that called it. Each
        // test therefore wraps the call in ASSERT_NO_FATAL_FAILURE, and would otherwise go on to
        // use a null session or banner.
        void showBannerFrom (const char* json)
        {
            server = std::make_unique<AnnouncementServer> (json);
            ASSERT_TRUE (server->isRunning());
            links = std::make_unique<RecordedLinks>();
            // Takes its copy at the moment a link opens. Looking at the server after the click
            // could not tell whether the page or the report came first.
            links->whenOpened = [this] { reportedWhenOpened = actionsReported (*server); };
            session = std::make_unique<Session> (server->getBaseUrl());
            session->openEditor();
            ASSERT_TRUE (session->waitForBanner());
            // With "shown" already received, a test that then waits for two reports is waiting for
            // exactly one more, the one its own click made.
            ASSERT_TRUE (waitForReports (*server, 1)) << "the \"shown\" report";
        }

        // Members are destroyed from the last to the first, so the session goes while the server
        // and the link recorder, whose callback reads the server, still exist.
        std::unique_ptr<AnnouncementServer> server;
        std::unique_ptr<RecordedLinks> links;
        juce::StringArray reportedWhenOpened;   // the actions the server had received as a link opened
        std::unique_ptr<Session> session;
    };

    TEST (EditorAnnouncements, ASecondAfterOpeningTheFirstOfThreeIsShownAndReported)
    {
        AnnouncementServer server (threeAnnouncements);
        ASSERT_TRUE (server.isRunning());
        Session s (server.getBaseUrl());
        s.openEditor();

        // Stops 200 ms short of the delay: with a delay of 1000 ms, the server must still be
        // untouched at 800 ms.
        MessageLoop::runFor (ORVANTAudioProcessorEditor::announcementCheckDelayMs - 200);
        EXPECT_TRUE (server.requests().empty()) << "nothing is asked before the delay";

        ASSERT_TRUE (s.waitForBanner());
        auto& banner = *s.editor->getAnnouncementBanner();
        EXPECT_EQ (banner.getAnnouncement().id, "spring");
        EXPECT_EQ (banner.getBounds(), juce::Rectangle<int> (10, 5, 393, 50));
        EXPECT_TRUE (s.editor->isShowingAnnouncement());
        EXPECT_EQ (s.processor->announcements.size(), 3u);

        ASSERT_TRUE (waitForReports (server, 1));
        EXPECT_EQ (server.requestsTo (AnnouncementProtocol::checkPath).size(), 1u);
        EXPECT_EQ (actionsReported (server), juce::StringArray ("shown"));
    }

    TEST (EditorAnnouncements, AWindowClosedWithinTheDelaySendsNothing)
    {
        AnnouncementServer server (threeAnnouncements);
        ASSERT_TRUE (server.isRunning());
        Session s (server.getBaseUrl());
        s.openEditor();
        MessageLoop::runFor (300);
        s.editor.reset();

        // Runs past the whole delay, so a check that had outlived its window would have reached
        // the server by now. The processor is still alive and could have taken the list.
        MessageLoop::runFor (ORVANTAudioProcessorEditor::announcementCheckDelayMs + 500);
        EXPECT_TRUE (server.requests().empty());
        EXPECT_TRUE (s.processor->announcements.empty());
    }

    TEST (EditorAnnouncements, AnEmptyListShowsNoBanner)
    {
        AnnouncementServer server (R"({"announcements":[]})");
        ASSERT_TRUE (server.isRunning());
        Session s (server.getBaseUrl());
        s.openEditor();

        ASSERT_TRUE (MessageLoop::runUntil ([&server] { return ! server.requests().empty(); }, bannerWaitMs));
        // The request has arrived but its answer may not have been handled yet. Without this pause
        // a missing banner would prove nothing.
        MessageLoop::runFor (300);
        EXPECT_EQ (s.editor->getAnnouncementBanner(), nullptr);
        EXPECT_TRUE (actionsReported (server).isEmpty());
    }

    TEST (EditorAnnouncements, AReopenedWindowWhoseCheckFailsShowsThePreviousFirstAgain)
    {
        // The port and the session live outside the block below: the processor has to outlast the
        // first server, and the second server has to take over the same port.
        int port = 0;
        Session s ({});
        {
            AnnouncementServer server (threeAnnouncements);
            ASSERT_TRUE (server.isRunning());
            port = server.getPort();
            s.processor->getAnnouncementClient().setServer (server.getBaseUrl());
            s.openEditor();
            ASSERT_TRUE (s.waitForBanner());
            s.editor.reset();
        }

        // The same address now only answers with errors: the check fails, the report still arrives.
        AnnouncementServer failing (threeAnnouncements, "status-500", port);
        // The first server was destroyed at the end of its block, which frees the port. The client
        // keeps the address it was given, so it is not set again.
        ASSERT_TRUE (failing.isRunning());
        s.openEditor();
        ASSERT_TRUE (s.waitForBanner());

        // This check brought no list, so "spring" can only come from what the processor kept from
        // the first window.
        EXPECT_EQ (s.editor->getAnnouncementBanner()->getAnnouncement().id, "spring");
        ASSERT_TRUE (waitForReports (failing, 1));
        EXPECT_EQ (failing.requestsTo (AnnouncementProtocol::checkPath).size(), 1u);
        EXPECT_EQ (actionsReported (failing), juce::StringArray ("shown"));
    }

    TEST_F (ShownBanner, TheLinkOpensFirstThenReportsClickedThenTheBannerGoes)
    {
        ASSERT_NO_FATAL_FAILURE (showBannerFrom (threeAnnouncements));
        auto& s = *session;

        // The message loop does not run between this press and the three checks after it, so they
        // see what mouseDown did by itself: the page is open, no click is reported and the banner
        // still stands.
        s.pressBanner (linkPoint);
        EXPECT_EQ (links->opened, juce::StringArray ("https://www.zantoriaudio.com/sale"));
        EXPECT_EQ (reportedWhenOpened, juce::StringArray ("shown")) << "the page opens before the report";
        EXPECT_NE (s.editor->getAnnouncementBanner(), nullptr) << "removal waits for its turn";

        ASSERT_TRUE (s.waitForBannerToGo());
        EXPECT_FALSE (s.editor->isShowingAnnouncement());
        ASSERT_TRUE (waitForReports (*server, 2));
        EXPECT_EQ (actionsReported (*server), juce::StringArray ({ "shown", "clicked" }));
    }

    TEST_F (ShownBanner, TheCloseMarkReportsDismissedRemovesTheBannerAndOpensNothing)
    {
        ASSERT_NO_FATAL_FAILURE (showBannerFrom (threeAnnouncements));
        auto& s = *session;

        s.pressBanner (closePoint);
        ASSERT_TRUE (s.waitForBannerToGo());
        ASSERT_TRUE (waitForReports (*server, 2));
        EXPECT_EQ (actionsReported (*server), juce::StringArray ({ "shown", "dismissed" }));
        EXPECT_TRUE (links->opened.isEmpty());
    }

    TEST_F (ShownBanner, AReportPostedBeforeTheWindowClosesIsStillSent)
    {
        ASSERT_NO_FATAL_FAILURE (showBannerFrom (threeAnnouncements));
        auto& s = *session;

        // No loop runs between the press and the closing, so the report is still on its way when
        // the window goes. The processor stays alive, and that is what lets it be sent; the next
        // test deletes it too.
        s.pressBanner (closePoint);
        s.editor.reset();   // the removal step now finds no window and does nothing

        ASSERT_TRUE (waitForReports (*server, 2));
        EXPECT_EQ (actionsReported (*server), juce::StringArray ({ "shown", "dismissed" }));
    }

    // A host may delete the plug-in right after closing its window: a report still queued then
    // must not reach the deleted processor.
    TEST_F (ShownBanner, AReportQueuedWhenThePluginIsDeletedIsDropped)
    {
        ASSERT_NO_FATAL_FAILURE (showBannerFrom (threeAnnouncements));
        auto& s = *session;

        s.pressBanner (linkPoint);
        s.editor.reset();
        s.processor.reset();

        // Something that must not happen cannot be waited for, so the loop runs for a fixed time
        // in which a queued report would be delivered.
        MessageLoop::runFor (500);
        EXPECT_EQ (actionsReported (*server), juce::StringArray ("shown"));
    }

    // Links come from the server: anything but a web page is refused, and a web page never goes
    // through a shell. "clicked" is still reported and the banner removed.
    TEST_F (ShownBanner, AHostileLinkIsNotOpenedButTheClickIsStillReported)
    {
        ASSERT_NO_FATAL_FAILURE (showBannerFrom (
            R"({"announcements":[{"id":"x","title":"Update","link_text":"Get it","link_url":"file:///usr/bin/xterm"}]})"));
        auto& s = *session;

        s.pressBanner (linkPoint);
        ASSERT_TRUE (s.waitForBannerToGo());
        // Checked once the banner has gone, when the click has been handled to its end, so a link
        // opened late in that handling would be found as well.
        EXPECT_TRUE (links->opened.isEmpty());
        ASSERT_TRUE (waitForReports (*server, 2));
        EXPECT_EQ (actionsReported (*server), juce::StringArray ({ "shown", "clicked" }));
    }
}
