#!/usr/bin/env python3
"""ORVANT in a real DAW: Debian's Ardour (7.3 on Debian 12, 8.12 on 13), headless (its luasession,
as ardour7-lua runs it, with its Dummy backend), from a scratch home. Each step is one Ardour
process running one of the Lua scripts in ardour/: a session is made, saved, closed and opened
again in a new process, as a user's project is.

Every step runs under gdb, so a crash comes with the backtrace of the thread that crashed; export
steps run with glibc's heap checks on, so a heap fault is caught where it happens rather than in a
later free. A crash passes only when it is Ardour's own, with no frame of ours: where Ardour 7.3
crashes with no plug-in of ours in the session (its export, the butler after an export, its MIDNAM
reading; --crash-rate measures how often), or by the heap checks once an export has finished. Any
other crash, or an export that is not whole, fails the step.

Usage: ardour_host_test.py --format vst3|lv2 --bundle PATH [unittest arguments]
       ardour_host_test.py --crash-rate N --format vst3|lv2|none [--bundle PATH] [--keep DIR]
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
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
LUA_DIR = os.path.join(HERE, "ardour")
PREVIOUS_BUILD_SESSIONS = os.path.join(HERE, "ardour", "previous-build")


def installed_ardour_version():
    """Debian's Ardour names its folders by its major version: 7 on Debian 12, 8 on Debian 13."""
    versions = [int(m.group(1)) for m in (re.fullmatch(r"ardour(\d+)", d) for d in os.listdir("/usr/lib")) if m]
    return max(versions, default=7)


ARDOUR_VERSION = installed_ardour_version()
ARDOUR_LIBRARIES = "/usr/lib/ardour%d" % ARDOUR_VERSION
# Ardour's settings folder in a home (~/.config/ardour7 or ardour8).
ARDOUR_CONFIG_FOLDER = "ardour%d" % ARDOUR_VERSION
STEP_TIMEOUT_SECONDS = 120
EXPORT_SECONDS = 6

# Every parameter with the value the suite sets (a project's, all away from the defaults) and the
# default a fresh instance declares, in the parameter's own units, as every suite has them.
with open(os.path.join(HERE, "..", "support", "parameters.json"), encoding="utf-8") as expected:
    EXPECTED = json.load(expected)
    PARAMETERS = {p["id"]: {"set": float(p["project"]), "default": float(p["default"])}
                  for p in EXPECTED["parameters"]}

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


