#!/usr/bin/env python3
"""ORVANT in Ardour 7.3's own windows, as a user meets it: Ardour's GUI on a desktop like a user's
(Xvfb with a window manager), its Dummy backend, a session with one stereo track made beforehand and
Ardour's first-run questions answered in its configuration. Driven with xdotool: ORVANT inserted
from the mixer strip's menu, its window opened from the strip, presets chosen from Ardour's menu and
from the window's own, an edit, the session saved from the GUI, Ardour quit and the session opened
again; the window zoomed up and down and widened by a long preset name, Ardour's window measured
and the plug-in's part of it looked at after each step.

Usage: ardour_gui_test.py --format vst3|lv2 --bundle PATH [unittest arguments]
       (ORVANT_LOOK_FOLDER=DIR keeps a picture of the screen after each step)
"""
import argparse
import base64
import math
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ardour_host_test as headless  # noqa: E402
from desktop import Desktop, DesktopError, Window  # noqa: E402

FORMAT = None
BUNDLE = None
LOOK_FOLDER = os.environ.get("ORVANT_LOOK_FOLDER")
SESSION = "gui"
PLUGIN_WINDOW = r"ORVANT \(by ZANTORI AUDIO\)"
# The screens the two tests run on: an ordinary one, and a large one where every zoom fits.
SMALL_SCREEN, LARGE_SCREEN = (1280, 1024), (2560, 1600)

# The faceplate as designed, and where on it the tests reach: a spot of bare faceplate for its menu,
# the Mix knob's centre.
FACEPLATE = (413, 434)
BARE_FACEPLATE = (20, 420)
MIX_KNOB = (211, 258)
HUE_TRACK = (140, 265)
ZOOMS = ["1", "1.25", "1.5", "2"]   # in the order the window's Zoom menu offers them
STYLES = ["Canyon", "Cathedral", "Inferno"]
PRESETS = headless.EXPECTED["presets"]["names"]
PARAMETER_NAMES = {"style": "Style", "depth": "Immerse", "hue": "Hue", "expanse": "Expanse", "mix": "Mix",
                   "infernoDrive": "Inferno Drive"}

# Ardour's answers to its first-run questions: the Dummy backend started on its own; and no
# plug-in window opening by itself when a plug-in is added (the user opens it from the strip).
ARDOUR_UI_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="open-gui-after-adding-plugin" value="0"/>
  </UI>
</Ardour>
"""
# Ardour 8 warns of the locked-memory limit when its engine runs in real time (its Dummy backend
# does); the warning's own "do not show again" is this node.
ARDOUR_INSTANT = """<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
"""
ARDOUR_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""


def is_processor(rgb):
    """A plug-in's entry in a mixer strip (Ardour's dark theme: red-brown before the fader, olive
    green after it, where a press below the Fader inserts it)."""
    r, g, b = rgb
    before_fader = 70 <= r <= 200 and r > 1.6 * g and r > 1.6 * b and abs(g - b) < 12
    after_fader = 60 <= g <= 200 and g > 1.1 * r and r > 1.1 * b and g - b > 12
    return before_fader or after_fader


def is_fader(rgb):
    """The strip's Fader entry: blue."""
    r, g, b = rgb
    return b > r + 40 and b > 90 and g > r


def is_undrawn(rgb):
    """Black or nearly: what shows where nothing drew (JUCE's wrapper and X fill such space black)."""
    return max(rgb) < 40


def plain_value(parameter_id, normalised):
    """A VST3 control's normalised value in the parameter's own units."""
    if parameter_id == "style":
        return normalised * 2.0
    if parameter_id == "infernoDrive":
        return 1.0 + 9.0 * normalised * normalised
    return normalised


class SavedSession:
    """What a session file holds for ORVANT: Ardour's controls, the plug-in's own state, the preset
    Ardour names."""

    def __init__(self, session_dir):
        path = os.path.join(session_dir, SESSION + ".ardour")
        root = ElementTree.parse(path).getroot()
        processor = next(p for p in root.iter("Processor") if p.get("name") == "ORVANT")
        self.host = {}
        for control in processor.iter("Controllable"):
            for parameter_id, name in PARAMETER_NAMES.items():
                if control.get("name") == name:
                    value = float(control.get("value"))
                    self.host[parameter_id] = plain_value(parameter_id, value) if FORMAT == "vst3" else value
        state = processor.find(FORMAT)
        self.last_preset = state.get("last-preset-label")
        if FORMAT == "vst3":
            blob = base64.b64decode(state.find("chunk").text)
            self.plugin = headless.values_in_plugin_state(blob[blob.index(b"VC2!"):])
        else:
            self.plugin = headless.latest_lv2_state(session_dir)


