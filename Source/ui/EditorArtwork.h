#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvant
{

/** Decodes an embedded image; on failure looks for the file of that name in the development
    image folder (a build setting, none by default) and then in "ORVANT UI/" at the project root.
    Returns a null image when nothing can be loaded. Message thread only. */
juce::Image loadImage (const juce::String& fileName, const void* data, int size);

/** The embedded bytes through the framework's image cache. */
juce::Image loadImageFromBinaryData (const void* data, int size);

/** The 12-point plain font of the slider value bubbles: the first installed of Montserrat,
    Avenir and Arial, else the system's sans-serif so the text never disappears. */
juce::Font createTooltipFont();

} // namespace orvant
