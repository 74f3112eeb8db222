#!/usr/bin/env python3
"""The Standalone as a Linux musician runs it: on a desktop (Xvfb with a window manager) beside a
JACK server (the dummy driver: no sound card), started from a fresh home. It joins the server with
its ports, keeps its input muted against feedback until the user unmutes it, and then a click sent
into it comes out with a reverb's tail.

Usage: standalone_test.py --app PATH [unittest arguments]
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop import Desktop  # noqa: E402

APP = None
RATE = 48000
CLICKS_PER_MINUTE = 20          # one click every three seconds
RECORD_SECONDS = 5


def wav_channels(path):
    """A 16-bit PCM WAV file's samples in -1..1, one list per channel."""
    with open(path, "rb") as file:
        data = file.read()
    position, channels, frames = 12, 0, b""
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        if chunk == b"fmt ":
            channels = struct.unpack("<H", data[position + 10:position + 12])[0]
        elif chunk == b"data":
            frames = data[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    return [[s / 32768.0 for s in samples[c::channels]] for c in range(channels)]


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


class Standalone(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = "orvant-standalone-%d" % os.getpid()
        cls.jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", cls.server, "-d", "dummy", "-r", str(RATE), "-p", "256"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.jack_environment = dict(os.environ, JACK_DEFAULT_SERVER=cls.server)
        deadline = time.monotonic() + 15
        while subprocess.run(["jack_lsp"], env=cls.jack_environment, capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("the JACK server did not start")
            time.sleep(0.2)

    @classmethod
    def tearDownClass(cls):
        cls.jackd.terminate()
        cls.jackd.wait(timeout=10)

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-standalone-")
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(os.path.join(self.home, ".config"))

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def jack(self, *command, **options):
        return subprocess.run(list(command), env=self.jack_environment, capture_output=True, text=True, timeout=60, **options)

    def unmute_input(self):
        """What the Settings dialog's "Mute audio input" box leaves in the settings when unticked."""
        with open(os.path.join(self.home, ".config", "ORVANT.settings"), "w", encoding="utf-8") as file:
            file.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="0"/>\n</PROPERTIES>\n')

    def start_app(self, desktop):
        app = desktop.start([APP], log=os.path.join(self.scratch, "app.log"), HOME=self.home,
                            JACK_DEFAULT_SERVER=self.server, ORVANT_ANNOUNCEMENTS_SERVER="http://127.0.0.1:9")
        return app, desktop.wait_for_window("^ORVANT$", 60, pid=app.pid)

    def play_a_click_through(self, desktop):
        """Starts the Standalone, waits for its window and its ports, sends clicks into its inputs
        and records its outputs; returns the recorded channels and its ports."""
        app, window = self.start_app(desktop)
        desktop.wait_until(lambda: "ORVANT:out_2" in self.jack("jack_lsp").stdout, 30, "the Standalone made no JACK ports")
        width, height = desktop.wait_for_size(window, lambda w, h: w >= 413 and h >= 434)
        self.assertGreaterEqual((width, height), (413, 434), "the window is smaller than the faceplate")
        ports = self.jack("jack_lsp").stdout.split()

        metronome = subprocess.Popen(["jack_metro", "-n", "click", "-b", str(CLICKS_PER_MINUTE), "-D", "5", "-A", "0.8"],
                                     env=self.jack_environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            desktop.wait_until(lambda: any(p.startswith("click:") for p in self.jack("jack_lsp").stdout.split()), 15,
                               "the click's port did not appear")
            click = next(p for p in self.jack("jack_lsp").stdout.split() if p.startswith("click:"))
            for port in ("ORVANT:in_1", "ORVANT:in_2"):
                self.jack("jack_connect", click, port)
            recording = os.path.join(self.scratch, "out.wav")
            self.jack("jack_rec", "-f", recording, "-d", str(RECORD_SECONDS), "ORVANT:out_1", "ORVANT:out_2")
        finally:
            metronome.terminate()
            metronome.wait(timeout=10)
            desktop.keep("standalone")
            self.assertIsNone(app.poll(), "the Standalone ended while it played")
            Desktop.stop(app)
        return wav_channels(recording), ports

    def test_it_joins_the_jack_server_and_keeps_its_input_muted_until_unmuted(self):
        with Desktop(1280, 1024) as desktop:
            channels, ports = self.play_a_click_through(desktop)
        for port in ("ORVANT:in_1", "ORVANT:in_2", "ORVANT:out_1", "ORVANT:out_2"):
            self.assertIn(port, ports)
        self.assertEqual(len(channels), 2)
        self.assertLess(max(abs(s) for channel in channels for s in channel), 1.0e-4, "a muted input reached the output")

    def test_an_unmuted_input_comes_out_with_a_reverbs_tail(self):
        self.unmute_input()
        with Desktop(1280, 1024) as desktop:
            channels, _ = self.play_a_click_through(desktop)
        # The clicks are three seconds apart and last 5 ms: every stretch of a tenth of a second
        # from one click to the next holds the tail (Canyon's 13.75 s decay), and both sides carry it.
        loudest = max(range(len(channels[0])), key=lambda i: abs(channels[0][i]))
        self.assertGreater(abs(channels[0][loudest]), 0.01, "nothing came out")
        for channel in channels:
            for start in range(loudest + RATE // 10, min(len(channel), loudest + 3 * RATE) - RATE // 10, RATE // 10):
                self.assertGreater(rms(channel[start:start + RATE // 10]), 1.0e-4,
                                   "no tail %.1f s after the click" % ((start - loudest) / RATE))

    def test_its_window_follows_the_zoom_the_user_chose(self):
        os.makedirs(os.path.join(self.home, ".config", "ORVANT"))
        with open(os.path.join(self.home, ".config", "ORVANT", "settings.xml"), "w", encoding="utf-8") as file:
            file.write('<ORVANTSettings zoom="2"/>\n')
        with Desktop(2560, 1600) as desktop:
            app, window = self.start_app(desktop)
            try:
                # 826 x 868 for the faceplate, under the window's own bar of buttons.
                width, height = desktop.wait_for_size(window, lambda w, h: w >= 826 and h >= 868)
                desktop.keep("standalone-zoomed")
                self.assertGreaterEqual((width, height), (826, 868), "the window did not grow with the zoom")
            finally:
                Desktop.stop(app)


def main():
    global APP
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    options, rest = parser.parse_known_args()
    APP = os.path.abspath(options.app)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
