/*
 * Decides when a chosen preset index reaches the apply callback: at once on the message thread,
 * otherwise parked in waiting until the timer or a call to applyWaitingChoice() takes it. A
 * restore only records the index and drops a parked one.
 */
#include "ProgramChoice.h"

#include "Presets.h"

namespace orvant
{

ProgramChoice::ProgramChoice (ApplyPreset applyPreset) : apply (std::move (applyPreset)) {}

ProgramChoice::~ProgramChoice()
{
    stopTimer();
}

void ProgramChoice::chooseForHost (int index)
{
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    const bool restoring = restoredOnce && juce::Time::getMillisecondCounter() - restoredAtMs < static_cast<juce::uint32> (restoreWindowMs);

    if (! Presets::isValid (index) || restoring)
        return;

    chosen = index;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        waiting = nothingWaiting;
        apply (index);
        return;
    }

    waiting = index;
    startTimer (restoreWindowMs);
}

void ProgramChoice::chooseNow (int index)
{
    if (! Presets::isValid (index))
        return;

    chosen = index;
    waiting = nothingWaiting;
    apply (index);
}

void ProgramChoice::restore (int index)
{
    waiting = nothingWaiting;
    chosen = Presets::isValid (index) ? index : 0;
    restoredAtMs = juce::Time::getMillisecondCounter();
    restoredOnce = true;
}

void ProgramChoice::applyWaitingChoice()
{
    // The exchange takes and clears the index in one step, so a parked choice is applied once.
    const int index = waiting.exchange (nothingWaiting);

    if (Presets::isValid (index))
        apply (index);
}

void ProgramChoice::timerCallback()
{
    stopTimer();
    applyWaitingChoice();
}

} // namespace orvant
