/*
 * Decides whether a program choice or a restored project sets the parameter values, sharing its
 * state between threads through atomics. A choice from another thread is parked in waiting, and
 * the timer or applyWaitingChoice later takes it. A restore empties that slot and may start the
 * polling that restates the project.
 */
#include "ProgramChoice.h"

#include "Presets.h"

namespace orvant
{

ProgramChoice::ProgramChoice (ApplyPreset applyPreset, RestateProject restateProject)
    : apply (std::move (applyPreset)), restate (std::move (restateProject)) {}

ProgramChoice::~ProgramChoice()
{
    stopTimer();
}

bool ProgramChoice::withinRestoreWindowOf (juce::uint32 stampMs)
{
    // Unsigned subtraction stays right when the counter wraps: stamp 0xFFFFFFF0 and now 0x10 give
    // 32 ms.
    return stampMs != 0 && juce::Time::getMillisecondCounter() - stampMs < static_cast<juce::uint32> (restoreWindowMs);
}

void ProgramChoice::chooseForHost (int index)
{
    if (! Presets::isValid (index) || withinRestoreWindowOf (restoredAtMs) || (restoredProgramStands && index == chosen))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        appliedForHostAtMs = juce::Time::getMillisecondCounter();
        chooseNow (index);
        return;
    }

    restoredProgramStands = false;
    chosen = index;
    waiting = index;
    // Restarts any running countdown, so of several quick choices just the last is applied.
    startTimer (restoreWindowMs);
}

void ProgramChoice::chooseNow (int index)
{
    if (! Presets::isValid (index))
        return;

    restoredProgramStands = false;
    chosen = index;
    waiting = nothingWaiting;
    apply (index);
}

void ProgramChoice::restore (int index)
{
    // Read before the stamp is cleared below, which keeps one applied choice from triggering two
    // restatements.
    const bool justApplied = withinRestoreWindowOf (appliedForHostAtMs);
    appliedForHostAtMs = 0;
    waiting = nothingWaiting;
    chosen = Presets::isValid (index) ? index : 0;
    restoredAtMs = juce::Time::getMillisecondCounter();
    restoredProgramStands = true;

    if (justApplied)
        restatement.start();
}

void ProgramChoice::applyWaitingChoice()
{
    // The exchange empties the slot, so a timer firing later finds -1 and applies nothing.
    const int index = waiting.exchange (nothingWaiting);

    if (Presets::isValid (index))
        apply (index);
}

void ProgramChoice::timerCallback()
{
    stopTimer();
    applyWaitingChoice();
}

void ProgramChoice::Restatement::start()
{
    choice.blockSinceRestore = false;
    waitedMs = 0;
    startTimer (pollMs);
}

void ProgramChoice::Restatement::timerCallback()
{
    waitedMs += pollMs;

    // Without any audio block, the 500th poll (10000 / 20) restates anyway.
    if (! choice.blockSinceRestore && waitedMs < longestWaitMs)
        return;

    stopTimer();
    choice.restate();
}

} // namespace orvant
