-- Opens a saved session, reads back every value and saves again, so that the plug-in's state as it
-- was restored is written out where the driver can read it.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.openSession()
Orvant.printValues ("reopened", Orvant.controls (Orvant.track ("Reverb"):nth_plugin (0)))
Orvant.saveAndClose()
