/*
 * Runs lv2info on the built LV2 bundle and checks the text it prints: the URI, name and author,
 * then two audio inputs and two outputs counted from the port listing.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
    /** What Debian's lv2info, a lilv host, reads from the built bundle. */
    juce::String lv2info()
    {
        const auto bundle = juce::File (ORVANT_LV2_BUNDLE);
        juce::ChildProcess process;
        // LV2_PATH lists folders that contain bundles, so it takes the bundle's parent.
        const juce::StringArray command { "env", "LV2_PATH=" + bundle.getParentDirectory().getFullPathName(),
                                          "lv2info", "urn:zantori-audio:orvant" };

        if (! process.start (command))
            return {};

        // Reading until the output ends comes before the wait, as a child blocked on a full pipe
        // would not exit.
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        return output;
    }

    TEST (Lv2Bundle, LilvFindsThePluginByItsUriWithStereoAudioPorts)
    {
        const auto info = lv2info();

        EXPECT_TRUE (info.startsWith ("urn:zantori-audio:orvant")) << info;
        EXPECT_TRUE (info.contains ("Name:              ORVANT")) << info;
        EXPECT_TRUE (info.contains ("Author:            ZANTORI AUDIO")) << info;

        juce::StringArray lines;
        lines.addLines (info);
        int audioIn = 0, audioOut = 0;

        // The direction is looked for on the line after each AudioPort, so the loop stops one line
        // early.
        for (int i = 0; i + 1 < lines.size(); ++i)
        {
            if (! lines[i].contains ("lv2core#AudioPort"))
                continue;

            audioIn += lines[i + 1].contains ("lv2core#InputPort") ? 1 : 0;
            audioOut += lines[i + 1].contains ("lv2core#OutputPort") ? 1 : 0;
        }

        EXPECT_EQ (audioIn, 2);
        EXPECT_EQ (audioOut, 2);
    }
}
