#!/usr/bin/env python3
"""ORVANT in a real DAW: Debian's Ardour 7.3, headless (ardour7-lua with its Dummy backend), from a
scratch home. Each step is one Ardour process running one of the Lua scripts in ardour/: a session is
made, saved, closed and opened again in a new process, as a user's project is.

Usage: ardour_host_test.py --format vst3|lv2 --bundle PATH [unittest arguments]
"""
import argparse
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
LUA_DIR = os.path.join(HERE, "ardour")
PREVIOUS_BUILD_SESSIONS = os.path.join(HERE, "ardour", "previous-build")
ARDOUR_LIBRARIES = "/usr/lib/ardour7"
STEP_TIMEOUT_SECONDS = 120
EXPORT_SECONDS = 6

# Every parameter with the value the suite sets (a project's, all away from the defaults) and the
# default a fresh instance declares, in the parameter's own units, as every suite has them.
with open(os.path.join(HERE, "..", "helpers", "parameters.json"), encoding="utf-8") as expected:
    PARAMETERS = {p["id"]: {"set": float(p["project"]), "default": float(p["default"])}
                  for p in json.load(expected)["parameters"]}

ARDOUR_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
"""

FORMAT = None
BUNDLE = None


def to_host_units(parameter_id, value):
    """Ardour's VST3 controls take normalised values; its LV2 ones take the plain value."""
    if FORMAT == "lv2":
        return value
    if parameter_id == "style":
        return value / 2.0
    if parameter_id == "infernoDrive":
        return math.sqrt((value - 1.0) / 9.0)
    return value


def juce_base64_decode(text):
    """JUCE's own base64 form ("<bytes>.<characters>", six bits a character, lowest bits first),
    which its LV2 wrapper uses for the plug-in's state string."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size_text, _, characters = text.partition(".")
    bits = 0
    for position, character in enumerate(characters):
        bits |= alphabet.index(character) << (6 * position)
    return bits.to_bytes(int(size_text), "little")


def values_in_plugin_state(blob):
    """The six values in ORVANT's own saved state ("VC2!", a length, the XML)."""
    magic, length = struct.unpack("<4sI", blob[:8])
    assert magic == b"VC2!", "not ORVANT's saved state"
    root = ElementTree.fromstring(blob[8:8 + length].decode("utf-8"))
    return {param.get("id"): float(param.get("value")) for param in root.iter("PARAM")}


def latest_lv2_state(session_dir):
    """The plug-in state Ardour saved last for the LV2: its newest state folder's state string."""
    newest = None
    for folder, _, files in os.walk(os.path.join(session_dir, "plugins")):
        match = re.search(r"state(\d+)$", folder)
        if match and "state.ttl" in files and (newest is None or int(match.group(1)) > newest[0]):
            newest = (int(match.group(1)), os.path.join(folder, "state.ttl"))
    assert newest is not None, "Ardour saved no LV2 state"
    with open(newest[1], encoding="utf-8") as ttl:
        state_string = re.search(r':StateString>\s+"([^"]+)"', ttl.read()).group(1)
    return values_in_plugin_state(juce_base64_decode(state_string))


def rms_per_window(path, window_seconds):
    with wave.open(path) as wav:
        assert wav.getsampwidth() == 2, "expected 16-bit PCM"
        channels, frames = wav.getnchannels(), wav.getnframes()
        samples = struct.unpack("<%dh" % (frames * channels), wav.readframes(frames))
        step = int(window_seconds * wav.getframerate()) * channels
    return [math.sqrt(sum(s * s for s in samples[i:i + step]) / step) / 32768.0
            for i in range(0, len(samples) - step + 1, step)]


# How Ardour 7.3's heap corruption at an export's teardown ends the process: an abort from the
# allocator's check, or a segmentation fault where the check does not catch it first.
TEARDOWN_CRASHES = (-signal.SIGABRT, -signal.SIGSEGV)
# How often an export step is run before its crash counts: the crash hits about one export in ten.
EXPORT_ATTEMPTS = 3


