#pragma once

// A minimal LV2 host on Debian's lilv for the suites that load the built bundle in-process: the
// world with the bundle, the features the plug-in takes, instances with every port wired (audio to
// buffers, each control to a value the test sets as a host would), saving and restoring state.
// No JUCE: a host shares none of the plug-in's code.
#include "CHeaders.h"

ORVANT_BEGIN_C_HEADERS
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
ORVANT_END_C_HEADERS

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lv2TestHost
{
    inline const std::string pluginUri { "urn:zantori-audio:orvant" };
    inline const std::string uiUri { "urn:zantori-audio:orvant:UI" };

    using Values = std::map<std::string, float>;

    /** One instance of the plug-in and what the host wired to its ports. */
    struct Instance
    {
        LilvInstance* lilv = nullptr;
        std::map<uint32_t, float> controls;          // the host's control port buffers, by index
        std::array<std::vector<float>, 4> audio;     // inputs left and right, outputs left and right
        bool active = false;
    };

    /** The world with the built bundle loaded, and the features every instance is given. */
    class World
    {
    public:
        /** The bundle's plug-in, instantiated with `maxBlockLength` as the host's bound. */
        explicit World (const std::string& bundlePath, int32_t maxBlockLength = 512, double sampleRate = 48000.0);
        ~World();

        World (const World&) = delete;
        World& operator= (const World&) = delete;

        const LilvPlugin* plugin() const noexcept { return lilvPlugin; }
        LilvWorld* world() const noexcept { return lilvWorld; }
        LV2_URID_Map* map() noexcept { return &mapFeature; }
        LV2_URID_Unmap* unmap() noexcept { return &unmapFeature; }
        const LV2_Feature* mapFeatureEntry() const noexcept { return &mapEntry; }
        /** The features an instance is given (the map, the options with the block bound). */
        const LV2_Feature* const* features() const noexcept { return featureList.data(); }

        LV2_URID urid (const char* uri);
        uint32_t indexOf (const std::string& symbol) const;
        std::string symbolOf (uint32_t index) const;
        const LilvPort* port (const std::string& symbol) const;

        /** A new instance, its ports wired and its control ports at their declared defaults; active
            unless told otherwise. nullptr when the plug-in did not instantiate. */
        Instance* instantiate (bool activate = true);
        /** Deactivates (if active) and frees an instance made here. */
        void free (Instance& instance);

        void set (Instance& instance, const Values& values) const;
        /** One block of `numSamples` through the instance's buffers. */
        static void run (Instance& instance, uint32_t numSamples);

        /** The plug-in's saved state; with its control ports' values too when a host keeps them. */
        LilvState* saveState (Instance& instance, bool withPortValues);
        /** Restores a state; with its port values when the host kept them (a project saved before
            the parameters were ports has none). */
        void restoreState (Instance& instance, const LilvState* state, bool withPortValues);

        /** The values the plug-in runs, as its own saved state gives them. */
        Values valuesInPluginState (Instance& instance);

    private:
        struct PortAccess;
        static const void* portValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type);
        static void setPortValue (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type);
        const char* unmapUrid (LV2_URID urid) const;

        LilvWorld* lilvWorld = nullptr;
        const LilvPlugin* lilvPlugin = nullptr;
        const double rate;
        const int32_t maxBlock;
        std::vector<std::unique_ptr<Instance>> instances;

        std::vector<std::string> uris;
        std::map<std::string, LV2_URID> uridByUri;
        LV2_URID_Map mapFeature;
        LV2_URID_Unmap unmapFeature;
        std::vector<LV2_Options_Option> options;
        LV2_Feature mapEntry, optionsEntry, boundedEntry;
        std::vector<const LV2_Feature*> featureList;
    };

    /** The six values in the plug-in's own saved state: its state string ("<bytes>.<characters>",
        the framework's own base64), which holds "VC2!", a length and the parameters' XML. */
    Values valuesInStateString (const std::string& stateString);
}
