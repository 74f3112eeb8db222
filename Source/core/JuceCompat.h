#pragma once

// What differs between the JUCE versions ORVANT builds with (Debian 12's 7.0.5, Debian 13's
// 8.0.6), in one place; everything else is written once for both.

#include <juce_graphics/juce_graphics.h>

/** The plug-in client's header that brings in its modules and the plug-in's settings: JUCE 8
    moved it from utility/ to detail/. */
#if JUCE_MAJOR_VERSION >= 8
#define ORVANT_JUCE_PLUGIN_CLIENT_HEADERS <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#else
#define ORVANT_JUCE_PLUGIN_CLIENT_HEADERS <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#endif

namespace juce
{
#if JUCE_MAJOR_VERSION >= 8
namespace detail
{
#endif
    // Defined in juce_events, declared in no header of either version.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#if JUCE_MAJOR_VERSION >= 8
}
#endif
}

namespace orvant::JuceCompat
{
/** Runs one message from the system's queue, or returns false at once when none waits
        and returnIfNoPendingMessages is set: a message loop of our own turning JUCE's. */
inline bool dispatchNextMessage (bool returnIfNoPendingMessages)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#else
    return juce::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
#endif
}

/** A font of that typeface, height and style flags (juce::Font::bold...), sized as JUCE 7
        sizes fonts, so text keeps its size and place under either version. */
inline juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (typefaceName, height, styleFlags);
#endif
}

/** makeFont() in the system's sans-serif typeface. */
inline juce::Font makeFont (float height, int styleFlags)
{
    return makeFont (juce::Font::getDefaultSansSerifFontName(), height, styleFlags);
}

/** The width of a line of text in that font, as it is drawn. */
inline float widthOf (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
}
