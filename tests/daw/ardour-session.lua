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

local notes = {}
for i = 5, #arg do
	local note, expect = string.match (arg[i], "^(%d+):(%a+)$")
	assert (note and (expect == "sound" or expect == "silence"), "bad note argument " .. arg[i])
	notes[#notes + 1] = { note = tonumber (note), expect = expect }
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
