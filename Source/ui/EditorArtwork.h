#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvant
{

/** Decodes an embedded image; on failure reads the file of that name from the development image
    folder, if there is one. Returns a null image when nothing can be loaded. Message thread only. */
juce::Image loadImage (const juce::String& fileName, const void* data, int size);

/** Where loadImage looks when an embedded image fails to decode: the checkout's "ORVANT UI" in a
    Debug build (the ORVANT_DEV_IMAGE_FOLDER setting), nowhere in a release, so a shipped binary
    never reads a path of the machine it was built on. Message thread only. */
void setDevelopmentImageFolder (const juce::File& folder);

/** The embedded bytes through the framework's image cache. */
juce::Image loadImageFromBinaryData (const void* data, int size);

/** An embedded image decoded when it is first drawn rather than when the window opens: opening a
    window decodes only what its first picture shows (a style list's rows, a value bubble and the
    hovered looks come later, when they are first needed). Message thread only. */
class LazyImage
{
public:
    LazyImage() = default;
    LazyImage (const char* fileName, const void* data, int size) noexcept : name (fileName), bytes (data), numBytes (size) {}

    const juce::Image& get() const
    {
        if (! loaded)
        {
            image = loadImage (name, bytes, numBytes);
            loaded = true;
        }

        return image;
    }

private:
    const char* name = "";
    const void* bytes = nullptr;
    int numBytes = 0;
    mutable juce::Image image;
    mutable bool loaded = false;
};

/** The 12-point plain font of the slider value bubbles: the first installed of Montserrat,
    Avenir and Arial, else the system's sans-serif so the text never disappears. */
juce::Font createTooltipFont();

} // namespace orvant
