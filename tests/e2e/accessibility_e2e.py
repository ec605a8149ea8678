"""The built program under its own Xvfb, driven only the way assistive technology drives it.

Run inside a D-Bus session of its own:
    dbus-run-session -- /usr/bin/python3 accessibility_e2e.py PROGRAM

It prints every accessible object of the window with its role and name. It checks that the
read-only host name says so and refuses an edit, that Broadcast's Toggle action runs the box's
handler as a click does (before any Bind: the log line of the refused option), and that Help, About
through its action answers at once with the modal box open, while the main window refuses actions
and edits until OK closes it. Then it types a free UDP port into the port field, presses Bind, sends
"hello a11y" to 127.0.0.1 on that port and reads it back from the received-data text. Then it
serves as a TCP server to two clients, from 127.0.0.1 and 127.0.0.2, picks the second one's entry in
the address list through the entry's own action (the list ignores the keyboard in TCP mode) and
checks that Transmit reaches that client alone; then it quits the program through its File menu.
Exit status 0 is a pass.
"""

import errno
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import Failure, expect_exit_after_menu, run_test, start_xvfb, wait_for  # noqa: E402

MESSAGE = "hello a11y"


def start_accessibility_bus(processes):
    from gi.repository import Gio, GLib

    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def owned():
        reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]

    wait_for("the accessibility bus", owned, 15)


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def client_from(address, port):
    """A TCP client of 127.0.0.1:port, connected from `address`."""
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.bind((address, 0))
    client.settimeout(10)
    client.connect(("127.0.0.1", port))
    return client


def receives_nothing(client, wait_s):
    client.settimeout(wait_s)
    try:
        return not client.recv(1024)
    except socket.timeout:
        return True


def children(parent):
    found = (parent.getChildAtIndex(index) for index in range(parent.childCount))
    return [child for child in found if child is not None]


def descendants(root):
    for child in children(root):
        yield child
        yield from descendants(child)


def describe(accessible, pyatspi):
    line = f"{accessible.getRoleName()} \"{accessible.name}\""
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            line += f", labelled by \"{relation.getTarget(0).name}\""
    if not accessible.getState().contains(pyatspi.STATE_SHOWING):
        line += " (not showing)"
    return line


def print_tree(root, pyatspi, depth=0):
    print("  " * depth + describe(root, pyatspi))
    for child in children(root):
        print_tree(child, pyatspi, depth + 1)


def find(root, role, name=None):
    found = [each for each in descendants(root) if each.getRole() == role and name in (None, each.name)]
    if len(found) != 1:
        raise Failure(f"{len(found)} objects of role {role} named {name!r}, not one")
    return found[0]


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def set_text(field, text):
    if not field.queryEditableText().setTextContents(text):
        raise Failure(f"{field.name!r} refused its new text")
    wait_for(f"{field.name!r} to read {text!r}", lambda: text_of(field) == text, 5)


def do_action(accessible, wanted):
    action = accessible.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if wanted not in names:
        raise Failure(f"{accessible.name!r} offers {names}, not {wanted!r}")
    action.doAction(names.index(wanted))


def states_of(accessible, pyatspi):
    state = accessible.getState()
    return {name for name, bit in (("editable", pyatspi.STATE_EDITABLE), ("read-only", pyatspi.STATE_READ_ONLY))
            if state.contains(bit)}


def read_only_field_refuses_edits(frame, pyatspi):
    host_name = find(frame, pyatspi.ROLE_TEXT, "HostName")
    if states_of(host_name, pyatspi) != {"read-only"}:
        raise Failure(f"the host name field says it is {states_of(host_name, pyatspi)}, not read-only alone")
    shown = text_of(host_name)
    host_name.queryEditableText().setTextContents("edited")
    host_name.queryEditableText().insertText(0, "x", 1)
    if text_of(host_name) != shown:
        raise Failure(f"the read-only host name took an edit: it reads {text_of(host_name)!r}")
    print(f"The host name field says it is read-only and keeps {shown!r} against edits.")


def broadcast_toggle_runs_its_handler(frame, winsock, pyatspi):
    # No socket yet: giving it the broadcast option fails, and the log says so, as after a click.
    refused = f"socket setting failed {errno.EBADF} "
    broadcast = find(frame, pyatspi.ROLE_CHECK_BOX, "Broadcast")
    do_action(broadcast, "Toggle")
    wait_for("the box's handler to answer the Toggle", lambda: refused in text_of(winsock), 10)
    do_action(broadcast, "Toggle")
    wait_for("the box to be unchecked again", lambda: not broadcast.getState().contains(pyatspi.STATE_CHECKED), 10)
    print("Broadcast's Toggle action ran its handler: the log shows the refused option, as after a click.")


