-- A noise burst at 1 s into ORVANT in Cathedral (the shimmer layer on), Mix at 1.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.newSession()
local track = Orvant.newTrack ("Reverb", 2)
Orvant.insertRepeatableBurst (track)
local controls = Orvant.controls (Orvant.insertPlugin (track, 1))
controls.style:set_value (Orvant.hostValue ("style", 1), PBD.GroupControlDisposition.NoGroup)
controls.mix:set_value (Orvant.hostValue ("mix", 1), PBD.GroupControlDisposition.NoGroup)
Orvant.saveAndClose()
