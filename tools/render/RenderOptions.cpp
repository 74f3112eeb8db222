/*
 * Turns the command line into a RenderOptions, or into an error message and no result.
 * parseRenderOptions walks the arguments once: flags set a bool, options with a value go through
 * parseToolOption, which passes names it does not know to parseParameter, and the rest is
 * collected as positional. The positional arguments are interpreted only after that walk, because
 * --version and --editor change whether they are wanted. Numbers are range-checked before they are
 * stored, and relative paths are resolved against the working directory.
 */
#include "RenderOptions.h"

#include "core/ParamIDs.h"
#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>
#include <cstdlib>

using namespace orvant;

namespace
{
    // These limits are repeated as text in the error messages of parseToolOption and parseInput,
    // so a change here needs the same change there.
    constexpr int maximumBlockSize = 65536;
    constexpr double minimumRate = 8000.0, maximumRate = 384000.0;
    constexpr double maximumGeneratedSeconds = 3600.0;
    constexpr double maximumEditorSeconds = 3600.0;
    constexpr int maximumEditorCycles = 1000;
    constexpr double minimumEditorScale = 1.0, maximumEditorScale = 4.0;

    // Accepts text only when all of it is one finite number. Empty text, "12abc" and "inf" all
    // give nullopt, which callers turn into their own message.
    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return std::nullopt;

        // strtod leaves end pointing into trimmed's own characters, so trimmed must outlive the
        // check below. For "12abc" end stops at the 'a', not at the terminator, and the text is
        // refused.
        char* end = nullptr;
        const double value = std::strtod (trimmed.toRawUTF8(), &end);

