#!/usr/bin/env python3
"""vistrel.exe under wine on a private Xvfb, driven with real key events (xdotool), its screen
read back and compared pixel for pixel with the Linux vistrel-render's picture of the same state;
vistrel-render.exe's files and refusals against the Linux vistrel-render's.

One scenario per run: python3 wine_e2e_test.py SCENARIO --exe ... --probe ... --render ...
--wine run_in_wine.sh --work DIR. Exit status 0 when it passes."""

import argparse
import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 15.0  # seconds for a picture or a window to appear
# The hint's first phase: a screenshot of the start picture counts only when it was taken within
# this long of the window's coming on screen.
HINT_PHASE = 0.8
START_ATTEMPTS = 3


class Failure(Exception):
    pass


class _XImageFuncs(ctypes.Structure):
    _fields_ = [(name, ctypes.c_void_p) for name in ("create_image", "destroy_image", "get_pixel",
                                                      "put_pixel", "sub_image", "add_pixel")]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", _XImageFuncs)]


class _XShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int),
                ("shmaddr", ctypes.c_void_p), ("readOnly", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XScreen:
    """The X server's screen read through Xlib itself (xdotool's libX11 and libXext): a
    screenshot in shared memory in a few milliseconds, where ImageMagick's import takes most of a
    second, and the program's window found the moment it is mapped."""
    IS_VIEWABLE = 2
    Z_PIXMAP = 2
    ALL_PLANES = ctypes.c_ulong(-1).value

    def __init__(self, display, size):
        try:
            x = ctypes.CDLL("libX11.so.6")
            xext = ctypes.CDLL("libXext.so.6")
        except OSError as error:
            raise Failure(f"no libX11 for the screenshots: {error}")
        c = ctypes
        x.XOpenDisplay.restype = c.c_void_p
        x.XOpenDisplay.argtypes = [c.c_char_p]
        x.XCloseDisplay.argtypes = [c.c_void_p]
        x.XDefaultRootWindow.restype = c.c_ulong
        x.XDefaultRootWindow.argtypes = [c.c_void_p]
        x.XGetImage.restype = c.POINTER(_XImage)
        x.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint,
                                c.c_ulong, c.c_int]
        x.XQueryTree.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(c.c_ulong),
                                 c.POINTER(c.c_ulong), c.POINTER(c.POINTER(c.c_ulong)),
                                 c.POINTER(c.c_uint)]
        x.XGetWindowAttributes.argtypes = [c.c_void_p, c.c_ulong,
                                           c.POINTER(_XWindowAttributes)]
        x.XFetchName.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(c.c_void_p)]
        x.XFree.argtypes = [c.c_void_p]
        # A window may go between the listing and the question about it: no reason to exit, as
        # Xlib's own handler does.
        self.ignore_errors = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler.argtypes = [c.c_void_p]
        x.XSetErrorHandler(self.ignore_errors)
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"cannot open the display {display}")
        self.root = x.XDefaultRootWindow(self.display)
        self.size = size
        xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
        self.shared = self.share_image(xext) if xext.XShmQueryExtension(self.display) else None

    def share_image(self, xext):
        """An image in a shared memory segment that the server fills at each screenshot."""
        c = ctypes
        x = self.x
        libc = c.CDLL(None)
        x.XDefaultScreen.argtypes = [c.c_void_p]
        x.XDefaultVisual.restype = c.c_void_p
        x.XDefaultVisual.argtypes = [c.c_void_p, c.c_int]
        x.XDefaultDepth.argtypes = [c.c_void_p, c.c_int]
        x.XSync.argtypes = [c.c_void_p, c.c_int]
        xext.XShmCreateImage.restype = c.POINTER(_XImage)
        xext.XShmCreateImage.argtypes = [c.c_void_p, c.c_void_p, c.c_uint, c.c_int, c.c_void_p,
                                         c.POINTER(_XShmSegmentInfo), c.c_uint, c.c_uint]
        xext.XShmAttach.argtypes = [c.c_void_p, c.POINTER(_XShmSegmentInfo)]
        xext.XShmGetImage.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(_XImage), c.c_int,
                                      c.c_int, c.c_ulong]
        libc.shmget.argtypes = [c.c_int, c.c_size_t, c.c_int]
        libc.shmat.restype = c.c_void_p
        libc.shmat.argtypes = [c.c_int, c.c_void_p, c.c_int]
        libc.shmctl.argtypes = [c.c_int, c.c_int, c.c_void_p]
        screen = x.XDefaultScreen(self.display)
        segment = _XShmSegmentInfo()
        image = xext.XShmCreateImage(self.display, x.XDefaultVisual(self.display, screen),
                                     x.XDefaultDepth(self.display, screen), self.Z_PIXMAP, None,
                                     c.byref(segment), *self.size)
        if not image:
            return None
        ipc_private, ipc_creat, ipc_rmid = 0, 0o1000, 0
        segment.shmid = libc.shmget(ipc_private, image.contents.bytes_per_line * self.size[1],
                                    ipc_creat | 0o600)
        if segment.shmid < 0:
            return None
        segment.shmaddr = libc.shmat(segment.shmid, None, 0)
        image.contents.data = segment.shmaddr
        attached = xext.XShmAttach(self.display, c.byref(segment))
        x.XSync(self.display, 0)
        # Gone with the last process that holds it, this one included.
        libc.shmctl(segment.shmid, ipc_rmid, None)
        if not attached:
            return None
        self.xext = xext
        self.segment = segment
        return image

    def grab(self, size):
        """The screen as 8-bit R, G, B bytes, row after row, as import's rgb:- gives it."""
        width, height = size
        if self.shared and size == self.size:
            if not self.xext.XShmGetImage(self.display, self.root, self.shared, 0, 0,
                                          self.ALL_PLANES):
                raise Failure("XShmGetImage failed")
            return self.to_rgb(self.shared.contents, size)
        image = self.x.XGetImage(self.display, self.root, 0, 0, width, height, self.ALL_PLANES,
                                 self.Z_PIXMAP)
        if not image:
            raise Failure("XGetImage failed")
        try:
            return self.to_rgb(image.contents, size)
        finally:
            destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))
            destroy(image.contents.f.destroy_image)(image)

    @staticmethod
    def to_rgb(i, size):
        width, height = size
        if (i.bits_per_pixel, i.byte_order, i.red_mask, i.green_mask, i.blue_mask) != \
                (32, 0, 0xFF0000, 0xFF00, 0xFF):
            raise Failure(f"the screen's pixels are not 32-bit BGRX: {i.bits_per_pixel} bits, "
                          f"byte order {i.byte_order}, red {i.red_mask:#x}")
        raw = ctypes.string_at(i.data, i.bytes_per_line * height)
        if i.bytes_per_line != width * 4:
            raw = b"".join(raw[y * i.bytes_per_line:y * i.bytes_per_line + width * 4]
                           for y in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return bytes(rgb)

    def mapped(self, title):
        """Whether a top-level window of this title is on screen."""
        c = ctypes
        root, parent = c.c_ulong(), c.c_ulong()
        children, count = c.POINTER(c.c_ulong)(), c.c_uint()
        if not self.x.XQueryTree(self.display, self.root, c.byref(root), c.byref(parent),
                                 c.byref(children), c.byref(count)):
            return False
        found = False
        try:
            for k in range(count.value):
                attributes = _XWindowAttributes()
                if not self.x.XGetWindowAttributes(self.display, children[k],
                                                   c.byref(attributes)) or \
                        attributes.map_state != self.IS_VIEWABLE:
                    continue
                name = c.c_void_p()
                if self.x.XFetchName(self.display, children[k], c.byref(name)) and name.value:
                    found = found or c.string_at(name.value) == title.encode()
                    self.x.XFree(name)
        finally:
            if children:
                self.x.XFree(children)
        return found

    def close(self):
        self.x.XCloseDisplay(self.display)


class Session:
    """A private X server with vistrel.exe copied into a folder of the test's own."""

    def __init__(self, args, size, layout=None):
        self.args = args
        self.size = size
        self.work = args.work
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.program_dir = os.path.join(self.work, "program")
        os.makedirs(self.program_dir)
        self.exe = os.path.join(self.program_dir, "vistrel.exe")
        shutil.copy(args.exe, self.exe)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, WINEDEBUG="-all")
        self.x = XScreen(":" + number, size)
        self.env.pop("WAYLAND_DISPLAY", None)
        # A wine server left from another display would give this one its monitors.
        self.end_wine()
        if layout:
            # wine reads the layout when it starts.
            self.run(["setxkbmap", layout])
        self.program = None

    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, check=True, capture_output=True, text=True,
                              timeout=60, **kwargs)

    def wine(self, *arguments, cwd=None, binary=False):
        # Into files, not pipes: the wine server and the services that the first program of a
        # session starts inherit its handles and outlive it, and a pipe would never end.
        mode = "w+b" if binary else "w+"
        with tempfile.TemporaryFile(mode) as out, tempfile.TemporaryFile(mode) as err:
            status = subprocess.run([self.args.wine, *arguments], env=self.env, stdout=out,
                                    stderr=err, timeout=120, cwd=cwd).returncode
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(arguments, status, out.read(), err.read())

    def start(self, extra_env=None, hint_scale=None):
        """Starts the program and waits for its window. With hint_scale, the screen must be
        vistrel-render --hint at that scale within the window's first 0.8 s on screen: the
        screenshots begin the moment the window is mapped, and one taken later does not count.
        A start that gives no screenshot in time is tried again, up to three times in all."""
        # With no window manager the keyboard follows the pointer: keep it over the window.
        self.run(["xdotool", "mousemove", str(self.size[0] // 2), str(self.size[1] // 2)])
        env = dict(self.env, **(extra_env or {}))
        start_picture = self.reference([], hint_scale=hint_scale) if hint_scale else None
        # The prefix made, its server up and the program's files read once before the clock
        # runs, and before the probe's patience for the window does.
        self.wine(self.exe, "--list-screens")
        attempts = []
        while True:
            started = time.monotonic()
            self.program = subprocess.Popen([self.args.wine, self.exe], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if start_picture is None:
                break
            found = self.wait_for_window()
            self.start_seconds = found - started
            outcome = self.first_picture(start_picture, found)
            if outcome is None:
                print(f"the start picture on screen {self.first_seconds:.2f} s after the window "
                      f"came, at start {len(attempts) + 1}")
                break
            attempts.append(outcome)
            print(f"start {len(attempts)}:\n{outcome}")
            if len(attempts) == START_ATTEMPTS:
                raise Failure(f"no screenshot in the window's first {HINT_PHASE} s was "
                              f"vistrel-render --hint --scale {hint_scale}, in {len(attempts)} "
                              "starts:\n" + "\n".join(attempts))
            self.stop_program()
        facts = self.probe("pattern-window")
        if start_picture is None:
            self.start_seconds = time.monotonic() - started
            # The window exists before it is on screen; a key sent before its first frame can be
            # lost on a busy machine.
            self.wait_for_window()
            self.wait_for_first_frame()
        expected = f"rect: 0,0 {self.size[0]}x{self.size[1]}"
        if expected not in facts or "popup: 1 caption: 0" not in facts:
            raise Failure(f"the window does not cover the screen as a popup:\n{facts}")

    def wait_for_first_frame(self):
        """Until the window's first frame is on screen: its top row all black, where the bare
        root window shows its black and white weave."""
        deadline = time.monotonic() + DEADLINE
        while any(self.screen()[:3 * self.size[0]]):
            if time.monotonic() > deadline:
                raise Failure("the window's first frame did not come")
            time.sleep(0.05)

    def wait_for_window(self, mapped=True):
        """The moment the program's window is found on screen (or gone, with mapped=False)."""
        deadline = time.monotonic() + DEADLINE
        while self.x.mapped("Vistrel") != mapped:
            if time.monotonic() > deadline:
                raise Failure("the window did not " + ("appear" if mapped else "go"))
            time.sleep(0.01)
        return time.monotonic()

    def first_picture(self, expected, found):
        """None when a screenshot finished within HINT_PHASE of found is expected; otherwise
        what the screenshots showed, the last one in time saved."""
        taken = []
        last = None
        while True:
            shown = self.screen()
            elapsed = time.monotonic() - found
            if elapsed > HINT_PHASE:
                break
            if shown == expected:
                self.first_seconds = elapsed
                return None
            taken.append(elapsed)
            last = shown
        if last is None:
            return (f"  the first screenshot took until {elapsed:.2f} s after the window came "
                    "(a busy machine)")
        differing = sum(1 for i in range(0, len(expected), 3)
                        if last[i:i + 3] != expected[i:i + 3])
        return (f"  {len(taken)} screenshots from {taken[0]:.2f} to {taken[-1]:.2f} s: the last "
                f"has {differing} pixels unlike vistrel-render's; see "
                f"{self.save(last, 'first.png')} and {self.save(expected, 'expected.png')}")

    def stop_program(self):
        self.program.send_signal(signal.SIGTERM)
        try:
            self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.program.kill()
            self.program.wait(timeout=10)
        self.wait_for_window(mapped=False)

    def probe(self, *arguments):
        result = self.wine(self.args.probe, *arguments)
        if result.returncode != 0:
            raise Failure(f"window_probe {' '.join(arguments)}: {result.stdout}{result.stderr}")
        return result.stdout.replace("\r\n", "\n")

    def keys(self, *names):
        self.run(["xdotool", "key", "--delay", "60", *names])

    def altgr_key(self, name):
        """The key that types name, pressed with AltGr held round it. wine types a key's
        character with the X modifiers of the last key event it has read, not those of the key's
        own press; xdotool's "key bracketleft" lets AltGr go first, and a busy wine that reads
        both releases before it translates the press types "(" for "[". Let go after the key,
        AltGr is held in every event wine can have read by then."""
        self.run(["xdotool", "keydown", "ISO_Level3_Shift", "key", "--delay", "60", name,
                  "keyup", "ISO_Level3_Shift"])

    def screen(self):
        return self.x.grab(self.size)

    def save(self, pixels, name):
        path = os.path.join(self.work, name)
        subprocess.run(["convert", "-size", f"{self.size[0]}x{self.size[1]}", "-depth", "8",
                        "rgb:-", path], input=pixels, check=True)
        return path

    def reference(self, patterns, pen=2, grid=20, colour=0, hint_scale=None):
        path = os.path.join(self.work, "reference.png")
        hint = ["--hint", "--scale", str(hint_scale)] if hint_scale else []
        subprocess.run([self.args.render, "--size", f"{self.size[0]}x{self.size[1]}",
                        "--patterns", ",".join(str(p) for p in patterns) or "none",
                        "--pen", str(pen), "--grid", str(grid), "--color", str(colour),
                        *hint, "-o", path], check=True, timeout=60)
        return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                              capture_output=True, timeout=60).stdout

    def expect_picture(self, what, patterns, **settings):
        """Waits until the screen is vistrel-render's picture; the hint must be gone by then."""
        expected = self.reference(patterns, **settings)
        deadline = time.monotonic() + DEADLINE
        while True:
            shown = self.screen()
            if shown == expected:
                return
            if time.monotonic() > deadline:
                break
            time.sleep(0.2)
        width = self.size[0]
        differing = [i // 3 for i in range(0, len(expected), 3)
                     if shown[i:i + 3] != expected[i:i + 3]]
        first = differing[0] if differing else 0
        raise Failure(f"{what}: {len(differing)} pixels differ from vistrel-render, the first at "
                      f"{first % width},{first // width}; see {self.save(shown, 'shown.png')} "
                      f"and {self.save(expected, 'expected.png')}")

    def expect_exit(self, status=0):
        try:
            self.program.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        if self.program.returncode != status:
            raise Failure(f"exit status {self.program.returncode}, not {status}")

    def resident_kib(self):
        with open(f"/proc/{self.program.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def end_wine(self):
        subprocess.run([self.args.wine, "--end-session"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.program.kill()
        self.end_wine()
        self.x.close()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=10)


def pictures(args, size):
    s = Session(args, size)
    try:
        s.start()
        # Unless a key comes first, the hint goes for good at 2.4 s: the black screen then.
        s.expect_picture("start-up after the hint", [])
        print(f"window up after {s.start_seconds:.2f} s, resident {s.resident_kib()} KiB")
        s.keys("bracketright", "minus", "1")
        s.expect_picture("grid, 21 divisions, pen 1", [1], pen=1, grid=21)
        s.keys("4")
        s.expect_picture("grid and circles", [1, 4], pen=1, grid=21)
        s.keys("5")
        s.expect_picture("colour bars over them", [1, 4, 5], pen=1, grid=21)
        s.keys("shift+5", "shift+1")
        s.expect_picture("Shift+5 and Shift+1 switched off", [4], pen=1, grid=21)
        s.keys("6", "6", "6")
        s.expect_picture("third colour", [4, 6], pen=1, grid=21, colour=3)
        for key, shown in (("7", [4, 6, 7]), ("8", [4, 6, 7, 8]), ("9", [4, 6, 7, 8, 9]),
                           ("shift+9", [4, 6, 7, 8]), ("shift+8", [4, 6, 7]),
                           ("shift+7", [4, 6])):
            s.keys(key)
            s.expect_picture(f"after {key}", shown, pen=1, grid=21, colour=3)
        print(f"resident after the pictures {s.resident_kib()} KiB")
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()


def panel_patterns(args, size):
    """The pixel check, the gradients and the levels at an odd size, where a tile or a step one
    pixel out of place shows; Ctrl switches them off too."""
    s = Session(args, size)
    try:
        s.start()
        s.expect_picture("start-up after the hint", [])
        for key, shown in (("7", [7]), ("8", [7, 8]), ("9", [7, 8, 9]), ("ctrl+9", [7, 8]),
                           ("ctrl+8", [7]), ("ctrl+7", [])):
            s.keys(key)
            s.expect_picture(f"after {key}", shown)
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()


def hint_states(s, seconds, until=None):
    """The hint's state on screen (red text shown or not), sampled for some seconds: the list
    of (time since the start, shown) at each change."""
    changes = []
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        pixels = s.screen()
        shown = any(pixels[i] > 200 and pixels[i + 1] < 60 and pixels[i + 2] < 60
                    for i in range(0, len(pixels), 3))
        if not changes or changes[-1][1] != shown:
            changes.append((time.monotonic() - started, shown))
        if until and until(changes):
            break
    return changes


def hint(args):
    s = Session(args, (640, 480))
    try:
        s.start()
        # Shown, hidden at 0.8 s, shown at 1.6 s, gone at 2.4 s: each phase 0.8 s.
        changes = hint_states(s, 4.0)
        # The window is found a moment before its first frame: a blank first sample is that,
        # as long as the hint is up within the first 0.3 s.
        if len(changes) > 1 and not changes[0][1] and changes[1][0] < 0.3:
            changes = changes[1:]
        shown = [state for _, state in changes]
        if shown != [True, False, True, False]:
            raise Failure(f"the hint went {changes}, not shown, hidden, shown, gone")
        for (begin, _), (end, _) in zip(changes[1:], changes[2:]):
            if not 0.5 < end - begin < 1.2:
                raise Failure(f"a blink phase lasted {end - begin:.2f} s, not 0.8 s: {changes}")
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()
    # A click removes it at once, and it does not come back.
    s = Session(args, (640, 480))
    try:
        s.start()
        s.run(["xdotool", "click", "1"])
        clicked = time.monotonic()
        changes = hint_states(s, 3.0)
        if changes[-1][1] or any(t > 0.7 and shown for t, shown in changes):
            raise Failure(f"after the click the hint went {changes}")
        if time.monotonic() - clicked < 2.4:
            raise Failure("the check did not last past the blink's end")
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()


@contextlib.contextmanager
def desktop_dpi(s, dpi):
    """wine's screens at this many dots per inch while in the block, then 96 again."""
    key = ["reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
           "/f", "/d"]
    try:
        if s.wine(*key, str(dpi)).returncode != 0:
            raise Failure("cannot set wine's DPI")
        # wine 10 reads it when its session starts.
        s.end_wine()
        yield
    finally:
        s.wine(*key, "96")


def scaled_desktop(args):
    """At 144 dpi (150 %) the window still covers the screen's pixels and the picture is
    vistrel-render's, pixel for pixel."""
    s = Session(args, (1920, 1080))
    try:
        with desktop_dpi(s, 144):
            listed = s.wine(s.exe, "--list-screens").stdout.strip()
            if listed != "1: \\\\.\\DISPLAY1, 1920x1080 pixels at 0,0, scale 1.5":
                raise Failure(f"--list-screens at 144 dpi: {listed!r}")
            s.start()
            s.keys("minus", "1", "4")
            s.expect_picture("grid and circles at 150 %", [1, 4], pen=1)
            s.keys("q")
            s.expect_exit(0)
    finally:
        s.close()


def start_picture(args, dpi):
    """The window's first frame is the core's: the hint over the black screen, at the size for
    the desktop's density, as vistrel-render --hint --scale draws it, pixel for pixel."""
    s = Session(args, (1920, 1080))
    try:
        with desktop_dpi(s, dpi):
            s.start(hint_scale=dpi / 96)
            s.keys("q")
            s.expect_exit(0)
    finally:
        s.close()


def keyboard_fr(args):
    s = Session(args, (1920, 1080), layout="fr")
    try:
        s.start()
        # The 1 key types "&" on French: no pattern; with Shift it types 1 and switches grid on.
        s.keys("ampersand")
        s.expect_picture("the & key", [])
        s.keys("shift+ampersand")
        s.expect_picture("Shift with the 1 key types 1", [1])
        # "[" is AltGr with the 5 key, which types "(" alone.
        s.altgr_key("parenleft")
        s.expect_picture("[", [1], grid=19)
        s.altgr_key("parenleft")
        s.expect_picture("[ twice", [1], grid=18)
        s.keys("eacute")  # the 2 key: é
        s.keys("ctrl+ampersand")
        s.expect_picture("Ctrl with the 1 key switches off", [])
        # The 7, 8 and 9 keys type è, _ and ç, with Shift the digits. Ctrl is tried on the 8
        # key: under wine Ctrl with a key that types a letter (é, è, ç) switches nothing off.
        s.keys("egrave", "underscore", "ccedilla")
        s.expect_picture("è, _ and ç", [], grid=18)
        s.keys("shift+egrave", "shift+underscore")
        s.expect_picture("Shift with the 7 and 8 keys", [7, 8], grid=18)
        s.keys("ctrl+underscore")
        s.expect_picture("Ctrl with the 8 key", [7], grid=18)
        s.keys("shift+ccedilla")
        s.expect_picture("Shift with the 9 key", [7, 9], grid=18)
        s.keys("shift+eacute", "q")
        s.expect_exit(0)
    finally:
        s.close()


def help_missing(args):
    s = Session(args, (1920, 1080))
    try:
        s.start()
        s.keys("F1")
        facts = s.probe("message-box", "close")
        folder = "Z:" + s.program_dir.replace("/", "\\")
        page = folder + "\\Help\\Index.htm"
        expected = ("caption: Vistrel\n"
                    "text: Couldn't start your Internet Browser. In order to get help on Vistrel "
                    f"open the File: '{page}'.\n"
                    "owner: Vistrel\n"
                    "buttons: 1\n")
        if facts.lower() != expected.lower():
            raise Failure(f"the box reads:\n{facts}\nnot:\n{expected}")
        # Closed with OK, the keys reach the window again.
        s.keys("5")
        s.expect_picture("bars after the box", [5])
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()


def help_opened(args):
    s = Session(args, (1920, 1080))
    try:
        os.makedirs(os.path.join(s.program_dir, "Help"))
        with open(os.path.join(s.program_dir, "Help", "Index.htm"), "w") as f:
            f.write("<!DOCTYPE html><title>Vistrel</title>")
        # wine hands the page to winebrowser, which asks xdg-open: a stand-in records it.
        bin_dir = os.path.join(s.work, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(s.work, "xdg-open.args")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
        os.chmod(opener, 0o755)
        s.start({"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
        s.keys("F1")
        deadline = time.monotonic() + DEADLINE
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.2)
        if not os.path.exists(record):
            raise Failure("the document opener was not asked for the page")
        with open(record) as f:
            asked = f.read()
        wanted = os.path.join(s.program_dir, "Help", "Index.htm")
        if wanted not in asked:
            raise Failure(f"the opener was asked for {asked!r}, not {wanted}")
        if "no message box" not in s.wine(args.probe, "message-box", "brief").stdout:
            raise Failure("a failure box came up although the page was opened")
        # F1 removed the hint, as any key does.
        s.expect_picture("black, the hint gone at once", [])
        s.keys("q")
        s.expect_exit(0)
    finally:
        s.close()


def readme_keys():
    """The README's key table: (key, effect) with the markup taken off the keys."""
    readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
    keys, in_section = [], False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("## "):
                in_section = line == "## Keys"
            if in_section and line.startswith("| `"):
                key, effect = line[2:].split(" | ", 1)
                keys.append((key.replace("`", "").replace("\u2026", "...").strip(),
                             effect.rsplit(" |", 1)[0].strip()))
    return keys


def help_keys(usage):
    """The lines under "Keys:" in --help: the key in a 17-column field, then its effect."""
    lines = usage.splitlines()
    start = lines.index("Keys:") + 1
    end = lines.index("", start)
    return [(line[:17].strip(), line[17:]) for line in lines[start:end]]


def command_line(args):
    s = Session(args, (1280, 1024))
    try:
        listed = s.wine(s.exe, "--list-screens")
        if listed.returncode != 0 or listed.stdout.strip() != \
                "1: \\\\.\\DISPLAY1, 1280x1024 pixels at 0,0, scale 1":
            raise Failure(f"--list-screens: {listed.returncode} {listed.stdout!r}")
        usage = s.wine(s.exe, "--help")
        if usage.returncode != 0 or not usage.stdout.startswith("Usage: vistrel"):
            raise Failure(f"--help: {usage.returncode} {usage.stdout!r}")
        if len(readme_keys()) < 12 or help_keys(usage.stdout) != readme_keys():
            raise Failure(f"--help's keys {help_keys(usage.stdout)} are not the README's "
                          f"{readme_keys()}")
        for arguments, line in [
                (["--frobnicate"], "vistrel: unknown argument '--frobnicate' (see 'vistrel --help')"),
                (["--screen", "3"], "vistrel: no monitor '3'; choose one of: 1 \\\\.\\DISPLAY1")]:
            refused = s.wine(s.exe, *arguments)
            if refused.returncode != 2 or refused.stderr.strip() != line:
                raise Failure(f"{arguments}: {refused.returncode} {refused.stderr!r}")
        # By its name it opens there.
        s.program = subprocess.Popen([args.wine, s.exe, "--screen", "\\\\.\\DISPLAY1"],
                                     env=s.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        facts = s.probe("pattern-window")
        if "rect: 0,0 1280x1024" not in facts:
            raise Failure(f"--screen by name: {facts}")
    finally:
        s.close()


def resources(args):
    """The version record, the icon and the manifest, read back from the .exe by the system.
    Wine makes every program DPI-aware whatever it declares, so no screenshot could show it."""
    s = Session(args, (640, 480))
    try:
        facts = s.probe("resources", "Z:" + os.path.abspath(args.exe))
        expected = ("FileVersion: 1.00\nProductVersion: 1.00\nProductName: Vistrel\n"
                    "InternalName: Vistrel\nOriginalFilename: Vistrel.exe\nicon 32x32: yes\n"
                    "dpiAwareness: PerMonitorV2, PerMonitor\ndpiAware: true/pm\n")
        if facts != expected:
            raise Failure(f"the .exe's resources read:\n{facts}\nnot:\n{expected}")
    finally:
        s.close()


def package(args):
    """cpack's zip: the program, the PNG tool, the help page, the licences (the program's and the
    font's) and the README, in a folder of the zip's name."""
    import zipfile
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    build = os.path.dirname(os.path.abspath(args.exe))
    subprocess.run(["cpack", "-G", "ZIP", "-B", work], cwd=build, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    zips = [f for f in os.listdir(work) if f.endswith(".zip")]
    if zips != ["vistrel-1.00-windows-x64.zip"]:
        raise Failure(f"cpack made {zips}")
    with zipfile.ZipFile(os.path.join(work, zips[0])) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        top = "vistrel-1.00-windows-x64/"
        wanted = sorted(top + n for n in ["FONT-LICENSE.txt", "Help/Index.htm", "LICENSE.txt",
                                           "README.txt", "vistrel.exe", "vistrel-render.exe"])
        if names != wanted:
            raise Failure(f"the zip holds {names}, not {wanted}")
        for built in (args.exe, args.render_exe):
            with open(built, "rb") as f:
                if z.read(top + os.path.basename(built)) != f.read():
                    raise Failure(f"the zip's {os.path.basename(built)} is not the one built")
        font_licence = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "fonts",
                                    "OFL.txt")
        with open(font_licence, "rb") as f:
            if z.read(top + "FONT-LICENSE.txt") != f.read():
                raise Failure("the zip's FONT-LICENSE.txt is not resources/fonts/OFL.txt")


def snapshot(directory):
    """Every file and folder under directory, with each file's bytes."""
    found = {}
    for root, folders, files in os.walk(directory):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), directory) + "/"] = None
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), directory)] = f.read()
    return found


# vistrel-render.exe against the Linux vistrel-render, each run in a folder of its own made
# alike: (what, arguments, files there beforehand; a name ending in "/" is a folder).
RENDER_PICTURES = [
    ("grid at 21 divisions, pen 1", ["--size", "1920x1080", "--patterns", "1", "--pen", "1",
                                     "--grid", "21", "-o", "grid.png"], {}),
    ("circles at another size", ["--size", "1280x1024", "--patterns", "4", "-o", "circles.png"],
     {}),
    ("bars to standard output, which is no text", ["--size", "1280x1024", "--patterns", "5",
                                                   "-o", "-"], {}),
    ("all patterns at once over an older file with a non-ASCII name",
     ["--size", "1920x1080", "--patterns", "1,2,3,4,5,6", "--pen", "3", "--color", "9",
      "-o", "Prüfbild 1080p 日本.png"], {"Prüfbild 1080p 日本.png": b"old"}),
    ("the pixel check at an odd size", ["--size", "1023x767", "--patterns", "7", "-o", "p.png"],
     {}),
    ("gradients narrower than their 256 steps", ["--size", "100x61", "--patterns", "8",
                                                 "-o", "g.png"], {}),
    ("levels at an odd size", ["--size", "1023x767", "--patterns", "9", "-o", "l.png"], {}),
    ("the whole set into new folders", ["--size", "320x180", "--grid", "7",
                                        "--all", "new/pictures"], {}),
    ("the whole set over an older one", ["--size", "320x180", "--all", "set"],
     {"set/": None, "set/bars.png": b"old", "set/notes.txt": b"kept"}),
]

# Refused runs: the same line and status as on Linux, and nothing changed. Where the reason is
# the system's own, only the words before it must match: Windows words it its own way.
RENDER_REFUSALS = [
    ("unknown option", ["--frobnicate", "-o", "x.png"], {}, True),
    ("size too small", ["--size", "8x8", "-o", "x.png"], {}, True),
    ("no such pattern", ["--patterns", "1,0", "-o", "x.png"], {}, True),
    ("pen out of range", ["--pen", "11", "-o", "x.png"], {}, True),
    ("-o with --all", ["-o", "x.png", "--all", "set"], {}, True),
    ("no output", ["--patterns", "1"], {}, True),
    ("a folder in the output's place", ["-o", "taken.png"], {"taken.png/": None}, True),
    ("a folder in the way of the set", ["--all", "set"], {"set/": None, "set/bars.png/": None},
     True),
    ("no such folder", ["-o", "missing/x.png"], {}, False),
    ("a file where the set's folder goes", ["--all", "notes.txt/set"], {"notes.txt": b"text"},
     False),
]


def prepare(directory, files):
    os.makedirs(directory)
    for name, content in files.items():
        if content is None:
            os.makedirs(os.path.join(directory, name))
        else:
            with open(os.path.join(directory, name), "wb") as f:
                f.write(content)


def render_both(s, what, arguments, files):
    """One run of each program in a folder of its own: (Linux's, Windows') status, standard
    output, standard error and the folder afterwards."""
    folder = os.path.join(s.work, "render", what.replace(" ", "-"))
    runs = []
    for system in ("linux", "windows"):
        place = os.path.join(folder, system)
        prepare(place, files)
        if system == "linux":
            done = subprocess.run([s.args.render, *arguments], cwd=place, capture_output=True,
                                  env=s.env, timeout=60)
        else:
            done = s.wine(s.args.render_exe, *arguments, cwd=place, binary=True)
        message = done.stderr.decode(errors="replace").replace("\r\n", "\n")
        runs.append((done.returncode, done.stdout, message, snapshot(place)))
    return runs


def render_pictures(args):
    s = Session(args, (640, 480))
    # Names reach wine, and through it the program, as UTF-8.
    s.env["LC_ALL"] = "C.UTF-8"
    try:
        for what, arguments, files in RENDER_PICTURES:
            linux, windows = render_both(s, what, arguments, files)
            if linux[0] != 0 or windows[:3] != linux[:3]:
                raise Failure(f"{what}: status {windows[0]}, {windows[2]!r}, standard output "
                              f"of {len(windows[1])} bytes; on Linux {linux[0]}, {linux[2]!r}, "
                              f"{len(linux[1])} bytes")
            if windows[3] != linux[3]:
                differing = sorted(n for n in set(linux[3]) | set(windows[3])
                                   if linux[3].get(n, 0) != windows[3].get(n, 0))
                raise Failure(f"{what}: these differ from Linux's: {differing}")
    finally:
        s.close()


def render_refusals(args):
    s = Session(args, (640, 480))
    try:
        for what, arguments, files, same_reason in RENDER_REFUSALS:
            linux, windows = render_both(s, what, arguments, files)
            shown, expected = windows[2], linux[2]
            if not same_reason and expected.count(": ") == 2 and shown.count(": ") == 2:
                shown, expected = (text.rsplit(": ", 1)[0] for text in (shown, expected))
                if not windows[2].rsplit(": ", 1)[1].strip():
                    raise Failure(f"{what}: no reason given: {windows[2]!r}")
            if linux[0] != 2 or (windows[0], shown) != (linux[0], expected):
                raise Failure(f"{what}: status {windows[0]}, {windows[2]!r}; on Linux "
                              f"{linux[0]}, {linux[2]!r}")
            if windows[3] != snapshot_of(files) or linux[3] != snapshot_of(files):
                raise Failure(f"{what}: the folder changed: {sorted(windows[3])}")
    finally:
        s.close()


def snapshot_of(files):
    return {name.rstrip("/") + ("/" if content is None else ""): content
            for name, content in files.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario")
    for option in ("--exe", "--probe", "--render", "--render-exe", "--wine", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not os.access(args.render, os.X_OK):
        print(f"no vistrel-render at {args.render}: build the default preset first")
        return 1
    scenarios = {
        "pictures_1920x1080": lambda: pictures(args, (1920, 1080)),
        "pictures_1280x1024": lambda: pictures(args, (1280, 1024)),
        "panel_patterns_1023x767": lambda: panel_patterns(args, (1023, 767)),
        "keyboard_fr": lambda: keyboard_fr(args),
        "hint": lambda: hint(args),
        "scaled_desktop": lambda: scaled_desktop(args),
        "start_1920x1080": lambda: start_picture(args, 96),
        "start_scaled": lambda: start_picture(args, 144),
        "help_missing": lambda: help_missing(args),
        "help_opened": lambda: help_opened(args),
        "command_line": lambda: command_line(args),
        "resources": lambda: resources(args),
        "package": lambda: package(args),
        "render_pictures": lambda: render_pictures(args),
        "render_refusals": lambda: render_refusals(args),
    }
    try:
        scenarios[args.scenario]()
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
