#pragma once

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace orvant
{

/** The scale an LV2 host wants its plug-in windows drawn at, and the units it takes their sizes in. */
namespace Lv2WindowScale
{
    struct HostScale
    {
        float drawn = 1.0f;       // physical pixels per designed unit
        float ofHostUnits = 1.0f; // physical pixels per unit of the sizes the host is told
    };

    /** The host's `ui:scaleFactor` option where it passes one. Where it passes none (Debian's jalv
        1.6.6 and Ardour do not), the desktop's: GDK_SCALE (a GTK 3 host scales the sizes it is
        told by it itself), else the X resources' Xft.dpi over 96. */
    HostScale find (const LV2_Options_Option* options, const LV2_URID_Map* map);
}

} // namespace orvant