def exported_in_full(path):
    """Ardour 7.3 crashes now and then while it tears an export down, after the file is written: a
    double free in its PortExportChannel destructor, seen here with no plug-in in the session at all.
    Such a crash is Ardour's, and is let pass only when the step's export file holds every sample
    (what the step printed may be lost with the crash)."""
    if path is None or not os.path.exists(path):
        return False
    try:
        with wave.open(path) as wav:
            return wav.getnframes() == EXPORT_SECONDS * wav.getframerate()
    except (wave.Error, EOFError):
        return False


class ArdourHost(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-ardour-")
        self.home = os.path.join(self.scratch, "home")
        config = os.path.join(self.home, ".config", "ardour7")
        os.makedirs(config)
        with open(os.path.join(config, "config"), "w", encoding="utf-8") as file:
            file.write(ARDOUR_CONFIG)
        self.environment = dict(os.environ, HOME=self.home, ORVANT_FORMAT=FORMAT, ORVANT_LUA_DIR=LUA_DIR,
                                ORVANT_EXPORT_DIR=os.path.join(self.scratch, "export"),
                                ORVANT_EXPORT_SECONDS=str(EXPORT_SECONDS),
                                ORVANT_ANNOUNCEMENTS_SERVER="http://127.0.0.1:9")
        os.makedirs(self.environment["ORVANT_EXPORT_DIR"])
        self.install_plugin()

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def install_plugin(self):
        if FORMAT == "lv2":
            self.environment["LV2_PATH"] = os.path.dirname(BUNDLE) + ":/usr/lib/lv2"
            return
        # Ardour finds VST3 plug-ins through its scanner's cache; without a window nothing runs it.
        vst3_dir = os.path.join(self.home, ".vst3")
        os.makedirs(vst3_dir)
        installed = os.path.join(vst3_dir, os.path.basename(BUNDLE))
        shutil.copytree(BUNDLE, installed)
        scanner_environment = dict(self.environment, LD_LIBRARY_PATH=ARDOUR_LIBRARIES)
        subprocess.run([os.path.join(ARDOUR_LIBRARIES, "ardour-vst3-scanner"), "-q", installed],
                       env=scanner_environment, check=True, timeout=STEP_TIMEOUT_SECONDS)

    def ardour(self, script, session, **variables):
        """Runs one step in its own Ardour process; returns what the script printed, by label."""
        session_dir = os.path.join(self.scratch, session)
        environment = dict(self.environment, ORVANT_SESSION_DIR=session_dir, ORVANT_SESSION_NAME=session, **variables)
        export_name = variables.get("ORVANT_EXPORT_NAME")
        export_path = os.path.join(self.environment["ORVANT_EXPORT_DIR"], export_name + ".wav") if export_name else None
        new_session = not os.path.exists(session_dir)
        for attempt in range(EXPORT_ATTEMPTS if export_path else 1):
            if attempt > 0 and new_session:
                shutil.rmtree(session_dir, ignore_errors=True)
            run = self.run_step(script, environment)
            # Ardour's own crash in its export objects (see exported_in_full) can also come before
            # the file is out; such a step is run again from where it started.
            if not (run.returncode in TEARDOWN_CRASHES and not exported_in_full(export_path)):
                break
        output = run.stdout + run.stderr
        if not (run.returncode in TEARDOWN_CRASHES and exported_in_full(export_path)):
            self.assertEqual(run.returncode, 0, output)
        self.assertNotIn("Error:", output, output)
        values = {}
        for label, parameter_id, value in re.findall(r"^(\w+) (\w+) ([-+0-9.eE]+|nan|-?inf)$", run.stdout, re.M):
            values.setdefault(label, {})[parameter_id] = float(value)
        return values

    @staticmethod
    def run_step(script, environment):
        # Line-buffered, so what the script printed reaches us even when Ardour crashes afterwards.
        return subprocess.run(["stdbuf", "-oL", "ardour7-lua", os.path.join(LUA_DIR, script)], env=environment,
                              capture_output=True, text=True, timeout=STEP_TIMEOUT_SECONDS)

    def requested_values(self):
        return ",".join("%s=%.9g" % (pid, to_host_units(pid, p["set"])) for pid, p in PARAMETERS.items())

    def assert_values(self, read, expected, what):
        for parameter_id, value in expected.items():
            self.assertAlmostEqual(read[parameter_id], value, places=5, msg="%s: %s" % (what, parameter_id))

    def assert_session_restores_the_set_values(self, session, controls_read_back=True):
        reopened = self.ardour("reopen.lua", session)
        expected = {pid: p["set"] for pid, p in PARAMETERS.items()}
        if controls_read_back:
            self.assert_values(reopened["reopened"], {pid: to_host_units(pid, v) for pid, v in expected.items()},
                               "Ardour's controls after reopening")
        if FORMAT == "lv2":
            self.assert_values(latest_lv2_state(os.path.join(self.scratch, session)), expected,
                               "the plug-in's own state after reopening")

    def test_every_value_survives_saving_and_reopening(self):
        steps = self.ardour("insert-and-set.lua", "orvant", ORVANT_VALUES=self.requested_values())

        defaults = {pid: to_host_units(pid, p["default"]) for pid, p in PARAMETERS.items()}
        self.assert_values(steps["inserted"], defaults, "a freshly inserted instance")
        self.assert_values(steps["set"], {pid: to_host_units(pid, p["set"]) for pid, p in PARAMETERS.items()},
                           "the values just set")
        self.assert_session_restores_the_set_values("orvant")

    def test_a_session_saved_with_the_previous_build_restores(self):
        shutil.copytree(os.path.join(PREVIOUS_BUILD_SESSIONS, FORMAT), os.path.join(self.scratch, "orvant"))
        # The previous LV2 declared its parameters for patch messages, so such a session holds no
        # values for today's ports: Ardour shows their defaults until the plug-in's window opens and
        # tells it, while the plug-in runs the values its own state brought back.
        self.assert_session_restores_the_set_values("orvant", controls_read_back=FORMAT == "vst3")

    def test_the_wet_level_follows_mix_automation(self):
        # Mix rises from 0 at 1.5 s to 1 at 5.5 s, after a burst that ends at 1.5 s: from then on
        # the output is the reverb's tail times Mix, so against an export with Mix held at 1 each
        # window's level must stand at the automation's value in the middle of that window.
        self.ardour("mix-automation.lua", "mix")
        self.ardour("export.lua", "mix", ORVANT_EXPORT_NAME="automated")
        self.ardour("export.lua", "mix", ORVANT_EXPORT_NAME="held", ORVANT_MIX="1")

        export_dir = self.environment["ORVANT_EXPORT_DIR"]
        window = 0.5
        automated = rms_per_window(os.path.join(export_dir, "automated.wav"), window)
        held = rms_per_window(os.path.join(export_dir, "held.wav"), window)

        # The two exports are two runs of Ardour, each with its own noise and its own timing, which
        # under load moves a window's ratio by up to about 0.09; a Mix that does not follow the
        # automation misses by 0.4 or more.
        for index in range(4, len(held)):
            middle = (index + 0.5) * window
            mix = min(1.0, max(0.0, (middle - 1.5) / 4.0))
            self.assertGreater(held[index], 1.0e-3, "no reverb tail at %.2f s" % middle)
            self.assertAlmostEqual(automated[index] / held[index], mix, delta=0.15,
                                   msg="wet level at %.2f s" % middle)

    def test_a_mono_track_gets_a_reverb(self):
        self.ardour("mono-track.lua", "mono", ORVANT_EXPORT_NAME="mono")
        levels = rms_per_window(os.path.join(self.environment["ORVANT_EXPORT_DIR"], "mono.wav"), 0.5)
        # The burst ends at 1.5 s; from 2 s on only the reverb's tail sounds.
        for index in range(4, len(levels)):
            self.assertGreater(levels[index], 1.0e-3, "silence at %.2f s" % ((index + 0.5) * 0.5))


def main():
    global FORMAT, BUNDLE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=["vst3", "lv2"], required=True)
    parser.add_argument("--bundle", required=True)
    options, rest = parser.parse_known_args()
    FORMAT, BUNDLE = options.format, os.path.abspath(options.bundle)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
