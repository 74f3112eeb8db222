#include "PluginEditor.h"

#include "ControlGestures.h"
#include "EditorArtwork.h"
#include "LinkOpener.h"
#include "ValueText.h"
#include "WindowMenus.h"
#include "ZoomPreference.h"

#if ORVANT_ANNOUNCEMENTS
#include "announcements/AnnouncementProtocol.h"
#endif

#include <BinaryData.h>

namespace orvant
{

namespace
{
    constexpr int timerHz = 30;
    // Room left on the screen for the host's own title bar, toolbars and borders around the window.
    constexpr int hostFrameWidth = 40, hostFrameHeight = 100;
    constexpr int bannerHeight = 60, bannerInsetX = 10, bannerInsetY = 5;
    constexpr int valueEntryWidth = 90, valueEntryHeight = 36;

    void placeSlider (ImageSlider& slider, juce::Rectangle<int> bounds, float trackX, ImageSlider::TooltipMode mode,
                      const juce::String& title)
    {
        slider.setBounds (bounds);
        // Both sliders share this vertical path, 95 units long within their own bounds; the
        // callers choose just its x position.
        slider.setTrack (trackX, 48.0f, 143.0f);
        slider.setOpaque (false);
        slider.setTooltipMode (mode);
        slider.setTitle (title);
    }
}

GlowOverlay::Config ORVANTAudioProcessorEditor::glowConfig()
{
    GlowOverlay::Config config;
    config.maskOffsetX = 31.5f;
    config.maskOffsetY = 35.0f;
    config.outerColour = juce::Colours::white;
    config.midColour = juce::Colour (255, 245, 238);
    config.breathingSpeed = 0.14f;
    config.pulseSpeed = 0.12f;
    config.attack = 0.05f;
    config.release = 0.25f;
    config.hoverLevel = 0.35f;
    config.hoverRadius = 0.25f;
    config.maxIntensity = 0.9f;
    config.minIntensity = 0.0f;
    config.featherRadius = 8;
    // Taken from the constant that startTimerHz uses, so the overlay is told the rate at which
    // timerCallback feeds it.
    config.frameRate = timerHz;
    return config;
}

ORVANTAudioProcessorEditor::ORVANTAudioProcessorEditor (ORVANTAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    auto& tree = processorRef.getAPVTS();

    setSize (windowWidth, windowHeight);
    setResizable (false, false);
    setOpaque (true);
    // The host keeps the keyboard: the space bar goes on starting playback.
    setWantsKeyboardFocus (false);
    // Presses on the faceplate itself are the window's: its menu, the logo.
    faceplate.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (faceplate);

    styleDropdown.setBounds (WindowLayout::styleSelector);
    styleDropdown.setClosedY (static_cast<float> (WindowLayout::styleSelector.getY()));
    styleDropdown.setOpaque (false);
    styleDropdown.setInterceptsMouseClicks (true, true);
    styleDropdown.setTitle ("Style");
    styleDropdown.onSelectionChanged = [this] (int index) { applyStyle (index); };

    for (int style = 0; style < Styles::count; ++style)
        styleComboBox.addItem (Styles::row (style).name, style + 1);

    styleComboBox.setSelectedId (1, juce::dontSendNotification);
    faceplate.addChildComponent (styleComboBox);
    styleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParamIDs::STYLE, styleComboBox);
    styleDropdown.setSelectedIndex (styleComboBox.getSelectedId() - 1);
    styleComboBox.onChange = [this] { styleDropdown.setSelectedIndex (styleComboBox.getSelectedId() - 1); };

    placeSlider (hueSlider, WindowLayout::hueSlider, 25.5f, ImageSlider::Hue, "Hue");
    faceplate.addAndMakeVisible (hueSlider);
    hueAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::HUE, hueSlider);

    placeSlider (expanseSlider, WindowLayout::expanseSlider, 26.5f, ImageSlider::Expanse, "Expanse");
    faceplate.addAndMakeVisible (expanseSlider);
    expanseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::EXPANSE, expanseSlider);

    mixKnob.setBounds (WindowLayout::mixKnob);
    mixKnob.setCentre (46.0f, 50.0f);
    mixKnob.setOpaque (false);
    mixKnob.setTitle ("Mix");
    faceplate.addAndMakeVisible (mixKnob);
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::MIX, mixKnob);

    faceplate.addAndMakeVisible (styleDropdown);
    tooltipOverlay.setBounds (faceplate.getLocalBounds());
    faceplate.addAndMakeVisible (tooltipOverlay);
    tooltipOverlay.toFront (false);

    const int style = ORVANTAudioProcessor::styleIndexFromRaw (tree.getRawParameterValue (ParamIDs::STYLE)->load());
    styleDropdown.setSelectedIndex (style);
    styleComboBox.setSelectedId (style + 1, juce::dontSendNotification);
    resized();

