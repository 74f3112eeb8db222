#!/usr/bin/env python3
"""ORVANT's LV2 in jalv, the LV2 reference host, on a JACK server of its own (dummy driver): values
given on jalv's command line reach the plug-in itself (read back from the state jalv.gtk3 saves with
its own Save command, with the plug-in's window open), the window opens at the editor's size in
jalv.gtk3 under a real X server (Xvfb), and jalv exits cleanly.

Usage: jalv_test.py --bundle PATH [unittest arguments]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ardour_host_test import juce_base64_decode, values_in_plugin_state  # noqa: E402
from desktop import Desktop, DesktopError  # noqa: E402

PLUGIN_URI = "urn:zantori-audio:orvant"
BUNDLE = None
LOOK_FOLDER = os.environ.get("ORVANT_LOOK_FOLDER")   # where to keep pictures of the screen, to look at
WINDOW_SECONDS = 4

# jalv.gtk3 with the window open, then its File > Save (ctrl+s) into a folder, then an interrupt:
# jalv ends as on a user's ctrl+c and prints its exit status. The save dialog takes a typed path.
JALV_GTK_SAVE = """
jalv.gtk3 {controls} {uri} > "$SCRATCH/jalv.log" 2>&1 &
pid=$!
sleep {window_seconds}
window=$(xdotool search --onlyvisible --pid $pid --name ORVANT | head -1)
xwininfo -root -tree > "$SCRATCH/windows.txt"
xdotool windowfocus --sync "$window" key ctrl+s
sleep 2
dialog=$(xdotool search --onlyvisible --pid $pid --name "Save State" | head -1)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$SCRATCH/saved"
sleep 0.5
xdotool key Return
for i in $(seq 100); do [ -f "$SCRATCH/saved/state.ttl" ] && break; sleep 0.1; done
sleep 0.5
kill -INT $pid
wait $pid
echo "jalv exit status $?"
"""



def state_in(folder):
    """The port values jalv saved, and the values in the plug-in's own state beside them."""
    with open(os.path.join(folder, "state.ttl"), encoding="utf-8") as ttl:
        text = ttl.read()
    ports = {symbol: float(value) for symbol, value in
             re.findall(r'lv2:symbol "(\w+)" ;\s+pset:value ([-0-9.eE]+)', text)}
    state_string = re.search(r':StateString>\s+"([^"]+)"', text).group(1)
    return ports, values_in_plugin_state(juce_base64_decode(state_string))


def suil_holds_windows_in_gtk_units():
    """suil 0.10.22 with GTK 3.24.49 (Debian 13) keeps an X11 plug-in window at its allocation in
    GTK's units and grants it no other size: at a desktop scale of two, a quarter of jalv's space.
    Every X11 plug-in window is held so there; the faceplate must then show whole in it."""
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libsuil-0-0"], capture_output=True, text=True).stdout
    return bool(version) and subprocess.run(["dpkg", "--compare-versions", version, "ge", "0.10.22"]).returncode == 0


SUIL_HOLDS_WINDOWS_IN_GTK_UNITS = suil_holds_windows_in_gtk_units()


