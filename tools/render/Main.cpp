/*
 * Command-line front end that runs audio through the hosted plug-in offline and writes the result
 * as a WAV file; it can also report versions or exercise the plug-in's editor. A render goes
 * through fixed stages: load, set the stereo layout, run once as a fresh instance, restore
 * settings, prepare, process block by block, then write the audio and any state asked for. That
 * order matters, because the fresh start would otherwise disturb the restored settings. Errors are
 * raised through fail, whose callers rely on it not returning, and main turns a RenderError into a
 * message and an exit code.
 */
#include "EditorSession.h"
#include "HostedPlugin.h"
#include "RenderAudio.h"
#include "RenderOptions.h"
#include "SignalAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>
#include <unistd.h>

namespace
{
    using namespace RenderAudio;

    /** The VST3 built beside the tool, or, for an installed tool (bin/), the one installed with it
        (lib/vst3/). */
    juce::File defaultPluginPath()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        const auto built = folder.getChildFile ("VST3/ORVANT.vst3");
        const auto installed = folder.getSiblingFile ("lib/vst3/ORVANT.vst3");
        // With neither file present the built path is returned, so the load error names the place
        // beside the tool. For a tool in /usr/local/bin the installed path is
        // /usr/local/lib/vst3/ORVANT.vst3.
        return built.exists() || ! installed.exists() ? built : installed;
    }

    // Must run before the first prepareToPlay, since the bus layout has to be settled by then and
    // startAsFreshInstance reads the sample rate back from the plug-in.
    void configureStereo (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());

        if (! plugin.setBusesLayout (layout))
            fail ("the plug-in refused a stereo layout");

        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        // Tells the plug-in that no deadline applies, which suits rendering; showEditor switches
        // it back.
        plugin.setNonRealtime (true);
    }

    /** The plug-in's own state with the command line's values written into it. */
    juce::MemoryBlock withParameterValues (const juce::MemoryBlock& state, const RenderOptions& options)
    {
        // With nothing to change, the bytes pass through untouched and are not checked for being a
        // parameter state.
        if (options.parameterValues.empty())
            return state;

        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));

        if (xml == nullptr || ! xml->hasTagName ("Parameters"))
            fail ("the plug-in's state is not an ORVANT parameter state");

        for (const auto& [id, value] : options.parameterValues)
        {
            // An existing element is updated in place, so if an id is given twice the later value
            // wins. An id the state lacks gets a new PARAM element; it is not checked here against
            // the plug-in's parameters.
            auto* param = xml->getChildByAttribute ("id", id);

            if (param == nullptr)
            {
                param = xml->createNewChildElement ("PARAM");
                param->setAttribute ("id", id);
            }

            param->setAttribute ("value", value);
        }

        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        return edited;
    }

    // Reads the whole file without looking at its contents; a directory or a missing file fails
    // just as an unreadable one does.
    juce::MemoryBlock readStateFile (const juce::File& file)
    {
        juce::MemoryBlock state;

        if (! file.existsAsFile() || ! file.loadFileAsData (state))
            fail ("state file not readable: " + file.getFullPathName());

        return state;
    }

    /** Hands the saved state and the command line's values to the plug-in the way a host
        restores a project: as one state, synchronously, with no parameter traffic to race. */
    void restoreSettings (HostedPlugin& hosted, const RenderOptions& options)
    {
        // With no state file and no values the plug-in keeps the settings it took on in
        // startAsFreshInstance.
        if (! options.stateIn && options.parameterValues.empty())
            return;

        // The command line's values are laid over the state file, or over the plug-in's current
        // state when no file is given, so parameters that are not named keep their values from
        // that base.
        const auto state = withParameterValues (options.stateIn ? readStateFile (*options.stateIn)
                                                                : hosted.getRawState(),
                                                options);
        juce::String error;

        if (! hosted.setRawState (state, error))
            fail (error);
    }

    /** Runs the plug-in briefly as a freshly inserted instance, so it starts from its style's
        preset in every format (JUCE's LV2 host activates on load, its VST3 host does not), and
        lets the parameter changes it reports reach the host before any state is restored. */
    void startAsFreshInstance (juce::AudioPluginInstance& plugin, int blockSize)
    {
        plugin.prepareToPlay (plugin.getSampleRate(), blockSize);

        // An empty block carries the parameter traffic without running the engine, whose
        // slow random walk would otherwise remember it.
        juce::AudioBuffer<float> emptyBlock (juce::jmax (stereo, plugin.getTotalNumInputChannels(),
                                                         plugin.getTotalNumOutputChannels()),
                                             0);
        juce::MidiBuffer midi;
        plugin.processBlock (emptyBlock, midi);

        // The bytes are thrown away; the state is asked for so that pending parameter changes are
        // flushed. Left pending, they could arrive after restoreSettings and overwrite what it
        // set.
        juce::MemoryBlock flushedState;
        plugin.getStateInformation (flushedState);
        // Ends the trial run; the caller prepares the plug-in again once the settings are in
        // place.
        plugin.releaseResources();
    }

    // Draws a progress bar on stderr, and only when that is a terminal, so redirected output stays
    // free of control characters and stdout holds just the results.
    class Progress
    {
    public:
        explicit Progress (juce::int64 totalSamples) : total (totalSamples), enabled (isatty (STDERR_FILENO) != 0) {}

        void update (juce::int64 done)
        {
            if (! enabled || total <= 0)
                return;

            // The bar is redrawn only when the whole percentage changes, which keeps small blocks
            // from flooding the terminal. At 37 percent, 37 / 5 gives 7 of the 20 marks.
            const int percent = static_cast<int> ((100 * done) / total);

            if (percent == lastPercent)
                return;

            lastPercent = percent;
            const int filled = percent / 5;
            std::fprintf (stderr, "\r[%-20s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(), percent);
            std::fflush (stderr);
        }

        // Moves off the bar's line so that later messages do not overwrite it. A render that stops
        // early on silence leaves the bar at the percentage it had reached.
        void finish()
        {
            if (enabled)
                std::fprintf (stderr, "\n");
        }

    private:
        juce::int64 total;
        bool enabled;
        // Starts below any real percentage so that 0 percent is drawn too.
        int lastPercent = -1;
    };

    /** A steady clock, in seconds. Not the thread's CPU clock: reading that is a system call, and
        entering the kernel twice around every block slows the plug-in's next instructions (its
        caches and branch history are disturbed), which at 64-sample blocks made the processing
        it was meant to measure look a fifth slower. This clock is read without a system call;
        it also counts time the thread spends switched out, which the best of several rounds leaves
        aside. */
    double clockSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
    }

    /** What reading the clock on both sides of nothing counts. */
    double clockReadingSeconds()
    {
        constexpr int pairs = 1001;
        std::vector<double> readings;
        readings.reserve (pairs);

        for (int i = 0; i < pairs; ++i)
        {
            const double before = clockSeconds();
            readings.push_back (clockSeconds() - before);
        }

        // Takes the median, element 500 of 1001, so a few readings stretched by an interruption do
        // not distort the result. nth_element places just that element correctly, which is all
        // that is needed.
        std::nth_element (readings.begin(), readings.begin() + pairs / 2, readings.end());
        return readings[pairs / 2];
    }

    /** The lengths a host hands blocks in: all of blockSize, or of every length up to it. */
    class BlockLengths
    {
    public:
        BlockLengths (int blockSize, bool varying) : longest (blockSize), vary (varying) {}

        int next (int remaining)
        {
            // nextInt gives 0 to longest - 1, so a varying length lies between 1 and longest and
            // is never zero, which would stall the render loop. Capping at what remains makes the
            // last block end exactly at the total: with 100 samples left and blocks of 512, it
            // returns 100.
            return juce::jmin (remaining, vary ? 1 + random.nextInt (longest) : longest);
        }

    private:
        int longest;
        bool vary;
        // The fixed seed gives each new object the same sequence, so a repeated render is cut into
        // the same blocks as the first.
        juce::Random random { 7 };
    };

    /** How long a render runs past its input. A plug-in that reports no tail (JUCE's LV2 host
        reports none) is rendered until its output has stayed below a level no one hears for a
        second, at most for `longest` samples. */
    struct TailLength
    {
        static constexpr float silence = 1.0e-6f; // -120 dBFS
        static constexpr double silentSeconds = 1.0, longestSeconds = 120.0;

        // The number of samples to render after the input; when untilSilent is set it is an upper
        // limit instead.
        juce::int64 samples = 0;
        bool untilSilent = false;
        // What the render found, for its summary.
        bool reachedSilence = false;
    };

    /** The length of the run of samples at the end of `block`'s first `length` that stay below
        the silence level on both sides, added to the run before it. */
    juce::int64 silentRunAfter (const juce::AudioBuffer<float>& block, int length, juce::int64 runBefore)
    {
        // A loud sample resets the count, so only the run reaching the block's end survives. With
        // 300 silent samples before a 512-sample block whose last loud sample is at index 99, the
        // result is 412; if the whole block is silent it is 812.
        for (int i = 0; i < length; ++i)
        {
            const bool silent = std::abs (block.getSample (0, i)) < TailLength::silence
                && std::abs (block.getSample (1, i)) < TailLength::silence;
            runBefore = silent ? runBefore + 1 : 0;
        }

        return runBefore;
    }

    // Processes the input in consecutive blocks and returns the stereo result. The input needs two
    // channels and must not be longer than totalLength. Time spent in processBlock is added to
    // processingSeconds, which the caller has to start at zero. With a tail marked untilSilent the
    // result may come back shorter than totalLength, so callers take the length from the returned
    // buffer.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                     int totalLength, int blockSize, bool varyingBlocks, double& processingSeconds,
                                     TailLength* tail = nullptr, double sampleRate = 0.0)
    {
        // One buffer serves as source and destination: it starts as the input followed by silence,
        // and each block is read from it and then overwritten with the plug-in's output at the
        // same position.
        juce::AudioBuffer<float> output (stereo, totalLength);
        output.clear();
        output.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        output.copyFrom (1, 0, input, 1, 0, input.getNumSamples());

        // Wide enough for the plug-in's full channel count, since processBlock uses the same
        // channels for input and output; only the first two are filled and read back.
        juce::AudioBuffer<float> block (juce::jmax (stereo, plugin.getTotalNumInputChannels(),
                                                    plugin.getTotalNumOutputChannels()),
                                        blockSize);
        juce::MidiBuffer midi;
        Progress progress (totalLength);
        const double clockReading = clockReadingSeconds();

        BlockLengths lengths (blockSize, varyingBlocks);
        const bool stopWhenSilent = tail != nullptr && tail->untilSilent;
        const auto silentSamplesNeeded = static_cast<juce::int64> (TailLength::silentSeconds * sampleRate);
        juce::int64 silentRun = 0;

        for (int start = 0, length = 0; start < totalLength; start += length)
        {
            length = lengths.next (totalLength - start);
            // The final true keeps the memory allocated at blockSize, so changing lengths cause no
            // allocation between blocks. Clearing then removes the previous block's output from
            // channels beyond the stereo pair.
            block.setSize (block.getNumChannels(), length, false, false, true);
            block.clear();

            for (int ch = 0; ch < stereo; ++ch)
                block.copyFrom (ch, 0, output, ch, start, length);

            const double before = clockSeconds();
            plugin.processBlock (block, midi);
            // The cost of reading the clock is taken off each block. Since that cost is a median,
            // a very short block could come out below zero, hence the floor.
            processingSeconds += juce::jmax (0.0, clockSeconds() - before - clockReading);
            // The plug-in may leave its own MIDI output here, which would otherwise be fed back as
            // input to the next block.
            midi.clear();

            for (int ch = 0; ch < stereo; ++ch)
                output.copyFrom (ch, start, block, ch, 0, length);

            progress.update (start + length);

            // Silence counts only from the first block that ends past the input, so a pause inside
            // the input cannot end the render. For 1000 input samples in blocks of 512, counting
            // begins with the block covering 512 to 1023.
            if (stopWhenSilent && start + length > input.getNumSamples())
            {
                silentRun = silentRunAfter (block, length, silentRun);

                // At 48000 Hz the run has to reach 48000 samples, and it may span many blocks.
                if (silentRun >= silentSamplesNeeded)
                {
                    tail->reachedSilence = true;
                    totalLength = start + length;
                    // Keeps what was rendered so far, the silent stretch included, and drops the
                    // unused remainder.
                    output.setSize (stereo, totalLength, true, false, true);
                    break;
                }
            }
        }

        progress.finish();
        return output;
    }

    // Chooses the tail in order of preference: the length given on the command line, then the
    // plug-in's own positive figure, then rendering until silence with a limit of 120 seconds. An
    // explicit zero is respected and gives no tail. Fractions round up, so 0.48 samples become 1.
    TailLength tailFor (const RenderOptions& options, juce::AudioPluginInstance& plugin, double sampleRate)
    {
        TailLength tail;
        const double reported = plugin.getTailLengthSeconds();
        tail.untilSilent = ! options.tailSeconds && ! (reported > 0.0);
        const double seconds = options.tailSeconds.value_or (tail.untilSilent ? TailLength::longestSeconds : reported);
        tail.samples = static_cast<juce::int64> (std::ceil (seconds * sampleRate));
        return tail;
    }

    // Writes to a temporary file first and then swaps it in, so a write that fails leaves an
    // existing state file as it was.
    void writeState (HostedPlugin& hosted, const juce::File& file)
    {
        const auto state = hosted.getRawState();

        if (state.isEmpty())
            fail ("the plug-in returned no state");

        juce::TemporaryFile temporary (file);

        if (! temporary.getFile().replaceWithData (state.getData(), state.getSize())
            || ! temporary.overwriteTargetFileWithTemporary())
            fail ("state file not writable: " + file.getFullPathName());
    }

    // The floor of -200 dB gives digital silence a printable figure instead of minus infinity; a
    // gain of 0.5 prints as -6.0 dBFS.
    juce::String decibels (float gain) { return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 1) + " dBFS"; }

    juce::String summary (const RenderOptions& options, const juce::AudioBuffer<float>& output, double sampleRate,
                          const juce::File& plugin, const TailLength& tail)
    {
        auto line = "rendered " + juce::String (output.getNumSamples() / sampleRate, 2) + " s at "
            + juce::String (sampleRate, 0) + " Hz through " + plugin.getFileName()
            + ": peak " + decibels (SignalAnalysis::peak (output))
            + ", RMS " + decibels (SignalAnalysis::rms (output));

        // The wording repeats TailLength's silence level and duration by hand, so it has to change
        // along with those constants; the 120-second limit is read from its constant.
        if (tail.untilSilent)
            line << (tail.reachedSilence ? ", tail until silent (the plug-in reports none): below -120 dBFS for 1 s"
                                         : ", tail cut at " + juce::String (TailLength::longestSeconds, 0)
                             + " s (the plug-in reports none and never fell silent)");

        // Decay time is measured for an impulse input only, and the tail's length bounds how far a
        // decay can be followed.
        if (options.inputKind == RenderOptions::InputKind::impulse)
        {
            const auto decay = SignalAnalysis::decayTimeToMinus60dB (output, sampleRate);
            line << ", decay to -60 dB " << (decay ? juce::String (*decay, 2) + " s" : juce::String ("not reached"));
        }

        return line;
    }

    // Relies on editorSeconds being set, which run checks before calling. There is no input here,
    // so the sample rate comes from the options.
    int showEditor (const RenderOptions& options)
    {
        const auto pluginFile = options.plugin.value_or (defaultPluginPath());

        juce::String error;
        auto hosted = HostedPlugin::load (pluginFile, options.sampleRate, options.blockSize, error, options.lv2Uri);

        if (hosted == nullptr)
            fail (error);

        configureStereo (hosted->instance(), options.sampleRate, options.blockSize);
        // Undoes the offline mode set by configureStereo, because the editor sessions run audio on
        // a live audio thread.
        hosted->instance().setNonRealtime (false);
        const auto report = runEditorSessions (*hosted, options.sampleRate, options.blockSize,
                                               *options.editorSeconds, options.editorCycles,
                                               static_cast<float> (options.editorScale), options.editorGestures, error);

        if (! report)
            fail (error);

        juce::StringArray heap;
        for (auto bytes : report->heapAfterClose)
            heap.add (juce::String (static_cast<juce::uint64> (bytes)));

        std::printf ("editor of %s opened %d time(s) for %s s: %d x %d, %d audio blocks meanwhile, heap in use after each close: %s bytes, longest message-thread wait %d ms\n",
                     pluginFile.getFileName().toRawUTF8(), options.editorCycles,
                     juce::String (*options.editorSeconds, 2).toRawUTF8(), report->width, report->height,
                     report->blocksRendered, heap.joinIntoString (" ").toRawUTF8(),
                     juce::roundToInt (report->longestMessageThreadWaitMs));

        for (const auto& line : report->gestures)
            std::printf ("%s\n", line.toRawUTF8());

        return 0;
    }

    // The tool's own version is printed before the plug-in is loaded, so it appears even when
    // loading fails.
    int showVersions (const RenderOptions& options)
    {
        std::printf ("orvant-render %s\n", ORVANT_VERSION);

        const auto pluginFile = options.plugin.value_or (defaultPluginPath());
        juce::String error;
        const auto hosted = HostedPlugin::load (pluginFile, options.sampleRate, options.blockSize, error, options.lv2Uri);

        if (hosted == nullptr)
            fail (error);

        const auto description = hosted->instance().getPluginDescription();
        std::printf ("%s %s (%s) at %s\n", description.name.toRawUTF8(), description.version.toRawUTF8(),
                     description.pluginFormatName.toRawUTF8(), pluginFile.getFullPathName().toRawUTF8());
        return 0;
    }

    // The version request takes precedence over the editor, and both skip rendering. Otherwise the
    // input is made before the plug-in is loaded, because its sample rate, not the one in the
    // options, sets the rate for the whole render.
    int run (const RenderOptions& options)
    {
        if (options.showVersion)
            return showVersions (options);

        if (options.editorSeconds)
            return showEditor (options);

        const auto input = makeInput (options);
        const auto pluginFile = options.plugin.value_or (defaultPluginPath());

        juce::String error;
        auto hosted = HostedPlugin::load (pluginFile, input.sampleRate, options.blockSize, error, options.lv2Uri);

        if (hosted == nullptr)
            fail (error);

        auto& plugin = hosted->instance();
        configureStereo (plugin, input.sampleRate, options.blockSize);

        startAsFreshInstance (plugin, options.blockSize);
        restoreSettings (*hosted, options);
        plugin.prepareToPlay (input.sampleRate, options.blockSize);

        // Asked after the settings are restored and the plug-in is prepared, so a reported tail
        // that depends on either is up to date.
        auto tail = tailFor (options, plugin, input.sampleRate);
        const auto longest = static_cast<juce::int64> (input.audio.getNumSamples()) + tail.samples;

        // The sum is kept in 64 bits because audio buffers count samples in an int. At 48000 Hz
        // the limit is about 12.4 hours.
        if (longest > std::numeric_limits<int>::max())
            fail ("input plus tail is too long to render in one file");

        double processingSeconds = 0.0;
        const auto output = render (plugin, input.audio, static_cast<int> (longest), options.blockSize,
                                    options.varyingBlocks, processingSeconds, &tail, input.sampleRate);
        const int totalLength = output.getNumSamples();
        plugin.releaseResources();

        writeWav (options.outputFile, output, input.sampleRate);

        // Renders the same input a second time on the same instance, after only releasing and
        // preparing it, with no state restored in between. It takes the first render's final
        // length and passes no tail, so both files are equally long; its processing time is not
        // reported.
        if (options.againFile)
        {
            double ignored = 0.0;
            plugin.prepareToPlay (input.sampleRate, options.blockSize);
            const auto again = render (plugin, input.audio, totalLength, options.blockSize, options.varyingBlocks, ignored);
            plugin.releaseResources();
            writeWav (*options.againFile, again, input.sampleRate);
        }

        // Taken after all rendering, so the saved state is the one the plug-in ended with.
        if (options.stateOut)
            writeState (*hosted, *options.stateOut);

        std::printf ("%s\n", summary (options, output, input.sampleRate, pluginFile, tail).toRawUTF8());

        if (options.timeProcessing)
        {
            // Covers the first render only, tail included: 10 s of audio processed in 0.5 s prints
            // 20.0x. A measured time of zero prints 0.0x rather than dividing by it.
            const double audioSeconds = output.getNumSamples() / input.sampleRate;
            std::printf ("processing: %.3f s for %.2f s of audio, %.1fx real time\n", processingSeconds,
                         audioSeconds, processingSeconds > 0.0 ? audioSeconds / processingSeconds : 0.0);
        }

        return 0;
    }
}

// Exit codes tell the outcomes apart: 0 for success or help, 1 for a run that failed and 2 for a
// command line that could not be parsed.
int main (int argc, char* argv[])
{
    // Declared first so that JUCE's message system is running before a plug-in is loaded and is
    // shut down only after the objects created in run are gone.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderOptions (arguments, error);

    if (! options)
    {
        std::fprintf (stderr, "orvant-render: error: %s (see --help)\n", error.toRawUTF8());
        return 2;
    }

    if (options->showHelp)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }

    try
    {
        return run (*options);
    }
    catch (const RenderError& e)
    {
        std::fprintf (stderr, "orvant-render: error: %s\n", e.message.toRawUTF8());
        return 1;
    }
}
