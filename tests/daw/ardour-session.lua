-- Drives a headless Ardour (ardour7-lua, dummy audio backend) with one instrument plug-in:
--   ardour7-lua ardour-session.lua PHASE FOLDER PLUGIN-TYPE PLUGIN-NAME NOTE:EXPECT...
-- PHASE "new" makes a session in FOLDER with a MIDI track playing the plug-in, plays the
-- notes, saves and closes the session, loads it again and plays them once more; "reopen"
-- loads the saved session in this (fresh) process and plays them. EXPECT is "sound" or
-- "silence". Every check prints one line "CHECK ok|fail WHAT[: DETAIL]"; the last line is
-- "SCRIPT DONE" when the script got to its end.

local phase, folder, pluginType, pluginName = arg[1], arg[2], arg[3], arg[4]
local sessionName = "daw"
local trackName = "Player"
local rate = 48000

local audible = -40       -- dBFS: clearly a note
local silent = -80        -- dBFS: nothing
local loadTimeout = 15    -- seconds for the plug-in to load its instrument and sound
local quietWindow = 3     -- seconds a note must stay silent

-- The argument "parameters" adds the host parameter checks: the new session sets three
-- parameters through the host and notes their values and the note's level in FOLDER; every
-- later phase must read the same values from the plug-in and hear the same level.
local notes = {}
local withParameters = false
for i = 5, #arg do
	if arg[i] == "parameters" then
		withParameters = true
	else
		local note, expect = string.match (arg[i], "^(%d+):(%a+)$")
		assert (note and (expect == "sound" or expect == "silence"), "bad note argument " .. arg[i])
		notes[#notes + 1] = { note = tonumber (note), expect = expect }
	end
end

local failures = 0
local function check (ok, what, detail)
	local suffix = (detail and detail ~= "") and (": " .. detail) or ""
	print (string.format ("CHECK %s %s%s", ok and "ok" or "fail", what, suffix))
	if not ok then failures = failures + 1 end
	return ok
end

local function now () return ARDOUR.LuaAPI.monotonic_time () / 1e6 end
local function pause (seconds) ARDOUR.LuaAPI.usleep (math.floor (seconds * 1e6)) end
local function dB (level) return level > -math.huge and string.format ("%.1f dBFS", level) or "-inf dBFS" end

local function startEngine ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend and not backend:isnil (), "no dummy backend")
	backend:set_device_name ("Silence")
	backend:set_sample_rate (rate)
	backend:set_buffer_size (256)
	return check (AudioEngine:start (false) == 0, "audio engine starts", AudioEngine:current_backend_name ())
end

-- The track's output level in dBFS: the loudest of its audio channels since the last
-- call. The meter counts the MIDI channels the track passes on first, then the audio ones;
-- the held maximum, unlike the plain peak, has no fall-off to wait for.
local function peak (track)
	local meter = track:peak_meter ()
	local outputs = track:n_outputs ()
	local level = -math.huge
	for c = outputs:n_midi (), outputs:n_midi () + outputs:n_audio () - 1 do
		level = math.max (level, meter:meter_level (c, ARDOUR.MeterType.MeterMaxPeak))
	end
	meter:reset_max ()
	return level
end

local parser = ARDOUR.RawMidiParser ()
local function send (track, ...)
	for _, byte in ipairs ({ ... }) do
		if parser:process_byte (byte) then
			track:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ())
		end
	end
end

-- Polls the level for up to seconds, until stop (level) holds; returns the loudest and
-- the last level seen.
local function watch (track, seconds, stop)
	local loudest, level = -math.huge, -math.huge
	local deadline = now () + seconds
	repeat
		pause (0.05)
		level = peak (track)
		loudest = math.max (loudest, level)
	until (stop and stop (level)) or now () > deadline
	return loudest, level
end

local function fallSilent (track)
	local _, level = watch (track, 5, function (l) return l < silent end)
	return level < silent, level
end

-- Plays note until the track sounds or loadTimeout passes: the plug-in loads its
-- instrument on a worker thread after it is made, so the first notes may find nothing.
local function soundsWithin (track, note)
	local loudest = -math.huge
	local start = now ()
	local deadline = start + loadTimeout
	repeat
		send (track, 0x90, note, 100)
		loudest = math.max (loudest, (watch (track, 0.5, function (l) return l > audible end)))
		send (track, 0x80, note, 0)
	until loudest > audible or now () > deadline
	return loudest, now () - start
