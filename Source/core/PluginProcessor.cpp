#include "PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "Utf8.h"
#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>
#include <string_view>

namespace orvant
{

namespace
{
    const juce::Identifier programProperty { "program" };
    // A parameter's entry in the saved tree: its id and its value.
    const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    constexpr float defaultInfernoDrive = 7.2f;
    constexpr float fallbackExpanse = 1.0f; // 30 s, the longest decay

    // The network's longest line (about twice the average length the decay time is
    // designed for) keeps ringing longer than the nominal RT60, so the reported tail
    // covers twice the decay time.
    constexpr double tailPerDecaySecond = 2.0;

    juce::String immerseText (float value, int)
    {
        if (value < 0.25f) return "Here";
        if (value > 0.75f) return "Beyond";
        return "There";
    }

    juce::String hueText (float value, int)
    {
        if (value < 0.45f) return "Dark";
        if (value > 0.55f) return "Bright";
        return "Neutral";
    }

    juce::String expanseText (float value, int)
    {
        return juce::String (ParamSpecs::decaySecondsForExpanse (value), 1) + "s";
    }

    juce::String mixText (float value, int)
    {
        const float percent = value * 100.0f;
        return juce::String (static_cast<int> (percent)) + "%";
    }

    using TextFunction = std::function<juce::String (float, int)>;

    /** True when the only processing instruction ("<?") in the text is a declaration at its
        start. JUCE 7's XML parser never returns from element content that holds a processing
        instruction followed by text; the plug-in's own states hold only the declaration. */
    bool hasOnlyALeadingDeclaration (const char* xml, int numBytes)
    {
        const std::string_view text (xml, static_cast<size_t> (numBytes));
        const auto first = text.find ("<?");

        if (first == std::string_view::npos)
            return true;

        if (text.find_first_not_of (" \t\r\n") != first)
            return false;

        const auto declarationEnd = text.find ("?>", first + 2);
        return declarationEnd != std::string_view::npos && text.find ("<?", declarationEnd) == std::string_view::npos;
    }

    /** True for number text whose exponent has more significant digits than a double's
        exponent can use; JUCE 7 accumulates those digits in an int, which overflows. */
    bool hasOverlongExponent (const juce::String& text)
    {
        constexpr int longestUsableExponentDigits = 4;
        const auto exponentStart = text.indexOfAnyOf ("eE");

        if (exponentStart < 0)
            return false;

        auto digits = text.substring (exponentStart + 1).trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
        digits = digits.initialSectionContainingOnly ("0123456789");
        return digits.length() > longestUsableExponentDigits;
    }

    /** The framework's wrapper checks ("VC2!", a length, then XML), plus well-formed UTF-8: JUCE's
        XML parser reads past the end of a buffer whose last characters are broken UTF-8 sequences,
        and JUCE 8's own check lets some of those through. */
    bool isReadableStateBlob (const void* data, int sizeInBytes)
    {
        constexpr int headerSize = 8;
        constexpr juce::uint32 magic = 0x21324356;

        if (data == nullptr || sizeInBytes <= headerSize)
            return false;

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != magic)
            return false;

        const auto announced = juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto available = static_cast<juce::uint32> (sizeInBytes - headerSize);
        const auto xmlBytes = static_cast<int> (juce::jmin (announced, available));

        return xmlBytes > 0 && Utf8::isWellFormed (bytes + headerSize, xmlBytes)
            && hasOnlyALeadingDeclaration (bytes + headerSize, xmlBytes);
    }

    TextFunction textFunctionFor (const juce::String& id)
    {
        if (id == ParamIDs::DEPTH) return immerseText;
        if (id == ParamIDs::HUE) return hueText;
        if (id == ParamIDs::EXPANSE) return expanseText;
        if (id == ParamIDs::MIX) return mixText;
        return nullptr; // Inferno Drive keeps the framework's text
    }
}

//==============================================================================
ORVANTAudioProcessor::ORVANTAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    styleValue = apvts.getRawParameterValue (ParamIDs::STYLE);
    depthValue = apvts.getRawParameterValue (ParamIDs::DEPTH);
    hueValue = apvts.getRawParameterValue (ParamIDs::HUE);
    expanseValue = apvts.getRawParameterValue (ParamIDs::EXPANSE);
    mixValue = apvts.getRawParameterValue (ParamIDs::MIX);
    driveValue = apvts.getRawParameterValue (ParamIDs::INFERNO_DRIVE);
}

