/*
 * Settles the window's scale by trying three sources in turn and taking the first whose answer
 * passes one shared range check. A source with nothing to offer returns 0, which fails that check,
 * so missing and out-of-range values fall through alike.
 */
#include "Lv2WindowScale.h"

#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvant
{

namespace Lv2WindowScale
{
    namespace
    {
        constexpr float standardDpi = 96.0f;
        constexpr float largestScale = 4.0f;

        // An Xft.dpi of 72 gives 0.75 and one of 480 gives 5, so both are refused and the scale
        // stays 1.
        bool usable (float scale) { return std::isfinite (scale) && scale >= 1.0f && scale <= largestScale; }

        float optionScale (const LV2_Options_Option* options, const LV2_URID_Map* map)
        {
            if (options == nullptr || map == nullptr)
                return 0.0f;

            const auto key = map->map (map->handle, LV2_UI__scaleFactor);
            const auto floatType = map->map (map->handle, LV2_ATOM__Float);

            // The list ends at a zero key; a matching key with another type or size is never read
            // as a float.
            for (auto* o = options; o->key != 0; ++o)
                if (o->key == key && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
                    return *static_cast<const float*> (o->value);

            return 0.0f;
        }

        float gdkScale()
        {
            const auto* text = std::getenv ("GDK_SCALE");
            return text != nullptr ? std::strtof (text, nullptr) : 0.0f;
        }

        /** Xft.dpi from the X server's resources, over the standard 96. */
        float xftScale()
        {
            auto* display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return 0.0f;

            float scale = 0.0f;

            if (const char* resources = XResourceManagerString (display))
            {
                const std::string text (resources);
                const auto found = text.find ("Xft.dpi:");

                // strtof skips the blanks after the colon, so "Xft.dpi: 144" gives 1.5.
                if (found != std::string::npos)
                    scale = std::strtof (text.c_str() + found + std::strlen ("Xft.dpi:"), nullptr) / standardDpi;
            }

            XCloseDisplay (display);
            return scale;
        }
    }

    HostScale find (const LV2_Options_Option* options, const LV2_URID_Map* map)
    {
        if (const auto scale = optionScale (options, map); usable (scale))
            return { scale, scale };

        if (const auto scale = gdkScale(); usable (scale))
            return { scale, scale };

        // Sizes stay in physical pixels here, whereas a GDK_SCALE of 2 has 800 pixels told to the
        // host as 400.
        if (const auto scale = xftScale(); usable (scale))
            return { scale, 1.0f };

        return {};
    }
}

} // namespace orvant
