"""The built program on a real X server, checked the way an operator sees it.

    /usr/bin/python3 xwindow_x11.py PROGRAM SCREENSHOT

Starts Xvfb (1024x768x24, no window manager, so the window has no frame) and the program on it with
the xcb platform. Checks that the window is shown, 690 pixels wide and 494 plus its menu bar high,
centred on the screen, and that it carries the program's icon and the class by which a desktop
finds its entry (ondara.desktop); saves a screenshot of the whole screen as SCREENSHOT (a PNG) and
checks from its pixels that the top-level controls stand where the layout puts them; then closes
the program through File, Exit (Alt+F, X, typed by xdotool) and expects exit status 0. Exit status
0 is a pass.
"""

import os
import re
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import Failure, expect_exit_after_menu, run_test, start_xvfb, wait_for  # noqa: E402

SCREEN = (1024, 768)
CLIENT = (690, 494)
TOLERANCE = 8  # per colour channel: what still counts as the same colour

# Which pixels along one edge of a control, just inside it, must show what.
LINE = "a drawn line"
LIGHT = "a light (raised) line"
DARK = "a dark (shadowed) line"
INSET = "a drawn line one pixel in"
# What the control's inside must show.
BASE = "the base colour inside its frame"
EMPTY = "the window background all over"
GRIP = "background but for the size grip in its bottom-right corner"

# name, (left, top, width, height) in the client area, edges (top, left, bottom, right), inside.
# A radio group's caption stands above its frame, where the font puts it: its top edge is left out.
# The status bar draws nothing but its grip, so only the grip and the window's edges place it.
CONTROLS = [
    ("ProtocolRadioGroup", (24, 8, 97, 129), (None, INSET, LINE, LINE), None),
    ("ArchRadioGroup", (144, 8, 97, 129), (None, INSET, LINE, LINE), None),
    ("DataRichEdit", (272, 8, 401, 241), (LINE, LINE, LINE, LINE), BASE),
    ("WinsockPanel", (8, 150, 249, 129), (LIGHT, LIGHT, DARK, DARK), None),
    ("ClearButton", (432, 256, 75, 25), (LINE, LINE, LINE, LINE), None),
    ("IPStatusCheckBox (hidden)", (528, 260, 129, 17), (None, None, None, None), EMPTY),
    ("BindPanel", (8, 288, 113, 185), (LIGHT, LIGHT, DARK, DARK), None),
    ("TransmitPanel", (135, 288, 282, 185), (LIGHT, LIGHT, DARK, DARK), None),
    ("PCPanel", (432, 288, 249, 185), (LIGHT, LIGHT, DARK, DARK), None),
    ("StatusBar1", (0, 475, 690, 19), (None, None, None, None), GRIP),
]
WHITE = (255, 255, 255)
SCROLL_BAR_BAND = 20  # the display's vertical bar, at the right inside its frame


class Screenshot:
    """The pixels of an 8-bit RGB PNG, as ImageMagick writes it for a `PNG24:` file."""

    def __init__(self, path):
        with open(path, "rb") as file:
            data = file.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise Failure(f"{path} is not a PNG")
        compressed, position = [], 8
        while position < len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            position += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if (depth, colour, interlace) != (8, 2, 0):
                    raise Failure(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}; "
                                  "expected 8-bit RGB, not interlaced")
            elif kind == b"IDAT":
                compressed.append(body)
        raw = zlib.decompress(b"".join(compressed))
        stride = 3 * self.width
        self.rows, previous = [], bytes(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            row = self._unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous)
            self.rows.append(row)
            previous = row

    @staticmethod
    def _unfilter(kind, row, above):
        if kind == 0:
            return bytes(row)
        for i in range(len(row)):
            left = row[i - 3] if i >= 3 else 0
            up = above[i]
            up_left = above[i - 3] if i >= 3 else 0
            if kind == 1:
                predicted = left
            elif kind == 2:
                predicted = up
            elif kind == 3:
                predicted = (left + up) // 2
            else:
                estimate = left + up - up_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
                predicted = (left, up, up_left)[distances.index(min(distances))]
            row[i] = (row[i] + predicted) & 0xFF
        return bytes(row)

    def pixel(self, x, y):
        return tuple(self.rows[y][3 * x:3 * x + 3])


def same(colour, other):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(colour, other))


def edge_shows(kind, colour, background):
    if kind == LIGHT:
        return all(c > b + TOLERANCE for c, b in zip(colour, background))
    if kind == DARK:
        return all(c < b - TOLERANCE for c, b in zip(colour, background))
    return not same(colour, background)


