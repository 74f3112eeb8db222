#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvant
{

/** What an image slider asks of the window it sits in while it is dragged: show, move, reword
    and hide its value bubble. The editor implements it; a slider finds the nearest ancestor
    that does, so a slider anywhere else works the same and shows no bubble. */
class SliderTooltipHost
{
public:
    virtual ~SliderTooltipHost() = default;

    virtual void showSliderTooltip (const juce::Image& bubble, const juce::Font& font, const juce::String& text,
                                    juce::Point<float> startAnchor, juce::Point<float> anchor, float minY, float maxY) = 0;
    virtual void updateSliderTooltipPosition (juce::Point<float> anchor) = 0;
    virtual void updateSliderTooltipText (const juce::String& text) = 0;
    virtual void hideSliderTooltip() = 0;
};

} // namespace orvant
