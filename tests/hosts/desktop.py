"""A desktop like a user's, for the tests that drive real hosts' windows: an X server (Xvfb) of an
ordinary screen size with a window manager (openbox), a desktop scale (GDK_SCALE), and the X tools
a user's input and eyes stand in for (xdotool, xwininfo, xwd). Windows are found by their names and
waited for; what shows is read back from pictures of the screen.

Nothing here needs more than Python's standard library and Debian's X tools.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time


class DesktopError(RuntimeError):
    pass


class WindowGone(DesktopError):
    """The window closed while it was looked at."""


class Screenshot:
    """A picture of the whole screen, as the X server holds it (read from `xwd`)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, _, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask, colours = fields[14], fields[15], fields[16], fields[19]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise DesktopError("a screen xwd cannot be read: format %d, %d bits" % (pixmap_format, bits_per_pixel))
        self.width, self.height = width, height
        self._stride, self._bytes = bytes_per_line, bits_per_pixel // 8
        start = header_size + 12 * colours
        self._pixels = data[start:start + bytes_per_line * height]
        self._order = "<" if byte_order == 0 else ">"
        self._shifts = [self._shift(mask) for mask in (red_mask, green_mask, blue_mask)]
        self.raw = data

    @staticmethod
    def _shift(mask):
        shift = 0
        while mask and not mask & 1:
            mask >>= 1
            shift += 1
        return shift

    def pixel(self, x, y):
        offset = y * self._stride + x * self._bytes
        chunk = self._pixels[offset:offset + self._bytes]
        value = int.from_bytes(chunk, "little" if self._order == "<" else "big")
        return tuple((value >> shift) & 0xFF for shift in self._shifts)

    def row(self, y, x0, x1):
        return [self.pixel(x, y) for x in range(x0, x1)]

    def save(self, path):
        """Keeps the picture: as PNG where ImageMagick's convert is at hand, else as the xwd."""
        if path.endswith(".png") and shutil.which("convert"):
            subprocess.run(["convert", "xwd:-", "png:" + path], input=self.raw, check=True)
        else:
            with open(path, "wb") as file:
                file.write(self.raw)

    def regions(self, area, matches, step=2):
        """Bounding boxes (x, y, w, h) of the connected regions in `area` whose pixels satisfy
        `matches(rgb)`, sampled every `step` pixels, largest first."""
        x0, y0, w, h = area
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x0 + w), min(self.height, y0 + h)
        cells = {(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step) if matches(self.pixel(x, y))}
        boxes = []
        while cells:
            stack = [cells.pop()]
            xs, ys = [], []
            while stack:
                x, y = stack.pop()
                xs.append(x)
                ys.append(y)
                for neighbour in ((x + step, y), (x - step, y), (x, y + step), (x, y - step)):
                    if neighbour in cells:
                        cells.remove(neighbour)
                        stack.append(neighbour)
            boxes.append((min(xs), min(ys), max(xs) - min(xs) + step, max(ys) - min(ys) + step))
        return sorted(boxes, key=lambda b: -b[2] * b[3])

    def count(self, area, matches, step=1):
        x0, y0, w, h = area
        return sum(1 for y in range(max(0, y0), min(self.height, y0 + h), step)
                   for x in range(max(0, x0), min(self.width, x0 + w), step) if matches(self.pixel(x, y)))


def near(colour, tolerance):
    return lambda rgb: all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


def dark(limit=12):
    """Black or nearly: what an X window shows where nothing has drawn."""
    return lambda rgb: max(rgb) <= limit


