#include "ui/EditorArtwork.h"
#include "ui/GlowOverlay.h"
#include "ui/PluginEditor.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

using namespace orvant;

namespace
{
    constexpr int windowWidth = 413, windowHeight = 434;

    /** The overlay as the editor sets it up, over the whole window, both glows lit. */
    std::unique_ptr<GlowOverlay> litOverlay()
    {
        auto overlay = std::make_unique<GlowOverlay> (ORVANTAudioProcessorEditor::glowConfig());
        overlay->setSize (windowWidth, windowHeight);
        overlay->setMaskImage (loadImage ("glow_mask.png", BinaryData::glow_mask_png, BinaryData::glow_mask_pngSize));
        overlay->setAudioPlaying (true);
        overlay->updateMousePosition (0.3f, 0.2f);

        for (int i = 0; i < 12; ++i)
            overlay->timerCallback();

        return overlay;
    }

    /** One paint as the 30 Hz timer asks for it: both gradients and the mask pass. */
    void glowPaint (benchmark::State& state)
    {
        auto overlay = litOverlay();
        juce::Image window (juce::Image::ARGB, windowWidth, windowHeight, true);
        juce::Graphics g (window);
        overlay->paint (g); // the first paint computes the feathered mask

        for (auto _ : state)
        {
            overlay->paint (g);
            benchmark::ClobberMemory();
        }
    }

    /** The one-off feathered-mask computation, in the first paint after the mask or size is set. */
    void glowFirstPaint (benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            auto overlay = litOverlay();
            juce::Image window (juce::Image::ARGB, windowWidth, windowHeight, true);
            juce::Graphics g (window);
            state.ResumeTiming();

            overlay->paint (g);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (glowPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowFirstPaint)->Unit (benchmark::kMillisecond);

namespace
{
    /** The whole window's paint, as a host repaints it: faceplate, controls, bubble layer and glow. */
    void editorPaint (benchmark::State& state)
    {
        ORVANTAudioProcessor processor;
        ORVANTAudioProcessorEditor editor (processor);

        for (int i = 0; i < 90; ++i)
        {
            editor.timerCallback();
            editor.getGlowOverlay()->timerCallback();
        }

        juce::Image window (juce::Image::ARGB, ORVANTAudioProcessorEditor::windowWidth,
                            ORVANTAudioProcessorEditor::windowHeight, true);
        juce::Graphics g (window);
        editor.paintEntireComponent (g, true); // the first paint computes the glow's mask

        for (auto _ : state)
        {
            editor.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (editorPaint)->Unit (benchmark::kMicrosecond);
