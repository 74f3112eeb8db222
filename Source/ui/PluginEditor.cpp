#include "PluginEditor.h"

#include "ui/ControlGestures.h"
#include "ui/EditorArtwork.h"
#include "ui/LinkOpener.h"
#include "ui/ValueText.h"
#include "ui/WindowMenus.h"
#include "ui/ZoomPreference.h"

#if ORVANT_ANNOUNCEMENTS
 #include "announcements/AnnouncementProtocol.h"
#endif

#include <BinaryData.h>

namespace orvant
{

namespace
{
    const juce::Colour fallbackBackground { 240, 235, 229 };

    constexpr int timerHz = 30;
    constexpr int bannerHeight = 60, bannerInsetX = 10, bannerInsetY = 5;
    constexpr int valueEntryWidth = 90, valueEntryHeight = 36;

    void placeSlider (ImageSlider& slider, juce::Rectangle<int> bounds, float trackX, ImageSlider::TooltipMode mode,
                      const juce::String& title)
    {
        slider.setBounds (bounds);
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
    setResizeLimits (windowWidth, windowHeight, windowWidth, windowHeight);
    setOpaque (true);
    // The host keeps the keyboard: the space bar goes on starting playback.
    setWantsKeyboardFocus (false);
    backgroundAtWindowSize = loadImage ("ORVANT_2_BG_2_window_size.png", BinaryData::ORVANT_2_BG_2_window_size_png,
                                        BinaryData::ORVANT_2_BG_2_window_size_pngSize);

    styleDropdown.setBounds (148, 145, 130, 100);
    styleDropdown.setClosedY (145.0f);
    styleDropdown.setOpaque (false);
    styleDropdown.setInterceptsMouseClicks (true, true);
    styleDropdown.setTitle ("Style");
    styleDropdown.onSelectionChanged = [this] (int index) { applyStyle (index); };

    for (int style = 0; style < Styles::count; ++style)
        styleComboBox.addItem (Styles::row (style).name, style + 1);

    styleComboBox.setSelectedId (1, juce::dontSendNotification);
    addChildComponent (styleComboBox);
    styleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParamIDs::STYLE, styleComboBox);
    styleDropdown.setSelectedIndex (styleComboBox.getSelectedId() - 1);
    styleComboBox.onChange = [this] { styleDropdown.setSelectedIndex (styleComboBox.getSelectedId() - 1); };

    placeSlider (hueSlider, { 115, 169, 60, 179 }, 25.5f, ImageSlider::Hue, "Hue");
    addAndMakeVisible (hueSlider);
    hueAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::HUE, hueSlider);

    placeSlider (expanseSlider, { 279, 169, 60, 179 }, 26.5f, ImageSlider::Expanse, "Expanse");
    addAndMakeVisible (expanseSlider);
    expanseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::EXPANSE, expanseSlider);

    mixKnob.setBounds (165, 208, 100, 100);
    mixKnob.setCentre (46.0f, 50.0f);
    mixKnob.setOpaque (false);
    mixKnob.setTitle ("Mix");
    addAndMakeVisible (mixKnob);
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::MIX, mixKnob);

    addAndMakeVisible (styleDropdown);
    tooltipOverlay.setBounds (getLocalBounds());
    addAndMakeVisible (tooltipOverlay);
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
    addAndMakeVisible (*glowOverlay);
    glowOverlay->setBounds (0, 0, windowWidth, windowHeight);
    glowOverlay->toFront (false);
    glowOverlay->triggerOpeningPulse();

    openingAnimation.add (hueSlider, *tree.getRawParameterValue (ParamIDs::HUE));
    openingAnimation.add (expanseSlider, *tree.getRawParameterValue (ParamIDs::EXPANSE));
    openingAnimation.add (mixKnob, *tree.getRawParameterValue (ParamIDs::MIX));

    for (auto* child : getChildren())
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

    const auto requestMenu = [this, &control, parameterId]
    {
        createControlMenu (control, parameterId).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control));
    };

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
}

void ORVANTAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    applyScale();
}

void ORVANTAudioProcessorEditor::setZoom (float newZoom)
{
    if (! ZoomPreference::isOffered (newZoom))
        return;

    zoom = newZoom;
    ZoomPreference::save (zoom);
    applyScale();
}

void ORVANTAudioProcessorEditor::applyScale()
{
    // The layout stays the designed one; the window draws it at the host's scale times the user's
    // zoom, from artwork drawn for the scale, and tells its host the new size.
    juce::AudioProcessorEditor::setScaleFactor (hostScale * zoom);
}

