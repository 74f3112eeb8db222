-- A new session: ORVANT inserted on a stereo track, every value set through Ardour's controls.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
local plugin = Orvant.insertPlugin (Orvant.newTrack ("Reverb", 2), 0)
local controls = Orvant.controls (plugin)
ARDOUR.LuaAPI.usleep (500000)
Orvant.printValues ("inserted", controls)

for id, value in pairs (Orvant.requestedValues()) do
    controls[id]:set_value (value, PBD.GroupControlDisposition.NoGroup)
end

ARDOUR.LuaAPI.usleep (500000)
Orvant.printValues ("set", controls)
Orvant.saveAndClose()
