#include "EditorSession.h"

#include "EditorGestures.h"

#include <atomic>
#include <malloc.h>
#include <thread>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

namespace
{
    constexpr int stereo = 2;
    constexpr float noiseLevel = 0.25f;
    constexpr double afterCloseSeconds = 0.1;
    constexpr double hostSettlesSeconds = 0.2;

    /** Bytes the process's allocator has handed out and not had back, arenas and mappings both. */
    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

#if JUCE_LINUX
    std::atomic<int> xErrors { 0 };

    // Hosts install their own X error handler, as JUCE does only for its own applications. Without
    // one, Xlib's default handler ends the process on the first error, and a bare X server with no
    // window manager lacks atoms every toolkit sets (WM_PROTOCOLS), which is such an error.
    int countXError (Display*, XErrorEvent*)
    {
        xErrors.fetch_add (1);
        return 0;
    }

    void installHostXErrorHandler() { XSetErrorHandler (countXError); }
#else
    void installHostXErrorHandler()
    {}
#endif

    /** The host's audio thread: noise through the plug-in, block after block, until stopped. */
    class AudioThread
    {
    public:
        AudioThread (juce::AudioPluginInstance& p, int blockSize)
            : plugin (p), block (juce::jmax (stereo, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize)
        {
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop.store (true);
            thread.join();
        }

        int blocks() const noexcept { return rendered.load(); }

    private:
        void run()
        {
            juce::Random random (1);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (ch, i, noiseLevel * (2.0f * random.nextFloat() - 1.0f));

                plugin.processBlock (block, midi);
                midi.clear();
                rendered.fetch_add (1);

                // Real time, roughly: the editor's meters and glow see a playing host.
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> block;
        std::atomic<bool> stop { false };
        std::atomic<int> rendered { 0 };
        std::thread thread;
    };

    /** A plain host window around the plug-in's editor, as a DAW wraps it. */
    class HostWindow : public juce::DocumentWindow
    {
    public:
        explicit HostWindow (juce::AudioProcessorEditor& editor)
            : DocumentWindow ("ORVANT", juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (&editor, true);
            setVisible (true);
        }

        ~HostWindow() override { clearContentComponent(); }
    };

    /** Runs the message loop for a while, as the host's user interface does between clicks. */
    void runMessageLoopFor (double seconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
    }

    /** A short timer on the message thread that notes its longest gap between two ticks: how long
        the host's user interface could not answer the user, whatever held it. */
    class MessageThreadWatch : private juce::Timer
    {
    public:
        static constexpr int tickMs = 5;

        MessageThreadWatch()
        {
            last = juce::Time::getMillisecondCounterHiRes();
            startTimer (tickMs);
        }

        ~MessageThreadWatch() override { stopTimer(); }

        /** The longest gap so far, the time since the last tick included. */
        double longestGapMs() const
        {
            return juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - last);
        }

    private:
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longest = juce::jmax (longest, now - last);
            last = now;
        }

        double last = 0.0, longest = 0.0;
    };
}

std::optional<EditorSessionReport> runEditorSessions (HostedPlugin& hosted, double sampleRate, int blockSize,
                                                      double seconds, int cycles, float scale, bool playGestures,
                                                      juce::String& errorMessage)
{
    auto& plugin = hosted.instance();

    if (! plugin.hasEditor())
    {
        errorMessage = "the plug-in says it has no editor";
        return std::nullopt;
    }

    installHostXErrorHandler();
    plugin.prepareToPlay (sampleRate, blockSize);

    // The host's own desktop is up long before a user opens a plug-in's window (JUCE asks the
    // desktop settings for dark mode, in a child process, when it first starts one).
    juce::Desktop::getInstance();
    runMessageLoopFor (hostSettlesSeconds);
    EditorSessionReport report;

    {
        AudioThread audio (plugin, blockSize);
        // The whole life of every window: its creation, first paint, the time it is open, and its
        // closing, with whatever the window left running (a request still stalled) going on.
        const MessageThreadWatch watch;

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

            if (editor == nullptr)
            {
                errorMessage = "the plug-in created no editor";
                return std::nullopt;
            }

            {
                HostWindow window (*editor);
                editor->setScaleFactor (scale);
                runMessageLoopFor (seconds);

                if (playGestures && cycle == 0)
                    report.gestures = playGesturesOnHue (plugin, *editor);

                report.width = editor->getWidth();
                report.height = editor->getHeight();
            }

            editor.reset();
            runMessageLoopFor (afterCloseSeconds); // lets the closed window's pending messages go
            report.heapAfterClose.push_back (heapInUse());
        }

        report.longestMessageThreadWaitMs = watch.longestGapMs();
        report.blocksRendered = audio.blocks();
    }

    plugin.releaseResources();
    return report;
}
