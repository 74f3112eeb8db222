/*
 * Animates two light levels on a timer and paints them as radial gradients, cut out by a mask.
 * Each tick advances the phases, picks a target, eases the levels and asks for a repaint; the
 * setters just change state that the next tick or paint reads. A paint clears the buffer, blends
 * the glows in, then scales the feathered edge. The mask and the two pixel lists taken from it are
 * kept between paints and rebuilt after a new mask or a new size.
 */
#include "GlowOverlay.h"

#include <cmath>
#include <optional>

namespace orvant
{

namespace
{
    constexpr float visibleLevel = 0.001f;
    constexpr float mouseMoveThreshold = 0.01f;
    constexpr float pi = 3.14159274f;
    constexpr float twoPi = 6.28318548f;

    constexpr float broadGlowRadius = 0.95f; // of the larger side

    struct Stop
    {
        double position;
        enum class Tint
        {
            white,
            mid,
            outer
        } tint;
        float level; // fraction of the glow's level
    };

    constexpr std::array<Stop, 5> broadGlowStops { {
        { 0.15, Stop::Tint::white, 0.95f },
        { 0.3, Stop::Tint::mid, 0.85f },
        { 0.5, Stop::Tint::mid, 0.6f },
        { 0.7, Stop::Tint::outer, 0.3f },
        { 0.85, Stop::Tint::outer, 0.1f },
    } };

    /** A radial gradient filled pixel by pixel exactly as JUCE's software renderer fills one
        on an untransformed image (its lookup table, its distance rounding, its blend), so the
        glow can be computed only where it shows. */
    class RadialFill
    {
    public:
        // Members are set up in declaration order, which matters here: the gradient has to be
        // shifted before the table is made from it. numEntries is the last index rather than the
        // size, so invScale maps distance 0 to entry 0 and the full radius to the last entry.
        explicit RadialFill (const juce::ColourGradient& design)
            : gradient (asRendered (design)),
              numEntries (gradient.createLookupTable ({}, lookupTable) - 1),
              centreX (gradient.point1.x),
              centreY (gradient.point1.y)
        {
            const auto diff = gradient.point1 - gradient.point2;
            maxDistanceSquared = diff.x * diff.x + diff.y * diff.y;
            invScale = numEntries / std::sqrt (maxDistanceSquared);
        }

        void setRow (int y) noexcept
        {
            dySquared = y - centreY;
            dySquared *= dySquared;
        }

        // setRow must have run for this row, as it supplies the vertical part of the distance.
        // Comparing squares avoids the square root beyond the radius, where the last entry
        // applies; halfway out, the index is half of numEntries.
        juce::PixelARGB at (int x) const noexcept
        {
            auto distanceSquared = x - centreX;
            distanceSquared *= distanceSquared;
            distanceSquared += dySquared;

            return lookupTable[distanceSquared >= maxDistanceSquared ? numEntries
                                                                     : juce::roundToInt (std::sqrt (distanceSquared) * invScale)];
        }

    private:
        /** The renderer applies the fill's opacity and samples pixel centres: half a pixel up and left. */
        static juce::ColourGradient asRendered (juce::ColourGradient g)
        {
            g.multiplyOpacity (1.0f);
            g.point1 -= { 0.5f, 0.5f };
            g.point2 -= { 0.5f, 0.5f };
            return g;
        }

        const juce::ColourGradient gradient;
        juce::HeapBlock<juce::PixelARGB> lookupTable;
        const int numEntries;
        const double centreX, centreY;
        double maxDistanceSquared = 0.0, invScale = 0.0, dySquared = 0.0;
    };

