// orvant-snapshot OUTPUT_FOLDER
// Opens the real editor on a real processor, without a window on screen, drives it through the
// states a user sees and writes each as a PNG: at rest after the opening animation, each style,
// the style list open with a row hovered, a slider dragged with its bubble, the glow at the peak
// of the opening pulse, the window at 2x display scale, and an announcement in its banner.
#include "ui/PluginEditor.h"

#include <cstdlib>
#include <iostream>

using namespace orvant;

namespace
{
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, now, down, now, 1, p != down);
    }

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

    /** Ticks the editor's and the glow's timers together, as the message loop would, with the
        pointer held at the faceplate's top left corner: the hover glow follows the pointer, and
        on a desktop the real one is anywhere. */
    void tick (ORVANTAudioProcessorEditor& editor, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            editor.timerCallback();

            if (auto* glow = editor.getGlowOverlay())
            {
                glow->updateMousePosition (0.0f, 0.0f);
                glow->timerCallback();
            }
        }
    }

    bool write (ORVANTAudioProcessorEditor& editor, const juce::File& folder, const juce::String& name, float scale = 1.0f)
    {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();

        juce::FileOutputStream out (file);
        const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
        return ok;
    }

    struct Session
    {
        Session()
        {
            processor.setPlayConfigDetails (2, 2, 48000.0, 512);
            editor = std::make_unique<ORVANTAudioProcessorEditor> (processor);
        }

        ORVANTAudioProcessor processor;
        std::unique_ptr<ORVANTAudioProcessorEditor> editor;
    };
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 2)
    {
        std::cerr << "usage: orvant-snapshot OUTPUT_FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "orvant-snapshot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;

    {
        // The glow's opening pulse, smoothed, is brightest a few ticks after its target peaks.
        Session s;
        float brightest = 0.0f;
        int peakTick = 0;
        for (int t = 1; t <= 40; ++t)
        {
            tick (*s.editor, 1);
            if (s.editor->getGlowOverlay()->getAudioGlow() > brightest)
            {
                brightest = s.editor->getGlowOverlay()->getAudioGlow();
                peakTick = t;
            }
        }

        Session peak;
        tick (*peak.editor, peakTick);
        ok = write (*peak.editor, folder, "glow-opening-peak") && ok;
    }

    Session s;
    tick (*s.editor, 90); // the animation and the pulse are over; the hover glow has settled
    ok = write (*s.editor, folder, "at-rest") && ok;
    ok = write (*s.editor, folder, "at-rest-2x", 2.0f) && ok;

    auto& dropdown = s.editor->getStyleDropdown();
    for (int style = 0; style < Styles::count; ++style)
    {
        auto* parameter = s.processor.getAPVTS().getParameter ("style");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (style)));
        ok = write (*s.editor, folder, "style-" + juce::String (Styles::row (style).name).toLowerCase()) && ok;
    }

    dropdown.mouseDown (eventAt (dropdown, { 60.0f, 30.0f }, left, { 60.0f, 30.0f }));
    dropdown.mouseMove (eventAt (dropdown, { 60.0f, 80.0f }, {}, { 60.0f, 80.0f }));
    ok = write (*s.editor, folder, "style-list-open-second-row-hovered") && ok;
    dropdown.setOpen (false);

    auto& hue = s.editor->getHueSlider();
    const juce::Point<float> grab { 25.0f, hue.ballY() - 12.0f };
    hue.mouseDown (eventAt (hue, grab, left, grab));
    hue.mouseDrag (eventAt (hue, grab.translated (0.0f, 30.0f), left, grab));
    ok = write (*s.editor, folder, "hue-slider-dragged") && ok;
    hue.mouseUp (eventAt (hue, grab.translated (0.0f, 30.0f), {}, grab));

#if ORVANT_ANNOUNCEMENTS
    {
        // Shown as the check would show it; its "shown" report goes to a port on this machine
        // where nothing listens.
        setenv ("ORVANT_ANNOUNCEMENTS_SERVER", "http://127.0.0.1:9", 1);
        Session banner;
        banner.processor.announcements = { Announcement { "spring-sale", "promo", "Spring sale: 30 % off every reverb",
                                                          "Until 31 March, for owners of any Zantori plug-in.",
                                                          "Get the offer", "https://www.zantoriaudio.com/sale" } };
        tick (*banner.editor, 90);
        banner.editor->showFirstAnnouncement();
        ok = write (*banner.editor, folder, "announcement-banner") && ok;
    }
#endif

    return ok ? 0 : 1;
}
