-- Exports a session's first seconds; with ORVANT_MIX set, Mix is held there instead of following
-- its automation.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.openSession()
local heldMix = tonumber (os.getenv ("ORVANT_MIX") or "")

if heldMix ~= nil and Orvant.format ~= "none" then
    local mix = Orvant.controls (Orvant.track ("Reverb"):nth_plugin (1)).mix
    mix:set_automation_state (ARDOUR.AutoState.Off)
    mix:set_value (heldMix, PBD.GroupControlDisposition.NoGroup)
end

Orvant.export (os.getenv ("ORVANT_EXPORT_NAME"))
Orvant.close()
