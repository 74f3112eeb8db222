#include "EditorArtwork.h"

#include "JuceCompat.h"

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

        if (! image.isValid())
            if (auto stream = file.createInputStream())
                image = juce::PNGImageFormat().decodeImage (*stream);

        return image;
    }

    juce::Array<juce::File> fallbackFiles (const juce::String& fileName)
    {
        juce::Array<juce::File> files;
        const juce::String developmentFolder (ORVANT_DEV_IMAGE_FOLDER);

        if (developmentFolder.isNotEmpty())
            files.add (juce::File (juce::File::addTrailingSeparator (developmentFolder) + fileName));

        files.add (juce::File (ORVANT_PROJECT_ROOT).getChildFile ("ORVANT UI").getChildFile (fileName));
        return files;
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

    for (const auto& file : fallbackFiles (fileName))
    {
        const auto image = decodeFile (file);

        if (image.isValid())
            return image;
    }

    return {};
}

juce::Font createTooltipFont()
{
    for (const auto* family : { "Montserrat", "Avenir", "Arial" })
        if (isInstalled (family))
            return JuceCompat::makeFont (family, tooltipFontHeight, juce::Font::plain);

    return JuceCompat::makeFont (tooltipFontHeight, juce::Font::plain);
}

} // namespace orvant