    constexpr std::array<Stop, 4> hoverGlowStops { {
        { 0.2, Stop::Tint::white, 0.9f },
        { 0.4, Stop::Tint::mid, 0.6f },
        { 0.65, Stop::Tint::outer, 0.25f },
        { 0.85, Stop::Tint::outer, 0.05f },
    } };
}

GlowOverlay::GlowOverlay (const Config& configToUse)
    : config (configToUse)
{
    // Clicks fall through to what lies beneath, so the pointer's place has to come in through
    // updateMousePosition.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (config.frameRate);
}

GlowOverlay::~GlowOverlay()
{
    stopTimer();
}

void GlowOverlay::setMaskImage (const juce::Image& mask)
{
    maskImage = mask;
    // The pixel lists still describe the old mask; clearing the flag makes the next paint rebuild
    // them.
    featheredMaskReady = false;
}

void GlowOverlay::setAudioPlaying (bool isPlaying)
{
    audioPlaying = isPlaying;
}

void GlowOverlay::triggerOpeningPulse()
{
    pulseActive = true;
    pulsePhase = 0.0f;
}

void GlowOverlay::updateMousePosition (float x, float y)
{
    x = juce::jlimit (0.0f, 1.0f, x);
    y = juce::jlimit (0.0f, 1.0f, y);

    // Tiny moves would only repaint the same picture.
    if (std::abs (x - lastMouseX) > mouseMoveThreshold || std::abs (y - lastMouseY) > mouseMoveThreshold)
    {
        // The comparison is with the last accepted place, so slow movement still adds up: from
        // 0.500, a move to 0.505 is ignored and one to 0.511 is taken.
        mouseX = lastMouseX = x;
        mouseY = lastMouseY = y;
    }
}

void GlowOverlay::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    glowBuffer = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
}

void GlowOverlay::timerCallback()
{
    // Half a sine wave: at the default 0.12 per tick the phase passes pi on tick 27, about 0.9
    // seconds at 30 Hz, and that same tick already takes its target from breathing or silence.
    if (pulseActive)
    {
        pulsePhase += config.pulseSpeed;

        if (pulsePhase >= pi)
        {
            pulseActive = false;
            pulsePhase = 0.0f;
        }
    }

    // The phase holds still in silence, so breathing resumes where it stopped, and it runs on
    // beneath the opening pulse. Subtracting twoPi instead of resetting to 0 keeps the overshoot
    // and so an even rhythm.
    if (audioPlaying)
    {
        breathingPhase += config.breathingSpeed;

        if (breathingPhase >= twoPi)
            breathingPhase -= twoPi;
    }

    // The opening pulse takes precedence over breathing.
    if (pulseActive)
        audioGlowTarget = std::sin (pulsePhase) * config.maxIntensity;
    else if (audioPlaying)
        audioGlowTarget = config.minIntensity
            + (std::sin (breathingPhase) + 1.0f) * 0.5f * (config.maxIntensity - config.minIntensity);
    else
        audioGlowTarget = 0.0f;

    // Each tick covers a fixed share of the remaining gap. With the defaults, a rise from 0 toward
    // 0.3 starts 0.015, 0.029, while a fall from 0.3 to 0 starts 0.225, 0.169.
    const float smoothing = audioGlow > audioGlowTarget ? config.release : config.attack;
    audioGlow += (audioGlowTarget - audioGlow) * smoothing;
    hoverGlow += (config.hoverLevel - hoverGlow) * config.attack;

    repaint();
}

void GlowOverlay::paint (juce::Graphics& g)
{
    if ((audioGlow < visibleLevel && hoverGlow < visibleLevel) || ! glowBuffer.isValid())
        return;

    // Order matters: the mask scales pixels in place, so it needs a freshly rendered buffer and
    // must run once per paint.
    renderGlowToBuffer();
    applyMaskToBuffer();
    g.setOpacity (1.0f);
    g.drawImageAt (glowBuffer, 0, 0);
}

// Both halves of a paint call this, and the first call does the rebuilding if it is due. Without a
// mask it returns false and the glow fills the whole buffer.
bool GlowOverlay::ensureFeatheredMask()
{
    if (! glowBuffer.isValid() || ! maskImage.isValid())
        return false;

    if (! featheredMaskReady || ! featheredMask.isValid() || featheredMask.getBounds() != glowBuffer.getBounds())
        precomputeFeatheredMask();

    return featheredMask.isValid();
}