ORVANTAudioProcessor::~ORVANTAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ORVANTAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    juce::StringArray styleChoices;
    for (const auto& style : Styles::table)
        styleChoices.add (style.name);

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamSpecs::styleId, 0 },
                                                              ParamSpecs::styleName,
                                                              styleChoices,
                                                              Styles::defaultStyle));

    for (const auto& spec : ParamSpecs::floats)
    {
        const juce::NormalisableRange<float> range { spec.minimum, spec.maximum, spec.step, spec.skew, false };

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, 0 },
            spec.name,
            range,
            spec.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (spec.unitLabel).withStringFromValueFunction (textFunctionFor (spec.id))));
    }

    return layout;
}

const juce::String ORVANTAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

int ORVANTAudioProcessor::styleIndexFromRaw (float rawStyle) noexcept
{
    if (! std::isfinite (rawStyle))
        return 0;

    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (Styles::count - 1), rawStyle));
}

//==============================================================================
void ORVANTAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (0, samplesPerBlock)), 2 };
    const int style = styleIndexFromRaw (styleValue->load());

    chain.prepare (spec, style);
    monoBuffer.setSize (2, samplesPerBlock);

    // The engine only: a parameter written here would reach the host as an edit, and a host that
    // prepares before it restores a project hears of it after the restore and writes it back
    // over the project's values. A fresh instance already holds its style's preset.
    chain.applyStyleSettings (style, 0.0f);
}

void ORVANTAudioProcessor::releaseResources()
{
    chain.reset();
}

void ORVANTAudioProcessor::reset()
{
    chain.reset();
}

void ORVANTAudioProcessor::applyReverbPreset (int style, float preDelay)
{
    if (! Styles::isValid (style))
        return;

    chain.applyStyleSettings (style, preDelay);
    writePresetParameters (style);
}

void ORVANTAudioProcessor::writePresetParameters (int style)
{
    const auto& settings = Styles::row (style);

    // Immerse, Hue and Expanse span 0..1 linearly, so the normalised value is the value.
    const std::array<std::pair<const juce::String*, float>, 3> writes { {
        { &ParamIDs::DEPTH, settings.presetDepth },
        { &ParamIDs::HUE, settings.presetHue },
        { &ParamIDs::EXPANSE, settings.presetExpanse },
    } };

    for (const auto& [id, value] : writes)
        if (auto* parameter = apvts.getParameter (*id))
            parameter->setValueNotifyingHost (value);
}

