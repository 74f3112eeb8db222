/*
 * Checks which links LinkOpener::open accepts and in what form it passes them on. The table-driven
 * test keeps a RecordedLinks object alive during the call, then compares the return value and the
 * recorded text with its row. The second test makes no recorder, so the link travels through the
 * system launcher to a script that is found first on the PATH and writes its arguments to a file.
 * That test changes the PATH of the whole process and puts it back before it examines what
 * arrived.
 */
#include "support/RecordedLinks.h"
#include "ui/LinkOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvant;

namespace
{
    struct LinkCase
    {
        const char* name;
        const char* link;       // UTF-8
        // Compared character for character, so it holds the escaped form: a space in link is %20
        // here.
        const char* handedOn;   // nullptr: refused
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    void PrintTo (const LinkCase& c, std::ostream* os) { *os << c.name; }

    class Links : public ::testing::TestWithParam<LinkCase> {};

    TEST_P (Links, OnlyWebPagesAreHandedOnAndOnlyInUrlGrammar)
    {
        RecordedLinks links;
        const auto& c = GetParam();

        EXPECT_EQ (LinkOpener::open (juce::String::fromUTF8 (c.link)), c.handedOn != nullptr);

        if (c.handedOn == nullptr)
        {
            // A refusal has two halves: open returns false and nothing was recorded.
            EXPECT_TRUE (links.opened.isEmpty()) << links.opened.joinIntoString (" ");
        }
        else
        {
            // Joining the whole list also catches a link handed on twice, since the text would
            // then hold two entries.
            EXPECT_EQ (links.opened.joinIntoString (" "), juce::String (c.handedOn));
        }
    }

    // In unicodeAndExistingEscapes the two UTF-8 bytes of the accented letter become %C3%A9, the
    // valid escape %20 stays as it is, and the percent sign of %zz, which starts no hex pair,
    // becomes %25.
    INSTANTIATE_TEST_SUITE_P (Hostile, Links, ::testing::Values (
        LinkCase { "plainPage", "https://www.zantoriaudio.com/news?id=4#top", "https://www.zantoriaudio.com/news?id=4#top" },
        LinkCase { "httpWithPort", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a" },
        LinkCase { "upperCaseScheme", "HTTPS://example.org", "https://example.org" },
        LinkCase { "quotesAndCommandInPath", "https://example.org/\"$(touch /tmp/orvant-proof)\"",
                   "https://example.org/%22$(touch%20/tmp/orvant-proof)%22" },
        LinkCase { "backticksInQuery", "https://example.org/?q=`touch /tmp/orvant-proof`",
                   "https://example.org/?q=%60touch%20/tmp/orvant-proof%60" },
        LinkCase { "unicodeAndExistingEscapes", "https://example.org/caf\xc3\xa9%20bar%zz",
                   "https://example.org/caf%C3%A9%20bar%25zz" },
        LinkCase { "quoteInHost", "https://example.org\"$(touch /tmp/orvant-proof)\"/", nullptr },
        LinkCase { "commandAsHost", "http://$(touch /tmp/orvant-proof)", nullptr },
        LinkCase { "userInfo", "https://www.zantoriaudio.com@evil.example/", nullptr },
        LinkCase { "fileScheme", "file:///usr/bin/xterm", nullptr },
        LinkCase { "javascriptScheme", "javascript:alert(1)", nullptr },
        LinkCase { "executablePath", "/usr/bin/xterm", nullptr },
        LinkCase { "empty", "", nullptr },
        LinkCase { "noHost", "https://", nullptr },
        LinkCase { "noHostButPath", "https:///etc/passwd", nullptr },
        LinkCase { "otherScheme", "ftp://host/x", nullptr },
        LinkCase { "badPort", "https://example.org:80a/", nullptr }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // The real system launcher, with a stand-in xdg-open first on the PATH that only writes down
    // its arguments: a link that a shell would run as a command must arrive as one plain argument.
    TEST (LinkOpener, TheSystemLauncherPassesOneArgumentAndNoShellRunsIt)
    {
        juce::TemporaryFile folderHolder;
        const auto folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
        const auto proof = folder.getChildFile ("proof");
        const auto arguments = folder.getChildFile ("arguments");

        const auto fake = folder.getChildFile ("xdg-open");
        // The script prints the argument count and then each argument on its own line, so a link
        // that arrives whole gives two lines: 1 and the link.
        const auto script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + arguments.getFullPathName() + "'\n";
        // No byte order mark and plain newlines: the system recognises the interpreter line only
        // if the file starts with the two characters #!.
        ASSERT_TRUE (fake.replaceWithText (script, false, false, "\n"));
        ASSERT_TRUE (fake.setExecutePermission (true));

        // Copied into a String at once, because setenv may invalidate the pointer that getenv
        // returned.
        const juce::String previousPath (std::getenv ("PATH"));
        setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);

        const auto command = "touch " + proof.getFullPathName();
        // Holds both forms of command substitution, $(...) and backticks, and either one would
        // create the proof file if a shell expanded it.
        const auto link = "https://example.org/\"$(" + command + ")\"`" + command + "`";
        EXPECT_TRUE (LinkOpener::open (link));

        // The launcher runs on its own, so wait up to 500 x 10 ms = 5 s for the file. The
        // redirection creates it before printf fills it, hence the further 100 ms.
        for (int i = 0; i < 500 && ! arguments.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (100);
        // Restored before the ASSERT below, which leaves the function when it fails.
        setenv ("PATH", previousPath.toRawUTF8(), 1);

        juce::StringArray received;
        received.addLines (arguments.loadFileAsString().trimEnd());
        ASSERT_EQ (received.size(), 2) << arguments.loadFileAsString();
        EXPECT_EQ (received[0], "1") << "one argument";
        EXPECT_EQ (received[1], *LinkOpener::toOpenableLink (link));
        EXPECT_FALSE (proof.exists()) << "a shell ran part of the link";

        folder.deleteRecursively();
    }
}