void GlowOverlay::renderGlowToBuffer()
{
    // The fills blend over what is there, so the last paint's light would otherwise build up.
    glowBuffer.clear (glowBuffer.getBounds());

    const auto width = static_cast<float> (glowBuffer.getWidth());
    const auto height = static_cast<float> (glowBuffer.getHeight());

    const auto tint = [this] (Stop::Tint t) {
        switch (t)
        {
            case Stop::Tint::white: return juce::Colours::white;
            case Stop::Tint::mid: return config.midColour;
            case Stop::Tint::outer: return config.outerColour;
        }

        return config.outerColour;
    };

    // The level scales each stop's alpha and leaves the shape of the glow alone: at level 0.3 a
    // stop of 0.6 gets alpha 0.18. The rim has alpha 0, so the light ends without an edge.
    const auto makeGradient = [&] (juce::Point<float> centre, float radius, float level, const auto& stops) {
        juce::ColourGradient gradient (juce::Colours::white.withAlpha (level), centre,
                                       config.outerColour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);

        for (const auto& stop : stops)
            gradient.addColour (stop.position, tint (stop.tint).withAlpha (stop.level * level));

        return gradient;
    };

    std::optional<RadialFill> broad, hover;

    if (audioGlow > visibleLevel)
        broad.emplace (makeGradient ({ 0.5f * width, 0.5f * height }, broadGlowRadius * juce::jmax (width, height),
                                     audioGlow, broadGlowStops));

    if (hoverGlow > visibleLevel)
        hover.emplace (makeGradient ({ width * mouseX, height * mouseY }, juce::jmax (width, height) * config.hoverRadius,
                                     hoverGlow, hoverGlowStops));

    // Two whole-buffer fills, the mouse glow over the broad one, computed only where the
    // silhouette lets the glow show: under it every pixel ends transparent anyway.
    juce::Image::BitmapData pixels (glowBuffer, juce::Image::BitmapData::readWrite);

    const auto fillRun = [&] (int y, int start, int end) {
        auto* row = pixels.getLinePointer (y);

        if (broad) broad->setRow (y);
        if (hover) hover->setRow (y);

        for (int x = start; x < end; ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (row + x * pixels.pixelStride);
            if (broad) pixel->blend (broad->at (x));
            if (hover) pixel->blend (hover->at (x));
        }
    };

    if (ensureFeatheredMask())
        for (const auto& run : glowRuns)
            fillRun (run.y, run.start, run.end);
    else
        for (int y = 0; y < pixels.height; ++y)
            fillRun (y, 0, pixels.width);
}

void GlowOverlay::applyMaskToBuffer()
{
    if (! ensureFeatheredMask())
        return;

    // Values of 255 leave a pixel as it is, and the rendering never reached those of 0; only
    // the feathered band between them needs its alpha scaled.
    juce::Image::BitmapData pixels (glowBuffer, juce::Image::BitmapData::readWrite);

    // These positions fit the buffer because ensureFeatheredMask compares the sizes. A value of
    // 127 turns alpha 100 into 49.
    for (const auto& band : featherBand)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (band.x, band.y));
        const auto value = band.value;

        // Premultiplied: scaling every component by the same factor keeps the colour and
        // scales the alpha, truncating as integer arithmetic does.
        pixel->setARGB (static_cast<juce::uint8> (pixel->getAlpha() * value / 255),
                        static_cast<juce::uint8> (pixel->getRed() * value / 255),
                        static_cast<juce::uint8> (pixel->getGreen() * value / 255),
                        static_cast<juce::uint8> (pixel->getBlue() * value / 255));
    }
}