        if (end == nullptr || *end != '\0' || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    // Prints six decimals, then drops trailing zeros and a bare point: 0.5 goes from "0.500000" to
    // "0.5", and 10 from "10.000000" over "10." to "10". The zeros must go before the point, which
    // shields those of the whole part.
    juce::String formatValue (double value) { return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

    /** Style name (any case) to its index. */
    std::optional<int> styleIndex (const juce::String& text)
    {
        for (int style = 0; style < Styles::count; ++style)
            if (text.trim().equalsIgnoreCase (Styles::row (style).name))
                return style;

        return std::nullopt;
    }

    // Last stop for an option name: the style is given by name, the float parameters as numbers in
    // their own units. On failure error is filled and options stays as it was.
    bool parseParameter (const juce::String& id, const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (id == ParamSpecs::styleId)
        {
            const auto style = styleIndex (text);

            if (! style)
            {
                error = "unknown style '" + text + "' (Canyon, Cathedral or Inferno)";
                return false;
            }

            // Values are appended, not replaced, so a repeated option leaves several entries in
            // command-line order.
            options.parameterValues.emplace_back (id, *style);
            return true;
        }

        for (const auto& spec : ParamSpecs::floats)
        {
            if (id != spec.id)
                continue;

            const auto value = parseNumber (text);

            if (! value)
            {
                error = "--" + id + " needs a number, got '" + text + "'";
                return false;
            }

            // Both bounds are allowed, and a value outside them is refused rather than clamped.
            if (*value < spec.minimum || *value > spec.maximum)
            {
                error = "--" + id + " " + text + " is out of range " + formatValue (spec.minimum)
                    + " to " + formatValue (spec.maximum);
                return false;
            }

            options.parameterValues.emplace_back (id, *value);
            return true;
        }

        // Reached when neither the tool's options nor the parameter table knows the name, so a
        // mistyped tool option is reported here too.
        error = "unknown option --" + id;
        return false;
    }

    // The keywords are matched exactly, including case, and any other text is taken as a path. A
    // file actually called impulse can be given as ./impulse. Whether the file exists is left to
    // makeInput.
    bool parseInput (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (text == "impulse")
        {
            options.inputKind = RenderOptions::InputKind::impulse;
            return true;
        }

        if (text.startsWith ("noise:"))
        {
            // "noise:2.5" leaves "2.5" to parse; "noise:" leaves empty text, which gives no number
            // and ends in the error below.
            const auto seconds = parseNumber (text.fromFirstOccurrenceOf (":", false, false));

            if (! seconds || *seconds <= 0.0 || *seconds > maximumGeneratedSeconds)
            {
                error = "noise needs a duration in seconds above 0 and at most 3600, got '" + text + "'";
                return false;
            }

            options.inputKind = RenderOptions::InputKind::noise;
            options.noiseSeconds = *seconds;
            return true;
        }

        options.inputKind = RenderOptions::InputKind::file;
        options.inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (text);
        return true;
    }

    /** Stores an option's number when it is acceptable; otherwise says what the option needs. */
    template <typename Target>
    bool store (std::optional<double> number, bool acceptable, Target& target, const juce::String& option,
                const char* needs, const juce::String& value, juce::String& error)
    {
        // The caller computes acceptable from the same number; testing number as well keeps the
        // dereference below valid whatever was passed.
        if (! number || ! acceptable)
        {
            error = "--" + option + " needs " + needs + ", got '" + value + "'";
            return false;
        }

        // For the int targets the callers also require a whole number, so the cast drops no
        // fraction. For the optional targets it wraps the number, which marks the option as given.
        target = static_cast<Target> (*number);
        return true;
    }

    // Options holding paths or text are matched first, then those holding numbers; each match
    // returns, so a name reaches parseParameter only when nothing here claims it.
    bool parseToolOption (const juce::String& name, const juce::String& value, RenderOptions& options, juce::String& error)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();

        if (name == "plugin")
        {
            options.plugin = cwd.getChildFile (value);
            return true;
        }

        if (name == "lv2-uri")
        {
            options.lv2Uri = value;
            return true;
        }

        if (name == "state-in")
        {
            options.stateIn = cwd.getChildFile (value);
            return true;
        }

        if (name == "state-out")
        {
            options.stateOut = cwd.getChildFile (value);
            return true;
        }

        if (name == "again")
        {
            options.againFile = cwd.getChildFile (value);
            return true;
        }

        // Parsed before the name is known, so an empty result is not yet an error: a style name
        // lands here too, and parseParameter reads the original text again.
        const auto number = parseNumber (value);
        // Both lambdas give false when there is no number, so they can be combined below without a
        // separate check.
        const auto within = [&number] (double low, double high) { return number && *number >= low && *number <= high; };
        // 512 equals its floor and passes; 512.5 has the floor 512 and fails.
        const auto whole = [&number] { return number && orvant::exactlyEqual (std::floor (*number), *number); };

        if (name == "block")
            return store (number, within (1, maximumBlockSize) && whole(), options.blockSize,
                          name, "a whole number from 1 to 65536", value, error);

        if (name == "rate")
            return store (number, within (minimumRate, maximumRate), options.sampleRate,
                          name, "a sample rate from 8000 to 384000 Hz", value, error);

        if (name == "tail")
            return store (number, within (0.0, maximumGeneratedSeconds), options.tailSeconds,
                          name, "seconds from 0 to 3600", value, error);

        // The lower bound of within includes 0, so 0 is excluded separately. The dereference is
        // reached only after within has confirmed that a number exists.
        if (name == "editor")
            return store (number, within (0.0, maximumEditorSeconds) && *number > 0.0, options.editorSeconds,
                          name, "seconds above 0 and at most 3600", value, error);

        if (name == "editor-scale")
            return store (number, within (minimumEditorScale, maximumEditorScale), options.editorScale,
                          name, "a scale from 1 to 4", value, error);

        if (name == "editor-cycles")
            return store (number, within (1, maximumEditorCycles) && whole(), options.editorCycles,
                          name, "a whole number from 1 to 1000", value, error);

        return parseParameter (name, value, options, error);
    }
}

namespace
{
    /** The options that take no value. */
    bool* flagNamed (RenderOptions& options, const juce::String& argument)
    {
        // Returns a pointer into options for the caller to set, or null when the argument is no
        // flag. The match is exact, so "--time=1" is not a flag and is treated as an option with a
        // value.
        if (argument == "--time") return &options.timeProcessing;
        if (argument == "--vary-blocks") return &options.varyingBlocks;
        if (argument == "--editor-gestures") return &options.editorGestures;
        if (argument == "--version") return &options.showVersion;
        return nullptr;
    }
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& arguments, juce::String& errorMessage)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help returns at once, so later arguments are not checked, though an error in an earlier
        // one has already ended the parse.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            return options;
        }

        // Flags must be recognised before the code below, which would otherwise take the next
        // argument as their value.
        if (auto* flag = flagNamed (options, argument))
        {
            *flag = true;
            continue;
        }

        // An argument with a single dash, other than -h, counts as positional too.
        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        auto name = argument.substring (2);
        juce::String value;

        // Splits at the first '=', so the value may contain more: "--lv2-uri=urn:a=b" gives
        // "lv2-uri" and "urn:a=b". The value must be taken first, as the next statement shortens
        // name.
        if (name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }
        else if (i + 1 < arguments.size())
        {
            // Advancing i consumes the value so that the loop does not read it again. It is taken
            // as it stands, even with leading dashes, so "--tail -1" gets as far as the range
            // check.
            value = arguments[++i];
        }
        else
        {
            errorMessage = "--" + name + " needs a value";
            return std::nullopt;
        }

        if (! parseToolOption (name, value, options, errorMessage))
            return std::nullopt;
    }

    // Tested after the loop, so a malformed option is still reported even when --version is
    // present.
    if (options.showVersion)
        return options;

    // A set editorSeconds selects editor mode, which returns before the checks on input and output
    // files.
    if (options.editorSeconds)
    {
        if (! positional.isEmpty())
        {
            errorMessage = "--editor takes no INPUT or OUTPUT, got " + juce::String (positional.size()) + " file argument(s)";
            return std::nullopt;
        }

        return options;
    }

    if (positional.size() != 2)
    {
        errorMessage = "expected INPUT and OUTPUT.wav, got " + juce::String (positional.size()) + " file argument(s)";
        return std::nullopt;
    }

    if (! parseInput (positional[0], options, errorMessage))
        return std::nullopt;

    options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    // Every render is written as 32-bit float WAV: a file named for another format would hold
    // something else than its name says.
    for (const auto* file : { &options.outputFile, options.againFile ? &*options.againFile : nullptr })
    {
        // The null entry stands for an absent --again file. hasFileExtension ignores case, so
        // OUT.WAV passes.
        if (file != nullptr && ! file->hasFileExtension ("wav"))
        {
            errorMessage = "renders are written as 32-bit float WAV; name the file .wav, not " + file->getFileName();
            return std::nullopt;
        }
    }

    return options;
}