#if ORVANT_ANNOUNCEMENTS
    scheduleAnnouncementCheck();
#endif

    glowMaskImage = juce::ImageCache::getFromMemory (BinaryData::glow_mask_png, BinaryData::glow_mask_pngSize);
    glowOverlay = std::make_unique<GlowOverlay> (glowConfig());
    glowOverlay->setMaskImage (glowMaskImage);
    glowOverlay->setInterceptsMouseClicks (false, false);
    faceplate.addAndMakeVisible (*glowOverlay);
    glowOverlay->setBounds (0, 0, windowWidth, windowHeight);
    glowOverlay->toFront (false);
    glowOverlay->triggerOpeningPulse();

    openingAnimation.add (hueSlider, *tree.getRawParameterValue (ParamIDs::HUE));
    openingAnimation.add (expanseSlider, *tree.getRawParameterValue (ParamIDs::EXPANSE));
    openingAnimation.add (mixKnob, *tree.getRawParameterValue (ParamIDs::MIX));

    faceplate.setWantsKeyboardFocus (false);
    for (auto* child : faceplate.getChildren())
        child->setWantsKeyboardFocus (false);

    offerControlGestures (hueSlider, ParamIDs::HUE);
    offerControlGestures (expanseSlider, ParamIDs::EXPANSE);
    offerControlGestures (mixKnob, ParamIDs::MIX);
    keyboardMode = std::make_unique<KeyboardMode> (*this, std::vector<juce::Component*> { &styleDropdown, &hueSlider, &expanseSlider, &mixKnob });
    keyboardMode->listenToKeysOf (*this);

    zoom = ZoomPreference::load();
    applyScale();

    startTimerHz (timerHz);
}

void ORVANTAudioProcessorEditor::offerControlGestures (juce::Slider& control, const juce::String& parameterId)
{
    // Ctrl-click returns the default, as the double-click does.
    control.setDoubleClickReturnValue (true, control.getDoubleClickReturnValue(), juce::ModifierKeys::ctrlModifier);

    const auto requestMenu = [this, &control, parameterId] { showMenuAtPointer (createControlMenu (control, parameterId), control); };

    // A gesture during the opening rise starts from the parameter's value, not the risen display.
    const auto taken = [this, &control] { openingAnimation.release (control); };

    if (auto* slider = dynamic_cast<ImageSlider*> (&control))
    {
        slider->onMenuRequested = requestMenu;
        slider->onTaken = taken;
    }
    else if (auto* knob = dynamic_cast<ImageKnob*> (&control))
    {
        knob->onMenuRequested = requestMenu;
        knob->onTaken = taken;
    }
}

void ORVANTAudioProcessorEditor::parentHierarchyChanged()
{
    if (keyboardMode != nullptr)
        keyboardMode->listenToKeysOf (*getTopLevelComponent());

    // Placed on a screen: the zoom is cut down if that screen cannot hold it.
    if (getPeer() != nullptr && ! juce::approximatelyEqual (drawnScale, scaleToDraw()))
        applyScale();
}

void ORVANTAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    applyScale();

    // JUCE's VST3 client gives a window back its earlier size right after telling it a new scale
    // (it expects windows to scale themselves by a transform): the new size is asked for again
    // once it has.
    juce::MessageManager::callAsync ([editor = SafePointer<ORVANTAudioProcessorEditor> (this)] {
        if (editor != nullptr && editor->getBounds() != editor->getNaturalBounds())
            editor->applyScale();
    });
}

void ORVANTAudioProcessorEditor::setZoom (float newZoom)
{
    // A zoom that is not on offer leaves the current one in place and is not saved.
    if (! ZoomPreference::isOffered (newZoom))
        return;

    zoom = newZoom;
    // Windows opened later start from this value, which their constructor loads; those already
    // open keep theirs.
    ZoomPreference::save (zoom);
    applyScale();
}