void ORVANTAudioProcessor::setAsUserEdit (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void ORVANTAudioProcessor::setCurrentProgram (int index)
{
    programs.chooseForHost (index);
}

void ORVANTAudioProcessor::choosePresetInWindow (int index)
{
    if (! Presets::isValid (index))
        return;

    programs.chooseNow (index);
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    programNotice.programChanged (index);
}

void ORVANTAudioProcessor::writeFactoryPreset (int index)
{
    const auto& preset = Presets::factory[static_cast<size_t> (index)];
    setAsUserEdit (ParamIDs::STYLE, static_cast<float> (preset.style));
    setAsUserEdit (ParamIDs::DEPTH, preset.depth);
    setAsUserEdit (ParamIDs::HUE, preset.hue);
    setAsUserEdit (ParamIDs::EXPANSE, preset.expanse);
    setAsUserEdit (ParamIDs::MIX, preset.mix);
    setAsUserEdit (ParamIDs::INFERNO_DRIVE, preset.infernoDrive);
}

const juce::String ORVANTAudioProcessor::getProgramName (int index)
{
    return Presets::isValid (index) ? Presets::factory[static_cast<size_t> (index)].name : "";
}

//==============================================================================
void ORVANTAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    programs.audioBlockProcessed(); // the host's parameter changes for this block are in

    const int numSamples = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    if (numSamples == 0 || numIn == 0)
        return;

    if (numIn == 1 && numOut >= 2 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    for (int ch = juce::jmax (2, numIn); ch < juce::jmin (numOut, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    if (styleValue == nullptr || depthValue == nullptr || hueValue == nullptr
        || expanseValue == nullptr || mixValue == nullptr)
        return;

    if (buffer.getNumChannels() < 2)
        processMono (buffer, numSamples);
    else
        chain.process (buffer, currentControls());

    // A mono output carries the mid of the stereo result rather than its left side alone.
    if (numOut == 1 && buffer.getNumChannels() >= 2)
        foldToMid (buffer, buffer, numSamples);

    audioActive.store (SignalChain::isAudible (buffer.getReadPointer (0), numSamples), std::memory_order_relaxed);
}

SignalChain::Controls ORVANTAudioProcessor::currentControls() const noexcept
{
    SignalChain::Controls controls;
    controls.style = styleIndexFromRaw (styleValue->load());
    controls.depth = depthValue->load();
    controls.hue = hueValue->load();
    controls.expanse = expanseValue->load();
    controls.mix = mixValue->load();
    controls.drive = driveValue != nullptr ? driveValue->load() : defaultInfernoDrive;
    return controls;
}

void ORVANTAudioProcessor::processMono (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The chain is stereo throughout: a mono signal feeds both sides of a scratch pair and
    // comes back as the mid of the result, so a mono track gets the same reverb as a stereo one.
    if (monoBuffer.getNumSamples() < numSamples)
        monoBuffer.setSize (2, numSamples, false, false, true);

    juce::AudioBuffer<float> pair (monoBuffer.getArrayOfWritePointers(), 2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        pair.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    chain.process (pair, currentControls());
    foldToMid (pair, buffer, numSamples);
}

void ORVANTAudioProcessor::foldToMid (const juce::AudioBuffer<float>& stereo, juce::AudioBuffer<float>& mono,
                                      int numSamples)
{
    const auto* left = stereo.getReadPointer (0);
    const auto* right = stereo.getReadPointer (1);
    auto* out = mono.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        out[i] = (left[i] + right[i]) * 0.5f;
}

//==============================================================================
double ORVANTAudioProcessor::tailSecondsForDecay (float decaySeconds) noexcept
{
    return tailPerDecaySecond * static_cast<double> (decaySeconds);
}

double ORVANTAudioProcessor::getTailLengthSeconds() const
{
    const float expanse = expanseValue != nullptr ? expanseValue->load() : fallbackExpanse;
    return tailSecondsForDecay (ParamSpecs::decaySecondsForExpanse (expanse));
}

juce::AudioProcessorEditor* ORVANTAudioProcessor::createEditor()
{
    return new ORVANTAudioProcessorEditor (*this);
}

#if ORVANT_ANNOUNCEMENTS
void ORVANTAudioProcessor::checkForAnnouncements (std::function<void()> whenDone)
{
    // The client goes with the processor and delivers nothing after it, so `this` is still here.
    announcementClient.fetch ([this, done = std::move (whenDone)] (std::optional<std::vector<Announcement>> fetched) {
        if (fetched.has_value())
            announcements = std::move (*fetched);

        if (done)
            done();
    });
}

void ORVANTAudioProcessor::trackAnnouncementAction (const juce::String& announcementId, const juce::String& action)
{
    announcementClient.report (announcementId, action);
}
#endif

//==============================================================================
void ORVANTAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    programs.applyWaitingChoice();
    auto state = apvts.copyState();

    // The values the audio runs: a host's move reaches them at once, and the tree only once the
    // parameter's listeners are told (the LV2 client tells them later, on the message thread).
    for (auto child : state)
        if (const auto* running = apvts.getRawParameterValue (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, running->load(), nullptr);

    state.setProperty (programProperty, programs.current(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ORVANTAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isReadableStateBlob (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto state = sanitisedState (juce::ValueTree::fromXml (*xml));
    {
        const juce::ScopedLock lock (restoredStateLock);
        restoredState = state.createCopy();
    }

    programs.restore (state.getProperty (programProperty, 0)); // none in earlier projects: Default
    apvts.replaceState (state);
}

void ORVANTAudioProcessor::writeRestoredValuesAgain()
{
    juce::ValueTree state;

    {
        const juce::ScopedLock lock (restoredStateLock);
        state = restoredState;
    }

    for (const auto& child : state)
    {
        const auto id = child.getProperty (idProperty).toString();
        const auto* current = apvts.getRawParameterValue (id);

        if (current != nullptr && child.hasProperty (valueProperty)
            && ! exactlyEqual (current->load(), static_cast<float> (child.getProperty (valueProperty))))
            setAsUserEdit (id, child.getProperty (valueProperty));
    }
}

juce::ValueTree ORVANTAudioProcessor::sanitisedState (juce::ValueTree state)
{
    // A saved value that reads as NaN or infinity would slip past the parameter's range
    // clamp, and one with an exponent longer than any double's overflows JUCE's number
    // parser; such a value keeps the parameter's current one instead.
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto& property = child.getProperty (valueProperty);

        if (! hasOverlongExponent (property.toString()) && std::isfinite (static_cast<double> (property)))
            continue;

        const auto* current = apvts.getRawParameterValue (child.getProperty (idProperty).toString());

        if (current != nullptr)
            child.setProperty (valueProperty, current->load(), nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }

    return state;
}

} // namespace orvant

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new orvant::ORVANTAudioProcessor();
}
