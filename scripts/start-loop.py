#!/usr/bin/env python3
"""Starts Quorvelle again and again, as an operator in a hurry does: each start
comes right after the previous instance was killed, in the same user folders,
some of them with a damaged effect pack or a damaged config.xml in place.
Counts the starts that die by themselves and those that stall.

    scripts/start-loop.py [STARTS] [--build FOLDER] [--seed N] [--keep FOLDER] [--longest S]

STARTS is 200 by default; FOLDER is the build folder (build-asan/ by default:
a sanitizer build reports what a plain build only sometimes dies of; a
ThreadSanitizer build, build-tsan/, works too). The loop runs under an X
server of its own, with a PulseAudio server of its own when PulseAudio is
installed. A start counts as:

- died: the instance ended before it was killed, or a sanitizer reported;
- stalled: its main and output windows did not show within the time limit,
  or another top-level window (a message box) showed at start-up;
- started: its windows showed; it runs on for a moment before the next
  start kills it;
- killed during start-up: one start in four is killed at a random moment of
  its first three seconds, and with --longest every start is killed after
  that many seconds at the latest (a short run that looks at the first
  seconds of each start only).

The logs of starts that died or stalled are kept (in --keep, else in a
temporary folder that is named at the end). The exit code is 1 when a start
died or stalled.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from qvl_whole_program import (POLL_S, ROOT, SANITIZER_MARKS, WITH_THE_TOOL, folders, kill, reason_of,
                               run_under_own_display, start_sound_server, top_level_titles, windows_state)

# How long a start may take to show its windows (a sanitizer build on a
# loaded machine is slow).
START_LIMIT_S = 120.0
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
        self.counts = {"started": 0, "killed during start-up": 0, "died": 0, "stalled": 0}
        self.previous = None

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
        """Kills the previous instance and starts the next right away."""
        kill(self.previous)
        with open(log_file, "wb") as log:
            process = subprocess.Popen(WITH_THE_TOOL + [self.program], stdout=log, stderr=subprocess.STDOUT,
                                       env=self.user.environment(), cwd=self.base, start_new_session=True)
        if self.previous:
            self.previous.wait()
        self.previous = process
        return process

    def watch(self, process, limit):
        """Waits until the instance's windows or a box show, it ends, or its
        time is up; a started show runs on for a moment (the frame step with
        the damaged pack) before the next start kills it."""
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

    def judge(self, process, state, cut_short, log_file):
        """The outcome of a start and its reason."""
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
            return "killed during start-up", reason
        return "stalled", "no windows within %d s" % START_LIMIT_S

    def run(self, number):
        case = self.CASES[number % len(self.CASES)]
        self.place_damaged_files(case)
        log_file = os.path.join(self.base, "start-%03d.log" % number)
        process = self.start(log_file)
        # One start in four is killed at a random moment of its start-up.
        if self.rng.random() < 0.25:
            limit = self.rng.uniform(0.2, 3.0)
        else:
            limit = self.longest or START_LIMIT_S
        state = self.watch(process, limit)
        outcome, reason = self.judge(process, state, limit < START_LIMIT_S, log_file)
        self.counts[outcome] += 1
        if outcome in ("died", "stalled"):
            shutil.copy(log_file, self.keep)
            if outcome == "stalled" and shutil.which("import"):
                screen = os.path.join(self.keep, "start-%03d.png" % number)
                subprocess.run(["import", "-window", "root", screen])
            print("start %d (%s): %s: %s" % (number, case, outcome, reason), flush=True)
            kill(process)
        os.remove(log_file)

    def summary(self):
        return ", ".join("%s %d" % item for item in self.counts.items())

    def failed(self):
        return self.counts["died"] + self.counts["stalled"]

    def end(self):
        kill(self.previous)
        if self.previous:
            self.previous.wait()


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
    if loop.failed():
        print("logs of the failed starts: %s" % keep)
        return 1
    shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
