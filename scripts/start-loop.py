#!/usr/bin/env python3
"""Starts Quorvelle again and again, as an operator in a hurry does, and stops
each start with SIGTERM or SIGINT at a random moment, the next start coming
right after the previous one ended, in the same user folders, some of them
with a damaged effect pack or a damaged config.xml in place. Counts the
starts that die by themselves, those that stall and the stops that fail.

    scripts/start-loop.py [STARTS] [--build FOLDER] [--seed N] [--keep FOLDER] [--longest S]

STARTS is 200 by default; FOLDER is the build folder (build-asan/ by default:
a sanitizer build reports what a plain build only sometimes dies of; a
ThreadSanitizer build, build-tsan/, works too). The loop runs under an X
server of its own, with a PulseAudio server of its own when PulseAudio is
installed. A start counts as:

- died: the instance ended before it was stopped, or a sanitizer reported;
- stalled: its main and output windows did not show within the time limit,
  or another top-level window (a message box) showed at start-up;
- started: its windows showed; it runs on for a moment before it is
  stopped;
- stopped during start-up: one start in four is stopped at a random moment
  of its first three seconds (once it takes the signals: before its main
  runs it cannot), and with --longest every start is stopped after that
  many seconds at the latest (a short run that looks at the first seconds
  of each start only);
- failed to stop: after the signal the instance did not end within the
  time limit, ended otherwise than with exit status 0, took longer than
  5 s by its own clock (the line it ends with), or left a config.xml that
  does not read as XML (unless it left the file as it was: stopped before
  it got to it).

The logs of starts that died, stalled or failed to stop are kept (in --keep,
else in a temporary folder that is named at the end). The exit code is 1
when one did. The end gives the stops' times as the loop saw them (wall
time from the signal to the end of the process; on a loaded machine).
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import statistics
import sys
import tempfile
import time
import xml.etree.ElementTree

from qvl_whole_program import (POLL_S, ROOT, SANITIZER_MARKS, WITH_THE_TOOL, folders, kill, reason_of,
                               run_under_own_display, start_sound_server, top_level_titles, windows_state)

# How long a start may take to show its windows (a sanitizer build on a
# loaded machine is slow).
START_LIMIT_S = 120.0
# How long a stopped instance may take to end before it counts as hung (the
# program ends itself within STOP_LIMIT_MS by its own clock).
STOP_WAIT_S = 60.0
# How long a sanitizer may go on writing its report after it was seen.
REPORT_WAIT_S = 60.0
STOP_LIMIT_MS = 5000
STOP_LINE = re.compile(r"The program ends (\d+) ms after it was asked to end(?:, at the stop's deadline)?\.")
STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT)
SETTINGS_ROOT = "QuorvelleConfiguration20"
# Broken variants of a pack and of the settings file: cut short, with bytes
# overwritten, empty, no archive at all.
DAMAGES = ("cut", "overwritten", "empty", "garbage")
# The settings file that the damaged ones are made from.
SETTINGS_TEXT = (b'<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n'
                 b'<QuorvelleConfiguration20><Configuration0><windows><out posX="1250" posY="700"/>'
                 b'</windows></Configuration0></QuorvelleConfiguration20>')


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("starts", type=int, nargs="?", default=200)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-asan"))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", default=None, help="folder for the logs of starts that failed")
    parser.add_argument("--longest", type=float, default=None,
                        help="seconds a start may run at most before the next one kills it")
    return parser.parse_args()


def damaged(data, damage, rng):
    if damage == "cut":
        return data[: rng.randrange(1, max(2, len(data)))]
    if damage == "overwritten":
        data = bytearray(data)
        start = rng.randrange(0, len(data))
        for i in range(start, min(len(data), start + 64)):
            data[i] = rng.randrange(256)
        return bytes(data)
    if damage == "empty":
        return b""
    return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4096)))


def write_later_than(path, data, reference):
    """Writes the file with a time of change after the reference file's, so
    that the program keeps it as the user's newer copy."""
    with open(path, "wb") as out:
        out.write(data)
    later = os.stat(reference).st_mtime + 3600
    os.utime(path, (later, later))


