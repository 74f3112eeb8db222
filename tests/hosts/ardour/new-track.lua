-- A new session with one stereo track, "Reverb", and nothing on it: what a user opens in Ardour's
-- window to add ORVANT to.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
Orvant.newTrack ("Reverb", 2)
Orvant.saveAndClose()
