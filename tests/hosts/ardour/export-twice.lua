-- Exports a session's first seconds twice in one process, as a user exporting again.
dofile (os.getenv ("ORVANT_LUA_DIR") .. "/orvant.lua")

Orvant.openSession()
Orvant.export (os.getenv ("ORVANT_EXPORT_NAME"))
Orvant.export (os.getenv ("ORVANT_SECOND_EXPORT_NAME"))
Orvant.close()
