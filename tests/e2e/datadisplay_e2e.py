"""The data display's capture, Save As, find and hex view, reached from the keyboard (Ctrl+H,
Ctrl+F, Ctrl+S and the menu key, typed by xdotool into the program's X window) and through the
accessibility bus (the context menus' items, the file dialogs' fields and buttons, the find bar's
field and buttons), as part of accessibility_e2e.py. The display holds "hello a11y" and the
window listens for UDP on `port` when it starts."""

import os
import socket
import subprocess

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from xsession import Failure, wait_for  # noqa: E402


class Keyboard:
    """Keys typed into the program's window, which first gets the X server's input focus back
    (there is no window manager to give it back after a dialog closes)."""

    def __init__(self, pid):
        self.window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                     capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)

    def key(self, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window, "key", "--clearmodifiers", *keys], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window, "type", "--delay", "20", text], check=True)


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


class PopupMenus:
    """A context menu is a window of its own, which the application's tree does not list: it is
    found, as a screen reader finds it, by the event that says it shows."""

    def __init__(self, keyboard, pyatspi):
        self.keyboard = keyboard
        self.pyatspi = pyatspi
        self.shown = []
        self.listener = Atspi.EventListener.new(self._heard)
        self.listener.register("object:state-changed:showing")

    def _heard(self, event):
        if event.detail1 and event.source.get_role() == Atspi.Role.POPUP_MENU:
            self.shown.append(event.source)

    def open_with(self, *keys):
        self.shown.clear()
        self.keyboard.key(*keys)

        def menu():
            GLib.MainContext.default().iteration(False)
            return self.shown[-1] if self.shown else None

        return wait_for(f"a context menu after {keys}", menu, 10, 0.01)

    def choose(self, tools, item, *keys):
        """Opens the menu with the keys and presses the item through its action, which closes it."""
        menu = self.open_with(*keys)
        tools.do_action(tools.find(menu, self.pyatspi.ROLE_MENU_ITEM, item), "Press")
        wait_for(f"the menu to close after {item!r}",
                 lambda: not menu.getState().contains(self.pyatspi.STATE_SHOWING), 10)


def answer_file_dialog(tools, app, title, path, pyatspi):
    """Types `path` into the file dialog titled `title` and presses Save, through the bus."""
    def dialog():
        shown = [child for child in tools.children(app)
                 if child.name == title and child.getState().contains(pyatspi.STATE_SHOWING)]
        return shown[0] if shown else None

    found = wait_for(f"the dialog {title!r}", dialog, 10)
    tools.set_text(tools.find(found, pyatspi.ROLE_TEXT, "File name:"), path)
    tools.do_action(tools.find(found, pyatspi.ROLE_PUSH_BUTTON, "Save"), "Press")
    wait_for(f"the dialog {title!r} to close", lambda: not found.getState().contains(pyatspi.STATE_SHOWING), 10)


def hex_row(text):
    digits = " ".join(f"{byte:02X}" for byte in text.encode("latin-1"))
    shown = "".join(each if 0x20 <= ord(each) <= 0x7E else "." for each in text)
    return f"00000000  {digits:<47}  {shown:<16}"


def focus(tools, accessible, pyatspi):
    tools.do_action(accessible, "SetFocus")
    wait_for(f"{accessible.name!r} to have the keyboard",
             lambda: accessible.getState().contains(pyatspi.STATE_FOCUSED), 10)


def shown_count(tools, frame, pyatspi):
    """The find bar's "n of m", when the bar shows."""
    counts = [each.name for each in tools.descendants(frame)
              if each.getRole() == pyatspi.ROLE_LABEL and each.description == "Matches"
              and each.getState().contains(pyatspi.STATE_SHOWING)]
    return counts[0] if counts else None


