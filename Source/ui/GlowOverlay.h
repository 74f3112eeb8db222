#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvant
{

/** A transparent layer over the editor that draws a soft light around the faceplate: a broad
    glow that pulses once on opening and breathes while audio passes, and a smaller glow that
    follows the mouse. A silhouette mask with a feathered edge keeps the light off the faceplate.
    Takes no mouse input; runs its own timer; message thread only. */
class GlowOverlay : public juce::Component,
                    private juce::Timer
{
public:
    struct Config
    {
        float maskOffsetX = 0.0f;
        float maskOffsetY = 0.0f;
        juce::Colour outerColour = juce::Colours::white;
        juce::Colour midColour { 255, 245, 238 };
        float breathingSpeed = 0.1f; // radians per tick
        float pulseSpeed = 0.12f;    // radians per tick
        float attack = 0.05f;        // smoothing per tick while a level rises (and for the hover glow)
        float release = 0.25f;       // smoothing per tick while the audio glow falls
        float hoverLevel = 0.2f;
        float hoverRadius = 0.25f; // fraction of the larger side
        float maxIntensity = 0.3f;
        float minIntensity = 0.3f;
        int featherRadius = 8; // pixels
        int frameRate = 30;    // Hz
    };

    explicit GlowOverlay (const Config& configToUse);
    ~GlowOverlay() override;

    /** Any pixel with alpha above 0 blocks the glow; the feathered edge is recomputed at the next paint. */
    void setMaskImage (const juce::Image& mask);
    void setAudioPlaying (bool isPlaying);
    void triggerOpeningPulse();
    /** x and y are fractions of the overlay's size, clamped to 0..1; moves of 0.01 or less are ignored. */
    void updateMousePosition (float x, float y);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One animation tick, as the timer runs it. */
    void timerCallback() override;

    // Inspection, for tests and diagnostics.
    float getAudioGlow() const noexcept { return audioGlow; }
    float getAudioGlowTarget() const noexcept { return audioGlowTarget; }
    float getHoverGlow() const noexcept { return hoverGlow; }
    float getBreathingPhase() const noexcept { return breathingPhase; }
    bool isPulseActive() const noexcept { return pulseActive; }
    juce::Point<float> getMousePosition() const noexcept { return { mouseX, mouseY }; }
    /** The glow as the last paint composed it (before it was drawn). */
    const juce::Image& getGlowBuffer() const noexcept { return glowBuffer; }
    /** 255 where the glow shows, 0 where the silhouette blocks it; valid after a paint. */
    const juce::Image& getFeatheredMask() const noexcept { return featheredMask; }

private:
    void renderGlowToBuffer();
    void applyMaskToBuffer();
    bool ensureFeatheredMask();
    void precomputeFeatheredMask();

    const Config config;
    juce::Image maskImage;
    juce::Image glowBuffer;
    float breathingPhase = 0.0f;
    float audioGlow = 0.0f;
    float audioGlowTarget = 0.0f;
    float hoverGlow = 0.0f;
    float mouseX = 0.5f, mouseY = 0.5f;
    float lastMouseX = 0.5f, lastMouseY = 0.5f;
    bool pulseActive = false;
    float pulsePhase = 0.0f;
    bool audioPlaying = false;
    juce::Image featheredMask;
    bool featheredMaskReady = false;

    // Derived from the feathered mask with it, so a paint touches only what can show: the
    // runs of pixels the glow may reach, and the feathered band whose alpha it scales.
    struct Run
    {
        int y, start, end;
    };
    struct FeatherPixel
    {
        int x, y;
        juce::uint32 value;
    };
    std::vector<Run> glowRuns;
    std::vector<FeatherPixel> featherBand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};

} // namespace orvant
