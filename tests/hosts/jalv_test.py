#!/usr/bin/env python3
"""ORVANT's LV2 in jalv, the LV2 reference host, on a JACK server of its own (dummy driver): a value
given on jalv's command line reaches the plug-in's control, and its window opens in jalv.gtk3 under
a real X server (Xvfb).

Usage: jalv_test.py --bundle PATH [unittest arguments]
"""
import argparse
import os
import re
import subprocess
import sys
import time
import unittest

PLUGIN_URI = "urn:zantori-audio:orvant"
BUNDLE = None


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

    def test_a_value_on_the_command_line_sets_the_control(self):
        run = subprocess.run(["jalv", "-c", "mix=0.3", "-c", "style=2", PLUGIN_URI], input="controls\n",
                             env=self.environment, capture_output=True, text=True, timeout=60)
        output = run.stdout + run.stderr
        self.assertNotIn("unknown control", output)
        controls = dict(re.findall(r"^(?:> )?(\w+) = ([-0-9.]+)$", output, re.M))
        self.assertEqual(float(controls.get("mix", "nan")), 0.3, output)
        self.assertEqual(float(controls.get("style", "nan")), 2.0, output)
        self.assertEqual(float(controls.get("hue", "nan")), 0.45, "the others keep their defaults")

    def test_the_window_opens_in_jalv_gtk3(self):
        script = ("jalv.gtk3 %s > /dev/null 2>&1 & pid=$!; sleep 4; xwininfo -root -tree; kill $pid; wait $pid" % PLUGIN_URI)
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script],
                             env=self.environment, capture_output=True, text=True, timeout=60)
        self.assertIn("413x434", run.stdout, "no window of the editor's size: " + run.stdout[-2000:])


def main():
    global BUNDLE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True)
    options, rest = parser.parse_known_args()
    BUNDLE = os.path.abspath(options.bundle)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
