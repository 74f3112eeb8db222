#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace orvant
{

/** Which factory preset was chosen last, and when a host's choice reaches the parameters.

    A host's choice made on the message thread is applied at once. One made on another thread is
    applied on the message thread a moment later, unless a project's state is restored first: JUCE's
    VST3 client on Linux runs a message thread of its own until a window opens, and tells the host of
    parameter changes made elsewhere only with a later audio block. A host that sets its last program
    and then restores a project (Ardour does, on reopening it) would hear of the program's values
    after the restore and write them back over the project's. A choice the host makes within that
    moment after a restore is its own restoring too, and chooses nothing: the project's values stand.
    So is a host's choice, at any time after a restore, of the very program the project was saved
    with, until some other program is chosen. A restore right after a choice applied at once (Ardour
    8 sets its program on the message thread, then restores) leaves the host holding the preset's
    values, which it sends back with its next audio block: once that block has run, the project's
    values are written again, as edits the host hears after its own. */
class ProgramChoice : private juce::Timer
{
public:
    /** Writes a preset's values as the user's edit. */
    using ApplyPreset = std::function<void (int index)>;
    /** Writes the values of the project restored last again, as the user's edit, where they moved. */
    using RestateProject = std::function<void()>;

    ProgramChoice (ApplyPreset applyPreset, RestateProject restateProject);
    ~ProgramChoice() override;

    int current() const noexcept { return chosen.load(); }

    /** A host's choice. */
    void chooseForHost (int index);
    /** A choice in the window (message thread): applied at once. */
    void chooseNow (int index);
    /** A project restored with this program: a host's choice still waiting is dropped. */
    void restore (int index);
    /** An audio block has run (audio thread; never waits). */
    void audioBlockProcessed() noexcept { blockSinceRestore = true; }
    /** A host's choice still waiting, applied now, so that what is saved holds its values. */
    void applyWaitingChoice();

    /** How long a host's choice made off the message thread waits for a state to restore, and how
        long after a restore a host's choice is taken for part of it. */
    static constexpr int restoreWindowMs = 250;

private:
    static constexpr int nothingWaiting = -1;

    void timerCallback() override;
    /** Whether a moment (0: none yet) lies within the restore window of now. */
    static bool withinRestoreWindowOf (juce::uint32 stampMs);

    /** Polls, on the message thread, for the first audio block after a restore that needs one. */
    struct Restatement : private juce::Timer
    {
        explicit Restatement (ProgramChoice& c) : choice (c) {}
        ~Restatement() override { stopTimer(); }
        void start();
        void timerCallback() override;

        static constexpr int pollMs = 20, longestWaitMs = 10000;
        ProgramChoice& choice;
        int waitedMs = 0;
    };

    ApplyPreset apply;
    RestateProject restate;
    std::atomic<int> chosen { 0 };
    std::atomic<int> waiting { nothingWaiting };
    std::atomic<juce::uint32> restoredAtMs { 0 };       // the last restore, when (0: none)
    std::atomic<bool> restoredProgramStands { false };  // no program chosen since the restore
    std::atomic<juce::uint32> appliedForHostAtMs { 0 }; // a host's choice applied at once, when
    std::atomic<bool> blockSinceRestore { false };
    Restatement restatement { *this };

    JUCE_DECLARE_NON_COPYABLE (ProgramChoice)
};

} // namespace orvant
