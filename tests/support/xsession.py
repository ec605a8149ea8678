"""What the tests that start the built program on an X server of their own share: an Xvfb on a
free display, children that are ended whatever happens, waits with a time-out, and a main that
turns the run into an exit status."""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HARD_LIMIT_S = 100  # under CTest's 120 s, so that the clean-up always gets to run


class Failure(Exception):
    pass


def wait_for(what, condition, timeout_s, interval_s=0.05):
    """Polls `condition` until it returns something true; fails naming `what` after the time-out."""
    deadline = time.monotonic() + timeout_s
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout_s} s waiting for {what}")
        time.sleep(interval_s)


class Processes:
    """Starts each child in a process group of its own and ends every group on the way out,
    whatever happened: a daemon a child spawned goes with it."""

    def __init__(self):
        self.started = []

    def __enter__(self):
        return self

    def start(self, argv, **options):
        process = subprocess.Popen(argv, start_new_session=True, **options)
        self.started.append(process)
        return process

    def __exit__(self, *exc):
        for process in reversed(self.started):
            self._end(process)
        return False

    @staticmethod
    def _end(process):
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        # Whatever of the group outlived the request, the leader or what it spawned, goes now.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(5)


def start_xvfb(processes):
    """An X server on the first free display number; returns its DISPLAY."""
    readable, writable = os.pipe()
    try:
        processes.start(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                         # Without it the server resets whenever its last client leaves (the
                         # accessibility launcher does, at start) and drops whoever connects meanwhile.
                         "-noreset"],
                        pass_fds=(writable,), stdout=subprocess.DEVNULL)
    finally:
        os.close(writable)
    with os.fdopen(readable) as announced:
        if not select.select([announced], [], [], 15)[0]:
            raise Failure("Xvfb did not announce a display")
        number = announced.readline().strip()
    if not number.isdigit():
        raise Failure("Xvfb did not start")
    return ":" + number


def expect_exit_after_menu(process, timeout_s):
    """The program was told File, Exit: it must end within the time with status 0."""
    try:
        status = process.wait(timeout_s)
    except subprocess.TimeoutExpired:
        raise Failure("File, Exit did not end the program")
    if status != 0:
        raise Failure(f"the program ended with status {status} after File, Exit")


def run_test(run):
    """Calls run(processes, runtime_dir, log) under the time limit; the program's output goes to
    log and is printed when the run fails. Returns the exit status: 0 is a pass."""

    def out_of_time(*_):
        raise Failure(f"the whole test took more than {HARD_LIMIT_S} s")

    signal.signal(signal.SIGALRM, out_of_time)
    with tempfile.TemporaryDirectory() as runtime_dir, tempfile.TemporaryFile("w+") as log:
        try:
            with Processes() as processes:
                # Off again before the clean-up, which must not be cut short.
                signal.alarm(HARD_LIMIT_S)
                try:
                    run(processes, runtime_dir, log)
                finally:
                    signal.alarm(0)
        except Exception as failure:
            if not isinstance(failure, Failure):
                traceback.print_exc()
            log.seek(0)
            print(f"FAIL: {failure}\nThe program's output:\n{log.read()}", file=sys.stderr)
            return 1
    print("PASS")
    return 0
