#!/usr/bin/env python3
"""ORVANT's Debian package, as a user gets it: lintian's checks, then installed for real (with apt,
as root), found by hosts in the system's folders with no paths given (lv2ls, Ardour), rendering
through the installed plug-in, and purged again without a file left behind.

Usage: package_test.py --dist DIST_FOLDER [--build-dir BUILD_DIR] [unittest arguments]
"""
import argparse
import atexit
import glob
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from ardour_host_test import ARDOUR_ENVIRONMENT, ARDOUR_LIBRARIES, LUASESSION  # noqa: E402

PLUGIN_URI = "urn:zantori-audio:orvant"
DIST = None
BUILD_DIR = None
PREFIX = "/usr"
# Where the package must put things, as hosts and users look for them.
EXPECTED_FILES = [
    "/usr/lib/lv2/ORVANT.lv2/manifest.ttl", "/usr/lib/lv2/ORVANT.lv2/dsp.ttl", "/usr/lib/lv2/ORVANT.lv2/libORVANT.so",
    "/usr/lib/vst3/ORVANT.vst3/Contents/x86_64-linux/ORVANT.so",
    "/usr/bin/orvant-render", "/usr/bin/ORVANT",
    "/usr/share/doc/orvant/copyright", "/usr/share/doc/orvant/README.md", "/usr/share/doc/orvant/CHANGELOG.md",
    "/usr/share/doc/orvant/docs/user-guide.md", "/usr/share/doc/orvant/docs/privacy.md",
    "/usr/share/man/man1/orvant-render.1.gz",
]
# The environment of a user who has set no plug-in paths and has none in their home folder.
PLAIN = dict({name: value for name, value in os.environ.items() if name not in ("LV2_PATH", "VST3_PATH")},
             HOME=tempfile.mkdtemp(prefix="orvant-package-home-"))
atexit.register(shutil.rmtree, PLAIN["HOME"], True)


def project_version():
    with open(os.path.join(HERE, "..", "..", "..", "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project \(ORVANT VERSION ([0-9.]+)", cmake.read()).group(1)


def the_package(pattern):
    found = glob.glob(os.path.join(DIST, pattern))
    assert len(found) == 1, "expected one %s in %s, found %s" % (pattern, DIST, found)
    return found[0]


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


class Package(unittest.TestCase):
    def test_the_files_are_named_for_the_version(self):
        version = project_version()
        deb = the_package("*.deb")
        self.assertEqual(os.path.basename(deb), "orvant_%s_amd64.deb" % version)
        fields = run(["dpkg-deb", "--field", deb, "Package", "Version", "Section", "Depends"]).stdout
        self.assertIn("Version: %s\n" % version, fields)
        self.assertIn("Section: sound\n", fields)
        self.assertIn("libc6", fields, "the dependencies come from the binaries' own libraries")

    def test_lintian_finds_no_error(self):
        report = run(["lintian", "--tag-display-limit", "0", the_package("*.deb")])
        tags = [line for line in report.stdout.splitlines() if re.match(r"^[EWI]: ", line)]
        print("\n  lintian: " + ("; ".join(tags) if tags else "no tags"))
        self.assertEqual([tag for tag in tags if tag.startswith("E: ")], [], report.stdout)

    def test_the_tarball_holds_the_packages_tree(self):
        # The package's files under /usr, the tarball's under its one top folder (a prefix).
        listing = run(["dpkg-deb", "--contents", the_package("*.deb")]).stdout
        in_deb = {line.split()[-1][len("./usr/"):] for line in listing.splitlines() if not line.endswith("/")}
        with tarfile.open(the_package("*.tar.gz")) as tarball:
            in_tar = {member.name.split("/", 1)[1] for member in tarball.getmembers() if member.isfile()}
        self.assertIn("lib/vst3/ORVANT.vst3/Contents/x86_64-linux/ORVANT.so", in_deb)
        self.assertEqual(in_deb, in_tar)


@unittest.skipUnless("--build-dir" in sys.argv, "no build folder given")
class InstalledByCMake(unittest.TestCase):
    def test_a_home_folder_prefix_gets_the_same_tree_and_the_tool_finds_its_plugin(self):
        prefix = tempfile.mkdtemp(prefix="orvant-prefix-")
        try:
            install = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix, "--strip"])
            self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
            for path in EXPECTED_FILES:
                self.assertTrue(os.path.isfile(prefix + path[len(PREFIX):]), path)
            version = run([os.path.join(prefix, "bin", "orvant-render"), "--version"], env=PLAIN).stdout
            self.assertIn("(VST3) at %s/lib/vst3/ORVANT.vst3" % prefix, version)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