def read_wav(path):
    """An export as (channels, rate, interleaved samples in -1..1): 16-bit PCM or 32-bit float,
    plain or broadcast WAV (Python's wave module reads no float files)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file: " + path)
    position, fmt, frames = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:   # extensible: the real format's tag leads its sub-format
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            frames = body
        position += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise ValueError("no format or data in " + path)
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        return channels, rate, struct.unpack("<%df" % (len(frames) // 4), frames)
    if tag == 1 and bits == 16:
        return channels, rate, [s / 32768.0 for s in struct.unpack("<%dh" % (len(frames) // 2), frames)]
    raise ValueError("unexpected sample format %d/%d in %s" % (tag, bits, path))


def samples(path):
    return read_wav(path)[2]


def rms_per_window(path, window_seconds):
    channels, rate, everything = read_wav(path)
    step = int(window_seconds * rate) * channels
    return [math.sqrt(sum(s * s for s in everything[i:i + step]) / step)
            for i in range(0, len(everything) - step + 1, step)]


LUASESSION = os.path.join(ARDOUR_LIBRARIES, "luasession")
# ardour/export/orvant-float.preset: 32-bit float WAV without dither (Ardour's WAV preset dithers to
# 16 bits with fresh noise on every export, so no two of its exports are the same).
FLOAT_EXPORT_PRESET = "5f1c2b7e-0d3a-4e55-9a61-7c0f4b2e8d11"
# What ardour7-lua (ardour8-lua) sets before it starts luasession.
ARDOUR_ENVIRONMENT = {
    "LD_LIBRARY_PATH": ARDOUR_LIBRARIES,
    "ARDOUR_DATA_PATH": "/usr/share/ardour%d" % ARDOUR_VERSION,
    "ARDOUR_CONFIG_PATH": "/etc/ardour%d" % ARDOUR_VERSION,
    "ARDOUR_DLL_PATH": ARDOUR_LIBRARIES,
    "VAMP_PATH": os.path.join(ARDOUR_LIBRARIES, "vamp"),
}
# glibc's heap checks (in its debugging allocator).
HEAP_CHECKS = ["LD_PRELOAD=libc_malloc_debug.so.0", "GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.perturb=165"]
GDB = ["gdb", "-q", "-batch", "-nx",
       "-ex", "set pagination off",
       "-ex", "handle SIGPIPE SIG32 SIG33 SIG34 SIG35 SIG36 nostop noprint pass",
       "-ex", "run",
       "-ex", "echo \\nCRASHED-THREAD\\n", "-ex", "bt 80",
       "-ex", "echo \\nALL-THREADS\\n", "-ex", "thread apply all bt 40"]
# How often an export step is run before its crash counts: Ardour's own crash can come before the
# files are out (measured: about one step in six that exports twice in one process).
EXPORT_ATTEMPTS = 6
# Where Ardour 7.3 crashes on its own, with no plug-in or only its own in the session (measured, see
# the README): its export objects being torn down and its export run, where it corrupts its heap;
# the butler dropping an automation list's saved state when the export stops the transport; and
# the thread that reads the MIDNAM files at start-up, whose XML parsing glibc's heap checks stop.
ARDOURS_OWN_CRASH_SITES = re.compile(r"ARDOUR::(PortExport|ExportGraphBuilder|ExportHandler|ExportChannel|ExportStatus|"
                                     r"ExportFormat|ExportTimespan|ExportFilename|ExportProfileManager|SimpleExport)"
                                     r"|ARDOUR::Session::(process_export|finalize_audio_export)"
                                     r"|ARDOUR::AutomationList::clear_history"
                                     r"|AudioGrapher::|MIDI::Name::MidiPatchManager::load_midnams")
OURS = re.compile(r"ORVANT|orvant::|libORVANT", re.I)
# glibc's heap checks at work (its debugging allocator's checks and its report of a bad pointer).
HEAP_CHECK_FRAMES = re.compile(r"\b(malloc_printerr|mem2mem_check|free_check|malloc_check|realloc_check|memalign_check)\b")


class Step:
    """One Ardour process: how it ended, what the script printed and, after a crash, the backtraces."""

    def __init__(self, output):
        self.output = output
        marker = output.find("\nCRASHED-THREAD\n")
        threads = output.find("\nALL-THREADS\n")
        self.crashed_thread = output[marker:threads] if marker >= 0 else ""
        self.all_threads = output[threads:] if threads >= 0 else ""
        match = re.search(r"(?:received|terminated with) signal (SIG\w+)", output)
        self.signal = match.group(1) if match else None
        exited = re.search(r"\[Inferior 1 \(process \d+\) exited (normally|with code (\d+))\]", output)
        self.exit_code = (0 if exited.group(1) == "normally" else int(exited.group(2))) if exited else None
        steps = re.findall(r"^step (.+)$", output, re.M)
        self.last_step = steps[-1] if steps else "before the script's first step"

    @property
    def crashed(self):
        return self.signal is not None

    def frames(self, text):
        return [line for line in text.splitlines() if re.match(r"#\d+ ", line)]

    @property
    def ours(self):
        """A frame of ORVANT's in the crashing thread."""
        return any(OURS.search(frame) for frame in self.frames(self.crashed_thread))

    @property
    def ardours_own(self):
        """A crash of Ardour 7.3's own: where it crashes with no plug-in of ours, or by the heap checks
        after an export; never with a frame of ours in the crashed thread."""
        frames = self.frames(self.crashed_thread)
        return (self.signal in ("SIGSEGV", "SIGABRT") and not self.ours
                and (any(ARDOURS_OWN_CRASH_SITES.search(frame) for frame in frames)
                     or self.heap_check_after_an_export(frames)))

    def heap_check_after_an_export(self, frames):
        """glibc's heap checks stopping Ardour once an export has finished in this process: the
        export's teardown corrupts Ardour's heap, and any later allocation or free can meet it."""
        return "\nstep exported " in self.output and any(HEAP_CHECK_FRAMES.search(frame) for frame in frames[:12])

    def summary(self):
        if not self.crashed:
            return "exit code %s after step %s" % (self.exit_code, self.last_step)
        top = "\n".join(self.frames(self.crashed_thread)[:12])
        return "%s after step %s (%s):\n%s" % (self.signal, self.last_step,
                                                 "Ardour's own" if self.ardours_own else "NOT Ardour's own", top)


def export_frames(path):
    """The number of frames in an export file, or None when there is no readable file."""
    if path is None or not os.path.exists(path):
        return None
    try:
        channels, _, everything = read_wav(path)
        return len(everything) // channels
    except (ValueError, struct.error):
        return None


