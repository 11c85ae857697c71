-- Which output groups headless Ardour (ardour7-lua, dummy backend) sees on the plug-in:
--   ardour7-lua ardour-output-groups.lua FOLDER PLUGIN-TYPE PLUGIN-NAME
-- Ardour's "fan out" makes one bus per group, so the sixteen stereo outputs must read as
-- sixteen groups of two channels, the first named "Output 1". Prints "CHECK ok|fail ..."
-- lines and "SCRIPT DONE" at its end.
local folder, pluginType, pluginName = arg[1], arg[2], arg[3]
local failures = 0
local function check (ok, what, detail)
	print (string.format ("CHECK %s %s%s", ok and "ok" or "fail", what, detail and (": " .. detail) or ""))
	if not ok then failures = failures + 1 end
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
check (AudioEngine:start (false) == 0, "audio engine starts")
check (create_session (folder, "groups", 48000) ~= nil, "session created")
local info = ARDOUR.LuaAPI.new_plugin_info (pluginName, ARDOUR.PluginType[pluginType])
if not info:isnil () then
	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, info, nil, nil, 1, "Player", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local plugin = tracks:front ():the_instrument ():to_insert ():plugin (0)
	local channels, order = {}, {}
	for i = 0, info.n_outputs:n_audio () - 1 do
		local port = plugin:describe_io_port (ARDOUR.DataType ("audio"), false, i)
		if not channels[port.group_name] then
			channels[port.group_name] = 0
			order[#order + 1] = port.group_name
		end
		channels[port.group_name] = channels[port.group_name] + 1
	end
	check (#order == 16, pluginType .. " outputs in 16 groups", tostring (#order))
	local pairs = 0
	for _, name in ipairs (order) do
		if channels[name] == 2 then pairs = pairs + 1 end
	end
	check (pairs == 16, pluginType .. " groups of two channels each", tostring (pairs))
	check (order[1] == "Output 1", pluginType .. " first group named Output 1", tostring (order[1]))
	close_session ()
else
	check (false, "Ardour lists " .. pluginType .. " plug-in '" .. pluginName .. "'")
end
AudioEngine:stop (false)
print (string.format ("CHECKS FAILED %d", failures))
print ("SCRIPT DONE")