def check(tools, app, frame, winsock, received, port, pid, message, folder, pyatspi):
    keyboard = Keyboard(pid)
    menus = PopupMenus(keyboard, pyatspi)
    focus(tools, received, pyatspi)

    # Ctrl+H shows the hex rows of the same text, and again the text.
    keyboard.key("ctrl+h")
    wait_for("the hex view", lambda: tools.text_of(received) == hex_row(message), 10)
    keyboard.key("ctrl+h")
    wait_for("the text view again", lambda: tools.text_of(received) == message, 10)
    print("Ctrl+H showed the hex row of the received text, and again the text.")

    # Ctrl+F: the bar takes the keyboard, typing selects the match, Escape gives the keyboard back.
    keyboard.key("ctrl+f")
    field = wait_for("the find field to have the keyboard",
                     lambda: [each for each in tools.descendants(frame) if each.getRole() == pyatspi.ROLE_TEXT
                              and each.name == "Find" and each.getState().contains(pyatspi.STATE_FOCUSED)], 10)[0]
    keyboard.type("A11Y")
    wait_for("\"1 of 1\"", lambda: shown_count(tools, frame, pyatspi) == "1 of 1", 10)
    selection = tuple(received.queryText().getSelection(0))
    if selection != (6, 10):
        raise Failure(f"the display's selection is {selection}, not the match (6, 10)")
    keyboard.key("Escape")
    wait_for("the find bar to close", lambda: not field.getState().contains(pyatspi.STATE_SHOWING), 10)
    wait_for("the display to have the keyboard again", lambda: received.getState().contains(pyatspi.STATE_FOCUSED), 10)
    print("Ctrl+F opened the find bar; typing selected the match in the display (\"1 of 1\"); Escape closed it.")

    # Ctrl+S saves the display's text.
    saved = os.path.join(folder, "display.txt")
    keyboard.key("ctrl+s")
    answer_file_dialog(tools, app, "Save As", saved, pyatspi)
    wait_for("the saved display", lambda: os.path.exists(saved) and read_file(saved) == message.encode(), 10)
    print("Ctrl+S saved the display's text.")

    # The menu key opens the menu; its items act through the bus: capture, then stop it.
    captured = os.path.join(folder, "capture.bin")
    sent = b"raw\x00bytes\r\n"
    menus.choose(tools, "Capture to File\u2026", "Menu")
    answer_file_dialog(tools, app, "Capture to File", captured, pyatspi)
    wait_for("the capture's start", lambda: f"Capture to {captured}" in tools.text_of(winsock), 10)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        sender.sendto(sent, ("127.0.0.1", port))
    wait_for("the datagram shown", lambda: tools.text_of(received) == message + "raw", 10)
    menus.choose(tools, "Stop Capture", "Menu")
    wait_for("the capture's end", lambda: f"Capture ended: {len(sent)} bytes" in tools.text_of(winsock), 10)
    if read_file(captured) != sent:
        raise Failure(f"the capture holds {read_file(captured)!r}, not {sent!r}")
    print("Through the menu key and the items' actions: a capture started, took the datagram as sent, stopped.")

    # Hex and Find through the menu's items; the find bar's field and buttons through the bus.
    menus.choose(tools, "Hex", "Menu")
    wait_for("the hex view", lambda: tools.text_of(received).startswith(hex_row(message + "raw")[:20]), 10)
    menus.choose(tools, "Hex", "Menu")
    wait_for("the text view again", lambda: tools.text_of(received) == message + "raw", 10)
    menus.choose(tools, "Find\u2026", "Menu")
    field = wait_for("the find field", lambda: [each for each in tools.descendants(frame)
                                                if each.getRole() == pyatspi.ROLE_TEXT and each.name == "Find"
                                                and each.getState().contains(pyatspi.STATE_SHOWING)], 10)[0]
    tools.set_text(field, "a")
    wait_for("\"1 of 2\"", lambda: shown_count(tools, frame, pyatspi) == "1 of 2", 10)
    tools.do_action(tools.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Next match"), "Press")
    wait_for("\"2 of 2\"", lambda: shown_count(tools, frame, pyatspi) == "2 of 2", 10)
    tools.do_action(tools.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Close"), "Press")
    wait_for("the find bar to close", lambda: not field.getState().contains(pyatspi.STATE_SHOWING), 10)
    print("The menu's Hex and Find items, the find field and its Next and Close buttons acted through the bus.")

    # The activity log's own menu, by the menu key, saves the log.
    focus(tools, winsock, pyatspi)
    log = os.path.join(folder, "log.txt")
    menus.choose(tools, "Save As\u2026", "Menu")
    answer_file_dialog(tools, app, "Save As", log, pyatspi)
    wait_for("the saved log", lambda: os.path.exists(log) and f"Capture ended: {len(sent)} bytes".encode()
             in read_file(log), 10)
    print("The activity log's menu key and its Save As item saved the log.")
    menus.listener.deregister("object:state-changed:showing")
