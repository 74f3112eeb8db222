#include "Lv2PortBridge.h"

#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orvant
{

namespace
{
    constexpr float notSeenYet = std::numeric_limits<float>::quiet_NaN();
    // How long a value the window wrote outlasts an older port value, should the host never take it
    // (as a host that plays automation over the control may not).
    constexpr double windowWriteHoldSeconds = 0.5;
    // The window's controls follow the host's moves at this rate.
    constexpr int hostMoveDeliveryHz = 30;

    // Set while the bridge tells the listeners of the host's own moves, which the host knows already.
    thread_local bool deliveringHostMoves = false;

    constexpr uint32_t bit (size_t index) noexcept { return 1u << index; }

    uint64_t packWrite (uint32_t ticket, float value) noexcept
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof bits);
        return (static_cast<uint64_t> (ticket) << 32) | bits;
    }

    uint32_t ticketOf (uint64_t write) noexcept { return static_cast<uint32_t> (write >> 32); }

    float valueOf (uint64_t write) noexcept
    {
        const auto bits = static_cast<uint32_t> (write);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }
}

static_assert (Lv2PortBridge::numParameters <= 32, "one bit a parameter");

Lv2PortBridge::Lv2PortBridge (ORVANTAudioProcessor& processorToBridge, double sampleRate)
    : processor (processorToBridge),
      holdSamples (windowWriteHoldSeconds * sampleRate)
{
    for (size_t i = 0; i < numParameters; ++i)
    {
        const auto* id = Lv2Ports::parameterId (Lv2Ports::firstParameter + static_cast<uint32_t> (i));
        parameters[i] = processor.getAPVTS().getParameter (id);
        runningValues[i] = processor.getAPVTS().getRawParameterValue (id);
        jassert (parameters[i] != nullptr && runningValues[i] != nullptr);
    }

    seenPortValues.fill (notSeenYet);

    // The processor's listener list changes only here and in the destructor, never while the host
    // runs the plug-in: the audio thread never walks it, and nothing else ever needs to.
    processor.addListener (this);
    startTimerHz (hostMoveDeliveryHz);
}

Lv2PortBridge::~Lv2PortBridge()
{
    stopTimer();
    processor.removeListener (this);
}

bool Lv2PortBridge::sameValue (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    constexpr float tolerance = 1.0e-5f; // of the range
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= tolerance * (range.end - range.start);
}

float Lv2PortBridge::plainValue (size_t index) const noexcept
{
    return index < numParameters ? runningValues[index]->load() : 0.0f;
}

bool Lv2PortBridge::holdsTheDefault (size_t index, float value) const noexcept
{
    const auto& p = *parameters[index];
    return sameValue (p, value, p.convertFrom0to1 (p.getDefaultValue()));
}

//==============================================================================
void Lv2PortBridge::takePortValues (const Ports& ports, uint32_t numSamples) noexcept
{
    for (size_t i = 0; i < numParameters; ++i)
    {
        const auto* port = ports[Lv2Ports::firstParameter + i];

        // A port the host has not connected, or filled with nothing usable, gives no value.
        if (port == nullptr || ! std::isfinite (*port))
            continue;

        takePortValue (i, *port, numSamples);
    }
}