void GlowOverlay::precomputeFeatheredMask()
{
    const int bufferWidth = glowBuffer.getWidth(), bufferHeight = glowBuffer.getHeight();
    featheredMask = juce::Image (juce::Image::SingleChannel, bufferWidth, bufferHeight, false);
    featheredMask.clear (featheredMask.getBounds(), juce::Colours::white);

    const int radius = config.featherRadius;
    const int offsetX = static_cast<int> (config.maskOffsetX), offsetY = static_cast<int> (config.maskOffsetY);
    const int maskWidth = maskImage.getWidth(), maskHeight = maskImage.getHeight();

    const juce::Image::BitmapData silhouette (maskImage, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (featheredMask, juce::Image::BitmapData::readWrite);

    const auto inBuffer = [&] (int x, int y) { return x >= 0 && y >= 0 && x < bufferWidth && y < bufferHeight; };
    const auto valueAt = [&] (int x, int y) -> juce::uint8& { return *out.getPixelPointer (x, y); };

    // Block the silhouette, keeping it as a flag per mask pixel so the distance search below
    // reads no pixel twice over.
    std::vector<bool> blocked (static_cast<size_t> (maskWidth * maskHeight));

    for (int y = 0; y < maskHeight; ++y)
    {
        for (int x = 0; x < maskWidth; ++x)
        {
            const bool blocks = silhouette.getPixelColour (x, y).getAlpha() > 0;
            // The flag is kept even where the mask hangs outside the buffer, so such a pixel still
            // feathers its neighbours inside.
            blocked[static_cast<size_t> (y * maskWidth + x)] = blocks;

            if (blocks && inBuffer (offsetX + x, offsetY + y))
                valueAt (offsetX + x, offsetY + y) = 0;
        }
    }

    const auto isBlocked = [&] (int x, int y) {
        return x >= 0 && y >= 0 && x < maskWidth && y < maskHeight && blocked[static_cast<size_t> (y * maskWidth + x)];
    };

    // Feather: a linear ramp over the radius, by Euclidean distance to the nearest silhouette pixel.
    for (int k = -radius; k < maskHeight + radius; ++k)
    {
        // The scan reaches one radius past the mask on each side; pixels farther out keep their
        // 255.
        for (int l = -radius; l < maskWidth + radius; ++l)
        {
            if (! inBuffer (offsetX + l, offsetY + k) || valueAt (offsetX + l, offsetY + k) == 0)
                continue;

            // radius + 1 stands for nothing found. With radius 8, distance 1 gives 31, 4 gives 127
            // and 8 gives 255; the corners of the search square lie farther away and change
            // nothing. With radius 0 no pixel passes the test below, so the division is not
            // reached.
            auto distance = static_cast<float> (radius + 1);

            for (int m = -radius; m <= radius; ++m)
                for (int n = -radius; n <= radius; ++n)
                    if (isBlocked (l + n, k + m))
                        distance = juce::jmin (distance, std::sqrt (static_cast<float> (n * n + m * m)));

            if (distance <= static_cast<float> (radius))
                valueAt (offsetX + l, offsetY + k) = static_cast<juce::uint8> (static_cast<int> (distance / static_cast<float> (radius) * 255.0f));
        }
    }

    glowRuns.clear();
    featherBand.clear();

    for (int y = 0; y < bufferHeight; ++y)
    {
        int runStart = -1;

        // One step past the row's end reads as 0, which closes a run touching the right edge.
        // Values 0, 255, 127, 0 give the run 1 to 3, end excluded, and one feather pixel at x = 2.
        for (int x = 0; x <= bufferWidth; ++x)
        {
            const auto value = x < bufferWidth ? static_cast<juce::uint32> (valueAt (x, y)) : 0u;

            if (value > 0 && value < 255)
                featherBand.push_back ({ x, y, value });

            if (value > 0 && runStart < 0)
                runStart = x;

            if (value == 0 && runStart >= 0)
            {
                glowRuns.push_back ({ y, runStart, x });
                runStart = -1;
            }
        }
    }

    featheredMaskReady = true;
}

} // namespace orvant