juce::String renderUsage()
{
    // The defaults and ranges in this text are typed by hand: 512 and 48000, for instance, repeat
    // the initialisers in RenderOptions and must be changed along with them.
    return R"(usage: orvant-render [options] INPUT OUTPUT.wav
       orvant-render --editor SECONDS [--editor-cycles N] [--editor-scale S] [--plugin PATH]

Renders INPUT through the ORVANT plug-in, hosted as a DAW hosts it, into a
32-bit float WAV file at the input's sample rate.

INPUT is a WAV file, 'impulse' (one unit sample) or 'noise:SECONDS' (a white-noise burst).

Options:
  --plugin PATH        .vst3 or .lv2 bundle (default: the VST3 built beside this tool, or
                       installed with it in ../lib/vst3)
  --lv2-uri URI        the plug-in of an LV2 bundle that holds several (default: the first)
  --block N            block size in samples (default 512)
  --vary-blocks        blocks of every length from 1 to the block size, in a fixed order
  --again FILE         then stop and start the plug-in as a host does between two exports and
                       render the same input again into FILE
  --rate HZ            sample rate of generated inputs (default 48000)
  --tail SECONDS       render this long after the input ends (default: the plug-in's tail;
                       where it reports none, until the output stays below -120 dBFS for a
                       second, at most 120 s)
  --state-in FILE      restore the plug-in's saved state from FILE before rendering
  --state-out FILE     write the plug-in's saved state to FILE after rendering
  --style NAME         Canyon, Cathedral or Inferno
  --depth V            Immerse, 0 to 1
  --hue V              Hue, 0 to 1
  --expanse V          Expanse, 0 to 1 (decay 5 to 30 s)
  --mix V              Mix, 0 to 1
  --infernoDrive V     Inferno Drive, 1 to 10
  --time               also report the time of the plug-in's processing alone (the time
                       spent inside processBlock) as a real-time factor
  --editor SECONDS     render nothing: open the plug-in's editor in a window for SECONDS
                       while audio plays, then close it (needs a display, e.g. xvfb-run)
  --editor-cycles N    open and close the editor N times (default 1); reports the heap
                       in use after each close
  --editor-scale S     the host's scale for the editor's window, 1 to 4 (default 1), as
                       a host on a desktop at S x 100 % gives it; reports the window's size
  --editor-gestures    play a user's gestures on Hue in the first window (the wheel, a
                       ctrl-click, the keys) and report what the host heard of each
  --version            show the tool's version and the plug-in's, as its host sees it
  --help               show this text
)";
}
