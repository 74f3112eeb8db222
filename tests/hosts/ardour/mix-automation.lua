-- A noise burst at 1 s into ORVANT, with Mix automated from 0 at 1.5 s to 1 at 5.5 s.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
local track = Orvant.newTrack ("Reverb", 2)
Orvant.insertNoiseBurst (track, 1.0)
local plugin = Orvant.insertPlugin (track, 1)
if plugin ~= nil then
    Orvant.automate (Orvant.controls (plugin).mix, { { 0, 0 }, { 1.5, 0 }, { 5.5, 1 } })
end
Orvant.saveAndClose()
