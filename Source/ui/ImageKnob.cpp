#include "ImageKnob.h"

#include "EditorArtwork.h"

#include <BinaryData.h>

namespace orvant
{

namespace
{
    constexpr float fullTurnRadians = 4.6076694f;   // 264 degrees, clockwise on screen
    constexpr float strokeOpacity = 0.7f;
    constexpr float artworkScale = 0.5f;             // drawn at half its pixel size
}

ImageKnob::ImageKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);
    lineImage = loadImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);
}

ImageKnob::~ImageKnob() = default;

void ImageKnob::setCentre (float x, float y)
{
    centreX = x;
    centreY = y;
    repaint();
}

void ImageKnob::mouseDown (const juce::MouseEvent& e) { juce::Slider::mouseDown (e); }
void ImageKnob::mouseDrag (const juce::MouseEvent& e) { juce::Slider::mouseDrag (e); }
void ImageKnob::mouseUp (const juce::MouseEvent& e) { juce::Slider::mouseUp (e); }

float ImageKnob::getAngle() const
{
    const auto range = getRange();
    return fullTurnRadians * static_cast<float> ((getValue() - range.getStart()) / range.getLength());
}

juce::AffineTransform ImageKnob::getStrokeTransform() const
{
    const float w = static_cast<float> (lineImage.getWidth()) / 2.0f;
    const float h = static_cast<float> (lineImage.getHeight()) / 2.0f;

    return juce::AffineTransform::scale (artworkScale)
        .translated (-w / 2.0f, -h / 2.0f)
        .rotated (getAngle())
        .translated (centreX, centreY);
}

void ImageKnob::paint (juce::Graphics& g)
{
    if (! lineImage.isValid())
        return;

    g.setOpacity (strokeOpacity);
    g.drawImageTransformed (lineImage, getStrokeTransform(), false);
    g.setOpacity (1.0f);
}

void ImageKnob::valueChanged()
{
    repaint();
}

} // namespace orvant
