/*
 * Builds the two right-click menus and works out which factory preset the parameters currently
 * match. The menus only carry callbacks: choosing a zoom or a preset calls back with the zoom or
 * with the preset's position in Presets::factory, and no setting is changed here. presetInUse
 * yields the same kind of position, so its result can go straight into background, where -1 ticks
 * nothing.
 */
#include "WindowMenus.h"

#include "core/ParamIDs.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "core/Presets.h"
#include "ZoomPreference.h"

namespace orvant
{

namespace WindowMenus
{
    namespace
    {
        // Absolute, in each parameter's own units: 0.25005 still matches 0.25, 0.2502 does not.
        constexpr float sameValueTolerance = 1.0e-4f;

        juce::String percentOf (float zoom) { return juce::String (juce::roundToInt (zoom * 100.0f)) + " %"; }
    }

    juce::PopupMenu background (float zoom, int presetInUse, std::function<void (float)> onZoom,
                                std::function<void (int)> onPreset)
    {
        juce::PopupMenu zoomMenu;

        // The callback is captured by value because the item outlives this call. The comparison is
        // exact, so a zoom that is not one of the offered values ticks none.
        for (const auto offered : ZoomPreference::offered)
            zoomMenu.addItem (percentOf (offered), true, exactlyEqual (offered, zoom), [onZoom, offered] { onZoom (offered); });

        juce::PopupMenu menu;
        menu.addSubMenu ("Zoom", zoomMenu);
        menu.addSeparator();
        menu.addSectionHeader ("Presets");

        for (int style = 0; style < Styles::count; ++style)
        {
            juce::PopupMenu presets;
            bool holdsTheOneInUse = false;

            for (int index = 0; index < Presets::count; ++index)
            {
                const auto& preset = Presets::factory[static_cast<size_t> (index)];

                if (preset.style == style)
                {
                    // onPreset gets the position in the whole factory table, not the row within
                    // this style's submenu.
                    presets.addItem (preset.name, true, index == presetInUse, [onPreset, index] { onPreset (index); });
                    holdsTheOneInUse = holdsTheOneInUse || index == presetInUse;
                }
            }

            // The style is ticked too, so the preset in use can be found without opening each
            // submenu.
            menu.addSubMenu (Styles::row (style).name, presets, true, nullptr, holdsTheOneInUse);
        }

        return menu;
    }

    juce::PopupMenu control (std::function<void()> onTypeValue, std::function<void()> onReset,
                             std::unique_ptr<juce::HostProvidedContextMenu> hostItems)
    {
        juce::PopupMenu menu;
        menu.addItem (typeValueText, std::move (onTypeValue));
        menu.addItem (resetText, std::move (onReset));

        if (hostItems != nullptr)
        {
            menu.addSeparator();

            for (juce::PopupMenu::MenuItemIterator item (hostItems->getEquivalentPopupMenu()); item.next();)
                menu.addItem (item.getItem());
        }

        return menu;
    }

    int presetInUse (juce::AudioProcessorValueTreeState& parameters)
    {
        // An id with no parameter matches no value, so no preset can then be in use.
        const auto holds = [&parameters] (const juce::String& id, float value) {
            const auto* raw = parameters.getRawParameterValue (id);
            return raw != nullptr && std::abs (raw->load() - value) <= sameValueTolerance;
        };

        // All six values must match, and the first preset wins if two hold the same ones.
        for (int index = 0; index < Presets::count; ++index)
        {
            const auto& p = Presets::factory[static_cast<size_t> (index)];

            if (holds (ParamIDs::STYLE, static_cast<float> (p.style)) && holds (ParamIDs::DEPTH, p.depth) && holds (ParamIDs::HUE, p.hue)
                && holds (ParamIDs::EXPANSE, p.expanse) && holds (ParamIDs::MIX, p.mix) && holds (ParamIDs::INFERNO_DRIVE, p.infernoDrive))
                return index;
        }

        return -1;
    }
}

} // namespace orvant
