#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A user's gestures on the hosted editor's Hue control, made with the X server's test extension
    (a wheel, a ctrl-click, the keyboard), and what the host heard of each: one line per gesture,
    "[" for a gesture begun, "v" for a value, "]" for one ended, then the value it left. The window
    must be on screen at 100 %; needs a display. */
juce::StringArray playGesturesOnHue (juce::AudioPluginInstance& plugin, juce::Component& editor);
