#include "PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <cmath>
#include <string_view>

namespace
{
    constexpr float infernoOutputGainDb = -16.0f;
    constexpr float defaultInfernoDrive = 7.2f;
    constexpr float shimmerLayerGain = 0.35f;
    constexpr double smoothingSeconds = 0.05;
    constexpr float decayChangeThreshold = 0.01f;
    constexpr float hueChangeThreshold = 0.001f;
    constexpr float immersionThreshold = 0.001f;
    constexpr float activityRmsThreshold = 0.001f;
    constexpr float fallbackExpanse = 1.0f;   // 30 s, the longest decay

    // Low shelf 250 Hz and high shelf 8 kHz, both flat: the tone stage's own hue tilt does the colouring.
    constexpr float toneLowShelfHz = 250.0f;
    constexpr float toneHighShelfHz = 8000.0f;
    constexpr float toneShelfGainDb = 0.0f;

    // The network's longest line (about twice the average length the decay time is
    // designed for) keeps ringing longer than the nominal RT60, so the reported tail
    // covers twice the decay time.
    constexpr double tailPerDecaySecond = 2.0;

    /** The stages treat NaN and infinity from upstream as silence; the dry path must as well,
        or a broken plug-in before this one would reach the speakers through the blend. */
    void silenceNonFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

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

    /** The framework's wrapper checks ("VC2!", a length, then XML), plus valid UTF-8: JUCE's XML
        parser reads past the end of a buffer whose last characters are broken UTF-8 sequences. */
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

        return xmlBytes > 0 && juce::CharPointer_UTF8::isValidString (bytes + headerSize, xmlBytes)
               && hasOnlyALeadingDeclaration (bytes + headerSize, xmlBytes);
    }

    TextFunction textFunctionFor (const juce::String& id)
    {
        if (id == ParamIDs::DEPTH) return immerseText;
        if (id == ParamIDs::HUE) return hueText;
        if (id == ParamIDs::EXPANSE) return expanseText;
        if (id == ParamIDs::MIX) return mixText;
        return nullptr;   // Inferno Drive keeps the framework's text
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

    for (auto* parameter : getParameters())
        parameter->addListener (&pristineWatcher);
}

ORVANTAudioProcessor::~ORVANTAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (&pristineWatcher);
}

juce::AudioProcessorValueTreeState::ParameterLayout ORVANTAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    juce::StringArray styleChoices;
    for (auto* name : ParamSpecs::styleNames)
        styleChoices.add (name);

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamSpecs::styleId, 0 },
                                                              ParamSpecs::styleName,
                                                              styleChoices,
                                                              ParamSpecs::defaultStyle));

    for (const auto& spec : ParamSpecs::floats)
    {
        const juce::NormalisableRange<float> range { spec.minimum, spec.maximum, spec.step, spec.skew, false };

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, 0 },
            spec.name,
            range,
            spec.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (spec.unitLabel)
                                                 .withStringFromValueFunction (textFunctionFor (spec.id))));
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

    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (numStyles - 1), rawStyle));
}

//==============================================================================
void ORVANTAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (0, samplesPerBlock)), 2 };

    reverb.prepare (spec);
    shimmer.prepare (spec);
    toneControl.prepare (spec);
    immersion.prepare (spec);
    saturation.prepare (spec);

    dryBuffer.setSize (2, samplesPerBlock);
    shimmerBuffer.setSize (2, samplesPerBlock);
    monoBuffer.setSize (2, samplesPerBlock);
    preparedBlockSize = samplesPerBlock;

    mixSmoother.reset (sampleRate, smoothingSeconds);
    hueSmoother.reset (sampleRate, smoothingSeconds);

    // The stages were prepared anew (the engine back at its start-up decay), so the
    // next block must hand every setting on again.
    lastDecayTime = -1.0f;
    lastToneHue = -1.0f;
    lastSaturationHue = -1.0f;

    currentStyle = styleIndexFromRaw (styleValue->load());

    if (pristine.exchange (false))
        applyReverbPreset (currentStyle, 0.0f);
    else
        applyEngineSettings (currentStyle, 0.0f);

    pristine.store (false);
    reportValuesToLv2Host();
}

