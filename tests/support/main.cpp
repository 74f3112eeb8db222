#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Every editor the suites open, and every plug-in binary they start, asks a port on this
    // machine where nothing listens: the tests never reach beyond the loopback address.
    setenv ("ORVANT_ANNOUNCEMENTS_SERVER", "http://127.0.0.1:9", 0);

    // The user's own settings (their window zoom) stay out of the tests, and the tests' out of theirs.
    char settingsFolder[] = "/tmp/orvant-tests-config-XXXXXX";
    if (mkdtemp (settingsFolder) != nullptr)
        setenv ("XDG_CONFIG_HOME", settingsFolder, 1);

    // The parameter tree and the editor need JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