end

-- Plays note again and again over quietWindow; returns the loudest level heard.
local function loudestOver (track, note)
	local loudest = -math.huge
	local deadline = now () + quietWindow
	repeat
		send (track, 0x90, note, 100)
		loudest = math.max (loudest, (watch (track, 0.5)))
		send (track, 0x80, note, 0)
	until now () > deadline
	return loudest
end

local function playNotes (track, stage)
	-- Whatever the plug-in made while it was set up is not a note.
	fallSilent (track)
	for _, n in ipairs (notes) do
		local what = string.format ("%s: note %d %s", stage, n.note, n.expect == "sound" and "sounds" or "stays silent")
		if n.expect == "sound" then
			local loudest, took = soundsWithin (track, n.note)
			check (loudest > audible, what, string.format ("peak %s after %.1f s", dB (loudest), took))
		else
			local loudest = loudestOver (track, n.note)
			check (loudest < silent, what, "peak " .. dB (loudest))
		end
		local quiet, level = fallSilent (track)
		check (quiet, stage .. ": silent again after note " .. n.note, "level " .. dB (level))
	end
end

-- The three parameters the host sets and the key measured. A VST3 host sets 0-to-1 values;
-- an LV2 host knows them by their property URIs, which end in the symbol, and sets them in
-- their units (dB, Hz).
local hostSettings = {
	{ label = "Reverb", symbol = "reverb", value = 0.36, lv2Value = 0.36 },
	{ label = "Gain", symbol = "gain", value = 0.5, lv2Value = -20 },
	{ label = "LFO Rate", symbol = "lfoRate", value = 0.3, lv2Value = 6 } }
local settingsChangeLevel = 3   -- dB at least between the note before and after the settings
local measuredKey = 60
local parametersFile = folder .. "/parameters.txt"
-- dB between two plays of one note with the same settings: the peak is polled over a second
-- of the host's time, which moves with the machine's load; a lost setting moves it more.
local levelTolerance = 1.5

local function parameterIndex (insert, label)
	local plugin = insert:plugin (0)
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (j) and plugin:parameter_label (j) == label then return j end
	end
	return nil
end