void ORVANTAudioProcessor::reportValuesToLv2Host()
{
    // JUCE 7's LV2 client tells the host a value only when it changes and never answers a
    // host that asks, so an LV2 host shows wrong values after loading or restoring until the
    // user moves each control. A change message with the unchanged value makes the client
    // send every value with its next block. Other formats read the values themselves, and a
    // change message there would reach the host as an edit.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void ORVANTAudioProcessor::releaseResources()
{
    reverb.reset();
    shimmer.reset();
    toneControl.reset();
    immersion.reset();
    saturation.reset();
}

void ORVANTAudioProcessor::applyReverbPreset (int style, float preDelay)
{
    if (style < 0 || style >= numStyles)
        return;

    applyEngineSettings (style, preDelay);
    writePresetParameters (style);
}

void ORVANTAudioProcessor::applyEngineSettings (int style, float preDelay)
{
    if (style < 0 || style >= numStyles)
        return;

    const auto& settings = styleSettings[static_cast<size_t> (style)];
    reverb.setDamping (settings.damping);
    reverb.setPreDelay (preDelay);
    reverb.setStereoWidth (settings.stereoWidth);
}

void ORVANTAudioProcessor::writePresetParameters (int style)
{
    const auto& settings = styleSettings[static_cast<size_t> (style)];

    // Immerse, Hue and Expanse span 0..1 linearly, so the normalised value is the value.
    const std::array<std::pair<const juce::String*, float>, 3> writes {{
        { &ParamIDs::DEPTH, settings.presetDepth },
        { &ParamIDs::HUE, settings.presetHue },
        { &ParamIDs::EXPANSE, settings.presetExpanse },
    }};

    for (const auto& [id, value] : writes)
        if (auto* parameter = apvts.getParameter (*id))
            parameter->setValueNotifyingHost (value);
}

//==============================================================================
void ORVANTAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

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
        processStereo (buffer, numSamples);

    // A mono output carries the mid of the stereo result rather than its left side alone.
    if (numOut == 1 && buffer.getNumChannels() >= 2)
        foldToMid (buffer, buffer, numSamples);

    publishActivity (buffer, numSamples);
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

    processStereo (pair, numSamples);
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

void ORVANTAudioProcessor::processStereo (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int style = styleIndexFromRaw (styleValue->load());
    const float depth = depthValue->load();
    const float expanse = expanseValue->load();
    mixSmoother.setTargetValue (mixValue->load());
    hueSmoother.setTargetValue (hueValue->load());

    if (style != currentStyle)
        handleStyleChange (style);

    handOnSettings (style, expanse);

    if (dryBuffer.getNumSamples() < numSamples)
        dryBuffer.setSize (2, numSamples, false, false, true);

    for (int ch = 0; ch < 2; ++ch)
    {
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        silenceNonFinite (dryBuffer.getWritePointer (ch), numSamples);
    }

    if (style == infernoStyle)
    {
        const float drive = driveValue != nullptr ? driveValue->load() : defaultInfernoDrive;
        saturation.process (buffer, drive, infernoOutputGainDb);
    }

    reverb.process (buffer);

    if (style != infernoStyle)
        toneControl.process (buffer);

    if (depth > immersionThreshold)
        immersion.process (buffer, depth);

    if (style == cathedralStyle)
        runShimmerLayer (buffer, numSamples);

    buffer.applyGain (styleSettings[static_cast<size_t> (style)].outputGain);

    blendDryAndWet (buffer, numSamples);
}

void ORVANTAudioProcessor::handleStyleChange (int style)
{
    currentStyle = style;
    reverb.reset();
    shimmer.reset();

    const auto& settings = styleSettings[static_cast<size_t> (style)];
    reverb.setDamping (settings.damping);
    reverb.setStereoWidth (settings.stereoWidth);
}

void ORVANTAudioProcessor::handOnSettings (int style, float expanse)
{
    const float decayTime = ParamSpecs::decaySecondsForExpanse (expanse);

    if (std::abs (decayTime - lastDecayTime) > decayChangeThreshold)
    {
        reverb.setDecayTime (decayTime);
        lastDecayTime = decayTime;
    }

    if (! toneShelvesInitialised)
    {
        toneControl.setLowShelfFreq (toneLowShelfHz);
        toneControl.setLowShelfGain (toneShelfGainDb);
        toneControl.setHighShelfFreq (toneHighShelfHz);
        toneControl.setHighShelfGain (toneShelfGainDb);
        toneShelvesInitialised = true;
    }

    const float hue = hueSmoother.getTargetValue();

    if (style != infernoStyle)
    {
        if (std::abs (hue - lastToneHue) > hueChangeThreshold)
        {
            toneControl.setHue (hue);
            lastToneHue = hue;
        }
    }
    else if (std::abs (hue - lastSaturationHue) > hueChangeThreshold)
    {
        saturation.setHue (hue);
        lastSaturationHue = hue;
    }
}

void ORVANTAudioProcessor::runShimmerLayer (juce::AudioBuffer<float>& buffer, int numSamples)
{
    shimmerBuffer.setSize (2, numSamples, false, false, true);

    for (int ch = 0; ch < 2; ++ch)
        shimmerBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // The shimmer stage takes at most the prepared block size; a host that sends
    // longer blocks gets the layer computed in prepared-size pieces.
    const int pieceLength = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = juce::jmin (pieceLength, numSamples - start);
        juce::AudioBuffer<float> piece (shimmerBuffer.getArrayOfWritePointers(), 2, start, length);
        shimmer.process (piece, 1.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
        buffer.addFrom (ch, 0, shimmerBuffer, ch, 0, numSamples, shimmerLayerGain);
}

void ORVANTAudioProcessor::blendDryAndWet (juce::AudioBuffer<float>& buffer, int numSamples)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = mixSmoother.getNextValue();
        left[i] = left[i] * m + dryLeft[i] * (1.0f - m);
        right[i] = right[i] * m + dryRight[i] * (1.0f - m);
    }
}

void ORVANTAudioProcessor::publishActivity (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto* left = buffer.getReadPointer (0);
    float sumOfSquares = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += left[i] * left[i];

    const float rms = std::sqrt (sumOfSquares / static_cast<float> (numSamples));
    audioActive.store (rms > activityRmsThreshold, std::memory_order_relaxed);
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
void ORVANTAudioProcessor::checkForAnnouncements()
{
    if (auto fetched = announcementClient.fetch())
        announcements = std::move (*fetched);
}

void ORVANTAudioProcessor::trackAnnouncementAction (const juce::String& announcementId, const juce::String& action)
{
    announcementClient.report (announcementId, action);
}
#endif

//==============================================================================
void ORVANTAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ORVANTAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isReadableStateBlob (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    apvts.replaceState (sanitisedState (juce::ValueTree::fromXml (*xml)));
    pristine.store (false);
    reportValuesToLv2Host();
}

juce::ValueTree ORVANTAudioProcessor::sanitisedState (juce::ValueTree state)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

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

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ORVANTAudioProcessor();
}
