/*
 * Finds the pictures and the font the editor draws with. loadImage tries the embedded bytes first
 * and then a file of that name in the development folder, which lives in one static that
 * setDevelopmentImageFolder overwrites, so a new folder affects later loads alone. Failure comes
 * back as a null image, so test isValid before drawing.
 */
#include "EditorArtwork.h"

#include "core/JuceCompat.h"

namespace orvant
{

namespace
{
    constexpr float tooltipFontHeight = 12.0f;

    juce::Image decodeFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        auto image = juce::ImageFileFormat::loadFrom (file);

        // The second attempt opens a stream of its own, so it reads from the first byte, and goes
        // straight to the PNG decoder.
        if (! image.isValid())
            if (auto stream = file.createInputStream())
                image = juce::PNGImageFormat().decodeImage (*stream);

        return image;
    }

    juce::File& developmentImageFolder()
    {
        // Built on first use and returned by reference so the setter can replace it; juce::File()
        // stands for no folder.
        static juce::File folder = juce::String (ORVANT_DEV_IMAGE_FOLDER).isNotEmpty() ? juce::File (ORVANT_DEV_IMAGE_FOLDER)
                                                                                       : juce::File();
        return folder;
    }

    bool isInstalled (const juce::String& family)
    {
        for (const auto& name : juce::Font::findAllTypefaceNames())
            if (name.containsIgnoreCase (family))
                return true;

        return false;
    }
}

juce::Image loadImageFromBinaryData (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image loadImage (const juce::String& fileName, const void* data, int size)
{
    if (data != nullptr && size > 0)
    {
        const auto image = loadImageFromBinaryData (data, size);

        if (image.isValid())
            return image;
    }

    if (developmentImageFolder() == juce::File())
        return {};

    // Names may hold a subfolder ("new_dropdown_open/…").
    return decodeFile (developmentImageFolder().getChildFile (fileName));
}

void setDevelopmentImageFolder (const juce::File& folder)
{
    developmentImageFolder() = folder;
}

juce::Font createTooltipFont()
{
    for (const auto* family : { "Montserrat", "Avenir", "Arial" })
        if (isInstalled (family))
            return JuceCompat::makeFont (family, tooltipFontHeight, juce::Font::plain);

    return JuceCompat::makeFont (tooltipFontHeight, juce::Font::plain);
}

} // namespace orvant
