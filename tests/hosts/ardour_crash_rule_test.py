#!/usr/bin/env python3
"""Which crashes the Ardour suite lets pass: only Ardour's own, never one with a frame of ours.
Small gdb outputs in the form the suite reads, taken from crashes seen here."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ardour_host_test import Step  # noqa: E402

HEAP_CHECK = """#5  0x1 in __GI___libc_fatal (message="free(): invalid pointer") at ./posix/libc_fatal.c:165
#6  0x2 in malloc_printerr (str="free(): invalid pointer") at ./malloc/malloc.c:5664
#7  free_check (mem=0x5) at ./malloc/malloc-check.c:228
"""
TEARDOWN = "#10 0x3 in ARDOUR::PortExportChannel::~PortExportChannel() () at /usr/lib/ardour7/libardour.so.3\n"
LUA_ALLOCATION = "#4  0x4 in lua_newuserdata ()\n#5  0x5 in ARDOUR::LuaAPI::simple_export(lua_State*) () at libardour.so.3\n"
OUR_FRAME = "#11 0x6 in orvant::ORVANTAudioProcessor::processBlock(juce::AudioBuffer<float>&) () at ORVANT.so\n"
FIRST_EXPORT_DONE = "step opened\nstep exporting\nstep exported first\nstep exporting\n"
FIRST_EXPORT_RUNNING = "step opened\nstep exporting\n"


def gdb_output(steps, signal, crashed_thread):
    return (steps + "\nThread 7 received signal %s, Aborted.\n" % signal
            + "\nCRASHED-THREAD\n" + crashed_thread + "\nALL-THREADS\n")


class ArdoursOwnCrash(unittest.TestCase):
    def test_which_crashes_pass(self):
        cases = [
            ("its export teardown", FIRST_EXPORT_RUNNING, "SIGABRT", HEAP_CHECK + TEARDOWN, True),
            ("a heap check after an export", FIRST_EXPORT_DONE, "SIGSEGV", HEAP_CHECK + LUA_ALLOCATION, True),
            ("a heap check before any export finished", FIRST_EXPORT_RUNNING, "SIGSEGV", HEAP_CHECK + LUA_ALLOCATION, False),
            ("a frame of ours in the teardown", FIRST_EXPORT_DONE, "SIGABRT", HEAP_CHECK + TEARDOWN + OUR_FRAME, False),
            ("a frame of ours after an export", FIRST_EXPORT_DONE, "SIGSEGV", HEAP_CHECK + OUR_FRAME, False),
            ("a crash in no known place", FIRST_EXPORT_DONE, "SIGSEGV", LUA_ALLOCATION, False),
            ("another signal", FIRST_EXPORT_DONE, "SIGFPE", HEAP_CHECK + TEARDOWN, False),
        ]
        for what, steps, signal, thread, passes in cases:
            with self.subTest(what):
                step = Step(gdb_output(steps, signal, thread))
                self.assertTrue(step.crashed)
                self.assertEqual(step.ardours_own, passes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
