-- Which VST3 plug-ins named ORVANT Ardour knows, found in its own search path, and whether it can
-- insert one. The driver (package_test.py) sets the environment.
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (os.getenv ("ORVANT_SESSION_DIR"), "package", 48000), "cannot create the session")

for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.name == "ORVANT" and info.type == ARDOUR.PluginType.VST3 then
        print ("listed " .. info.path)
    end
end

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "ORVANT", ARDOUR.PluginType.VST3, "")
print (plugin:isnil() and "not inserted" or "inserted")
close_session()
