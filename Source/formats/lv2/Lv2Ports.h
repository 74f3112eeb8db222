#pragma once

#include "core/ParamIDs.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvant
{

/** The LV2 plug-in's ports and identifiers: what the plug-in, its window and its description
    (written by tools/lv2-ttl) share. Every parameter is an input control port, the kind every LV2
    host reads, sets, automates and restores, in the parameters' host order. */
namespace Lv2Ports
{
    inline constexpr const char* pluginUri = "urn:zantori-audio:orvant";
    inline constexpr const char* uiUri = "urn:zantori-audio:orvant:UI";
    /** A factory preset's URI, from its place in the table: hosts store it in their projects. */
    inline std::string presetUri (int index) { return std::string (pluginUri) + ":preset" + std::to_string (index + 1); }
    /** The key the plug-in's own saved state goes under; the key of earlier builds, so that their
        projects restore. */
    inline constexpr const char* stateKeyUri = "urn:zantori-audio:orvant:StateString";

    inline constexpr uint32_t numParameters = 1 + ParamSpecs::floats.size();

    inline constexpr uint32_t audioInLeft = 0, audioInRight = 1, audioOutLeft = 2, audioOutRight = 3;
    inline constexpr uint32_t firstParameter = 4;
    inline constexpr uint32_t enabled = firstParameter + numParameters; // the host's bypass
    inline constexpr uint32_t freeWheeling = enabled + 1;               // offline rendering
    inline constexpr uint32_t count = freeWheeling + 1;

    inline constexpr std::array<const char*, 4> audioSymbols { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

    inline constexpr bool isParameter (uint32_t port) noexcept { return port >= firstParameter && port < enabled; }

    /** A parameter port's parameter id, which is also its LV2 symbol. */
    inline constexpr const char* parameterId (uint32_t port) noexcept
    {
        return port == firstParameter ? ParamSpecs::styleId : ParamSpecs::floats[port - firstParameter - 1].id;
    }
}

} // namespace orvant