void ORVANTAudioProcessorEditor::applyScale()
{
    // The layout stays the designed one: the faceplate is drawn at the host's scale times the
    // user's zoom, from artwork drawn for the scale, and the window asks its host for its size in
    // whole pixels. The window itself is never scaled: a host that converts a scaled window's size
    // into its pixels and back rounds up each way, and would grow it and leave slivers undrawn.
    // A zoom the screen cannot hold beside the host's own frame is cut down to one it can, never
    // below the host's scale.
    drawnScale = scaleToDraw();
    const auto natural = getNaturalBounds();
    // A host that sizes its window by the editor's limits (the Standalone's does) follows the zoom.
    setResizeLimits (natural.getWidth(), natural.getHeight(), natural.getWidth(), natural.getHeight());
    setSize (natural.getWidth(), natural.getHeight());
    resized();

    if (onNaturalSizeChanged)
        onNaturalSizeChanged();
}

float ORVANTAudioProcessorEditor::scaleToDraw() const
{
    return juce::jmax (hostScale, juce::jmin (hostScale * zoom, largestScaleOnScreen()));
}

float ORVANTAudioProcessorEditor::largestScaleOnScreen() const
{
    // Until the window is on a screen, the main one: the first size a host hears is the one it
    // keeps where its toolkit will not shrink its window later (GTK 3.24.49's jalv). It is
    // fitted again once placed.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();

    if (display == nullptr || display->userArea.isEmpty())
        return std::numeric_limits<float>::max();

    const auto room = display->userArea.reduced (hostFrameWidth / 2, hostFrameHeight / 2).toFloat();
    return juce::jmin (room.getWidth() / static_cast<float> (windowWidth), room.getHeight() / static_cast<float> (windowHeight));
}

juce::Rectangle<int> ORVANTAudioProcessorEditor::getNaturalBounds() const
{
    // Rounded up, never cropping; a scale that makes whole pixels is not rounded past them.
    constexpr float roundingSlack = 1.0e-3f;
    const auto inPixels = [this] (int length) { return static_cast<int> (std::ceil (static_cast<float> (length) * drawnScale - roundingSlack)); };
    return { inPixels (windowWidth), inPixels (windowHeight) };
}

void ORVANTAudioProcessorEditor::showMenuAtPointer (juce::PopupMenu menu, juce::Component& target)
{
    // Drawn at the faceplate's scale (a menu takes its target's), where the pointer is (or by the
    // control, when the keyboard asked for it).
    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    const auto pointer = juce::Desktop::getMousePosition();

    if (getScreenBounds().contains (pointer))
        options = options.withTargetScreenArea ({ pointer.x, pointer.y, 1, 1 });

    menu.showMenuAsync (options);
}

juce::PopupMenu ORVANTAudioProcessorEditor::createBackgroundMenu()
{
    return WindowMenus::background (
        zoom, WindowMenus::presetInUse (processorRef.getAPVTS()),
        [editor = SafePointer<ORVANTAudioProcessorEditor> (this)] (float chosen) {
            if (editor != nullptr)
                editor->setZoom (chosen);
        },
        [processor = juce::WeakReference<ORVANTAudioProcessor> (&processorRef)] (int preset) {
            if (auto* p = processor.get())
                p->choosePresetInWindow (preset);
        });
}

juce::PopupMenu ORVANTAudioProcessorEditor::createControlMenu (juce::Slider& control, const juce::String& parameterId)
{
    std::unique_ptr<juce::HostProvidedContextMenu> hostItems;

    if (auto* context = getHostContext())
        hostItems = context->getContextMenuForParameter (processorRef.getAPVTS().getParameter (parameterId));

    const SafePointer<ORVANTAudioProcessorEditor> editor (this);
    const SafePointer<juce::Slider> target (&control);

    return WindowMenus::control ([editor, target, parameterId] {
                                     if (editor != nullptr && target != nullptr)
                                         editor->beginTypingValue (*target, parameterId); },
                                 [target] {
                                     if (target != nullptr)
                                         ControlGestures::setAsOneEdit (*target, ControlGestures::defaultValue (*target));
                                 },
                                 std::move (hostItems));
}

