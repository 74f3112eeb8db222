/*
 * Draws the images listed by Artwork::allResources and either writes each as a PNG into the output
 * folder or, with --preview, composes them into one picture and writes only that. Both ways fill
 * the same map of images by file name, from which the preview takes its parts and the mask it
 * outlines in red. The exit code is 0 on success, 1 when a PNG cannot be written and 2 for wrong
 * arguments.
 */
#include "Artwork.h"

#include <cstdio>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // FileOutputStream opens an existing file at its end, so without this the new PNG would
        // follow the old bytes.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream);
    }

    bool isMaskEdge (const juce::Image& mask, int x, int y)
    {
        const auto alpha = [&mask] (int px, int py) { return mask.getPixelAt (px, py).getAlpha(); };

        if (alpha (x, y) == 0)
            return false;

        // Border pixels return here, so the neighbour lookups below stay inside the mask.
        if (x == 0 || y == 0 || x == mask.getWidth() - 1 || y == mask.getHeight() - 1)
            return true;

        const bool nextToOutside = alpha (x - 1, y) == 0 || alpha (x + 1, y) == 0 || alpha (x, y - 1) == 0 || alpha (x, y + 1) == 0;
        const bool opaque = alpha (x, y) == 255;
        // Where half-opaque meets opaque, only the left and upper neighbours are compared, so the
        // line there is one pixel wide rather than two.
        return nextToOutside || opaque != (alpha (x - 1, y) == 255) || opaque != (alpha (x, y - 1) == 255);
    }

    juce::Image outlineGlowMask (juce::Image preview, const juce::Image& mask)
    {
        // The mask's edge, traced in red over the preview (at the preview's 2x scale).
        juce::Graphics g (preview);
        g.setColour (juce::Colour (0xc0e02020));

        // A mask pixel becomes a 2 by 2 block: mask pixel (0, 0) lands at (62, 70) in the preview.
        for (int y = 0; y < mask.getHeight(); ++y)
            for (int x = 0; x < mask.getWidth(); ++x)
                if (isMaskEdge (mask, x, y))
                    g.fillRect ((31 + x) * 2, (35 + y) * 2, 2, 2);

        return preview;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File outputFolder = juce::File (ORVANT_PROJECT_ROOT).getChildFile ("ORVANT UI");
    juce::File previewFile;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        // An option with no value after it fails the bound check and ends in the usage message.
        if (argument == "--preview" && i + 1 < argc)
            previewFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (argument == "--out" && i + 1 < argc)
            outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: orvant-artwork [--out FOLDER] [--preview FILE.png]\n");
            return 2;
        }
    }

    std::map<juce::String, juce::Image> drawn;

    for (const auto& resource : Artwork::allResources())
    {
        const auto image = resource.draw();
        jassert (image.getWidth() == resource.width && image.getHeight() == resource.height);
        drawn[resource.fileName] = image;

        if (previewFile == juce::File() && ! writePng (image, outputFolder.getChildFile (resource.fileName)))
        {
            std::fprintf (stderr, "orvant-artwork: cannot write %s\n", resource.fileName.toRawUTF8());
            return 1;
        }
    }

    if (previewFile != juce::File())
    {
        auto preview = Artwork::composePreview ([&drawn] (const juce::String& name) { return drawn[name]; });
        preview = outlineGlowMask (preview, drawn["glow_mask.png"]);

        if (! writePng (preview, previewFile))
            return 1;

        std::printf ("preview written to %s\n", previewFile.getFullPathName().toRawUTF8());
        return 0;
    }

    std::printf ("wrote %d images to %s\n", static_cast<int> (drawn.size()), outputFolder.getFullPathName().toRawUTF8());
    return 0;
}