void Lv2PortBridge::takePortValue (size_t index, float value, uint32_t numSamples) noexcept
{
    switch (windowWriteState (index, value, numSamples))
    {
        case WindowWrite::inFlight:
            return;

        case WindowWrite::takenByHost:
            // The window's own value come back: the user may have moved on since, so it moves nothing.
            seenPortValues[index] = value;
            restoredOverDefault[index].store (false);
            return;

        case WindowWrite::none:
            break;
    }

    if (awaitingPortAfterRestore[index].exchange (false))
    {
        // A project saved before the parameters were ports has no value for them, and its host
        // leaves them at their defaults; the state it restored carries the project's values.
        const bool portUnmoved = std::isnan (seenPortValues[index]) || exactlyEqual (value, seenPortValues[index]);

        if (portUnmoved && holdsTheDefault (index, value))
        {
            seenPortValues[index] = value;
            restoredOverDefault[index].store (true);
            return;
        }
    }

    if (exactlyEqual (value, seenPortValues[index]))
        return;

    seenPortValues[index] = value;
    restoredOverDefault[index].store (false);

    auto& p = *parameters[index];
    const float normalised = p.convertTo0to1 (value);

    if (exactlyEqual (normalised, p.getValue()))
        return;

    // As the parameter tree takes a value (its listener would, on a thread that may not call
    // listeners): the audio runs the new value from this block on.
    p.setValue (normalised);
    const float running = p.convertFrom0to1 (normalised);

    if (! juce::approximatelyEqual (runningValues[index]->load(), running))
        runningValues[index]->store (running);

    movedByHost.fetch_or (bit (index));
}

Lv2PortBridge::WindowWrite Lv2PortBridge::windowWriteState (size_t index, float portValue, uint32_t numSamples) noexcept
{
    auto write = windowWrites[index].load();

    if (write == 0)
        return WindowWrite::none;

    if (ticketOf (write) != seenHoldTickets[index])
    {
        seenHoldTickets[index] = ticketOf (write);
        holdSamplesLeft[index] = holdSamples;
    }

    if (sameValue (*parameters[index], portValue, valueOf (write)))
    {
        windowWrites[index].compare_exchange_strong (write, 0); // unless the window wrote again
        return WindowWrite::takenByHost;
    }

    if (holdSamplesLeft[index] <= 0.0)
    {
        windowWrites[index].compare_exchange_strong (write, 0);
        return WindowWrite::none;
    }

    holdSamplesLeft[index] -= static_cast<double> (numSamples);
    return WindowWrite::inFlight;
}

void Lv2PortBridge::restoredFromState() noexcept
{
    for (auto& awaiting : awaitingPortAfterRestore)
        awaiting.store (true);
}

//==============================================================================
void Lv2PortBridge::timerCallback()
{
    deliverHostMoves();
}

void Lv2PortBridge::deliverHostMoves()
{
    const auto moved = movedByHost.exchange (0);
    const juce::ScopedValueSetter<bool> fromHost (deliveringHostMoves, true);

    for (size_t i = 0; i < numParameters; ++i)
        if ((moved & bit (i)) != 0)
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

void Lv2PortBridge::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (! deliveringHostMoves && isParameterIndex (index))
        editedInWindow.fetch_or (bit (static_cast<size_t> (index)));
}

void Lv2PortBridge::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (isParameterIndex (index))
        gestureBegins[static_cast<size_t> (index)].fetch_add (1);
}

void Lv2PortBridge::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isParameterIndex (index))
        gestureEnds[static_cast<size_t> (index)].fetch_add (1);
}

//==============================================================================
Lv2PortBridge::GestureCounts Lv2PortBridge::gestureCounts (size_t index) const noexcept
{
    if (index >= numParameters)
        return {};

    return { gestureBegins[index].load(), gestureEnds[index].load() };
}

uint32_t Lv2PortBridge::takeEditedParameters() noexcept
{
    return editedInWindow.exchange (0);
}

bool Lv2PortBridge::restoredValueStandsOverPort (size_t index) const noexcept
{
    return index < numParameters && (restoredOverDefault[index].load() || awaitingPortAfterRestore[index].load());
}

void Lv2PortBridge::holdUntilHostTakes (size_t index, float value) noexcept
{
    if (index >= numParameters)
        return;

    auto ticket = nextHoldTicket.fetch_add (1);

    if (ticket == 0) // zero means no write; it comes round after four billion writes
        ticket = nextHoldTicket.fetch_add (1);

    windowWrites[index].store (packWrite (ticket, value));
}

} // namespace orvant