@unittest.skipUnless(os.geteuid() == 0, "installing the package needs root (CI runs as root)")
class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.purge()
        # As a user installs it: apt resolves its dependencies under this release's names.
        installed = run(["apt-get", "install", "-y", "--no-install-recommends", the_package("*.deb")],
                        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        assert installed.returncode == 0, installed.stdout + installed.stderr
        cls.files = [path for path in run(["dpkg", "-L", "orvant"]).stdout.splitlines() if os.path.isfile(path)]

    @classmethod
    def tearDownClass(cls):
        cls.purge()

    @staticmethod
    def purge():
        if run(["dpkg", "-s", "orvant"]).returncode == 0:
            run(["dpkg", "--purge", "orvant"])

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-package-")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def test_the_files_land_where_hosts_and_users_look(self):
        for path in EXPECTED_FILES:
            self.assertIn(path, self.files)

    def test_no_binary_names_the_checkout_it_was_built_in(self):
        # A shipped binary that reads from the build machine's folders works only there.
        checkout = os.path.realpath(os.path.join(HERE, "..", "..", "..")).encode()
        for path in ("/usr/lib/lv2/ORVANT.lv2/libORVANT.so", "/usr/lib/vst3/ORVANT.vst3/Contents/x86_64-linux/ORVANT.so",
                     "/usr/bin/ORVANT", "/usr/bin/orvant-render"):
            with open(path, "rb") as binary:
                self.assertNotIn(checkout, binary.read(), path)

    def test_lv2_hosts_find_it_with_no_path_given(self):
        listed = run(["lv2ls"], env=PLAIN).stdout.split()
        self.assertIn(PLUGIN_URI, listed)
        self.assertIn("Bundle:            file:///usr/lib/lv2/ORVANT.lv2/", run(["lv2info", PLUGIN_URI], env=PLAIN).stdout)

    def test_jalv_loads_it_with_no_path_given(self):
        server = "orvant-package-%d" % os.getpid()
        jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.5)
            jalv = subprocess.run(["jalv", "-c", "mix=0.3", PLUGIN_URI], input="controls\n", capture_output=True, text=True,
                                  timeout=60, env=dict(PLAIN, JACK_DEFAULT_SERVER=server,
                                                       ORVANT_ANNOUNCEMENTS_SERVER="http://127.0.0.1:9"))
        finally:
            jackd.terminate()
            jackd.wait(timeout=10)
        output = jalv.stdout + jalv.stderr
        self.assertEqual(jalv.returncode, 0, output)
        self.assertRegex(output, r"(?m)^(> )?mix = 0\.3", output)

    def test_ardour_finds_the_vst3_in_its_own_search_path(self):
        # Ardour's window scans a plug-in it has not seen when it starts; headless Ardour reads that
        # scan's cache. The scan is made as the window makes it; Ardour itself must then find the
        # module in the system's VST3 folder, with no path given.
        environment = dict(PLAIN, ORVANT_SESSION_DIR=os.path.join(self.scratch, "session"), **ARDOUR_ENVIRONMENT)
        scan = run([os.path.join(ARDOUR_LIBRARIES, "ardour-vst3-scanner"), "-q", "/usr/lib/vst3/ORVANT.vst3"], env=environment)
        self.assertEqual(scan.returncode, 0, scan.stdout + scan.stderr)
        found = run([LUASESSION, os.path.join(HERE, "find-orvant.lua")], env=environment)
        output = found.stdout + found.stderr
        self.assertIn("listed /usr/lib/vst3/ORVANT.vst3", output)
        self.assertIn("inserted", output.replace("not inserted", ""))

    def test_the_installed_tool_renders_through_the_installed_plugin(self):
        out = os.path.join(self.scratch, "impulse.wav")
        render = run(["/usr/bin/orvant-render", "impulse", out, "--tail", "0.5", "--style", "Cathedral"], env=PLAIN)
        self.assertEqual(render.returncode, 0, render.stdout + render.stderr)
        self.assertGreater(os.path.getsize(out), 48000 * 2 * 4 // 2)

        version = run(["/usr/bin/orvant-render", "--version"], env=PLAIN).stdout
        self.assertIn("orvant-render %s\n" % project_version(), version)
        self.assertIn("ORVANT %s (VST3) at /usr/lib/vst3/ORVANT.vst3" % project_version(), version)

    def test_zz_purging_leaves_none_of_its_files(self):
        # Last (unittest runs a class's tests by name): it removes what the others use.
        self.assertTrue(self.files)
        purged = run(["dpkg", "--purge", "orvant"])
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        self.assertEqual([path for path in self.files if os.path.lexists(path)], [])
        self.assertFalse(os.path.exists("/usr/lib/lv2/ORVANT.lv2"))
        self.assertFalse(os.path.exists("/usr/lib/vst3/ORVANT.vst3"))


def main():
    global DIST, BUILD_DIR
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--build-dir")
    options, rest = parser.parse_known_args()
    DIST = os.path.abspath(options.dist)
    BUILD_DIR = options.build_dir and os.path.abspath(options.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