class Ardour:
    """A scratch home with ORVANT installed in one format ("none": no plug-in), and Ardour steps in it."""

    def __init__(self, scratch, plugin_format, bundle):
        self.scratch, self.format, self.bundle = scratch, plugin_format, bundle
        self.home = os.path.join(scratch, "home")
        config = os.path.join(self.home, ".config", ARDOUR_CONFIG_FOLDER)
        os.makedirs(config)
        with open(os.path.join(config, "config"), "w", encoding="utf-8") as file:
            file.write(ARDOUR_CONFIG)
        for folder in ("scripts", "export"):   # our test generator and our export preset
            shutil.copytree(os.path.join(LUA_DIR, folder), os.path.join(config, folder))
        self.export_dir = os.path.join(scratch, "export")
        os.makedirs(self.export_dir)
        self.environment = dict(os.environ, HOME=self.home, ORVANT_FORMAT=plugin_format, ORVANT_LUA_DIR=LUA_DIR,
                                ORVANT_EXPORT_DIR=self.export_dir, ORVANT_EXPORT_SECONDS=str(EXPORT_SECONDS),
                                ORVANT_ANNOUNCEMENTS_SERVER="http://127.0.0.1:9")
        self.install_plugin()

    def install_plugin(self):
        if self.format == "lv2":
            self.environment["LV2_PATH"] = os.path.dirname(self.bundle) + ":/usr/lib/lv2"
            return
        if self.format != "vst3":
            return
        # Ardour finds VST3 plug-ins through its scanner's cache; without a window nothing runs it.
        vst3_dir = os.path.join(self.home, ".vst3")
        os.makedirs(vst3_dir)
        installed = os.path.join(vst3_dir, os.path.basename(self.bundle))
        shutil.copytree(self.bundle, installed)
        subprocess.run([os.path.join(ARDOUR_LIBRARIES, "ardour-vst3-scanner"), "-q", installed],
                       env=dict(self.environment, **ARDOUR_ENVIRONMENT), check=True, timeout=STEP_TIMEOUT_SECONDS)

    def export_path(self, name):
        return os.path.join(self.export_dir, name + ".wav")

    def run_step(self, script, session, heap_checks=False, **variables):
        """One step in its own Ardour process, under gdb."""
        environment = dict(self.environment, ORVANT_SESSION_DIR=os.path.join(self.scratch, session),
                           ORVANT_SESSION_NAME=session, **variables)
        # Ardour's settings (and the heap checks) for Ardour's process only, not for gdb's.
        inferior = ["%s=%s" % item for item in ARDOUR_ENVIRONMENT.items()] + (HEAP_CHECKS if heap_checks else [])
        command = GDB[:4] + ["-ex", "set exec-wrapper env " + " ".join(inferior)] + GDB[4:] + ["--args", LUASESSION,
                                                                                           os.path.join(LUA_DIR, script)]
        run = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=STEP_TIMEOUT_SECONDS)
        return Step(run.stdout + run.stderr)