class Window:
    """The program's window as the X server has it, and its client area on the screenshot."""

    def __init__(self, ident, left, top, width, height):
        self.ident, self.left, self.top, self.width, self.height = ident, left, top, width, height

    @property
    def menu_bar_height(self):
        return self.height - CLIENT[1]

    def screen_point(self, x, y):
        """A client-area point on the screen."""
        return self.left + x, self.top + self.menu_bar_height + y

    def region(self, x, y):
        """'client', 'menu bar' or 'outside' for a client-area point."""
        if 0 <= x < CLIENT[0] and 0 <= y < CLIENT[1]:
            return "client"
        if 0 <= x < self.width and -self.menu_bar_height <= y < 0:
            return "menu bar"
        return "outside"


def points(left, top, right, bottom):
    """Every pixel of a rectangle given by its inclusive corners."""
    return [(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)]


def layout_problems(shot, window):
    """Every way the screenshot differs from the layout table, as lines of text; none is a pass."""
    root = shot.pixel(0, 0)
    # The margin left of the panels and the groups is empty all the way down.
    background = shot.pixel(window.left + 4, window.top + window.height // 2)
    if same(background, root) or same(background, WHITE):
        return [f"the window background {background} cannot be told from the root {root} or from white"]
    problems = []

    # The menu bar ends in a line; what lies below it at the right margin is plain background.
    column = [shot.pixel(window.left + CLIENT[0] - 5, window.top + y) for y in range(60)]
    lines = [y for y, colour in enumerate(column) if not same(colour, background)]
    measured = lines[-1] + 1 if lines else 0
    if measured != window.menu_bar_height:
        problems.append(f"the menu bar is {measured} pixels high on the screen, "
                        f"{window.menu_bar_height} by the window's height")

    def at(point):
        return shot.pixel(*window.screen_point(*point))

    def expect(name, where, wanted, fits, pixels):
        wrong = [p for p in pixels if not fits(p)]
        if wrong:
            problems.append(f"{name}: {len(wrong)} of {len(pixels)} pixels {where} are not {wanted}, "
                            f"e.g. client {wrong[0]} is {at(wrong[0])}")

    def is_background(point):
        return same(at(point), background)

    def beyond_fits(point):
        # Just outside a control: the window's background, or the root where the window ends.
        region = window.region(*point)
        return region == "menu bar" or same(at(point), background if region == "client" else root)

    for name, (left, top, width, height), edges, inside in CONTROLS:
        right, bottom = left + width - 1, top + height - 1
        # Each side as the line just beyond it and the lines on it and one pixel in.
        sides = {"top": [points(left, top + d, right, top + d) for d in (-1, 0, 1)],
                 "left": [points(left + d, top, left + d, bottom) for d in (-1, 0, 1)],
                 "bottom": [points(left, bottom - d, right, bottom - d) for d in (-1, 0, 1)],
                 "right": [points(right - d, top, right - d, bottom) for d in (-1, 0, 1)]}
        for (side, (beyond, edge, inset)), kind in zip(sides.items(), edges):
            expect(name, f"just beyond its {side} edge", "background (or root, outside the window)",
                   beyond_fits, beyond)
            # The middle of the edge: rounded corners and a caption stay out of it.
            edge, inset = (line[len(line) // 5:len(line) - len(line) // 5] for line in (edge, inset))
            if kind == INSET:
                expect(name, f"along its {side} edge", "background", is_background, edge)
                edge = inset
            if kind:
                expect(name, f"along its {side} edge", kind, lambda p: edge_shows(kind, at(p), background), edge)

        if inside == BASE:
            expect(name, "inside", inside, lambda p: same(at(p), WHITE),
                   points(left + 1, top + 1, right - SCROLL_BAR_BAND, bottom - 1))
        elif inside == EMPTY:
            expect(name, "inside", inside, is_background, points(left, top, right, bottom))
        elif inside == GRIP:
            corner = left + width - height
            expect(name, "inside", inside, is_background, points(left, top, corner - 1, bottom))
            # A few pixels further, to see a grip that sticks out of the control.
            near = points(corner, top, min(right + 3, CLIENT[0] - 1), min(bottom + 3, CLIENT[1] - 1))
            grip = [p for p in near if not is_background(p)]
            far = (max(x for x, _ in grip), max(y for _, y in grip)) if grip else (-1, -1)
            if not right - 2 <= far[0] <= right or not bottom - 2 <= far[1] <= bottom:
                problems.append(f"{name}: its size grip reaches {far}, not within 2 pixels of its corner "
                                f"({right}, {bottom})")
    return problems


class Session:
    """X clients run against the test's display."""

    def __init__(self, display, program_pid):
        self.env = dict(os.environ, DISPLAY=display)
        self.pid = program_pid

    def run(self, *argv, check=True):
        try:
            done = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within 20 s")
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(argv)} ended with status {done.returncode}: {done.stderr.strip()}")
        return done.stdout

    def visible_windows(self):
        """The program's viewable windows: its main window, and a menu while one is open."""
        return self.run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False).split()

    def main_window(self):
        """The program's viewable top-level window named Ondara, or None while there is none.

        Qt's client-leader window carries the application's name too, 1x1 and never mapped, so
        `xwininfo -name Ondara` alone may find that one: the process and the map state decide."""
        tree = self.run("xwininfo", "-root", "-children")
        for ident in re.findall(r'^\s*(0x[0-9a-f]+) "Ondara":', tree, re.MULTILINE):
            owner = self.run("xprop", "-id", ident, "-notype", "_NET_WM_PID", check=False)
            if owner.strip() != f"_NET_WM_PID = {self.pid}":
                continue
            info = self.run("xwininfo", "-id", ident)
            if "Map State: IsViewable" not in info:
                continue
            number = {key: int(value) for key, value in re.findall(
                r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", info, re.MULTILINE)}
            return Window(ident, number["Absolute upper-left X"], number["Absolute upper-left Y"],
                          number["Width"], number["Height"])
        return None


def check_geometry(window):
    print(f"window {window.ident}: {window.width}x{window.height} at {window.left},{window.top}; "
          f"menu bar {window.menu_bar_height} pixels; client area {CLIENT[0]}x{CLIENT[1]} "
          f"at {window.screen_point(0, 0)}")
    if window.width != CLIENT[0] or not 10 <= window.menu_bar_height <= 60:
        raise Failure(f"the window is {window.width}x{window.height}: expected {CLIENT[0]} wide and "
                      f"{CLIENT[1]} plus a menu bar high")
    off_centre = (window.left + window.width / 2 - SCREEN[0] / 2, window.top + window.height / 2 - SCREEN[1] / 2)
    if any(abs(offset) > 2 for offset in off_centre):
        raise Failure(f"the window is off the screen's centre by {off_centre[0]},{off_centre[1]}")


def check_identity(session, window):
    """The window's icon, and the class by which a desktop matches it to ondara.desktop."""
    icon = session.run("xprop", "-id", window.ident, "-notype", "-len", "100000000", "_NET_WM_ICON")
    sizes = sorted({int(width) for width, height in re.findall(r"Icon \((\d+) x (\d+)\)", icon) if width == height})
    window_class = session.run("xprop", "-id", window.ident, "-notype", "WM_CLASS").strip()
    print(f"icon sizes {sizes}; {window_class}")
    if 48 not in sizes:
        raise Failure(f"the window's icon has no 48x48 image (sizes {sizes})")
    if not window_class.startswith('WM_CLASS = "ondara", '):
        raise Failure(f"the window's class is not that of ondara.desktop: {window_class}")


def check_screenshot(session, window, path):
    """Screenshots until the window is drawn as laid out; the last one stays at `path`."""
    problems, attempts = [], 0

    def laid_out():
        nonlocal problems, attempts
        attempts += 1
        session.run("import", "-silent", "-window", "root", "PNG24:" + path)
        shot = Screenshot(path)
        if (shot.width, shot.height) != SCREEN:
            raise Failure(f"the screenshot is {shot.width}x{shot.height}, not {SCREEN[0]}x{SCREEN[1]}")
        problems = layout_problems(shot, window)
        return not problems

    try:
        # Mapped is not yet painted, least of all on a busy machine.
        wait_for("the window to be drawn as laid out", laid_out, 20, 0.2)
    except Failure as failure:
        if not problems:
            raise
        raise Failure(f"{failure}; in {path}:\n  " + "\n  ".join(problems))
    print(f"screenshot {path} matches the layout (screenshots taken: {attempts})")


def close_through_menu(session, program, window):
    # No window manager gives the window the keyboard: focus it, as a click on it would.
    session.run("xdotool", "windowfocus", "--sync", window.ident)
    session.run("xdotool", "key", "alt+f")
    wait_for("the File menu to open", lambda: len(session.visible_windows()) > 1, 10)
    session.run("xdotool", "key", "x")
    expect_exit_after_menu(program, 15)


def run(program_path, screenshot, processes, runtime_dir, log):
    started = time.monotonic()
    display = start_xvfb(processes)
    # What the program looks like must not depend on the desktop the test happens to run in.
    env = {key: value for key, value in os.environ.items()
           if key not in ("QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_FONT_DPI",
                          "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION")}
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime_dir)
    program = processes.start([program_path], env=env, stdout=log, stderr=subprocess.STDOUT)
    session = Session(display, program.pid)

    def shown():
        if program.poll() is not None:
            raise Failure(f"the program ended at start with status {program.returncode}")
        return session.main_window()

    window = wait_for("the window to be shown", shown, 30, 0.05)
    print(f"window shown {time.monotonic() - started:.2f} s after Xvfb was started")
    check_geometry(window)
    check_identity(session, window)
    check_screenshot(session, window, screenshot)
    close_through_menu(session, program, window)
    print(f"closed through File, Exit with status 0; {time.monotonic() - started:.2f} s in all")


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM SCREENSHOT")
    program, screenshot = (os.path.abspath(path) for path in sys.argv[1:])
    return run_test(lambda processes, runtime_dir, log: run(program, screenshot, processes, runtime_dir, log))


if __name__ == "__main__":
    sys.exit(main())