def takes_signals(pid):
    """Whether the process catches both stop signals (its main has begun)."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    caught = int(line.split()[1], 16)
                    return all(caught & (1 << (number - 1)) for number in STOP_SIGNALS)
    except (OSError, ValueError):
        pass
    return False


def read_bytes(path):
    try:
        with open(path, "rb") as data:
            return data.read()
    except OSError:
        return None


def settings_fault(path, before):
    """Why the settings file left by a stop is no good; None when it reads
    as the program's settings or is the file as it was before the start."""
    after = read_bytes(path)
    if after == before:
        return None
    if after is None:
        return "config.xml is gone"
    try:
        root = xml.etree.ElementTree.fromstring(after)
    except xml.etree.ElementTree.ParseError as error:
        return "config.xml does not read as XML: %s" % error
    if root.tag != SETTINGS_ROOT:
        return "config.xml has the root %s" % root.tag
    return None


class start_loop:
    """The starts, one after the other, in the same user folders."""

    CASES = ("damaged pack and config.xml", "plain", "damaged pack", "damaged config.xml")

    def __init__(self, program, rng, base, keep, longest):
        self.program = program
        self.longest = longest
        self.rng = rng
        self.base = base
        self.keep = keep
        self.user = folders(base)
        self.shipped_pack = os.path.join(ROOT, "resources", "effects", "Brightness.fxpack")
        with open(self.shipped_pack, "rb") as pack:
            self.pack_bytes = pack.read()
        self.counts = {"started": 0, "stopped during start-up": 0, "died": 0, "stalled": 0,
                       "failed to stop": 0}
        self.stop_times = []
        self.current = None

    def place_damaged_files(self, case):
        """The damaged effect pack (the demo's final effect) and settings file
        of the case, each damaged in a way of its own."""
        pack = self.user.pack("Brightness.fxpack")
        if "pack" in case:
            os.makedirs(os.path.dirname(pack), exist_ok=True)
            broken = damaged(self.pack_bytes, self.rng.choice(DAMAGES), self.rng)
            write_later_than(pack, broken, self.shipped_pack)
        elif os.path.exists(pack):
            os.remove(pack)
        if "config.xml" in case:
            os.makedirs(os.path.dirname(self.user.settings_file()), exist_ok=True)
            with open(self.user.settings_file(), "wb") as settings:
                settings.write(damaged(SETTINGS_TEXT, self.rng.choice(DAMAGES), self.rng))

    def start(self, log_file):
        with open(log_file, "wb") as log:
            self.current = subprocess.Popen(WITH_THE_TOOL + [self.program], stdout=log, stderr=subprocess.STDOUT,
                                            env=self.user.environment(), cwd=self.base, start_new_session=True)
        return self.current

    def watch(self, process, limit):
        """Waits until the instance's windows or a box show, it ends, or its
        time is up; a started show runs on for a moment (the frame step with
        the damaged pack) before it is stopped. The time counts from the
        moment the instance takes the stop signals."""
        deadline = time.monotonic() + START_LIMIT_S
        while time.monotonic() < deadline and process.poll() is None and not takes_signals(process.pid):
            time.sleep(POLL_S)
        deadline = time.monotonic() + limit
        state = None
        while time.monotonic() < deadline and process.poll() is None and not state:
            state = windows_state(top_level_titles(process.pid))
            if not state:
                time.sleep(POLL_S)
        if state == "started":
            end = time.monotonic() + self.rng.uniform(0.0, 2.0)
            while time.monotonic() < end and process.poll() is None:
                time.sleep(POLL_S)
        return state

    def stop(self, process, settings_before, log_file):
        """Sends SIGTERM or SIGINT and waits for the end; why the stop
        failed, None when it did not."""
        if not takes_signals(process.pid):
            return "it did not take SIGTERM and SIGINT within %d s" % START_LIMIT_S
        sent = time.monotonic()
        try:
            os.kill(process.pid, self.rng.choice(STOP_SIGNALS))
        except ProcessLookupError:
            pass
        try:
            code = process.wait(STOP_WAIT_S)
        except subprocess.TimeoutExpired:
            return "it did not end within %d s of the signal" % STOP_WAIT_S
        self.stop_times.append(time.monotonic() - sent)
        if code != 0:
            return "it ended with %s" % reason_of(log_file, code)
        with open(log_file, errors="replace") as log:
            said = STOP_LINE.findall(log.read())
        if not said:
            return "it did not say when it ended"
        if int(said[-1]) > STOP_LIMIT_MS:
            return "it ended %s ms after the signal by its own clock" % said[-1]
        return settings_fault(self.user.settings_file(), settings_before)

    def judge(self, process, state, cut_short, log_file):
        """The outcome of a start and its reason, before it is stopped."""
        died = process.poll() is not None
        reason = reason_of(log_file, process.returncode if died else None)
        if died or reason.startswith(SANITIZER_MARKS):
            return "died", reason
        if state == "box":
            return "stalled", "a window besides the program's own: %s; %s" % (
                ", ".join(top_level_titles(process.pid)), reason)
        if state == "started":
            return "started", reason
        if cut_short:
            return "stopped during start-up", reason
        return "stalled", "no windows within %d s" % START_LIMIT_S

    def run(self, number):
        case = self.CASES[number % len(self.CASES)]
        self.place_damaged_files(case)
        settings_before = read_bytes(self.user.settings_file())
        log_file = os.path.join(self.base, "start-%03d.log" % number)
        process = self.start(log_file)
        # One start in four is stopped at a random moment of its start-up.
        if self.rng.random() < 0.25:
            limit = self.rng.uniform(0.0, 3.0)
        else:
            limit = self.longest or START_LIMIT_S
        state = self.watch(process, limit)
        outcome, reason = self.judge(process, state, limit < START_LIMIT_S, log_file)
        if outcome != "died":
            fault = self.stop(process, settings_before, log_file)
            if fault:
                outcome, reason = "failed to stop", fault
        self.counts[outcome] += 1
        if outcome == "died":
            # A sanitizer still writing its report is let finish it.
            try:
                process.wait(REPORT_WAIT_S)
            except subprocess.TimeoutExpired:
                pass
        if outcome in ("died", "stalled", "failed to stop"):
            shutil.copy(log_file, self.keep)
            if outcome != "died" and shutil.which("import"):
                screen = os.path.join(self.keep, "start-%03d.png" % number)
                subprocess.run(["import", "-window", "root", screen])
            print("start %d (%s): %s: %s" % (number, case, outcome, reason), flush=True)
            kill(process)
            process.wait()
        os.remove(log_file)

    def summary(self):
        return ", ".join("%s %d" % item for item in self.counts.items())

    def stop_time_summary(self):
        if not self.stop_times:
            return "no stops"
        over = sum(1 for t in self.stop_times if t * 1000 > STOP_LIMIT_MS)
        return "stops %d: median %.2f s, longest %.2f s, %d longer than %d s (wall time)" % (
            len(self.stop_times), statistics.median(self.stop_times), max(self.stop_times), over,
            STOP_LIMIT_MS // 1000)

    def failed(self):
        return self.counts["died"] + self.counts["stalled"] + self.counts["failed to stop"]

    def end(self):
        kill(self.current)
        if self.current:
            self.current.wait()


def main():
    arguments = parse_arguments()
    if not os.environ.get("QVL_START_LOOP_DISPLAY"):
        run_under_own_display("QVL_START_LOOP_DISPLAY")
    # The instances run in a folder of their own: the program's path must
    # not depend on the folder the loop was started in.
    program = os.path.join(os.path.abspath(arguments.build), "bin", "quorvelle")
    if not os.access(program, os.X_OK):
        print("No program at %s: build it first (scripts/build.sh)" % program, file=sys.stderr)
        return 2
    seed = arguments.seed if arguments.seed is not None else random.randrange(1 << 30)
    base = tempfile.mkdtemp(prefix="qvl-start-loop-")
    keep = arguments.keep or os.path.join(base, "failed")
    os.makedirs(keep, exist_ok=True)
    loop = start_loop(program, random.Random(seed), base, keep, arguments.longest)
    sound_server = start_sound_server(loop.user)
    print("start loop: %d starts of %s, seed %d, %s" % (arguments.starts, program, seed,
          "with a PulseAudio server" if sound_server else "without a sound server"), flush=True)
    try:
        for number in range(1, arguments.starts + 1):
            loop.run(number)
            if number % 10 == 0:
                print("%d starts: %s" % (number, loop.summary()), flush=True)
    finally:
        loop.end()
        if sound_server:
            sound_server.terminate()
            sound_server.wait()
    print("start loop done: %s" % loop.summary(), flush=True)
    print(loop.stop_time_summary(), flush=True)
    if loop.failed():
        print("logs of the failed starts: %s" % keep)
        return 1
    shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
