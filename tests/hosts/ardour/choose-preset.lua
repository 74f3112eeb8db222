-- A new session with ORVANT: its presets as Ardour lists them, one chosen from Ardour's preset
-- list, every value read back, saved.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
local insert = Orvant.insertPlugin (Orvant.newTrack ("Reverb", 2), 0)
local plugin = insert:to_insert():plugin (0)

-- Ardour lists an LV2's presets with its plug-in information; a VST3's programs only through the
-- instance, by the URIs it makes of their numbers.
if Orvant.format == "lv2" then
    for preset in plugin:get_info():get_presets (false):iter() do
        print ("preset " .. preset.label)
    end
else
    for index = 0, 999 do
        local preset = plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", plugin:unique_id(), index))
        if preset == nil or not preset.valid then
            break
        end
        print ("preset " .. preset.label)
    end
end

local chosen = plugin:preset_by_label (os.getenv ("ORVANT_PRESET"))
assert (chosen ~= nil and chosen.valid, "Ardour has no preset " .. os.getenv ("ORVANT_PRESET"))
assert (plugin:load_preset (chosen), "Ardour could not load the preset")
ARDOUR.LuaAPI.usleep (500000)
Orvant.printValues ("chosen", Orvant.controls (insert))
Orvant.saveAndClose()