class ArdourHost(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-ardour-")
        self.host = Ardour(self.scratch, FORMAT, BUNDLE)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def ardour(self, script, session, exports=(), **variables):
        """Runs one step in its own Ardour process; returns what the script printed, by label. An
        export step (naming its files in `exports`) must write them whole; a crash passes only when
        it is Ardour's own (and then only with the files whole), and an export step that crashed so
        is run again."""
        export_paths = [self.host.export_path(name) for name in exports]
        session_dir = os.path.join(self.scratch, session)
        new_session = not os.path.exists(session_dir)
        for attempt in range(EXPORT_ATTEMPTS if export_paths else 1):
            if attempt > 0 and new_session:
                shutil.rmtree(session_dir, ignore_errors=True)
            for path in export_paths:
                if os.path.exists(path):
                    os.remove(path)
            step = self.host.run_step(script, session, heap_checks=bool(export_paths), **variables)
            whole = all(export_frames(path) == self.expected_frames() for path in export_paths)
            if not (step.crashed and step.ardours_own and not whole):
                break
            print("  %s: Ardour's own crash after step %s cut its export short; run again" % (script, step.last_step))
        if step.crashed:
            self.assertTrue(step.ardours_own, "%s crashed: %s" % (script, step.summary()))
            print("  %s: Ardour's own crash passed after step %s" % (script, step.last_step))
        else:
            self.assertEqual(step.exit_code, 0, "%s: %s\n%s" % (script, step.summary(), step.output[-3000:]))
        self.assertNotIn("Error:", step.output, step.output[-3000:])
        for path in export_paths:
            self.assertEqual(export_frames(path), self.expected_frames(), "%s: %s is not whole" % (script, path))
        self.last_output = step.output
        values = {}
        for label, parameter_id, value in re.findall(r"^(\w+) (\w+) ([-+0-9.eE]+|nan|-?inf)$", step.output, re.M):
            values.setdefault(label, {})[parameter_id] = float(value)
        return values

    @staticmethod
    def expected_frames():
        return EXPORT_SECONDS * 48000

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
        self.ardour("export.lua", "mix", exports=["automated"], ORVANT_EXPORT_NAME="automated")
        self.ardour("export.lua", "mix", exports=["held"], ORVANT_EXPORT_NAME="held", ORVANT_MIX="1")

        export_dir = self.host.export_dir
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

    def test_two_exports_in_one_process_are_identical(self):
        # Cathedral (the shimmer layer too) after a noise burst, exported twice in one Ardour
        # process: Ardour flushes its plug-ins before each export, and what ORVANT plays after
        # that depends only on the session.
        self.ardour("burst-in-cathedral.lua", "twice")
        self.ardour("export-twice.lua", "twice", exports=["first", "second"], ORVANT_EXPORT_NAME="first",
                    ORVANT_SECOND_EXPORT_NAME="second", ORVANT_EXPORT_PRESET=FLOAT_EXPORT_PRESET)
        first, second = (samples(self.host.export_path(name)) for name in ("first", "second"))
        self.assertGreater(max(abs(s) for s in first), 0.05, "the export holds a reverb")
        differing = sum(1 for a, b in zip(first, second) if a != b)
        self.assertEqual(differing, 0, "%d of %d samples differ" % (differing, len(first)))

    def test_a_factory_preset_chosen_in_ardour_sets_every_value_and_stays(self):
        preset = EXPECTED["presets"]["chosen"]
        steps = self.ardour("choose-preset.lua", "preset", ORVANT_PRESET=preset["name"])
        listed = re.findall(r"^preset (.+)$", self.last_output, re.M)
        # Ardour lists a VST3's programs in their order, an LV2's presets by name.
        expected = EXPECTED["presets"]["names"]
        self.assertEqual(listed if FORMAT == "vst3" else sorted(listed), expected if FORMAT == "vst3" else sorted(expected),
                         "Ardour's preset list")
        values = {pid: to_host_units(pid, v) for pid, v in preset["values"].items()}
        self.assert_values(steps["chosen"], values, "the values after choosing " + preset["name"])
        reopened = self.ardour("reopen.lua", "preset")
        self.assert_values(reopened["reopened"], values, "the values after reopening")

    def test_a_mono_track_gets_a_reverb(self):
        self.ardour("mono-track.lua", "mono", exports=["mono"], ORVANT_EXPORT_NAME="mono")
        levels = rms_per_window(self.host.export_path("mono"), 0.5)
        # The burst ends at 1.5 s; from 2 s on only the reverb's tail sounds.
        for index in range(4, len(levels)):
            self.assertGreater(levels[index], 1.0e-3, "silence at %.2f s" % ((index + 0.5) * 0.5))


def measure_crash_rate(runs, plugin_format, bundle, keep):
    """The same export as the automation test, `runs` times, each in a new Ardour process with the
    heap checks on: how each ended, and every crash's backtrace (kept in `keep` if given)."""
    scratch = tempfile.mkdtemp(prefix="orvant-ardour-rate-")
    try:
        host = Ardour(scratch, plugin_format, bundle)
        made = host.run_step("mix-automation.lua", "rate")
        if made.crashed or made.exit_code != 0:
            print("the session could not be made: " + made.summary())
            return 1
        outcomes = {}
        for run in range(runs):
            name = "export%d" % run
            step = host.run_step("export.lua", "rate", heap_checks=True, ORVANT_EXPORT_NAME=name)
            whole = export_frames(host.export_path(name)) == EXPORT_SECONDS * 48000
            if step.crashed:
                outcome = "%s, %s, after step %s%s" % (step.signal, "Ardour's own" if step.ardours_own else "NOT Ardour's own",
                                                       step.last_step, "" if whole else ", export not whole")
            else:
                outcome = "clean exit %s%s" % (step.exit_code, "" if whole else ", export not whole")
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            print("run %2d: %s" % (run + 1, outcome), flush=True)
            if (step.crashed or step.exit_code != 0) and keep:
                os.makedirs(keep, exist_ok=True)
                with open(os.path.join(keep, "%s-run%02d.txt" % (plugin_format, run + 1)), "w", encoding="utf-8") as file:
                    file.write(step.output)
            if os.path.exists(host.export_path(name)):
                os.remove(host.export_path(name))
        print("\n%s, %d exports of %d s:" % (plugin_format, runs, EXPORT_SECONDS))
        for outcome, count in sorted(outcomes.items(), key=lambda item: -item[1]):
            print("  %3d  %s" % (count, outcome))
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    global FORMAT, BUNDLE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=["vst3", "lv2", "none"], required=True)
    parser.add_argument("--bundle")
    parser.add_argument("--crash-rate", type=int, metavar="N", help="measure N exports' crashes instead of testing")
    parser.add_argument("--keep", help="with --crash-rate: a folder for every crash's gdb output")
    options, rest = parser.parse_known_args()
    FORMAT, BUNDLE = options.format, os.path.abspath(options.bundle) if options.bundle else None
    if options.crash_rate:
        return measure_crash_rate(options.crash_rate, FORMAT, BUNDLE, options.keep)
    if FORMAT == "none" or BUNDLE is None:
        parser.error("the tests need --format vst3|lv2 and --bundle")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