class Window:
    def __init__(self, desktop, window_id):
        self.desktop, self.id = desktop, window_id

    def info(self):
        text = self.desktop.output(["xwininfo", "-id", str(self.id)])
        values = {key: int(value) for key, value in
                  re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", text)}
        if len(values) < 4:
            raise WindowGone("window %d is gone" % self.id)
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    @property
    def name(self):
        return self.desktop.output(["xdotool", "getwindowname", str(self.id)]).strip()

    def size(self):
        return self.info()[2:]

    def activate(self):
        self.desktop.xdotool("windowactivate", "--sync", str(self.id))

    def close(self):
        self.desktop.xdotool("windowclose", str(self.id))

    def descendants(self):
        """Every window inside this one, depth first: (id, name, depth, absolute bounds)."""
        text = self.desktop.output(["xwininfo", "-id", str(self.id), "-tree"])
        found = []
        for indent, window_id, name, w, h, x, y in re.findall(
                r"^( +)(0x[0-9a-f]+) (\(has no name\)|\"[^\"]*\").*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$",
                text, re.M):
            found.append((int(window_id, 16), name.strip('"') if name.startswith('"') else "", (len(indent) - 5) // 3,
                          (int(x), int(y), int(w), int(h))))
        return found


class Desktop:
    """An X server of the given size with a window manager; a context manager. `scale` is the
    desktop's scale as GTK reads it (GDK_SCALE), passed to every program started here."""

    def __init__(self, width, height, scale=1, window_manager=True, keep_folder=None):
        self.width, self.height, self.scale = width, height, scale
        self.window_manager = window_manager
        self.keep_folder = keep_folder
        self.processes = []

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="orvant-desktop-")
        self.server, self.display = self.start_server()
        self.environment = dict(os.environ, DISPLAY=self.display, GDK_SCALE=str(self.scale))
        self.environment.pop("GDK_DPI_SCALE", None)
        if self.window_manager:
            self.start(["openbox", "--sm-disable"])
            self.wait_until(self.window_manager_runs, 20, "openbox did not start")
        return self

    # Display numbers well away from :0, where a program with no DISPLAY (the in-process suites
    # running beside these tests) looks for one: it must not find this desktop and lose it.
    FIRST_DISPLAY, LAST_DISPLAY = 200, 999

    def start_server(self):
        start = self.FIRST_DISPLAY + os.getpid() % 100
        for number in range(start, self.LAST_DISPLAY):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (self.width, self.height),
                                       "-nolisten", "tcp", "-noreset"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            deadline = time.monotonic() + 20
            # Another server may take the number first: this one then ends, and the next is tried.
            while server.poll() is None and time.monotonic() < deadline:
                if self.holds_lock(server, number) and self.answers(":%d" % number):
                    return server, ":%d" % number
                time.sleep(0.05)
            self.stop(server)
        raise DesktopError("Xvfb did not start")

    @staticmethod
    def holds_lock(server, number):
        try:
            with open("/tmp/.X%d-lock" % number, encoding="ascii") as lock:
                return int(lock.read().strip() or 0) == server.pid
        except (OSError, ValueError):
            return False

    @staticmethod
    def answers(display):
        return subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def __exit__(self, *exception):
        for process in reversed(self.processes):
            self.stop(process)
        self.stop(self.server)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def window_manager_runs(self):
        return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.output(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])

    def start(self, command, log=None, **environment):
        """A program on this desktop, stopped with it."""
        output = open(log, "w", encoding="utf-8") if log else subprocess.DEVNULL
        try:
            process = subprocess.Popen(command, env=dict(self.environment, **environment), stdout=output,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            if log:
                output.close()
        self.processes.append(process)
        return process

    @staticmethod
    def stop(process, grace=10):
        if process.poll() is not None:
            return process.returncode
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            return process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            return process.wait()

    def output(self, command):
        return subprocess.run(command, env=self.environment, capture_output=True, text=True, timeout=60).stdout

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + list(arguments), env=self.environment, capture_output=True, timeout=60)

    def wait_until(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = condition()
            if result:
                return result
            time.sleep(0.1)
        raise DesktopError(what + self.picture_of_failure(what))

    def windows(self, pattern, pid=None):
        command = ["xdotool", "search", "--onlyvisible", "--name", pattern]
        if pid is not None:
            command[2:2] = ["--pid", str(pid)]
        return [Window(self, int(line)) for line in self.output(command).split()]

    def wait_for_window(self, pattern, timeout=60, pid=None):
        """The first visible window whose name matches `pattern` (a regular expression)."""
        found = self.wait_until(lambda: self.windows(pattern, pid), timeout, "no window named %r appeared" % pattern)
        return found[0]

    def wait_for_no_window(self, pattern, timeout=30):
        self.wait_until(lambda: not self.windows(pattern), timeout, "the window %r stayed" % pattern)

    def top_windows(self):
        """The windows on the screen's top level that show (frames, menus, tooltips)."""
        return set(self.output(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""]).split())

    def menus_among(self, windows):
        """Of these top-level windows, those large enough to be the menu looked for rather than a
        tooltip (a host's tooltips are some 40 pixels high)."""
        return [w for w in windows if self.height_of(w) >= self.smallest_menu_height]

    def height_of(self, window_id):
        """A window's height, or 0 once it has closed (a menu closes between listing and looking)."""
        try:
            return Window(self, int(window_id)).size()[1]
        except WindowGone:
            return 0

    smallest_menu_height = 60

    def popup_after(self, action, timeout=15, smallest=60):
        """Runs `action` and waits until a menu shows that did not before, at least `smallest`
        pixels high."""
        self.before_popup = self.top_windows()
        self.smallest_menu_height = smallest
        action()
        self.wait_until(lambda: self.menus_among(self.top_windows() - self.before_popup), timeout, "no menu opened")
        time.sleep(0.3)

    def wait_for_menus(self, count, timeout=15):
        """Waits until `count` menus show that did not before `popup_after` (a menu and its submenus)."""
        self.wait_until(lambda: len(self.menus_among(self.top_windows() - self.before_popup)) >= count, timeout,
                        "a submenu did not open")
        time.sleep(0.2)

    def wait_for_no_popup(self, timeout=15):
        """Waits until the menu `popup_after` saw open has gone."""
        self.wait_until(lambda: not self.menus_among(self.top_windows() - self.before_popup), timeout, "a menu stayed open")
        time.sleep(0.3)

    def wait_for_size(self, window, condition, timeout=10):
        """Waits until the window's size satisfies `condition(w, h)`; its size then (or the last one)."""
        deadline = time.monotonic() + timeout
        while not condition(*window.size()) and time.monotonic() < deadline:
            time.sleep(0.1)
        return window.size()

    def screenshot(self):
        return Screenshot(subprocess.run(["xwd", "-root", "-silent"], env=self.environment, capture_output=True,
                                         check=True, timeout=60).stdout)

    def picture_of_failure(self, what):
        """A picture of the screen as a wait failed (in the keep folder, else a scratch one that
        outlives the test): where to find it, for the failure's message."""
        if not getattr(self, "environment", None):
            return ""
        folder = self.keep_folder or os.path.join(tempfile.gettempdir(), "orvant-desktop-failures")
        path = os.path.join(folder, "failed-%d-%s.png" % (os.getpid(), re.sub(r"\W+", "-", what).strip("-")))
        try:
            os.makedirs(folder, exist_ok=True)
            self.screenshot().save(path)
        except (OSError, subprocess.SubprocessError, DesktopError):
            return ""
        return " (the screen then: %s)" % path

    def keep(self, name):
        """A picture of the screen in the keep folder, when one was asked for."""
        if self.keep_folder and getattr(self, "environment", None):
            os.makedirs(self.keep_folder, exist_ok=True)
            self.screenshot().save(os.path.join(self.keep_folder, name + ".png"))

    def click(self, x, y, button=1, repeat=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def key(self, *keys, delay=0.15):
        for key in keys:
            self.xdotool("key", key)
            time.sleep(delay)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