void ORVANTAudioProcessorEditor::beginTypingValue (juce::Slider& control, const juce::String& parameterId)
{
    auto* parameter = processorRef.getAPVTS().getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const SafePointer<juce::Slider> target (&control);
    valueEntry = std::make_unique<ValueEntry> (
        parameter->getCurrentValueAsText(),
        [parameterId] (const juce::String& text) -> std::optional<double> {
            if (const auto value = ValueText::parse (parameterId, text))
                return *value;
            return std::nullopt;
        },
        [target] (double value) {
            if (target != nullptr)
                ControlGestures::setAsOneEdit (*target, value);
        });
    valueEntry->onFinished = [this] { valueEntry.reset(); };

    const auto area = juce::Rectangle<int> (valueEntryWidth, valueEntryHeight).withCentre (control.getBounds().getCentre());
    valueEntry->setBounds (area.constrainedWithin (faceplate.getLocalBounds()));
    faceplate.addAndMakeVisible (*valueEntry);
    valueEntry->toFront (true);
    valueEntry->getField().grabKeyboardFocus();
}

ORVANTAudioProcessorEditor::~ORVANTAudioProcessorEditor()
{
    // Members are destroyed after this body, so stopping here means no tick can reach
    // openingAnimation or glowOverlay once they are gone.
    stopTimer();
}

// Sets the style first, then moves Hue and Expanse to the values that go with it. The notification
// is synchronous, so the attachment has written the style parameter before the other two change.
// Called with the style already selected, it sends no style change but still sets Hue and Expanse
// again.
void ORVANTAudioProcessorEditor::applyStyle (int index)
{
    styleComboBox.setSelectedId (index + 1, juce::sendNotificationSync);

    if (! Styles::isValid (index))
        return;

    auto& tree = processorRef.getAPVTS();
    const auto& style = Styles::row (index);

    // Hue and Expanse span 0..1 linearly: the normalised value is the value.
    tree.getParameter (ParamIDs::HUE)->setValueNotifyingHost (style.pickedHue);
    tree.getParameter (ParamIDs::EXPANSE)->setValueNotifyingHost (style.pickedExpanse);
}

void ORVANTAudioProcessorEditor::timerCallback()
{
    openingAnimation.step();

    if (glowOverlay != nullptr)
    {
        glowOverlay->setAudioPlaying (processorRef.audioActive.load());

        const auto mouse = faceplate.getMouseXYRelative().toFloat();
        glowOverlay->updateMousePosition (juce::jlimit (0.0f, 1.0f, mouse.x / static_cast<float> (windowWidth)),
                                          juce::jlimit (0.0f, 1.0f, mouse.y / static_cast<float> (windowHeight)));
    }
}

void ORVANTAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto placed = juce::Rectangle<float> (static_cast<float> (windowWidth), static_cast<float> (windowHeight))
                            .transformedBy (faceplate.getTransform());

    if (! placed.contains (getLocalBounds().toFloat()))
        faceplate.paintSurround (g, placed, getLocalBounds().toFloat());
}

void ORVANTAudioProcessorEditor::resized()
{
    // The space the host gives: the faceplate fills it at the window's scale where it can, is
    // scaled down to fit where the space is smaller, and sits in the middle of it, on whole
    // pixels, where it is larger.
    const auto area = getLocalBounds().toFloat();
    const float scale = juce::jmin (drawnScale, area.getWidth() / static_cast<float> (windowWidth),
                                    area.getHeight() / static_cast<float> (windowHeight));

    faceplate.setTransform (juce::AffineTransform::scale (scale).translated (
        std::round ((area.getWidth() - static_cast<float> (windowWidth) * scale) / 2.0f),
        std::round ((area.getHeight() - static_cast<float> (windowHeight) * scale) / 2.0f)));

    for (auto* child : std::initializer_list<juce::Component*> { &styleDropdown, &hueSlider, &expanseSlider, &mixKnob, &tooltipOverlay })
        child->setVisible (true);

    if (glowOverlay != nullptr)
    {
        glowOverlay->setBounds (faceplate.getLocalBounds());
        glowOverlay->setVisible (true);
        glowOverlay->toFront (false);
    }

#if ORVANT_ANNOUNCEMENTS
    if (showingAnnouncement && announcementBanner != nullptr)
        announcementBanner->setBounds (faceplate.getLocalBounds().removeFromTop (bannerHeight).reduced (bannerInsetX, bannerInsetY));
#endif

    tooltipOverlay.setBounds (faceplate.getLocalBounds());
    repaint();
}

void ORVANTAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (getLogoHotSpot().contains (faceplate.getLocalPoint (this, e.getPosition())) ? juce::MouseCursor::PointingHandCursor
                                                                                                : juce::MouseCursor::NormalCursor);
}

void ORVANTAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showMenuAtPointer (createBackgroundMenu(), faceplate);
        return;
    }

    const auto at = faceplate.getLocalPoint (this, e.getPosition());

    if (styleDropdown.isOpen() && ! styleDropdown.getBounds().contains (at))
    {
        styleDropdown.setOpen (false);
        styleDropdown.repaint();
        return;
    }

    if (getLogoHotSpot().contains (at))
        LinkOpener::open (getWebsite());
}

void ORVANTAudioProcessorEditor::showSliderTooltip (const juce::Image& bubble, const juce::Font& font, const juce::String& text,
                                                    juce::Point<float> startAnchor, juce::Point<float> anchor, float minY, float maxY)
{
    // Anchors can pass through unchanged, because the overlay has the editor's full bounds and so
    // the same origin.
    tooltipOverlay.showTooltip (bubble, font, text, startAnchor, anchor, minY, maxY);
}

void ORVANTAudioProcessorEditor::updateSliderTooltipPosition (juce::Point<float> anchor) { tooltipOverlay.updatePosition (anchor); }
void ORVANTAudioProcessorEditor::updateSliderTooltipText (const juce::String& text) { tooltipOverlay.updateText (text); }
void ORVANTAudioProcessorEditor::hideSliderTooltip() { tooltipOverlay.hideTooltip(); }

#if ORVANT_ANNOUNCEMENTS
namespace
{
    using EditorPointer = juce::Component::SafePointer<ORVANTAudioProcessorEditor>;
    using ProcessorPointer = juce::WeakReference<ORVANTAudioProcessor>;

    /** A report that goes out even if the window has closed meanwhile, but never to a deleted processor. */
    void postReport (ProcessorPointer processor, const juce::String& announcementId, const char* action)
    {
        juce::MessageManager::callAsync ([processor, announcementId, action] {
            if (auto* p = processor.get())
                p->trackAnnouncementAction (announcementId, action);
        });
    }
}

void ORVANTAudioProcessorEditor::scheduleAnnouncementCheck()
{
    announcementCheckTimer.task = [this] { checkForAnnouncementsNow(); };
    announcementCheckTimer.startTimer (announcementCheckDelayMs);
}

void ORVANTAudioProcessorEditor::checkForAnnouncementsNow()
{
    // The answer comes back as a message; a window closed by then shows nothing.
    processorRef.checkForAnnouncements ([editor = EditorPointer (this)] {
        if (editor != nullptr)
            editor->showFirstAnnouncement();
    });
}

void ORVANTAudioProcessorEditor::showFirstAnnouncement()
{
    if (processorRef.announcements.empty())
        return;

    const auto a = processorRef.announcements.front();
    const ProcessorPointer owner (&processorRef);

    announcementBanner = std::make_unique<AnnouncementBanner>();
    announcementBanner->setAnnouncement (a);

    announcementBanner->onLinkClicked = [editor = EditorPointer (this), owner, a] (const juce::String& link) {
        if (editor == nullptr)
            return;

        // Only a web page is ever opened, and never through a shell; "clicked" is reported either way.
        LinkOpener::open (link);
        postReport (owner, a.id, AnnouncementProtocol::clicked);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr) editor->removeAnnouncementBanner(); });
    };

    announcementBanner->onDismiss = [editor = EditorPointer (this), owner, a] (const juce::String&) {
        if (editor == nullptr)
            return;

        postReport (owner, a.id, AnnouncementProtocol::dismissed);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr) editor->removeAnnouncementBanner(); });
    };

    faceplate.addAndMakeVisible (*announcementBanner);
    announcementBanner->toFront (false);
    showingAnnouncement = true;

    processorRef.trackAnnouncementAction (a.id, AnnouncementProtocol::shown);
    resized();
}

void ORVANTAudioProcessorEditor::removeAnnouncementBanner()
{
    announcementBanner.reset();
    showingAnnouncement = false;
    resized();
}
#endif

} // namespace orvant
