#pragma once

#include "core/PluginProcessor.h"
#include "Lv2Ports.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace orvant
{

/** Between the host's parameter ports and the processor's parameters, across the host's threads.

    - The audio thread (takePortValues) only stores values and sets flags: it never calls a listener,
      takes a lock or waits, so no window that is opening or closing can be reached from it.
    - The message thread (a timer here) tells the parameters' listeners (the parameter tree, a
      window's controls) of the values the host set.
    - The window's thread collects what the user did in the window (a listener here, on the processor
      for as long as the bridge lives) and writes it to the host's ports; the window only ever polls.

    A value the host has not given yet never moves a parameter, and a value restored from the
    plug-in's state stands over a port the host left at its default (a project saved before the
    parameters were ports). */
class Lv2PortBridge : private juce::AudioProcessorListener,
                      private juce::Timer
{
public:
    static constexpr size_t numParameters = Lv2Ports::numParameters;
    using Ports = std::array<float*, Lv2Ports::count>;

    /** Made and destroyed on any thread that the audio thread does not run on at the time. */
    Lv2PortBridge (ORVANTAudioProcessor& processor, double sampleRate);
    ~Lv2PortBridge() override;

    /** Whether two values of a parameter are the same, give or take what normalising a value
        (the parameter's, or a host's own) leaves in its last bits. */
    static bool sameValue (const juce::RangedAudioParameter& parameter, float a, float b) noexcept;

    //==========================================================================
    // The audio thread.

    /** Sets each parameter whose port the host moved since the last block. */
    void takePortValues (const Ports& ports, uint32_t numSamples) noexcept;

    //==========================================================================
    // The thread that restored the plug-in's state (never while the audio thread runs).

    /** The values just restored stand until the host gives each port a value of its own. */
    void restoredFromState() noexcept;

    //==========================================================================
    // The message thread.

    /** Tells the parameters' listeners of the values the host set since the last call (a timer
        calls it too). */
    void deliverHostMoves();

    //==========================================================================
    // The window's thread, which is the message thread while a window is open.

    struct GestureCounts
    {
        uint32_t begun = 0, ended = 0; // since the bridge was made
    };

    /** How many gestures the user began and ended on a parameter so far. */
    GestureCounts gestureCounts (size_t index) const noexcept;

    /** The parameters the user changed since the last call, one bit each. */
    uint32_t takeEditedParameters() noexcept;

    /** True while a restored value stands in for a port that the host has at its default only
        because the project had no value for it: the host should be told the restored value. */
    bool restoredValueStandsOverPort (size_t index) const noexcept;

    /** The window wrote a value to the host: until the host's port holds it (or a while passes),
        an older port value does not set the parameter back. */
    void holdUntilHostTakes (size_t index, float value) noexcept;

    juce::RangedAudioParameter* parameter (size_t index) const noexcept { return index < numParameters ? parameters[index] : nullptr; }
    /** A parameter's value in its own units, as the audio runs it. */
    float plainValue (size_t index) const noexcept;

private:
    bool holdsTheDefault (size_t index, float value) const noexcept;
    /** Where the window's last write to this port is: none, still on its way to the host, or
        just come back in the port (the host took it). */
    enum class WindowWrite
    {
        none,
        inFlight,
        takenByHost
    };
    WindowWrite windowWriteState (size_t index, float portValue, uint32_t numSamples) noexcept;
    void takePortValue (size_t index, float value, uint32_t numSamples) noexcept;

    void timerCallback() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    static bool isParameterIndex (int index) noexcept { return index >= 0 && static_cast<size_t> (index) < numParameters; }

    ORVANTAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<std::atomic<float>*, numParameters> runningValues {}; // what the audio reads
    const double holdSamples;

    // The audio thread's own.
    std::array<float, numParameters> seenPortValues {}; // NaN: never seen
    std::array<uint32_t, numParameters> seenHoldTickets {};
    std::array<double, numParameters> holdSamplesLeft {};

    // Between the threads.
    std::array<std::atomic<bool>, numParameters> awaitingPortAfterRestore {};
    std::array<std::atomic<bool>, numParameters> restoredOverDefault {};
    std::atomic<uint32_t> movedByHost { 0 };    // audio thread to the message thread
    std::atomic<uint32_t> editedInWindow { 0 }; // message thread to the window
    std::array<std::atomic<uint32_t>, numParameters> gestureBegins {}, gestureEnds {};
    // A window write on its way to the host: the value's bits, and a ticket above zero in the
    // upper half; zero when none is.
    std::array<std::atomic<uint64_t>, numParameters> windowWrites {};
    std::atomic<uint32_t> nextHoldTicket { 1 };
};

} // namespace orvant
