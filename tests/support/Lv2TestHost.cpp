/*
 * Plays the host's side of LV2 for one plug-in, using lilv to load the bundle, create instances
 * and handle state. World builds the URID map and the feature list first, because lilv and the
 * instances get pointers into them. An Instance holds the memory its ports are connected to: set()
 * writes controls there and run() has the plug-in process them. Saving and restoring reach the
 * same memory through two callbacks, while valuesInPluginState() reads the values out of the
 * plug-in's own state text.
 */
#include "Lv2TestHost.h"

ORVANT_BEGIN_C_HEADERS
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>
ORVANT_END_C_HEADERS

#include <cstring>
#include <regex>
#include <stdexcept>

namespace Lv2TestHost
{

// lilv passes its port callbacks a single user pointer, so this pairs the two objects they need.
// It lives on the stack of the save or restore call that uses it.
struct World::PortAccess
{
    World* world;
    Instance* instance;
};

World::World (const std::string& bundlePath, int32_t maxBlockLength, double sampleRate)
    : rate (sampleRate), maxBlock (maxBlockLength)
{
    // Captureless lambdas convert to the C function pointers LV2 wants; the world travels as the
    // handle.
    mapFeature = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<World*> (h)->urid (uri); } };
    unmapFeature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<World*> (h)->unmapUrid (u); } };

    // The option points at maxBlock itself and a zeroed entry ends the list. The vector must not
    // grow later, since optionsEntry keeps its data pointer.
    options = { { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    mapEntry = { LV2_URID__map, &mapFeature };
    optionsEntry = { LV2_OPTIONS__options, options.data() };
    boundedEntry = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    featureList = { &mapEntry, &optionsEntry, &boundedEntry, nullptr };

    lilvWorld = lilv_world_new();
    // A bundle URI has to end in a slash.
    LilvNode* bundle = lilv_new_file_uri (lilvWorld, nullptr, (bundlePath + "/").c_str());
    lilv_world_load_bundle (lilvWorld, bundle);
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (lilvWorld, pluginUri.c_str());
    // Gives nullptr if the bundle doesn't declare the plug-in, which instantiate() checks.
    lilvPlugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri);
    lilv_node_free (uri);
}

World::~World()
{
    // Instances go before the lilv world they came from. free() erases the entry, so the loop
    // ends.
    while (! instances.empty())
        free (*instances.back());

    lilv_world_free (lilvWorld);
}

LV2_URID World::urid (const char* uri)
{
    const auto found = uridByUri.find (uri);

    if (found != uridByUri.end())
        return found->second;

    // An id is the URI's position plus one, because LV2 reserves 0 for no URID: the first URI
    // stored gets 1, and unmapUrid (1) reads uris[0].
    uris.push_back (uri);
    return uridByUri[uri] = static_cast<LV2_URID> (uris.size());
}

const char* World::unmapUrid (LV2_URID u) const
{
    return u >= 1 && u <= uris.size() ? uris[u - 1].c_str() : nullptr;
}

const LilvPort* World::port (const std::string& symbol) const
{
    LilvNode* node = lilv_new_string (lilvWorld, symbol.c_str());
    const auto* found = lilv_plugin_get_port_by_symbol (lilvPlugin, node);
    lilv_node_free (node);
    return found;
}

// Throws for an unknown symbol, so a misspelt name in a test can't pass as some port.
uint32_t World::indexOf (const std::string& symbol) const
{
    const auto* p = port (symbol);

    if (p == nullptr)
        throw std::invalid_argument ("no port " + symbol);

    return lilv_port_get_index (lilvPlugin, p);
}

std::string World::symbolOf (uint32_t index) const
{
    return lilv_node_as_string (lilv_port_get_symbol (lilvPlugin, lilv_plugin_get_port_by_index (lilvPlugin, index)));
}

Instance* World::instantiate (bool activate)
{
    if (lilvPlugin == nullptr)
        return nullptr;

    auto instance = std::make_unique<Instance>();
    instance->lilv = lilv_plugin_instantiate (lilvPlugin, rate, featureList.data());

    if (instance->lilv == nullptr)
        return nullptr;

    // A bound from 1 to 8192 is used as it is, so 512 gives 512 samples; 0 or 20000 gives 8192.
    const auto blockLength = static_cast<size_t> (maxBlock > 0 && maxBlock <= 8192 ? maxBlock : 8192);

    for (auto& channel : instance->audio)
        channel.assign (blockLength, 0.0f);

    LilvNode* audioClass = lilv_new_uri (lilvWorld, LV2_CORE__AudioPort);
    LilvNode* inputClass = lilv_new_uri (lilvWorld, LV2_CORE__InputPort);
    size_t audioIn = 0, audioOut = 0;

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (lilvPlugin); ++index)
    {
        const auto* p = lilv_plugin_get_port_by_index (lilvPlugin, index);

        if (lilv_port_is_a (lilvPlugin, p, audioClass))
        {
            const bool input = lilv_port_is_a (lilvPlugin, p, inputClass);
            // Slots follow port order: inputs take 0 and 1, outputs 2 and 3. The array has room
            // for two of each.
            lilv_instance_connect_port (instance->lilv, index, instance->audio[input ? audioIn++ : 2 + audioOut++].data());
            continue;
        }

        // Every port that isn't audio is treated as a control, starting at 0 when it declares no
        // default.
        LilvNode* defaultValue = nullptr;
        lilv_port_get_range (lilvPlugin, p, &defaultValue, nullptr, nullptr);
        instance->controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
        lilv_node_free (defaultValue);
        // The plug-in keeps this address. Map nodes don't move when more are added, so it stays
        // valid.
        lilv_instance_connect_port (instance->lilv, index, &instance->controls[index]);
    }

    lilv_node_free (audioClass);
    lilv_node_free (inputClass);

    if (activate)
    {
        lilv_instance_activate (instance->lilv);
        instance->active = true;
    }

    // The vector may grow, but the unique_ptr keeps the Instance in place, so the returned pointer
    // holds until free().
    instances.push_back (std::move (instance));
    return instances.back().get();
}