juce::PopupMenu ORVANTAudioProcessorEditor::createBackgroundMenu()
{
    return WindowMenus::background (zoom, WindowMenus::presetInUse (processorRef.getAPVTS()),
                                    [editor = SafePointer<ORVANTAudioProcessorEditor> (this)] (float chosen)
                                    {
                                        if (editor != nullptr)
                                            editor->setZoom (chosen);
                                    },
                                    [processor = juce::WeakReference<ORVANTAudioProcessor> (&processorRef)] (int preset)
                                    {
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

    return WindowMenus::control ([editor, target, parameterId]
                                 {
                                     if (editor != nullptr && target != nullptr)
                                         editor->beginTypingValue (*target, parameterId);
                                 },
                                 [target]
                                 {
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
    valueEntry = std::make_unique<ValueEntry> (parameter->getCurrentValueAsText(),
                                               [parameterId] (const juce::String& text) -> std::optional<double>
                                               {
                                                   if (const auto value = ValueText::parse (parameterId, text))
                                                       return *value;
                                                   return std::nullopt;
                                               },
                                               [target] (double value)
                                               {
                                                   if (target != nullptr)
                                                       ControlGestures::setAsOneEdit (*target, value);
                                               });
    valueEntry->onFinished = [this] { valueEntry.reset(); };

    const auto area = juce::Rectangle<int> (valueEntryWidth, valueEntryHeight).withCentre (control.getBounds().getCentre());
    valueEntry->setBounds (area.constrainedWithin (getLocalBounds()));
    addAndMakeVisible (*valueEntry);
    valueEntry->toFront (true);
    valueEntry->getField().grabKeyboardFocus();
}

ORVANTAudioProcessorEditor::~ORVANTAudioProcessorEditor()
{
    stopTimer();
}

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

        const auto mouse = getMouseXYRelative().toFloat();
        glowOverlay->updateMousePosition (juce::jlimit (0.0f, 1.0f, mouse.x / static_cast<float> (getWidth())),
                                          juce::jlimit (0.0f, 1.0f, mouse.y / static_cast<float> (getHeight())));
    }
}

const juce::Image& ORVANTAudioProcessorEditor::backgroundFor (float pixelScale)
{
    if (pixelScale <= 1.0f && backgroundAtWindowSize.isValid())
        return backgroundAtWindowSize;

    // Each faceplate is decoded only when a screen needs it: decoding is most of what opening a
    // window costs. Up to 200 % the one drawn for two pixels per point (at 200 % it is drawn pixel
    // for pixel); beyond, the full one (three times the window's size).
    if (pixelScale <= 2.0f)
    {
        if (! backgroundAt2x.isValid())
            backgroundAt2x = loadImage ("ORVANT_2_BG_2_at_2x.png", BinaryData::ORVANT_2_BG_2_at_2x_png, BinaryData::ORVANT_2_BG_2_at_2x_pngSize);

        if (backgroundAt2x.isValid())
            return backgroundAt2x;
    }

    if (! fullBackground.isValid())
        fullBackground = loadImage ("ORVANT_2_BG_2.png", BinaryData::ORVANT_2_BG_2_png, BinaryData::ORVANT_2_BG_2_pngSize);

    return fullBackground;
}

void ORVANTAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& background = backgroundFor (g.getInternalContext().getPhysicalPixelScaleFactor());

    if (background.isValid())
        g.drawImage (background, 0, 0, windowWidth, windowHeight, 0, 0, background.getWidth(), background.getHeight(), false);
    else
        g.fillAll (fallbackBackground);
}

void ORVANTAudioProcessorEditor::resized()
{
    if (getWidth() != windowWidth || getHeight() != windowHeight)
    {
        setSize (windowWidth, windowHeight);
        return;
    }

    for (auto* child : std::initializer_list<juce::Component*> { &styleDropdown, &hueSlider, &expanseSlider, &mixKnob, &tooltipOverlay })
        child->setVisible (true);

    if (glowOverlay != nullptr)
    {
        glowOverlay->setBounds (getLocalBounds());
        glowOverlay->setVisible (true);
        glowOverlay->toFront (false);
    }

   #if ORVANT_ANNOUNCEMENTS
    if (showingAnnouncement && announcementBanner != nullptr)
        announcementBanner->setBounds (getLocalBounds().removeFromTop (bannerHeight).reduced (bannerInsetX, bannerInsetY));
   #endif

    tooltipOverlay.setBounds (getLocalBounds());
}

void ORVANTAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (getLogoHotSpot().contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                                : juce::MouseCursor::NormalCursor);
}

void ORVANTAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        createBackgroundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 }));
        return;
    }

    if (styleDropdown.isOpen() && ! styleDropdown.getBounds().contains (e.getPosition()))
    {
        styleDropdown.setOpen (false);
        styleDropdown.repaint();
        return;
    }

    if (getLogoHotSpot().contains (e.getPosition()))
        LinkOpener::open (getWebsite());
}

void ORVANTAudioProcessorEditor::showSliderTooltip (const juce::Image& bubble, const juce::Font& font, const juce::String& text,
                                                    juce::Point<float> startAnchor, juce::Point<float> anchor, float minY, float maxY)
{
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
        juce::MessageManager::callAsync ([processor, announcementId, action]
        {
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
    processorRef.checkForAnnouncements ([editor = EditorPointer (this)]
    {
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

    announcementBanner->onLinkClicked = [editor = EditorPointer (this), owner, a] (const juce::String& link)
    {
        if (editor == nullptr)
            return;

        // Only a web page is ever opened, and never through a shell; "clicked" is reported either way.
        LinkOpener::open (link);
        postReport (owner, a.id, AnnouncementProtocol::clicked);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr) editor->removeAnnouncementBanner(); });
    };

    announcementBanner->onDismiss = [editor = EditorPointer (this), owner, a] (const juce::String&)
    {
        if (editor == nullptr)
            return;

        postReport (owner, a.id, AnnouncementProtocol::dismissed);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr) editor->removeAnnouncementBanner(); });
    };

    addAndMakeVisible (*announcementBanner);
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
