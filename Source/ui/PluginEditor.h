#pragma once

#include "core/PluginProcessor.h"
#include "Faceplate.h"
#include "GlowOverlay.h"
#include "ImageDropdown.h"
#include "ImageKnob.h"
#include "ImageSlider.h"
#include "OpeningAnimation.h"
#include "SliderTooltipHost.h"
#include "SliderTooltipOverlay.h"
#include "KeyboardMode.h"
#include "ValueEntry.h"

#if ORVANT_ANNOUNCEMENTS
#include "announcements/AnnouncementBanner.h"
#endif

#include <array>
#include <functional>

namespace orvant
{

/** The plug-in's window: the designed 413 × 434 faceplate with the style dropdown, the Hue and
    Expanse sliders, the Mix knob, the value bubble and the glow, wired to the parameters. It asks
    its host for the faceplate's size at the host's scale times the user's zoom, and fills whatever
    space the host gives: the faceplate centred, scaled down where the space is smaller, and its
    surround continued where it is larger. */
class ORVANTAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public SliderTooltipHost,
                                   private juce::Timer
{
public:
    static constexpr int windowWidth = Faceplate::width, windowHeight = Faceplate::height;
    static constexpr int openingAnimationTicks = OpeningAnimation::ticks;

    explicit ORVANTAudioProcessorEditor (ORVANTAudioProcessor& processor);
    ~ORVANTAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The host's scale for the window; the user's zoom multiplies it. */
    void setScaleFactor (float newScale) override;
    float getZoom() const noexcept { return zoom; }
    /** The user's zoom: kept as their preference for every window, and applied to this one. */
    void setZoom (float newZoom);
    /** The size the window asks its host for, in its parent's coordinates: the faceplate at the
        host's scale times the zoom, or a smaller zoom where the screen cannot hold that. */
    juce::Rectangle<int> getNaturalBounds() const;
    /** Called when that size changes (a zoom, a new host scale). */
    std::function<void()> onNaturalSizeChanged;

    /** The menus a right-click opens: on the window's background, and on a control. */
    juce::PopupMenu createBackgroundMenu();
    juce::PopupMenu createControlMenu (juce::Slider& control, const juce::String& parameterId);
    /** Opens the field for typing a control's value, at the control. */
    void beginTypingValue (juce::Slider& control, const juce::String& parameterId);
    ValueEntry* getValueEntry() noexcept { return valueEntry.get(); }

    /** One tick of the 30 Hz timer: the opening animation and the glow's inputs. */
    void timerCallback() override;

    void showSliderTooltip (const juce::Image& bubble, const juce::Font& font, const juce::String& text,
                            juce::Point<float> startAnchor, juce::Point<float> anchor, float minY, float maxY) override;
    void updateSliderTooltipPosition (juce::Point<float> anchor) override;
    void updateSliderTooltipText (const juce::String& text) override;
    void hideSliderTooltip() override;

    /** The maker's page, opened from the logo. */
    static juce::String getWebsite() { return JucePlugin_ManufacturerWebsite; }
    static juce::Rectangle<int> getLogoHotSpot() { return { 201, 36, 40, 49 }; }
    /** The glow's settings in this window. */
    static GlowOverlay::Config glowConfig();

    // For tests and snapshots.
    Faceplate& getFaceplate() noexcept { return faceplate; }
    ImageDropdown& getStyleDropdown() noexcept { return styleDropdown; }
    ImageSlider& getHueSlider() noexcept { return hueSlider; }
    ImageSlider& getExpanseSlider() noexcept { return expanseSlider; }
    ImageKnob& getMixKnob() noexcept { return mixKnob; }
    SliderTooltipOverlay& getTooltipOverlay() noexcept { return tooltipOverlay; }
    GlowOverlay* getGlowOverlay() noexcept { return glowOverlay.get(); }
    bool isOpeningAnimationActive() const noexcept { return openingAnimation.isActive(); }

#if ORVANT_ANNOUNCEMENTS
    /** How long after opening the window asks the server for announcements. */
    static constexpr int announcementCheckDelayMs = 1000;

    /** Shows the processor's first announcement, if any, in a banner and reports it "shown".
        Runs a moment after opening, once the check has answered; the snapshot tool calls it directly. */
    void showFirstAnnouncement();

    AnnouncementBanner* getAnnouncementBanner() noexcept { return announcementBanner.get(); }
    bool isShowingAnnouncement() const noexcept { return showingAnnouncement; }
#endif

private:
    void applyStyle (int index);
    void applyScale();
    float scaleToDraw() const;
    float largestScaleOnScreen() const;
    void showMenuAtPointer (juce::PopupMenu menu, juce::Component& target);
    void offerControlGestures (juce::Slider& control, const juce::String& parameterId);
    void parentHierarchyChanged() override;

#if ORVANT_ANNOUNCEMENTS
    void scheduleAnnouncementCheck();
    void checkForAnnouncementsNow();
    void removeAnnouncementBanner();

    /** Fires once. Owned by the window, so a window closed before it fires takes it along:
        nothing runs later, and nothing is left pending when the plug-in is unloaded. */
    struct OneShotTimer : juce::Timer
    {
        std::function<void()> task;
        void timerCallback() override
        {
            stopTimer();
            task();
        }
    };
#endif

    ORVANTAudioProcessor& processorRef;
    float hostScale = 1.0f;
    float zoom = 1.0f;
    float drawnScale = 1.0f; // the host's scale times the zoom, as far as the screen holds it

    Faceplate faceplate; // every control's parent: declared before them, so it outlives them
    ImageDropdown styleDropdown;
    ImageSlider hueSlider;
    ImageSlider expanseSlider;
    ImageKnob mixKnob;
    juce::ComboBox styleComboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> styleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> hueAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> expanseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    SliderTooltipOverlay tooltipOverlay;
#if ORVANT_ANNOUNCEMENTS
    std::unique_ptr<AnnouncementBanner> announcementBanner; // while an announcement is shown
    bool showingAnnouncement = false;
#endif
    std::unique_ptr<ValueEntry> valueEntry; // while the user types a value
    std::unique_ptr<KeyboardMode> keyboardMode;
    std::unique_ptr<GlowOverlay> glowOverlay;
    juce::Image glowMaskImage;
    OpeningAnimation openingAnimation;

#if ORVANT_ANNOUNCEMENTS
    OneShotTimer announcementCheckTimer;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVANTAudioProcessorEditor)
};

} // namespace orvant