void World::free (Instance& instance)
{
    // LV2 requires deactivation before cleanup, and only for an instance that was activated.
    if (instance.active)
        lilv_instance_deactivate (instance.lilv);

    lilv_instance_free (instance.lilv);

    for (auto i = instances.begin(); i != instances.end(); ++i)
        if (i->get() == &instance)
        {
            instances.erase (i);
            break;
        }
}

// Changes just the host's buffers; the plug-in sees the values on the next run().
void World::set (Instance& instance, const Values& values) const
{
    for (const auto& [symbol, value] : values)
        instance.controls[indexOf (symbol)] = value;
}

// numSamples must not exceed the buffer length chosen in instantiate(), as nothing here checks it.
void World::run (Instance& instance, uint32_t numSamples)
{
    lilv_instance_run (instance.lilv, numSamples);
}

// The caller owns the result and releases it with lilv_state_free. Without a getter, lilv stores
// no port values.
LilvState* World::saveState (Instance& instance, bool withPortValues)
{
    PortAccess access { this, &instance };
    return lilv_state_new_from_instance (lilvPlugin, instance.lilv, &mapFeature, nullptr, nullptr, nullptr, nullptr,
                                         withPortValues ? &World::portValue : nullptr, &access,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data());
}

void World::restoreState (Instance& instance, const LilvState* state, bool withPortValues)
{
    PortAccess access { this, &instance };
    lilv_state_restore (state, instance.lilv, withPortValues ? &World::setPortValue : nullptr, &access, 0, featureList.data());
}

const void* World::portValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto& access = *static_cast<PortAccess*> (userData);
    *size = sizeof (float);
    *type = access.world->urid (LV2_ATOM__Float);
    return &access.instance->controls[access.world->indexOf (symbol)];
}

void World::setPortValue (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    auto& access = *static_cast<PortAccess*> (userData);

    // Any other size or type leaves the control as it was.
    if (size == sizeof (float) && type == access.world->urid (LV2_ATOM__Float))
        access.instance->controls[access.world->indexOf (symbol)] = *static_cast<const float*> (value);
}

Values World::valuesInPluginState (Instance& instance)
{
    // Saved without port values, so what is found can come only from the plug-in's own state.
    LilvState* state = saveState (instance, false);

    if (state == nullptr)
        return {};

    char* text = lilv_state_to_string (lilvWorld, &mapFeature, &unmapFeature, state, "urn:x", nullptr);
    lilv_state_free (state);

    if (text == nullptr)
        return {};

    const std::string turtle (text);
    lilv_free (text);

    std::smatch literal;
    // The state is Turtle text here; this takes the quoted literal after the predicate ending in
    // StateString.
    if (! std::regex_search (turtle, literal, std::regex (R"re(StateString>\s+"([^"]+)")re")))
        return {};

    return valuesInStateString (literal[1]);
}

Values valuesInStateString (const std::string& stateString)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = stateString.find ('.');

    if (dot == std::string::npos)
        return {};

    // The number before the dot is the decoded size in bytes; stoul throws if it isn't a number.
    std::vector<unsigned char> bytes (std::stoul (stateString.substr (0, dot)), 0);
    size_t bit = 0;

    for (const char c : stateString.substr (dot + 1))
    {
        const auto sixBits = alphabet.find (c);

        // Each character adds six bits, lowest first, and bits past the end are dropped. "1.AB"
        // decodes to one byte: A is 1 and sets bit 0, B is 2 and sets bit 7, giving 129. A
        // character outside the alphabet adds no bits.
        for (size_t b = 0; b < 6 && sixBits != std::string::npos; ++b, ++bit)
            if ((sixBits >> b) & 1u && bit / 8 < bytes.size())
                bytes[bit / 8] |= static_cast<unsigned char> (1u << (bit % 8));
    }

    constexpr size_t headerSize = 8;   // "VC2!" and the XML's length
    if (bytes.size() <= headerSize || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        return {};

    const std::string xml (bytes.begin() + headerSize, bytes.end());
    const std::regex param (R"re(<PARAM id="(\w+)" value="([^"]+)")re");
    Values values;

    // The iterator refers to xml and param, so both must outlive the loop.
    for (auto i = std::sregex_iterator (xml.begin(), xml.end(), param); i != std::sregex_iterator(); ++i)
        values[(*i)[1]] = std::stof ((*i)[2]);

    return values;
}

} // namespace Lv2TestHost
