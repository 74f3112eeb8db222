-- ORVANT on a mono track, fed a noise burst at 1 s, exported.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
local track = Orvant.newTrack ("Reverb", 1)
Orvant.insertNoiseBurst (track, 1.0)
Orvant.insertPlugin (track, 1)
Session:save_state ("", false, false, false, false, false)
Orvant.export (os.getenv ("ORVANT_EXPORT_NAME"))
Orvant.close()
