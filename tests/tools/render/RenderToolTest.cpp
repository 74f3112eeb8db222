#include <gtest/gtest.h>

#if ORVANT_ANNOUNCEMENTS
 #include "support/AnnouncementServer.h"
#endif

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    struct ToolRun
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs the render tool; `environment` holds extra NAME=value settings for it alone, `screen`
        the size of the X server it is given where it needs one ("WIDTHxHEIGHT"). */
    ToolRun runTool (const juce::StringArray& arguments, bool needsDisplay = false, const juce::StringArray& environment = {},
                     const juce::String& screen = "1280x1024")
    {
        juce::StringArray command;

        if (! environment.isEmpty())
        {
            command.add ("env");
            command.addArray (environment);
        }

        // Parallel tests each start their own X server; xvfb-run -a searches upwards from -n,
        // so different starting numbers keep two of them from racing for the same one.
        if (needsDisplay && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            command.addArray ({ "xvfb-run", "-a", "-n", juce::String (100 + juce::Random::getSystemRandom().nextInt (800)),
                                "-s", "-screen 0 " + screen + "x24" });

        command.add (ORVANT_RENDER_TOOL);
        command.addArray (arguments);

        juce::ChildProcess process;
        ToolRun run;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = static_cast<int> (process.getExitCode());
        return run;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;

        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    std::map<juce::String, double> stateValues (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        std::map<juce::String, double> values;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

        return values;
    }

    class RenderTool : public ::testing::Test
    {
    protected:
        juce::TemporaryFile folderHolder;
        juce::File folder;

        void SetUp() override
        {
            folder = folderHolder.getFile();
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
    };

    TEST_F (RenderTool, RendersAnImpulseAsAStereoFloatWavWithItsTail)
    {
        const auto run = runTool ({ "impulse", path ("out.wav"), "--rate", "44100", "--tail", "0.5", "--block", "100" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("peak")) << run.output;
        EXPECT_TRUE (run.output.contains ("decay to -60 dB")) << run.output;

        double rate = 0.0;
        const auto audio = readWav (folder.getChildFile ("out.wav"), &rate);
        EXPECT_EQ (rate, 44100.0);
        EXPECT_EQ (audio.getNumChannels(), 2);
        EXPECT_EQ (audio.getNumSamples(), 1 + 22050);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.getChildFile ("out.wav").createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
    }

    // sox, like other strict readers, warns about float WAV files without the fmt chunk's extension
    // size, and the demo's every render went through it.
    TEST_F (RenderTool, WritesAFloatWavThatSoxReadsWithoutAWarning)
    {
        ASSERT_EQ (runTool ({ "impulse", path ("out.wav"), "--tail", "0.2" }).exitCode, 0);

        juce::ChildProcess sox;
        ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-V2", path ("out.wav"), "-n", "stat" }));
        const auto report = sox.readAllProcessOutput();
        EXPECT_EQ (sox.getExitCode(), 0u) << report;
        EXPECT_FALSE (report.containsIgnoreCase ("warn")) << report;
        EXPECT_TRUE (report.contains ("Samples read:")) << report;
    }

    TEST_F (RenderTool, TimesTheProcessingAloneWhenAsked)
    {
        const auto run = runTool ({ "noise:0.5", path ("out.wav"), "--tail", "0", "--time" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto line = run.output.fromFirstOccurrenceOf ("processing: ", false, false);
        const double seconds = line.upToFirstOccurrenceOf (" s for", false, false).getDoubleValue();
        EXPECT_GT (seconds, 0.0) << run.output;
        EXPECT_TRUE (line.contains ("for 0.50 s of audio")) << run.output;
        EXPECT_TRUE (line.trim().endsWith ("x real time")) << run.output;
    }

    TEST_F (RenderTool, Vst3AndLv2RenderTheSameSamples)
    {
        const juce::StringArray common { "noise:0.3", "--tail", "0.7", "--style", "Cathedral", "--hue", "0.7", "--mix", "0.8" };

        auto vst3 = common;
        vst3.addArray ({ path ("vst3.wav"), "--plugin", ORVANT_VST3_BUNDLE });
        auto lv2 = common;
        lv2.addArray ({ path ("lv2.wav"), "--plugin", ORVANT_LV2_BUNDLE });

        ASSERT_EQ (runTool (vst3).exitCode, 0);
        ASSERT_EQ (runTool (lv2).exitCode, 0);

        const auto a = readWav (folder.getChildFile ("vst3.wav"));
        const auto b = readWav (folder.getChildFile ("lv2.wav"));
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        ASSERT_GT (a.getMagnitude (0, 0, a.getNumSamples()), 0.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << ":" << i;
    }

    struct StateCase
    {
        const char* name;
        const char* bundle;
    };

    void PrintTo (const StateCase& c, std::ostream* os) { *os << c.name; }

    class RenderToolState : public RenderTool, public ::testing::WithParamInterface<StateCase> {};

    TEST_P (RenderToolState, AFreshInstanceStartsFromItsStylePreset)
    {
        ASSERT_EQ (runTool ({ "impulse", path ("out.wav"), "--tail", "0.1", "--plugin", GetParam().bundle,
                              "--state-out", path ("state.bin") }).exitCode, 0);

        const auto values = stateValues (folder.getChildFile ("state.bin"));
        EXPECT_NEAR (values.at ("depth"), 0.4, 1.0e-6);
        EXPECT_NEAR (values.at ("hue"), 0.45, 1.0e-6);
        EXPECT_NEAR (values.at ("expanse"), 0.35, 1.0e-6);
    }

    TEST_P (RenderToolState, ParameterOptionsSurvivePreparation)
    {
        // 0.5 is also Hue's default: it must not be taken for "never set".
        ASSERT_EQ (runTool ({ "impulse", path ("out.wav"), "--tail", "0.1", "--plugin", GetParam().bundle,
                              "--style", "inferno", "--hue", "0.5", "--expanse", "0.8", "--infernoDrive", "2.5",
                              "--state-out", path ("state.bin") }).exitCode, 0);

        const auto values = stateValues (folder.getChildFile ("state.bin"));
        EXPECT_EQ (values.at ("style"), 2.0);
        EXPECT_NEAR (values.at ("hue"), 0.5, 1.0e-6);
        EXPECT_NEAR (values.at ("expanse"), 0.8, 1.0e-6);
        EXPECT_NEAR (values.at ("infernoDrive"), 2.5, 1.0e-6);
    }

    TEST_P (RenderToolState, RestoresAndSavesTheSameState)
    {
        ASSERT_EQ (runTool ({ "impulse", path ("a.wav"), "--tail", "0.1", "--plugin", GetParam().bundle,
                              "--mix", "0.25", "--depth", "0.9", "--state-out", path ("first.bin") }).exitCode, 0);
        ASSERT_EQ (runTool ({ "impulse", path ("b.wav"), "--tail", "0.1", "--plugin", GetParam().bundle,
                              "--state-in", path ("first.bin"), "--state-out", path ("second.bin") }).exitCode, 0);

        EXPECT_EQ (stateValues (folder.getChildFile ("second.bin")), stateValues (folder.getChildFile ("first.bin")));
        EXPECT_NEAR (stateValues (folder.getChildFile ("second.bin")).at ("mix"), 0.25, 1.0e-6);
    }

    INSTANTIATE_TEST_SUITE_P (Formats, RenderToolState, ::testing::Values (
        StateCase { "vst3", ORVANT_VST3_BUNDLE },
        StateCase { "lv2", ORVANT_LV2_BUNDLE }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    struct RepeatCase
    {
        const char* name;
        const char* bundle;
        const char* style;
    };

    void PrintTo (const RepeatCase& c, std::ostream* os) { *os << c.name; }

    class RenderToolRepeats : public RenderTool, public ::testing::WithParamInterface<RepeatCase> {};

    // The same input rendered twice by one instance, the host stopping and starting it in between as
    // between two exports, gives the same file.
    TEST_P (RenderToolRepeats, TheSameInputAgainGivesTheSameFile)
    {
        ASSERT_EQ (runTool ({ "noise:1", path ("first.wav"), "--again", path ("again.wav"), "--tail", "2",
                              "--style", GetParam().style, "--depth", "0.6", "--plugin", GetParam().bundle }).exitCode, 0);
        EXPECT_TRUE (folder.getChildFile ("again.wav").hasIdenticalContentTo (folder.getChildFile ("first.wav")));
    }

    INSTANTIATE_TEST_SUITE_P (Formats, RenderToolRepeats, ::testing::Values (
        RepeatCase { "canyonVst3", ORVANT_VST3_BUNDLE, "Canyon" },
        RepeatCase { "cathedralVst3", ORVANT_VST3_BUNDLE, "Cathedral" },
        RepeatCase { "infernoVst3", ORVANT_VST3_BUNDLE, "Inferno" },
        RepeatCase { "canyonLv2", ORVANT_LV2_BUNDLE, "Canyon" },
        RepeatCase { "cathedralLv2", ORVANT_LV2_BUNDLE, "Cathedral" },
        RepeatCase { "infernoLv2", ORVANT_LV2_BUNDLE, "Inferno" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Canyon's chain (the engine, the tone and immersion stages) gives the same samples however a
    // host splits the audio into blocks. (Cathedral's shimmer voices read what their block just
    // wrote, and Inferno's saturation carries its envelope from a block's left channel into its
    // right: both follow the block size, by design, and repeat exactly at the same one.)
    TEST_P (RenderToolState, CanyonGivesTheSameSamplesAtAnyBlockSize)
    {
        const juce::StringArray common { "noise:1", "--tail", "2", "--depth", "0.6", "--hue", "0.7", "--plugin", GetParam().bundle };
        const std::vector<juce::StringArray> splits { { "--block", "512" }, { "--block", "32" }, { "--block", "512", "--vary-blocks" } };

        for (size_t i = 0; i < splits.size(); ++i)
        {
            auto arguments = common;
            arguments.insert (1, path (("split" + std::to_string (i) + ".wav").c_str()));
            arguments.addArray (splits[i]);
            ASSERT_EQ (runTool (arguments).exitCode, 0) << arguments.joinIntoString (" ");
        }

        for (size_t i = 1; i < splits.size(); ++i)
            EXPECT_TRUE (folder.getChildFile ("split" + juce::String (i) + ".wav").hasIdenticalContentTo (folder.getChildFile ("split0.wav")))
                << splits[i].joinIntoString (" ");
    }

    class HostedEditor : public RenderToolState {};

    /** The bytes in use after each close, from the tool's report line. */
    std::vector<juce::int64> heapAfterEachClose (const juce::String& report)
    {
        std::vector<juce::int64> bytes;
        auto numbers = juce::StringArray::fromTokens (report.fromFirstOccurrenceOf ("after each close:", false, false)
                                                                  .upToFirstOccurrenceOf ("bytes", false, false), false);
        numbers.removeEmptyStrings();

        for (const auto& number : numbers)
            bytes.push_back (number.getLargeIntValue());

        return bytes;
    }

    // The built binary's editor as a DAW shows it: in a desktop window on a real X server, with
    // the message loop and an audio thread running. One editor's images alone take far more than
    // the allowance, so an editor, its glow or its widgets left behind by a close would show.
    TEST_P (HostedEditor, OpensAnimatesAndClosesRepeatedlyWithoutLeaking)
    {
        constexpr int cycles = 5;
        constexpr juce::int64 allowedGrowthBytes = 64 * 1024;

        const auto run = runTool ({ "--editor", "1", "--editor-cycles", juce::String (cycles),
                                    "--plugin", GetParam().bundle }, true);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        EXPECT_TRUE (run.output.contains ("413 x 434")) << run.output;
        EXPECT_FALSE (run.output.contains (" 0 audio blocks")) << run.output;

        const auto heap = heapAfterEachClose (run.output);
        ASSERT_EQ (heap.size(), static_cast<size_t> (cycles)) << run.output;
        // The first close leaves the plug-in's one-off caches and the host's first window behind.
        EXPECT_LT (heap.back() - heap[1], allowedGrowthBytes) << run.output;
    }

    INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (
        StateCase { "vst3", ORVANT_VST3_BUNDLE },
        StateCase { "lv2", ORVANT_LV2_BUNDLE }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    struct ScaleCase
    {
        const char* name;
        const char* zoom;      // the user's zoom preference
        const char* scale;     // the host's scale for the window
        const char* size;      // the window the host makes, in its pixels
    };

    void PrintTo (const ScaleCase& c, std::ostream* os) { *os << c.name; }

    class HostedEditorScale : public ::testing::TestWithParam<ScaleCase> {};

    // The VST3's window in JUCE's own VST3 host: the designed layout at the host's scale times the
    // user's zoom, the host told the size through the view's resize.
    TEST_P (HostedEditorScale, TheHostMakesTheWindowTheScaleTimesTheZoom)
    {
        const juce::TemporaryFile configHome;
        const auto settings = configHome.getFile().getChildFile ("ORVANT/settings.xml");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<ORVANTSettings zoom=\"" + juce::String (GetParam().zoom) + "\"/>"));

        const auto run = runTool ({ "--editor", "0.5", "--editor-scale", GetParam().scale, "--plugin", ORVANT_VST3_BUNDLE }, true,
                                  { "XDG_CONFIG_HOME=" + configHome.getFile().getFullPathName() }, "3840x2400");
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String (": ") + GetParam().size + ",")) << run.output;
        configHome.getFile().deleteRecursively();
    }

    // A zoom the screen cannot hold is cut down to one it can, beside room for the host's frame,
    // but never below the host's own scale.
    TEST (HostedEditorOnASmallScreen, TakesTheLargestZoomTheScreenHolds)
    {
        const juce::TemporaryFile configHome;
        const auto settings = configHome.getFile().getChildFile ("ORVANT/settings.xml");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<ORVANTSettings zoom=\"2\"/>"));

        const auto run = runTool ({ "--editor", "0.5", "--editor-scale", "2", "--plugin", ORVANT_VST3_BUNDLE }, true,
                                  { "XDG_CONFIG_HOME=" + configHome.getFile().getFullPathName() }, "1280x1024");
        configHome.getFile().deleteRecursively();
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::StringArray size;   // "opened ... for 0.5 s: W x H, ..."
        size.addTokens (run.output.fromFirstOccurrenceOf (" s: ", false, false).upToFirstOccurrenceOf (",", false, false), " x", "");
        size.removeEmptyStrings();
        ASSERT_EQ (size.size(), 2) << run.output;
        const int width = size[0].getIntValue(), height = size[1].getIntValue();
        EXPECT_LE (height, 1024 - 80) << run.output;
        EXPECT_GE (width, 826) << run.output;
        EXPECT_GE (height, 868) << run.output;
        EXPECT_NEAR (static_cast<double> (width) / height, 413.0 / 434.0, 0.01) << run.output;
    }

    INSTANTIATE_TEST_SUITE_P (Vst3, HostedEditorScale, ::testing::Values (
        ScaleCase { "zoom100Scale1", "1", "1", "413 x 434" },
        ScaleCase { "zoom125Scale1", "1.25", "1", "517 x 543" },
        ScaleCase { "zoom150Scale1", "1.5", "1", "620 x 651" },
        ScaleCase { "zoom200Scale1", "2", "1", "826 x 868" },
        ScaleCase { "zoom100Scale2", "1", "2", "826 x 868" },
        ScaleCase { "zoom125Scale2", "1.25", "2", "1033 x 1085" },
        ScaleCase { "zoom150Scale2", "1.5", "2", "1239 x 1302" },
        ScaleCase { "zoom200Scale2", "2", "2", "1652 x 1736" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // The VST3 in JUCE's own VST3 host, a user's gestures made with the X server's test extension:
    // the host hears each as one edit (begin, value, end), and the value each leaves.
    TEST (HostedEditorGestures, EachReachesTheVst3sHostAsOneEdit)
    {
        const auto run = runTool ({ "--editor", "1.5", "--editor-gestures", "--plugin", ORVANT_VST3_BUNDLE }, true);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        EXPECT_TRUE (run.output.contains ("gesture wheel: [v][v][v] hue 0.480")) << run.output;       // 1 % a notch
        EXPECT_TRUE (run.output.contains ("gesture ctrl-click: [v] hue 0.450")) << run.output;        // the default
        EXPECT_TRUE (run.output.contains ("gesture keys: [v] hue 0.460")) << run.output;              // Tab, Tab, Up
    }

   #if ORVANT_ANNOUNCEMENTS
    struct ServerCase
    {
        const char* name;
        const char* misbehave;   // the local server's mode; "refused" means no server at all
        const char* bundle;
    };

    void PrintTo (const ServerCase& c, std::ostream* os) { *os << c.name; }

    class HostedEditorOnABadNetwork : public ::testing::TestWithParam<ServerCase> {};

    // The window asks for announcements a second after it opens, here from a server that stalls,
    // trickles, refuses or answers with a body nested deep enough to overflow a recursive parser.
    // The host's message thread must never wait, from before the window is made until after it is
    // gone (a request may still be stalled when it closes), nor the host go down.
    TEST_P (HostedEditorOnABadNetwork, TheHostsWindowNeverWaits)
    {
        // A window that waited for the network would stall for the request's whole 5 s bound (the
        // servers hold out for minutes). Opening a window cold, painting it and closing it take
        // 15 to 30 ms (VST3) and 60 to 70 ms (LV2, most of it the host's own first editor) here.
        constexpr int longestAllowedWaitMs = 100;
        const bool refused = juce::String (GetParam().misbehave) == "refused";
        std::unique_ptr<AnnouncementServer> server;

        if (! refused)
        {
            server = std::make_unique<AnnouncementServer> (R"({"announcements":[{"id":"a"}]})", GetParam().misbehave);
            ASSERT_TRUE (server->isRunning());
        }

        const auto base = refused ? AnnouncementServer::refusingBaseUrl() : server->getBaseUrl();
        const auto run = runTool ({ "--editor", "3", "--plugin", GetParam().bundle }, true,
                                  { "ORVANT_ANNOUNCEMENTS_SERVER=" + base });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wait = run.output.fromFirstOccurrenceOf ("longest message-thread wait ", false, false);
        ASSERT_TRUE (wait.isNotEmpty()) << run.output;
        EXPECT_LT (wait.getIntValue(), longestAllowedWaitMs) << run.output;
        std::cout << "  " << GetParam().name << ": longest message-thread wait " << wait.getIntValue() << " ms\n";

        if (server != nullptr)
        {
            EXPECT_EQ (server->requestsTo ("/api/announcements").size(), 1u) << "the check was made";
        }
    }

    INSTANTIATE_TEST_SUITE_P (Servers, HostedEditorOnABadNetwork, ::testing::Values (
        ServerCase { "stallingVst3", "stall", ORVANT_VST3_BUNDLE },
        ServerCase { "tricklingVst3", "trickle", ORVANT_VST3_BUNDLE },
        ServerCase { "refusingVst3", "refused", ORVANT_VST3_BUNDLE },
        ServerCase { "deeplyNestedVst3", "deep-nesting", ORVANT_VST3_BUNDLE },
        ServerCase { "stallingLv2", "stall", ORVANT_LV2_BUNDLE },
        ServerCase { "tricklingLv2", "trickle", ORVANT_LV2_BUNDLE },
        ServerCase { "refusingLv2", "refused", ORVANT_LV2_BUNDLE },
        ServerCase { "deeplyNestedLv2", "deep-nesting", ORVANT_LV2_BUNDLE }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
   #endif

    struct ErrorCase
    {
        const char* name;
        std::vector<const char*> arguments;   // "@" stands for the test's folder
        const char* message;
    };

    void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

    class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<ErrorCase> {};

    TEST_P (RenderToolErrors, FailWithOneClearLineAndNoOutputFile)
    {
        juce::StringArray arguments;
        for (auto* argument : GetParam().arguments)
            arguments.add (juce::String (argument).replace ("@", folder.getFullPathName()));

        const auto run = runTool (arguments);

        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (GetParam().message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << run.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }

    INSTANTIATE_TEST_SUITE_P (BadInput, RenderToolErrors, ::testing::Values (
        ErrorCase { "missingInput", { "@/nothing.wav", "@/out.wav" }, "input not found" },
        ErrorCase { "unreadableInput", { ORVANT_RENDER_TOOL, "@/out.wav" }, "not a readable audio file" },
        ErrorCase { "unknownParameter", { "impulse", "@/out.wav", "--width", "1" }, "unknown option --width" },
        ErrorCase { "unknownStyle", { "impulse", "@/out.wav", "--style", "Cavern" }, "unknown style" },
        ErrorCase { "valueAboveRange", { "impulse", "@/out.wav", "--mix", "1.5" }, "out of range" },
        ErrorCase { "valueBelowRange", { "impulse", "@/out.wav", "--infernoDrive", "0.5" }, "out of range" },
        ErrorCase { "valueNotANumber", { "impulse", "@/out.wav", "--hue", "bright" }, "needs a number" },
        ErrorCase { "pluginMissing", { "impulse", "@/out.wav", "--plugin", "@/none.vst3" }, "plug-in not found" },
        ErrorCase { "pluginNotABundle", { "impulse", "@/out.wav", "--plugin", "@" }, "not a .vst3 or .lv2 bundle" },
        ErrorCase { "outputFolderMissing", { "impulse", "@/no/such/out.wav", "--tail", "0" }, "output folder does not exist" },
        ErrorCase { "missingOutputArgument", { "impulse" }, "expected INPUT and OUTPUT.wav" },
        ErrorCase { "badNoiseLength", { "noise:-1", "@/out.wav" }, "noise needs a duration" },
        ErrorCase { "badBlockSize", { "impulse", "@/out.wav", "--block", "0" }, "--block needs" },
        ErrorCase { "editorWithFiles", { "--editor", "1", "impulse", "@/out.wav" }, "--editor takes no INPUT" },
        ErrorCase { "editorZeroCycles", { "--editor", "1", "--editor-cycles", "0" }, "--editor-cycles needs" },
        ErrorCase { "outputNotWav", { "impulse", "@/out.flac", "--tail", "0" }, "name the file .wav, not out.flac" },
        ErrorCase { "againNotWav", { "impulse", "@/out.wav", "--again", "@/again.mp3" }, "name the file .wav, not again.mp3" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // JUCE's LV2 host reports no tail: without --tail the render runs until the reverb has died
    // away below -120 dBFS for a second, and says so; the plug-in's own tail for the VST3.
    TEST_F (RenderTool, FindsTheTailOfAPluginThatReportsNone)
    {
        struct Case { const char* bundle; const char* expanse; double shortest, longest; bool reported; };
        for (const auto& c : { Case { ORVANT_LV2_BUNDLE, "0", 3.0, 30.0, false },
                               Case { ORVANT_LV2_BUNDLE, "0.4", 10.0, 60.0, false },
                               Case { ORVANT_VST3_BUNDLE, "0", 10.0, 10.0 + 1.0e-3, true } })
        {
            SCOPED_TRACE (juce::String (c.bundle) + " at Expanse " + c.expanse);
            const auto run = runTool ({ "impulse", path ("out.wav"), "--plugin", c.bundle, "--expanse", c.expanse });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_EQ (run.output.contains ("tail until silent (the plug-in reports none)"), ! c.reported) << run.output;

            const auto audio = readWav (folder.getChildFile ("out.wav"));
            const double seconds = audio.getNumSamples() / 48000.0;
            EXPECT_GE (seconds, c.shortest);
            EXPECT_LE (seconds, c.longest);

            if (! c.reported)
            {
                const int lastSecond = audio.getNumSamples() - 48000;
                EXPECT_LT (audio.getMagnitude (lastSecond, 48000), 1.0e-6f) << "the last second is silent";
                EXPECT_GT (audio.getMagnitude (0, lastSecond), 1.0e-6f) << "the tail before it is not";
            }
        }
    }

    TEST_F (RenderTool, OutputThatCannotBeWrittenLeavesNothingBehind)
    {
        // A folder in the way of the output file: the render succeeds, the write cannot.
        const auto blocked = folder.getChildFile ("out.wav");
        ASSERT_TRUE (blocked.createDirectory());

        const auto run = runTool ({ "impulse", blocked.getFullPathName(), "--tail", "0" });
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("not writable")) << run.output;
        EXPECT_TRUE (blocked.isDirectory());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // One version, the project's, in the tool and in each format as its host sees it: JUCE's VST3
    // hosting reads the VST3's; LV2 hosts compare lv2:minorVersion and lv2:microVersion.
    TEST_F (RenderTool, TheToolAndEveryFormatCarryTheProjectsVersion)
    {
        const auto run = runTool ({ "--version", "--plugin", ORVANT_VST3_BUNDLE });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("orvant-render " ORVANT_VERSION "\n")) << run.output;
        EXPECT_TRUE (run.output.contains ("ORVANT " ORVANT_VERSION " (VST3)")) << run.output;

        const auto version = juce::StringArray::fromTokens (ORVANT_VERSION, ".", "");
        ASSERT_EQ (version.size(), 3);
        const auto ttl = juce::File (ORVANT_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
        EXPECT_TRUE (ttl.contains ("lv2:minorVersion " + version[1] + " ;")) << ttl.substring (0, 1200);
        EXPECT_TRUE (ttl.contains ("lv2:microVersion " + version[2] + " ;")) << ttl.substring (0, 1200);
    }

    TEST_F (RenderTool, HelpDescribesEveryOption)
    {
        const auto run = runTool ({ "--help" });
        EXPECT_EQ (run.exitCode, 0);

        for (auto* option : { "--plugin", "--block", "--tail", "--rate", "--state-in", "--state-out", "--style",
                              "--depth", "--hue", "--expanse", "--mix", "--infernoDrive", "--editor", "--editor-cycles", "--editor-scale", "--editor-gestures", "--time", "--version" })
            EXPECT_TRUE (run.output.contains (option)) << option;
    }
}