class Jalv(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = "orvant-test-%d" % os.getpid()
        cls.jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", cls.server, "-d", "dummy", "-r", "48000", "-p", "256"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        cls.environment = dict(os.environ, JACK_DEFAULT_SERVER=cls.server,
                               LV2_PATH=os.path.dirname(BUNDLE) + ":/usr/lib/lv2",
                               ORVANT_ANNOUNCEMENTS_SERVER="http://127.0.0.1:9")

    @classmethod
    def tearDownClass(cls):
        cls.jackd.terminate()
        cls.jackd.wait(timeout=10)

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-jalv-")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def run_jalv_gtk(self, controls):
        script = JALV_GTK_SAVE.format(controls=" ".join("-c %s=%s" % c for c in controls), uri=PLUGIN_URI,
                                      window_seconds=WINDOW_SECONDS)
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script],
                             env=dict(self.environment, SCRATCH=self.scratch), capture_output=True, text=True,
                             timeout=120)
        with open(os.path.join(self.scratch, "jalv.log"), encoding="utf-8", errors="replace") as log:
            self.jalv_log = log.read()
        return run

    def test_values_on_the_command_line_reach_the_plugin_with_its_window_open(self):
        run = self.run_jalv_gtk([("mix", "0.3"), ("style", "2")])
        self.assertIn("jalv exit status 0", run.stdout, "jalv did not exit cleanly:\n" + self.jalv_log[-2000:])
        with open(os.path.join(self.scratch, "windows.txt"), encoding="utf-8") as windows:
            self.assertIn("413x434", windows.read(), "no window of the editor's size")

        ports, plugin = state_in(os.path.join(self.scratch, "saved"))
        # jalv's own values: the window wrote none of the plug-in's older values over them.
        self.assertAlmostEqual(ports["mix"], 0.3, places=5)
        self.assertEqual(ports["style"], 2.0)
        # The plug-in's own: it took them.
        self.assertAlmostEqual(plugin["mix"], 0.3, places=5)
        self.assertEqual(plugin["style"], 2.0)
        self.assertAlmostEqual(plugin["hue"], 0.45, places=5, msg="the others keep their defaults")

    def test_the_whole_faceplate_fills_jalvs_window_on_every_desktop(self):
        # Ordinary screens with a window manager, at a desktop scale of 1 and 2 (GDK_SCALE, which
        # jalv.gtk3 lays its window out by) and the user's zoom: the window fills the space jalv
        # makes, jalv's window is on the screen whole, and nothing in it is left black. Where the
        # screen cannot hold the zoom, a smaller one (never below the desktop's scale).
        cases = [(1280, 1024, 1, "1", (413, 434)), (1280, 1024, 2, "1", (826, 868)),
                 (2560, 1600, 1, "1", (413, 434)), (2560, 1600, 2, "1", (826, 868)),
                 (2560, 1600, 2, "1.25", (1034, 1086)), (1280, 1024, 2, "1.25", None)]
        for width, height, scale, zoom, size in cases:
            with self.subTest(screen="%dx%d" % (width, height), gdk_scale=scale, zoom=zoom):
                space, ours, window, undrawn = self.open_window_on_a_desktop(width, height, scale, zoom)
                if scale > 1 and SUIL_HOLDS_WINDOWS_IN_GTK_UNITS:
                    # The faceplate whole in the window suil holds, at the top left of the space.
                    self.assertEqual(ours, space[:2] + (space[2] // scale, space[3] // scale), "not the window suil holds")
                else:
                    self.assertEqual(ours, space, "the window does not fill jalv's space")
                if size is not None:
                    self.assertEqual(space[2:], size)
                else:
                    self.assertGreaterEqual(space[2:], (826, 868), "smaller than the desktop's scale")
                x, y, w, h = window
                self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
                                "jalv's window %s is not on the %dx%d screen whole" % (window, width, height))
                self.assertEqual(undrawn, [], "black or blank in the window")

    def open_window_on_a_desktop(self, width, height, scale, zoom):
        """jalv.gtk3 with the window open: the space jalv made for it, the window, jalv's own window
        (absolute bounds), and where in the window nothing drew."""
        settings = os.path.join(self.scratch, "config", "ORVANT")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "settings.xml"), "w", encoding="utf-8") as f:
            f.write('<ORVANTSettings zoom="%s"/>\n' % zoom)
        with Desktop(width, height, scale=scale, keep_folder=LOOK_FOLDER) as desktop:
            jalv = desktop.start(["jalv.gtk3", PLUGIN_URI], log=os.path.join(self.scratch, "jalv.log"),
                                 XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
                                 **{k: self.environment[k] for k in ("JACK_DEFAULT_SERVER", "LV2_PATH", "ORVANT_ANNOUNCEMENTS_SERVER")})
            window = desktop.wait_for_window("ORVANT", 60, pid=jalv.pid)

            def spaces():
                """jalv's space for the window (suil's plug, named after jalv) and the window in it."""
                found = window.descendants()
                for i, (_, name, depth, bounds) in enumerate(found):
                    if name == "jalv.gtk3" and i + 1 < len(found) and found[i + 1][2] == depth + 1:
                        return bounds, found[i + 1][3]
                return None

            try:
                plug, ours = desktop.wait_until(lambda: (lambda s: s if s and s[0] == s[1] else None) (spaces()), 20,
                                                "the window never filled jalv's space")
            except DesktopError:
                plug, ours = spaces() or ((0, 0, 0, 0), (0, 0, 0, 0))
            time.sleep(1.5)   # the opening rise
            desktop.keep("jalv-%dx%d-gdk%d-zoom%s" % (width, height, scale, zoom))
            shot = desktop.screenshot()
            x0, y0, w, h = ours
            undrawn = [(x - x0, y - y0) for y in range(y0, y0 + h, 3) for x in range(x0, x0 + w, 3)
                       if 0 <= x < width and 0 <= y < height and max(shot.pixel(x, y)) < 40]
            frame = window.info()
            Desktop.stop(jalv)
        return plug, ours, frame, undrawn[:20]

    def test_the_console_host_sets_the_controls_and_exits_cleanly(self):
        run = subprocess.run(["jalv", "-c", "mix=0.3", "-c", "style=2", PLUGIN_URI], input="controls\n",
                             env=self.environment, capture_output=True, text=True, timeout=60)
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        self.assertNotIn("unknown control", output)
        controls = dict(re.findall(r"^(?:> )?(\w+) = ([-0-9.]+)$", output, re.M))
        self.assertEqual(float(controls.get("mix", "nan")), 0.3, output)
        self.assertEqual(float(controls.get("style", "nan")), 2.0, output)


def main():
    global BUNDLE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True)
    options, rest = parser.parse_known_args()
    BUNDLE = os.path.abspath(options.bundle)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
