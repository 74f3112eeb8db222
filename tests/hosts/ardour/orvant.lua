-- What every step of the Ardour host suite shares: the session, the plug-in in the format under
-- test and its six controls. The driver (ardour_host_test.py) sets the environment.
Orvant = {
    format = os.getenv ("ORVANT_FORMAT"),            -- "vst3" or "lv2"
    sessionDir = os.getenv ("ORVANT_SESSION_DIR"),
    sessionName = os.getenv ("ORVANT_SESSION_NAME"),
    exportDir = os.getenv ("ORVANT_EXPORT_DIR"),
    exportSeconds = tonumber (os.getenv ("ORVANT_EXPORT_SECONDS")),
    rate = 48000,
    lv2Uri = "urn:zantori-audio:orvant",
    wavAtSessionRate = "75969a1c-3133-4694-864b-a1fa50e43348",   -- Ardour's "WAV @ session-rate" preset
}

-- Line by line, so that what the script printed reaches the driver even when Ardour crashes later.
io.stdout:setvbuf ("line")

-- Where the script has got to, for the driver to say where a crash came.
function Orvant.step (what)
    print ("step " .. what)
end

function Orvant.at (seconds)
    return Temporal.timepos_t (math.floor (seconds * Orvant.rate))
end

function Orvant.newSession()
    AudioEngine:set_backend ("None (Dummy)", "", "")
    assert (create_session (Orvant.sessionDir, Orvant.sessionName, Orvant.rate), "cannot create the session")
    Orvant.step ("created")
end

function Orvant.openSession()
    AudioEngine:set_backend ("None (Dummy)", "", "")
    assert (load_session (Orvant.sessionDir, Orvant.sessionName), "cannot open the session")
    Orvant.step ("opened")
    -- Let anything the plug-in queued while loading reach Ardour, as it would in a user's session.
    ARDOUR.LuaAPI.usleep (1000000)
end

function Orvant.saveAndClose()
    Orvant.step ("saving")
    Session:save_state ("", false, false, false, false, false)
    Orvant.close()
end

function Orvant.close()
    Orvant.step ("closing")
    close_session()
    Orvant.step ("closed")
end

function Orvant.newTrack (name, channels)
    local tracks = Session:new_audio_track (channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                            ARDOUR.TrackMode.Normal, true)
    return tracks:front()
end

-- The plug-in in the format under test; none when the format is "none" (Ardour on its own).
function Orvant.insertPlugin (track, position)
    if Orvant.format == "none" then
        return nil
    end
    local plugin
    if Orvant.format == "lv2" then
        plugin = ARDOUR.LuaAPI.new_plugin (Session, Orvant.lv2Uri, ARDOUR.PluginType.LV2, "")
    else
        plugin = ARDOUR.LuaAPI.new_plugin (Session, "ORVANT", ARDOUR.PluginType.VST3, "")
    end
    assert (not plugin:isnil(), "Ardour cannot find ORVANT as " .. Orvant.format)
    assert (track:add_processor_by_index (plugin, position, nil, true) == 0, "cannot insert ORVANT")
    Orvant.step ("inserted ORVANT")
    return plugin
end

-- A noise burst of half a second at -12 dBFS from Ardour's own noise generator, starting at
-- `from` seconds; quiet (-80 dBFS) everywhere else, also while the transport stands at zero.
function Orvant.insertNoiseBurst (track, from)
    local noise = ARDOUR.LuaAPI.new_luaproc (Session, "ACE Noise")
    assert (not noise:isnil(), "no ACE Noise")
    track:add_processor_by_index (noise, 0, nil, true)
    local level = noise:to_insert():to_automatable():automation_control (
        Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 0), true)
    Orvant.automate (level, { { 0, -80 }, { from - 0.001, -80 }, { from, -12 }, { from + 0.5, -12 },
                              { from + 0.501, -80 } })
end

-- The same burst from a generator of ours (scripts/orvant-test-burst.lua, installed in the scratch
-- home), whose samples are the same on every pass over the range.
function Orvant.insertRepeatableBurst (track)
    local burst = ARDOUR.LuaAPI.new_luaproc (Session, "ORVANT Test Burst")
    assert (not burst:isnil(), "no ORVANT Test Burst")
    track:add_processor_by_index (burst, 0, nil, true)
end

function Orvant.automate (control, points)
    local list = control:alist()
    list:clear (Orvant.at (0), Orvant.at (3600))
    for _, point in ipairs (points) do
        list:editor_add (Orvant.at (point[1]), point[2], false)
    end
    control:set_automation_state (ARDOUR.AutoState.Play)
end

-- The plug-in's controls as Ardour offers them, by parameter id: VST3 parameters go by their
-- names, LV2 ones by their symbols or property URIs.
function Orvant.controls (plugin)
    local names = { style = "Style", depth = "Immerse", hue = "Hue", expanse = "Expanse", mix = "Mix",
                    infernoDrive = "Inferno Drive" }
    local automatable = plugin:to_insert():to_automatable()
    local found = {}
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control (parameter, false)
        local name = control:name()
        for id, displayName in pairs (names) do
            if name == displayName or name == id or name == "property-" .. Orvant.lv2Uri .. ":" .. id then
                found[id] = control
            end
        end
    end
    for id, _ in pairs (names) do
        assert (found[id], "Ardour shows no control for " .. id)
    end
    return found
end

function Orvant.track (name)
    local route = Session:route_by_name (name)
    assert (not route:isnil(), "no track " .. name)
    return route
end

-- A parameter's value in its own units as Ardour's control takes it: LV2 ports take the value
-- itself, VST3 parameters the normalised one (the style's index over 2, the drive's skew undone).
function Orvant.hostValue (id, value)
    if Orvant.format ~= "vst3" then
        return value
    elseif id == "style" then
        return value / 2
    elseif id == "infernoDrive" then
        return math.sqrt ((value - 1) / 9)
    end
    return value
end

-- One line per control, for the driver: "<label> <id> <value as Ardour reads it>".
function Orvant.printValues (label, controls)
    for id, control in pairs (controls) do
        print (string.format ("%s %s %.9g", label, id, control:get_value()))
    end
end

-- Values the driver asks for, "id=value,id=value", in the units Ardour's controls take.
function Orvant.requestedValues()
    local values = {}
    for id, value in string.gmatch (os.getenv ("ORVANT_VALUES") or "", "(%w+)=([^,]+)") do
        values[id] = tonumber (value)
    end
    return values
end

function Orvant.export (name)
    local export = Session:simple_export()
    local preset = os.getenv ("ORVANT_EXPORT_PRESET") or Orvant.wavAtSessionRate
    assert (export:set_preset (preset), "no export preset " .. preset)
    export:set_range (0, math.floor (Orvant.exportSeconds * Orvant.rate))
    export:set_folder (Orvant.exportDir)
    export:set_name (name)
    Orvant.step ("exporting")
    assert (export:run_export(), "the export failed")
    Orvant.step ("exported " .. name)
end