def about_box_through_its_action(app, frame, winsock, port_field, bind, pyatspi):
    about = find(frame, pyatspi.ROLE_MENU_ITEM, "About")
    started = time.monotonic()
    do_action(about, "Press")
    answered_s = time.monotonic() - started
    # The answer comes before the box runs its modal loop: a screen reader is never kept waiting.
    if answered_s > 2:
        raise Failure(f"Help, About answered its action only after {answered_s:.1f} s")

    def shown_box():
        boxes = [child for child in children(app) if child.name == "About Box"]
        return boxes if boxes and boxes[0].getState().contains(pyatspi.STATE_SHOWING) else None

    boxes = wait_for("the About box to show", shown_box, 10)
    print(f"Help, About answered its action after {answered_s:.2f} s and the About box opened.")

    # While the box is open the window refuses what the mouse could not do either.
    log = text_of(winsock)
    port = text_of(port_field)
    do_action(bind, "Press")
    port_field.queryEditableText().setTextContents("1")
    time.sleep(0.3)  # a press would show in the log by now
    if text_of(winsock) != log or text_of(port_field) != port:
        raise Failure("the main window took an action or an edit while the About box was open")

    do_action(find(boxes[0], pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
    wait_for("the About box to close", lambda: not boxes[0].getState().contains(pyatspi.STATE_SHOWING), 10)
    print("While the About box was open the window refused Bind and an edit; OK closed the box.")


def pick_a_client_to_transmit_to(frame, winsock, port_field, bind, pyatspi):
    do_action(find(frame, pyatspi.ROLE_RADIO_BUTTON, "TCP"), "Toggle")
    port = free_port(socket.SOCK_STREAM)
    set_text(port_field, str(port))
    do_action(bind, "Press")
    wait_for("the server to listen", lambda: "Listening for incoming TCP connection..." in text_of(winsock), 10)

    with client_from("127.0.0.1", port) as first, client_from("127.0.0.2", port) as second:
        wait_for("both clients to be listed", lambda: "Connection from: 127.0.0.2" in text_of(winsock), 10)
        entries = find(frame, pyatspi.ROLE_COMBO_BOX)
        wait_for("both entries in the address list",
                 lambda: [each.name for each in descendants(entries) if each.getRole() == pyatspi.ROLE_LIST_ITEM]
                 == ["127.0.0.1", "127.0.0.2"], 10)
        do_action(find(entries, pyatspi.ROLE_LIST_ITEM, "127.0.0.2"), "Press")
        winsock_id = find(frame, pyatspi.ROLE_TEXT, "Transmit Winsock ID")
        wait_for("the picked client's socket number", lambda: text_of(winsock_id), 10)

        message = text_of(find(frame, pyatspi.ROLE_TEXT, "Transmit text"))
        do_action(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Transmit"), "Press")
        received = b""
        while len(received) < len(message):
            chunk = second.recv(4096)
            if not chunk:
                raise Failure("the picked client's connection ended")
            received += chunk
        if received.decode("latin-1") != message:
            raise Failure(f"the picked client received {received!r}, not {message!r}")
        if not receives_nothing(first, 0.3):
            raise Failure("the client not picked received data too")
    print("Picking the entry 127.0.0.2 through its action made Transmit reach that client alone.")


def run(program, processes, runtime_dir, log):
    os.environ["XDG_RUNTIME_DIR"] = runtime_dir
    os.environ["DISPLAY"] = start_xvfb(processes)
    start_accessibility_bus(processes)
    window_env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    ondara = processes.start([program], env=window_env, stdout=log, stderr=subprocess.STDOUT)

    # Imported only now: the library finds the accessibility bus through the display and session.
    import pyatspi

    def window_frame():
        if ondara.poll() is not None:
            raise Failure(f"the program ended at start with status {ondara.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.get_process_id() == ondara.pid:
                frames = [child for child in children(app) if child.getRole() == pyatspi.ROLE_FRAME]
                if frames and frames[0].childCount:
                    return app, frames[0]
        return None

    app, frame = wait_for("the window on the accessibility bus", window_frame, 30, 0.1)
    # Start-up writes the host report; the window is complete once it is in.
    winsock = find(frame, pyatspi.ROLE_TEXT, "Winsock Information")
    wait_for("the start-up report", lambda: text_of(winsock), 10)

    print("What assistive technology sees (role \"name\"):")
    print_tree(frame, pyatspi)
    sys.stdout.flush()

    port_field = find(frame, pyatspi.ROLE_TEXT, "Port Number")
    bind = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Bind")
    read_only_field_refuses_edits(frame, pyatspi)
    broadcast_toggle_runs_its_handler(frame, winsock, pyatspi)
    about_box_through_its_action(app, frame, winsock, port_field, bind, pyatspi)

    port = free_port(socket.SOCK_DGRAM)
    set_text(port_field, str(port))
    do_action(bind, "Press")
    wait_for("the receiver to start", lambda: "Listening for incoming UDP data..." in text_of(winsock), 10)

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        sender.sendto(MESSAGE.encode(), ("127.0.0.1", port))
    received = find(frame, pyatspi.ROLE_TEXT, "Received data")
    try:
        wait_for(f"{MESSAGE!r} in the received data", lambda: text_of(received) == MESSAGE, 10)
    except Failure:
        raise Failure(f"the received data reads {text_of(received)!r}, not {MESSAGE!r}")
    print(f"Received data reads {MESSAGE!r} through the Text interface.")

    pick_a_client_to_transmit_to(frame, winsock, port_field, bind, pyatspi)

    do_action(find(frame, pyatspi.ROLE_MENU_ITEM, "Exit"), "Press")
    expect_exit_after_menu(ondara, 10)


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    program = os.path.abspath(sys.argv[1])
    return run_test(lambda processes, runtime_dir, log: run(program, processes, runtime_dir, log))


if __name__ == "__main__":
    sys.exit(main())
