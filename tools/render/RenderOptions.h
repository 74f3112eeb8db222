#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** What the command line asked for, already checked against ORVANT's parameter table. */
struct RenderOptions
{
    enum class InputKind
    {
        file,
        impulse,
        noise
    };

    InputKind inputKind = InputKind::file;
    juce::File inputFile;
    double noiseSeconds = 0.0;
    juce::File outputFile;

    std::optional<juce::File> plugin;
    juce::String lv2Uri; // which plug-in of an LV2 bundle that holds several
    int blockSize = 512;
    double sampleRate = 48000.0;
    std::optional<double> tailSeconds;
    std::optional<juce::File> stateIn;
    std::optional<juce::File> stateOut;

    /** Parameter id and value in the parameter's own units (the style as its index). */
    std::vector<std::pair<juce::String, double>> parameterValues;

    /** Instead of rendering: open the plug-in's editor this long, editorCycles times. */
    std::optional<double> editorSeconds;
    int editorCycles = 1;
    /** The host's scale for the editor's window (a desktop at 200 % gives 2). */
    double editorScale = 1.0;
    /** Play a user's gestures on the editor's Hue and report what the host heard. */
    bool editorGestures = false;

    /** Report the CPU time the plug-in's processing took, as a real-time factor. */
    bool timeProcessing = false;

    /** Blocks of every length from 1 to blockSize, in a fixed order, rather than all of blockSize. */
    bool varyingBlocks = false;

    /** After the render, the host stops the plug-in and starts it again (as between two exports)
        and renders the same input into this file too. */
    std::optional<juce::File> againFile;

    bool showHelp = false;
    bool showVersion = false;
};

/** Parses argv; on failure returns nothing and fills errorMessage with one line. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& arguments, juce::String& errorMessage);

juce::String renderUsage();