-- Ardour gives an LV2's parameters (patch properties, not ports) automation controls keyed
-- by the property's URID. Its Lua names neither the automation type (8 in Ardour 7's
-- AutomationType, after PluginAutomation's 7) nor the URI map, so the controls are found
-- by trying the URIDs a session uses and matching the control's name, "property-" and
-- the URI.
local propertyAutomation = 8
local highestUrid = 4096
local function propertyControl (processor, symbol)
	local automatable = processor:to_automatable ()
	local suffix = ":" .. symbol
	for urid = 1, highestUrid do
		local control = automatable:automation_control (Evoral.Parameter (propertyAutomation, 0, urid), false)
		if not control:isnil () then
			local name = control:name ()
			if string.sub (name, 1, 9) == "property-" and string.sub (name, -#suffix) == suffix then return control end
		end
	end
	return nil
end

-- Sets one host parameter to its 0-to-1 value; false when the host does not list it.
local function setHostParameter (processor, p)
	if pluginType == "LV2" then
		local control = propertyControl (processor, p.symbol)
		if not control then return false end
		control:set_value (p.lv2Value, PBD.GroupControlDisposition.NoGroup)
		return true
	end
	local index = parameterIndex (processor:to_insert (), p.label)
	if not index then return false end
	ARDOUR.LuaAPI.set_processor_param (processor, index, p.value)
	return true
end

-- The host's value of one parameter; -1 when the host does not list it.
local function hostParameter (processor, p)
	if pluginType == "LV2" then
		local control = propertyControl (processor, p.symbol)
		return control and control:get_value () or -1
	end
	local index = parameterIndex (processor:to_insert (), p.label)
	return index and ARDOUR.LuaAPI.get_processor_param (processor, index, true) or -1
end

-- The loudest level of one strike of the measured key, after the plug-in fell silent.
local function levelOfOneNote (track)
	fallSilent (track)
	send (track, 0x90, measuredKey, 100)
	local loudest = watch (track, 1.0)
	send (track, 0x80, measuredKey, 0)
	fallSilent (track)
	return loudest
end

local function setHostParameters (track, stage)
	local instrument = track:the_instrument ()
	local before = levelOfOneNote (track)
	for _, p in ipairs (hostSettings) do
		check (setHostParameter (instrument, p), stage .. ": the host lists parameter " .. p.label)
	end
	pause (0.5)
	local file = io.open (parametersFile, "w")
	for _, p in ipairs (hostSettings) do
		file:write (string.format ("%s=%.6f\n", p.label, hostParameter (instrument, p)))
	end
	local level = levelOfOneNote (track)
	file:write (string.format ("level=%.3f\n", level))
	file:close ()
	check (level > audible, stage .. ": the note sounds with the host's settings", dB (level))
	check (math.abs (level - before) > settingsChangeLevel, stage .. ": the host's settings reach the sound",
		string.format ("%s, before %s", dB (level), dB (before)))
end

-- The values and level the new session noted, against what this phase reads and hears.
-- The values are read after the note sounds: the plug-in loads its instrument, and
-- reports the session's settings to the host, on threads of its own.
local function compareHostParameters (track, stage)
	local noted = {}
	for line in io.lines (parametersFile) do
		local key, value = string.match (line, "^(.-)=(.*)$")
		noted[key] = tonumber (value)
	end
	local instrument = track:the_instrument ()
	-- Ardour 7 keeps no value of its own for an LV2's properties (its session drops them and
	-- its controls do not follow the plug-in's patch:Set), so only the VST3's can be read
	-- back here; the LV2's own report is checked through lilv, and the level shows that the
	-- plug-in's state brought the settings back.
	local readable = pluginType ~= "LV2"
	for _, p in ipairs (readable and hostSettings or {}) do
		local value = -1
		local deadline = now () + 5
		repeat
			value = hostParameter (instrument, p)
			if math.abs (value - noted[p.label]) < 1e-4 then break end
			pause (0.1)
		until now () > deadline
		check (math.abs (value - noted[p.label]) < 1e-4, stage .. ": the host shows " .. p.label .. " as saved",
			string.format ("%.4f, saved %.4f", value, noted[p.label]))
	end
	local level = levelOfOneNote (track)
	check (math.abs (level - noted.level) < levelTolerance, stage .. ": the note plays at the saved level",
		string.format ("%s, saved %s", dB (level), dB (noted.level)))
end

local function instrumentOf (track, stage)
	local instrument = track:the_instrument ()
	if not check (not instrument:isnil (), stage .. ": track has an instrument") then return false end
	local name = instrument:display_name ()
	return check (name == pluginName, stage .. ": the instrument is " .. pluginName, "found '" .. name .. "'")
end

local function trackOfSession (stage)
	local route = Session:route_by_name (trackName)
	if not check (route and not route:isnil (), stage .. ": session has track " .. trackName) then return nil end
	return route:to_track ():to_midi_track ()
end

local function saveAndClose (stage)
	check (Session:save_state ("", false, false, false, false, false) == 0, stage .. ": session saved")
	close_session ()
end

local function loadAndPlay (stage)
	local session = load_session (folder, sessionName)
	if not check (session ~= nil, stage .. ": session loads") then return end
	local track = trackOfSession (stage)
	if track and instrumentOf (track, stage) then
		playNotes (track, stage)
		if withParameters then compareHostParameters (track, stage) end
	end
	close_session ()
end

local function newSession ()
	local session = create_session (folder, sessionName, rate)
	if not check (session ~= nil, "new session: session created", folder) then return end

	local info = ARDOUR.LuaAPI.new_plugin_info (pluginName, ARDOUR.PluginType[pluginType])
	if not check (not info:isnil (), "new session: Ardour lists " .. pluginType .. " plug-in '" .. pluginName .. "'") then
		close_session ()
		return
	end

	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, info, nil, nil, 1, trackName, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	if not check (tracks:size () == 1, "new session: MIDI track with the plug-in added") then
		close_session ()
		return
	end
	local track = tracks:front ()
	if instrumentOf (track, "new session") then
		playNotes (track, "new session")
		if withParameters then setHostParameters (track, "new session") end
	end
	track = nil
	tracks = nil
	collectgarbage ()
	saveAndClose ("new session")
	loadAndPlay ("session loaded again")
end

if startEngine () then
	if phase == "new" then
		newSession ()
	elseif phase == "reopen" then
		loadAndPlay ("session reopened by a new Ardour")
	else
		check (false, "phase", "unknown phase " .. tostring (phase))
	end
	AudioEngine:stop (false)
end
print (string.format ("CHECKS FAILED %d", failures))
print ("SCRIPT DONE")
