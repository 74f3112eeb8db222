ardour {
	["type"]    = "dsp",
	name        = "ORVANT Test Burst",
	category    = "Utility",
	license     = "MIT",
	author      = "ORVANT tests",
	description = [[White noise at -12 dBFS from 1.0 s to 1.5 s of the session, nothing elsewhere. Each sample
	is a hash of its place on the timeline, so every pass over a range plays the same samples (Ardour's
	own noise generator runs on from one export to the next).]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

local first, last = 0, 0

function dsp_init (rate)
	first = math.floor (1.0 * rate)
	last = math.floor (1.5 * rate)
end

-- A sample in -1..1 from a place on the timeline (an integer hash, the same on every pass).
local function noiseAt (position, channel)
	local h = (position * 2654435761 + channel * 40503) % 4294967296
	h = (h ~ (h >> 15)) * 2246822519 % 4294967296
	h = h ~ (h >> 13)
	return (h % 65536) / 32768.0 - 1.0
end

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_sample ()
	local level = 0.25   -- -12 dBFS
	for c = 1, #outs do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			local position = start + i - 1
			if position >= first and position < last then
				out[i] = level * noiseAt (position, c)
			else
				out[i] = 0
			end
		end
	end
end