class ArdourGui:
    """Ardour's GUI on a desktop, in a scratch home with ORVANT installed in one format."""

    def __init__(self, scratch, desktop):
        self.scratch, self.desktop = scratch, desktop
        self.headless = headless.Ardour(scratch, FORMAT, BUNDLE)
        config = os.path.join(self.headless.home, ".config", headless.ARDOUR_CONFIG_FOLDER)
        for name, text in (("config", ARDOUR_CONFIG), ("ui_config", ARDOUR_UI_CONFIG), ("instant.xml", ARDOUR_INSTANT)):
            with open(os.path.join(config, name), "w", encoding="utf-8") as file:
                file.write(text)
        open(os.path.join(config, ".a%d" % headless.ARDOUR_VERSION), "w").close()   # been here before: no first-run wizard
        shutil.rmtree(os.path.join(config, "scripts"), ignore_errors=True)
        # Only ORVANT among the plug-ins, so that its maker is the last in Ardour's "By Creator" menu.
        lonely = os.path.join(scratch, "no-plugins")
        os.makedirs(lonely)
        self.environment = {key: self.headless.environment[key] for key in ("HOME", "ORVANT_ANNOUNCEMENTS_SERVER")}
        self.environment["LV2_PATH"] = os.path.dirname(BUNDLE) if FORMAT == "lv2" else lonely
        self.session_dir = os.path.join(scratch, SESSION)
        step = self.headless.run_step("new-track.lua", SESSION)
        if step.crashed or step.exit_code != 0:
            raise DesktopError("the session could not be made: " + step.summary())
        self.process = None

    def keep(self, name):
        self.desktop.keep("%s-%s" % (FORMAT, name))

    # -- Ardour itself -------------------------------------------------------------------------
    def start(self):
        self.process = self.desktop.start(["ardour", "-a", "-n", os.path.join(self.session_dir, SESSION + ".ardour")],
                                          log=os.path.join(self.scratch, "ardour-%d.log" % time.monotonic_ns()),
                                          **self.environment)
        self.main = self.desktop.wait_for_window(r"^\*?%s - Ardour$" % SESSION, 120)
        # The session is loaded when its window shows; anything a plug-in queued while it was
        # restored has come and gone a moment later.
        time.sleep(1.5)

    def save(self):
        before = os.path.getmtime(os.path.join(self.session_dir, SESSION + ".ardour"))
        self.main.activate()
        self.desktop.key("ctrl+s")
        self.desktop.wait_until(lambda: os.path.getmtime(os.path.join(self.session_dir, SESSION + ".ardour")) > before,
                                30, "Ardour did not save the session")
        time.sleep(0.5)

    def quit(self):
        self.main.activate()
        self.desktop.key("ctrl+q")
        try:
            self.process.wait(timeout=60)
        except Exception:
            Desktop.stop(self.process)
            raise
        self.process = None

    def stop(self):
        if self.process is not None:
            Desktop.stop(self.process)
            self.process = None

    # -- the mixer strip -----------------------------------------------------------------------
    def show_mixer(self):
        """Alt+M toggles Ardour's window between its editor and its mixer (a reopened session
        comes back with whichever was shown)."""
        self.main.activate()
        for _ in range(2):
            if self.find_in_main(is_fader):
                break
            self.desktop.key("alt+m")
            try:
                self.desktop.wait_until(lambda: self.find_in_main(is_fader), 5, "no mixer strip yet")
            except DesktopError:
                continue
        return self.desktop.wait_until(lambda: self.find_in_main(is_fader), 10, "no mixer strip with a Fader")

    def find_in_main(self, matches):
        boxes = self.desktop.screenshot().regions(self.main.info(), matches)
        return [b for b in boxes if b[2] > 3 * b[3] and b[3] >= 8]

    def insert_orvant(self):
        """New Plugin > By Creator > ZANTORI AUDIO > ORVANT, from the strip's processor box."""
        fader = self.show_mixer()[0]
        self.desktop.popup_after(lambda: self.desktop.click(fader[0] + fader[2] // 2, fader[1] + fader[3] + 24, button=3))
        self.desktop.key("Down", "Right", "Down", "Down", "Down", "Right", "Up", "Right")
        self.keep("insert-menu")
        self.desktop.key("Return")
        self.desktop.wait_until(lambda: self.find_in_main(is_processor), 30, "ORVANT did not appear in the strip")
        self.keep("inserted")

    def open_window(self):
        """Double-clicks ORVANT in the strip; a session saved with the window open reopens it."""
        already = self.desktop.windows(PLUGIN_WINDOW)
        if already:
            self.window = already[0]
            self.toolbar = self.window.size()[1] - round(FACEPLATE[1] * self.zoom())
            return self.window
        if not self.find_in_main(is_processor):
            self.show_mixer()
        entry = self.desktop.wait_until(lambda: self.find_in_main(is_processor), 30, "no ORVANT in the strip")[0]
        self.desktop.click(entry[0] + entry[2] // 2, entry[1] + entry[3] // 2, repeat=2)
        self.window = self.desktop.wait_for_window(PLUGIN_WINDOW, 30)
        self.toolbar = self.window.size()[1] - round(FACEPLATE[1] * self.zoom())
        time.sleep(1)   # the opening rise
        self.keep("window-open")
        return self.window

    # -- the plug-in's window ------------------------------------------------------------------
    def zoom(self):
        settings = os.path.join(self.headless.home, ".config", "ORVANT", "settings.xml")
        if not os.path.exists(settings):
            return 1.0
        with open(settings, encoding="utf-8") as file:
            return float(re.search(r'zoom="([0-9.]+)"', file.read()).group(1))

    def on_faceplate(self, design_point):
        """A point of the faceplate on the screen: it fills the window below Ardour's toolbar,
        centred where the window is wider."""
        x, y, w, h = self.window.info()
        scale = self.zoom()
        return (int(x + (w - FACEPLATE[0] * scale) / 2 + design_point[0] * scale),
                int(y + h - FACEPLATE[1] * scale + design_point[1] * scale))

    def plugin_area(self):
        x, y, w, h = self.window.info()
        return (x, y + self.toolbar, w, h - self.toolbar)

    def window_menu(self, *keys, attempts=3):
        """Opens the window's menu and presses `keys` in it; each "Right" waits for its submenu, so
        a busy machine's slow menu takes no key meant for the next one. Now and then a submenu
        opened from the keyboard drops the keys that follow (the pointer rests on its parent), so
        a menu left open is closed and the keys pressed again: every choice here is one that may
        be made twice."""
        for attempt in range(attempts):
            try:
                self.press_in_window_menu(keys)
                return
            except DesktopError:
                if attempt == attempts - 1:
                    raise
                self.desktop.key(*(["Escape"] * (1 + keys.count("Right"))))
                self.desktop.wait_for_no_popup()

    def press_in_window_menu(self, keys):
        x, y = self.on_faceplate(BARE_FACEPLATE)
        self.desktop.popup_after(lambda: self.desktop.click(x, y, button=3))
        menus = 1
        for key in keys:
            self.desktop.key(key)
            if key == "Right":
                menus += 1
                self.desktop.wait_for_menus(menus)
        self.desktop.wait_for_no_popup(timeout=5)

    def menu_at(self, design_point):
        """Right-clicks the faceplate there: the menu's bounds and the pointer, then the menu closed.
        No tooltip of Ardour's shows over the plug-in's own window, so any new window is the menu."""
        x, y = self.on_faceplate(design_point)
        self.desktop.popup_after(lambda: self.desktop.click(x, y, button=3), smallest=20)
        menu = self.desktop.menus_among(self.desktop.top_windows() - self.desktop.before_popup)[0]
        bounds = Window(self.desktop, int(menu)).info()
        self.desktop.key("Escape")
        self.desktop.wait_for_no_popup()
        return bounds, (x, y)

    def choose_in_window(self, preset):
        style, name = preset.split(": ") if ": " in preset else ("Canyon", preset)
        in_style = [p for p in PRESETS if p.startswith(style + ":")]
        self.window_menu(*(["Down"] * (2 + STYLES.index(style)) + ["Right"] + ["Down"] * in_style.index(preset) + ["Return"]))
        self.keep("window-chose-" + name.replace(" ", "-"))

    def set_zoom(self, zoom):
        self.window_menu("Down", "Right", *(["Down"] * ZOOMS.index(zoom)), "Return")
        self.desktop.wait_until(lambda: abs(self.zoom() - float(zoom)) < 1.0e-3, 10, "the zoom was not taken")

    def choose_in_host(self, preset):
        """Ardour's preset menu lists the presets by name, and opens on the one chosen last."""
        x, y = self.preset_dropdown()
        self.desktop.popup_after(lambda: self.desktop.click(x, y))
        self.desktop.key(*(["Home"] + ["Down"] * sorted(PRESETS).index(preset) + ["Return"]), delay=0.08)
        self.desktop.wait_for_no_popup()
        time.sleep(0.5)
        self.keep("host-chose-" + preset.split(": ")[-1].replace(" ", "-"))

    def preset_dropdown(self):
        """The widest control of Ardour's toolbar above the plug-in: its preset menu."""
        x, y, w, _ = self.window.info()
        edges = [b for b in self.desktop.screenshot().regions((x, y, w, self.toolbar), lambda p: max(p) < 40, step=1)
                 if b[3] == 1]
        widest = max(b[2] for b in edges)
        lines = sorted(b for b in edges if b[2] == widest)
        return lines[0][0] + widest // 2, (lines[0][1] + lines[-1][1]) // 2

    def wheel_mix(self, notches):
        x, y = self.on_faceplate(MIX_KNOB)
        self.desktop.xdotool("mousemove", "--sync", str(x), str(y))
        for _ in range(abs(notches)):
            self.desktop.xdotool("click", "4" if notches > 0 else "5")
            time.sleep(0.05)
        time.sleep(0.5)

    def undrawn_pixels(self):
        """Where in the plug-in's part of the window nothing drew (a sample of every other pixel),
        with the pointer away from Ardour's toolbar and its tooltips."""
        x0, y0, w, h = self.plugin_area()
        self.desktop.xdotool("mousemove", "--sync", str(x0 + w // 2), str(y0 + h - 4))
        time.sleep(1.0)
        shot = self.desktop.screenshot()
        return [(x - x0, y - y0) for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2)
                if 0 <= x < shot.width and 0 <= y < shot.height and is_undrawn(shot.pixel(x, y))]


class ArdourWindow(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-ardour-gui-")
        screen = LARGE_SCREEN if self._testMethodName == "test_the_window_follows_every_zoom_and_fills_the_space_it_is_given" else SMALL_SCREEN
        self.desktop = Desktop(*screen, keep_folder=LOOK_FOLDER).__enter__()
        self.ardour = ArdourGui(self.scratch, self.desktop)

    def tearDown(self):
        self.ardour.stop()
        self.desktop.__exit__(None, None, None)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def reopen_and_compare(self, saved, what):
        """Ardour quit, the session opened again and saved as it came back: every value as saved."""
        self.ardour.quit()
        self.ardour.start()
        self.ardour.save()
        reopened = SavedSession(self.ardour.session_dir)
        for parameter_id, value in saved.plugin.items():
            self.assertAlmostEqual(reopened.plugin[parameter_id], value, places=5,
                                   msg="%s: the plug-in's %s after reopening" % (what, parameter_id))
            self.assertAlmostEqual(reopened.host[parameter_id], value, places=4,
                                   msg="%s: Ardour's %s after reopening" % (what, parameter_id))
        self.assertEqual(reopened.last_preset, saved.last_preset, what)
        return reopened

    def save_and_check(self, expected, preset_named, what):
        self.ardour.save()
        saved = SavedSession(self.ardour.session_dir)
        for parameter_id, value in expected.items():
            self.assertAlmostEqual(saved.plugin[parameter_id], value, places=4, msg="%s: saved %s" % (what, parameter_id))
            self.assertAlmostEqual(saved.host[parameter_id], value, places=4, msg="%s: Ardour's %s" % (what, parameter_id))
        for parameter_id, value in saved.plugin.items():
            self.assertAlmostEqual(saved.host[parameter_id], value, places=4, msg="%s: Ardour's %s" % (what, parameter_id))
        if FORMAT == "vst3":
            # The window's choice reaches Ardour's preset display; an LV2 cannot tell its host.
            self.assertEqual(saved.last_preset, preset_named, what)
        return saved

    def test_a_project_reopens_as_saved_after_presets_from_both_menus_and_an_edit(self):
        self.ardour.start()
        self.ardour.insert_orvant()
        self.ardour.open_window()

        # Ardour's menu, then the window's, then Mix wheeled down ten notches of 1 %.
        self.ardour.choose_in_host("Cathedral: Stone Nave")
        self.ardour.choose_in_window("Inferno: Ember Room")
        self.ardour.wheel_mix(-10)
        saved = self.save_and_check({"style": 2.0, "mix": 0.2}, "Inferno: Ember Room", "host's menu, window's, edit")
        reopened = self.reopen_and_compare(saved, "host's menu, window's, edit")

        # Reopened: the window's menu, then Ardour's, then Mix wheeled up.
        self.ardour.open_window()
        self.ardour.choose_in_window("Inferno: Scorched Plate")
        self.ardour.choose_in_host("Cathedral: Candlelit Chapel")
        self.ardour.wheel_mix(10)
        saved = self.save_and_check({"style": 1.0, "mix": 0.4}, "Cathedral: Candlelit Chapel", "window's menu, host's, edit")
        self.assertNotEqual(saved.plugin, reopened.plugin)
        self.reopen_and_compare(saved, "window's menu, host's, edit")

    def test_the_window_follows_every_zoom_and_fills_the_space_it_is_given(self):
        self.ardour.start()
        self.ardour.insert_orvant()
        window = self.ardour.open_window()
        toolbar = self.ardour.toolbar

        menus = {}
        for zoom in ["1.5", "2", "1.25", "1"]:
            self.ardour.set_zoom(zoom)
            wanted = (math.ceil(FACEPLATE[0] * float(zoom) - 1.0e-3), math.ceil(FACEPLATE[1] * float(zoom) - 1.0e-3) + toolbar)
            size = self.desktop.wait_for_size(window, lambda w, h: (w, h) == wanted)
            self.ardour.keep("zoom-" + zoom)
            self.assertEqual(size, wanted, "Ardour's window at %s" % zoom)
            self.assertEqual(self.ardour.undrawn_pixels(), [], "black or blank in the plug-in's part at %s" % zoom)
            if zoom in ("1", "2"):
                menus[zoom] = [self.ardour.menu_at(BARE_FACEPLATE), self.ardour.menu_at(HUE_TRACK)]

        # Both menus open where the pointer is (one of their corners there: below it, or above it
        # where the screen has no room below) and are drawn at the window's scale.
        for zoom, opened in menus.items():
            for (x, y, w, h), (px, py) in opened:
                nearest = min(math.hypot(cx - px, cy - py) for cx in (x, x + w) for cy in (y, y + h))
                self.assertLess(nearest, 24, "a menu at %s opened at %s, the pointer at %s" % (zoom, (x, y, w, h), (px, py)))
        for small, large in zip(menus["1"], menus["2"]):
            self.assertAlmostEqual(large[0][3] / small[0][3], 2.0, delta=0.3, msg="a menu's height at 200 %")

        # A long preset name widens Ardour's toolbar, and with it the window: the faceplate fills it.
        self.ardour.choose_in_host("Cathedral: Choir Loft Shimmer")
        width, height = self.desktop.wait_for_size(window, lambda w, h: w > FACEPLATE[0])
        self.assertGreater(width, FACEPLATE[0], "the long name did not widen Ardour's window")
        self.assertEqual(self.ardour.undrawn_pixels(), [], "black or blank beside the faceplate")


def main():
    global FORMAT, BUNDLE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=["vst3", "lv2"], required=True)
    parser.add_argument("--bundle", required=True)
    options, rest = parser.parse_known_args()
    FORMAT, BUNDLE = options.format, os.path.abspath(options.bundle)
    headless.FORMAT = FORMAT
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
