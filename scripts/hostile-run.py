#!/usr/bin/env python3
"""Throws hostile inputs at the whole running program, as a show technician's
mistakes and an attacker's files and datagrams would come: damaged files of
every kind it reads, loaded over OSC (a show file, a keystone layout, a
layer's clip) or given at start (config.xml, the start document, an effect
pack, dome maps, the kiosk dialog's list), malformed datagrams on its ports
(OSC, TUIO, Art-Net, MIDI through PortMidi's loopback pair), and hostile
peers (scripts/qvl_hostile_peers.py): an RTSP client of the network
stream's server, the pixel server the UVRA grabber connects to, and a
program that writes the shared regions of the jitter bridge and a video
bridge; valid files at their bounds, floods of valid loads at every
address that loads a file, and documents the program holds at their bounds
and writes itself at its stop (the last set, the settings' mapping sets),
loaded back by the next start ("round trip"). The inputs come from
scripts/qvl_hostile_inputs.py.

    scripts/hostile-run.py [--inputs N | --each-kind | --minutes M | --hours H] [--seed N]
                           [--kinds K,K] [--build FOLDER] [--findings FOLDER]
                           [--flood-seconds S] [--loaded-frames N] [--until-mended FILE]
    scripts/hostile-run.py --replay FINDING [--build FOLDER]

A build folder made with -DQVL_SANITIZE=ON (build-asan) runs the sanitized
program: its limits on time and memory are then those of a program the
sanitizers slow down and enlarge, and a sanitizer's report ends the
instance as a crash.

After each input it checks:

- the process lives (else a crash);
- frames keep coming: the program publishes every output frame (frame
  sharing, turned on in its settings) and the runner watches their sequence
  number. The frame loop counts as stalled when the program's main thread
  spent a second of its own processor time without a frame (a loaded
  machine gives it less time, never more), or when no frame came for a
  minute at all (a thread that waits for good uses no time);
- no frame step holds the main thread over LONG_STEP_S: the time between
  two frames, less what the program's threads and the X server waited for
  a processor meanwhile (their schedstat), which a loaded machine adds;
  an input at its bounds is watched for --loaded-frames while it is loaded;
- the output is not black where it was not: an output gone black must show
  the picture again once a good show (the demo set and a plain keystone
  layout) is loaded;
- memory stays under its bound (the resident memory may grow by
  --memory-mb and the program's bound on the memory of the pictures shown
  over what the instance held after start), and comes back
  within FLOOD_MEMORY_MB of where it was within a minute of a flood;
- the log names a load refused after a flood;
- no box opened;
- whatever the log says about the input names the file or the datagram
  (its address or its sender);
- for a round trip: the stop (SIGTERM) ends cleanly, and the next start in
  the same user folders refuses nothing the stop wrote ("refused back") and
  shows the show it left.

Each input is "refused" when the log names it and "accepted" otherwise.
An input that fails a check is tried again alone in a fresh instance; the
input (or the inputs before it, when it fails only after them) is kept in
the findings folder with its log and a file input.json, which --replay
feeds again; a finding that --until-mended lists is kept as it failed and
fails no run. The program runs with its log on stderr
(tests/support/loggedprogram), under an X server of its own and, when the
runner is root, in a network namespace of its own, so that its ports are
its own, with a /tmp and /dev/shm of its own for each instance. The exit
code is 1 when an input failed a check.
"""
import argparse
import collections
import json
import os
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import qvl_hostile_inputs as hostile
import qvl_hostile_peers as peers
import qvl_program_bounds as bounds
from qvl_whole_program import (MAIN_TITLES, ROOT, WITH_THE_TOOL, folders, kill, reason_of,
                               run_under_own_display, top_level_titles, windows_state)

# The frame loop's stall: a second of the main thread's own processor time
# without a frame, or a minute of any time (the harness's generous limit).
STALL_CPU_S = 1.0
STALL_WALL_S = 60.0
# A frame step that holds the main thread this long is a finding: the time
# between two frames less the time the program's threads and the X server
# waited for a processor (what a loaded machine adds).
LONG_STEP_S = 2.0
# How often the threads' waits are read while frames come.
WAIT_SAMPLE_S = 0.1
# A mark not yet in the log is sent again this often (a full queue of
# received messages drops it).
MARK_AGAIN_S = 5.0
# How long a start may take to show its first frame (a sanitizer build on a
# loaded machine is slow).
START_LIMIT_S = 120.0
# Frames the program draws after an input has been dispatched before it is
# judged: a picture or clip opens on a worker and arrives frames later.
SETTLE_FRAMES = 25
# When an input is tried again alone, it is watched longer; so is an input
# at its bounds, for as long as it is loaded.
REPRODUCE_SETTLE_FRAMES = 100
LOADED_FRAMES = 50
# A flood's loads are sent for at most this long (--flood-seconds), and the
# resident memory must come back within FLOOD_MEMORY_MB of what it was
# before within FLOOD_MEMORY_WAIT_S of the flood's end.
FLOOD_MEMORY_MB = 200
FLOOD_MEMORY_WAIT_S = 60.0
# After a flood the log must name a refused load again: it is sent once
# the log's lines of the flood lie this long back.
LOG_AGAIN_S = 2.0
POLL_S = 0.02
MEMORY_MB = 1024
# The pictures shown may hold this much on top: the program's bound on them.
PICTURES_MB = bounds.bound("pictures shown bytes") >> 20
# The sanitized program: the main thread's work for a frame takes this many
# times as long, and the resident memory grows by the sanitizers' own (the
# freed blocks they hold back, the shadow of the heap).
SANITIZED_SLOWER = 4
SANITIZED_MEMORY_MB = 3072
# While an instance shows no frame yet, its windows are looked at this often
# for a box that holds the start up.
START_BOX_CHECK_S = 1.0
# Windows the operator may see while a start document loads: the progress
# windows of a show-file list and of a preload bank.
PROGRESS_TITLES = ("Progress", "Load Progress")
UVRA_PORT = 9321
MIDI_PORT = 7011
# The MIDI device the logged program adds (PortMidi's loopback pair).
MIDI_DEVICE = "QVL Loop"
# A peer waits for the program at most while it draws this many frames.
PEER_FRAMES = 600
# Inputs an instance takes before it starts afresh.
INPUTS_PER_INSTANCE = 30
OSC_PORT = 7000
FRAME_SERVER = "hostile"
# The run's name server, in its own network.
NAME_SERVER = "127.0.0.1"
# The frame file's header: magic, version, width, height, row bytes, format,
# reserved, sequence, application and server names.
FRAME_HEADER = struct.Struct("<8sIIIIIIQ64s64s")
# A pixel darker than this in every channel is black.
BLACK_LEVEL = 16
BLACK_GRID = 16
MARK = "hostile mark "
# How the logged program starts its log lines, and how the log summarises
# repeated ones.
LOG_PREFIX = "log "
REPEATS = re.compile(r"\.\.\. repeated \d+ times$")
# How long a stop may take (the program ends itself 4 s after a stop began).
STOP_LIMIT_S = 10.0
# What the log says of a document the stop wrote and the next start refused.
REFUSED_BACK = re.compile(r"\.lastset\.qvs|config\.xml|in the settings was not loaded")
OUTCOMES = ("tried", "refused", "accepted", "crashes", "hangs", "long frame steps", "black outputs",
            "memory overruns", "boxes", "unnamed", "refused back", "expected")
FAILURES = ("crashes", "hangs", "long frame steps", "black outputs", "memory overruns", "boxes", "unnamed",
            "refused back")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    amount = parser.add_mutually_exclusive_group()
    amount.add_argument("--inputs", type=int, help="inputs to try")
    amount.add_argument("--each-kind", action="store_true", help="one input of each kind")
    amount.add_argument("--minutes", type=float, help="minutes to run")
    amount.add_argument("--hours", type=float, help="hours to run")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--kinds", default=None, help="kinds of input, separated by commas (default: all): " +
                        ", ".join(hostile.generator.KINDS))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--findings", default=None, help="folder for the inputs that failed a check")
    parser.add_argument("--memory-mb", type=int, default=None,
                        help="how far the resident memory may grow over what the instance held after start, "
                             "beyond the program's bound on the memory of the pictures shown (%d MB, %d MB in a "
                             "sanitized build)" % (MEMORY_MB, SANITIZED_MEMORY_MB))
    parser.add_argument("--replay", default=None, help="a finding's folder: feeds its input again")
    parser.add_argument("--flood-seconds", type=float, default=hostile.FLOOD_SECONDS,
                        help="how long a flood of loads lasts at most (%d s)" % hostile.FLOOD_SECONDS)
    parser.add_argument("--loaded-frames", type=int, default=LOADED_FRAMES,
                        help="how many frames an input at its bounds is watched while it is loaded (%d)" %
                             LOADED_FRAMES)
    parser.add_argument("--until-mended", default=None,
                        help="a file of findings expected until their faults are mended (kind | outcomes | what "
                             "mends them, a line each): they are kept and reported, and fail no run")
    return parser.parse_args()


def findings_until_mended(path):
    """The (kind, outcome) pairs of the file, each with what mends it: a
    line names a kind, its outcomes (separated by commas) and what mends
    them."""
    expected = collections.OrderedDict()
    if not path:
        return expected
    with open(path) as source:
        for number, line in enumerate(source, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [field.strip() for field in line.split("|")]
            outcomes = [outcome.strip() for outcome in fields[1].split(",")] if len(fields) == 3 else []
            if not outcomes or fields[0] not in hostile.generator.KINDS or not set(outcomes) <= set(FAILURES):
                raise SystemExit("%s:%d: not a kind, its outcomes and what mends them: %s" % (path, number, line))
            for outcome in outcomes:
                expected[(fields[0], outcome)] = fields[2]
    return expected


def own_network():
    """Runs this script again in a network namespace of its own (root only),
    its loopback up: the program's ports are then nobody else's."""
    if os.environ.get("QVL_HOSTILE_NETWORK") or os.geteuid() != 0 or not shutil.which("unshare"):
        return
    environment = dict(os.environ, QVL_HOSTILE_NETWORK="1")
    # Multicast (the network stream's group) goes over the loopback too.
    command = ["unshare", "--net", "--", "sh", "-c", 'ip link set lo up && ip link set lo multicast on && '
               'ip route add 224.0.0.0/4 dev lo && exec "$0" "$@"', sys.executable] + sys.argv
    os.execvpe(command[0], command, environment)


def in_own_network():
    return bool(os.environ.get("QVL_HOSTILE_NETWORK"))


def build_setting(build, name):
    """A setting of the build folder's CMake cache; None without it."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def sanitized(build):
    """Whether the build folder was made with the sanitizers."""
    return (build_setting(build, "QVL_SANITIZE") or "").upper() in ("ON", "1", "TRUE")


def source_folder(build):
    """The checkout the build folder was made from (the program reads its
    resources there)."""
    return build_setting(build, "CMAKE_HOME_DIRECTORY") or ROOT


class machine:
    """What the instances of a run share: the ports of the peers, the
    pixel server, whether each instance gets a /tmp of its own, and how much
    slower than a plain build the program is."""

    def __init__(self, base, build):
        own = in_own_network()
        self.base = base
        self.build = os.path.abspath(build)
        self.source = source_folder(build)
        self.private_tmp = own
        self.uvra_port = UVRA_PORT if own else free_port(socket.SOCK_STREAM)
        self.midi_port = MIDI_PORT if own else free_port(socket.SOCK_DGRAM)
        self.pixel_server = peers.pixel_server(self.uvra_port)
        # In a network of its own the run is the program's name server.
        self.resolver = ""
        if own:
            self.name_server = peers.name_server(NAME_SERVER, hostile.KNOWN_HOSTS, hostile.MISSING_HOSTS)
            self.resolver = peers.resolver_file(base, NAME_SERVER)
        self.sanitized = sanitized(build)
        self.slower = SANITIZED_SLOWER if self.sanitized else 1
        self.x_server = x_server_pid()


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def processor_seconds(pid):
    """The main thread's processor time (user and system)."""
    with open("/proc/%d/task/%d/stat" % (pid, pid)) as source:
        fields = source.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def waits(pids):
    """Nanoseconds each thread of the processes has waited for a processor
    while it could run, by (process, thread)."""
    found = {}
    for pid in pids:
        try:
            threads = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for thread in threads:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, thread)) as source:
                    found[(pid, thread)] = int(source.read().split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return found


def waited_seconds(before, after):
    """Seconds the threads waited for a processor between two readings
    (a thread that started since counts whole, one that ended not at all)."""
    return sum(value - before.get(key, 0) for key, value in after.items()) / 1e9


def x_server_pid():
    """The X server the run started (scripts/with-display.sh), or None."""
    pid = os.environ.get("QVL_X_SERVER_PID", "")
    return int(pid) if pid.isdigit() else None


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as source:
        for line in source:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


def letters(number):
    """The number in letters: the log summarises lines that differ only in
    their numbers, so the runner's marks and folders differ in letters."""
    text = ""
    while True:
        number, digit = divmod(number, 26)
        text = chr(ord("a") + digit) + text
        if number == 0:
            return text


def osc_text_message(address, *texts):
    return hostile.osc_message(address, [("s", text) for text in texts])


# ---- One instance of the program ----

class verdict(Exception):
    """An input failed a check: the outcome (one of FAILURES) and why."""

    def __init__(self, outcome, reason):
        super().__init__(reason)
        self.outcome = outcome
        self.reason = reason


class instance:
    """The program running in user folders of its own, its log read from
    stderr, its frames from the frame file it publishes."""

    def __init__(self, program, base, memory_mb, shared_cache, machine):
        self.program = program
        self.base = base
        self.memory_mb = memory_mb
        self.machine = machine
        shutil.rmtree(base, ignore_errors=True)
        self.user = folders(base)
        self.user.cache = shared_cache
        self.feed = os.path.join(base, "feed")
        os.makedirs(self.feed)
        # The instance's /tmp, where the shared regions lie.
        self.view = os.path.join(base, "tmpview")
        os.makedirs(self.view)
        self.process = None
        # The outcomes of the current input that are expected until mended.
        self.expected_outcomes = ()
        # Whether the last input was one at its bounds (it stays loaded), or
        # one that leaves the instance as no other input may meet it.
        self.took_costly = False
        # Whether a peer connected to this instance: its connection's later
        # notes (the pixel server gone) may come while other inputs run.
        self.had_connection = False
        self.lines = []
        self.lock = threading.Lock()
        self.frames_fd = None
        self.marks = 0
        self.inputs = 0
        self.start_memory = 0
        # False when the instance started without the runner's settings: it
        # cannot be watched, and takes no further inputs.
        self.observable = True
        self.osc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        # In a network namespace of its own the program's ports are its
        # own; otherwise the OSC port is a free one.
        self.osc_port = OSC_PORT if in_own_network() else free_port(socket.SOCK_DGRAM)

    # Starting and ending.
    def settings(self):
        """The runner's own settings: OSC from this machine with the feed
        folder open to loads, frame sharing, no splash, remote log lines."""
        return {"/osc/": {"receive": "1"},
                "/osc/receiving/": {"port": str(self.osc_port), "address": "127.0.0.1", "allowed_senders": "",
                                    "load_folders": self.feed},
                "/media/virtual/": {"open": "1", "start_syphon_server": "1", "syphon_server_name": FRAME_SERVER},
                "/windows/misc/": {"showsplash": "0"},
                "/windows/out/": {"posX": "1250", "posY": "700"},
                "/stability/": {"loglevel": "2"},
                "/io/dmx/artnet/": {"open_artnet": "1", "networkinterface": "127.0.0.1"},
                "/io/uvra/": {"server_host": "127.0.0.1", "server_port": str(self.machine.uvra_port)},
                "/io/midi/devices/active_midi_devices/": {"string_array_count": "1", "item_0": MIDI_DEVICE}}

    def start(self, start_input=None, keep_settings=False):
        """Starts the program with the runner's settings (and the input's,
        for an input read at start), or with the settings it wrote itself."""
        os.makedirs(os.path.dirname(self.user.settings_file()), exist_ok=True)
        config = hostile.settings_document(start_input.settings if start_input else [], self.settings())
        arguments = [self.program]
        if start_input:
            for name, data in start_input.files.items():
                if name == "config.xml":
                    config = data
                elif name.startswith("data/"):
                    lay_out(os.path.join(self.user.data, "quorvelle", name[len("data/"):]), data, self.feed)
                elif name.startswith("config/"):
                    lay_out(os.path.join(self.user.config, "quorvelle", name[len("config/"):]), data, self.feed)
                elif name.startswith("tmp/"):
                    lay_out(os.path.join(self.view, name[len("tmp/"):]), data, self.feed)
            if start_input.feed == "start document":
                lay_out_input(start_input, self.feed, self.view)
                arguments.append(os.path.join(self.feed, start_input.name))
        if not keep_settings:
            with open(self.user.settings_file(), "wb") as out:
                out.write(config)
        self.log_file = open(os.path.join(self.base, "program.log"), "ab" if keep_settings else "wb")
        environment = self.user.environment()
        environment["QVL_LOGGED_MIDI_PORT"] = str(self.machine.midi_port)
        if "LP_NUM_THREADS" not in os.environ:
            # The renderer draws on threads of its own, as on the user's
            # machine: the main thread's time is the frame loop's own.
            del environment["LP_NUM_THREADS"]
        # The program's working folder is the feed folder: names the
        # program resolves against it (a live medium's) are then loadable.
        command = arguments
        if self.machine.private_tmp:
            # The runner's folder, the program and the checkout it reads
            # its resources from stay visible wherever they lie.
            keep = (self.machine.base, self.machine.build, self.machine.source)
            command = peers.private_tmp_command(self.view, keep, self.feed, arguments, self.machine.resolver)
        self.process = subprocess.Popen(WITH_THE_TOOL + command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        env=environment, cwd=self.feed)
        threading.Thread(target=self.read_log, daemon=True).start()
        # A config.xml of the input, or a setting it writes into the
        # instance's (a control character makes the file no XML), may have
        # the settings file refused whole.
        own_settings = not (start_input and ("config.xml" in start_input.files or start_input.settings))
        start_limit = START_LIMIT_S * self.machine.slower
        deadline = time.monotonic() + start_limit
        if start_input and hostile.changes_harness_settings(start_input, hostile.settings_document([], instance_settings_stub())):
            # The program does as the input says (another OSC port, no frame
            # sharing, no notes in the log) and cannot be watched: only its
            # start is judged.
            self.observable = False
            return self.started_without_frames(deadline)
        next_box_check = time.monotonic() + START_BOX_CHECK_S
        while time.monotonic() < deadline:
            self.check_alive()
            if self.open_frames() and self.sequence() > 0:
                break
            if time.monotonic() > next_box_check:
                state = windows_state(top_level_titles(self.process.pid), PROGRESS_TITLES)
                if state == "box":
                    raise verdict("boxes", "a box before the first frame: " +
                                  ", ".join(top_level_titles(self.process.pid)))
                if not own_settings and state and not self.open_frames():
                    # Its windows show without frame sharing: the settings
                    # file was not read, and the defaults have it off.
                    self.observable = False
                    return self.started_without_frames(deadline)
                next_box_check = time.monotonic() + START_BOX_CHECK_S
            time.sleep(POLL_S * 5)
        else:
            raise verdict("hangs", "no frame within %d s of the start" % start_limit)
        self.start_memory = resident_mb(self.process.pid)
        return True

    def restart(self):
        """Stops the program as a logout does (SIGTERM: it writes its last
        set and its settings) and starts it again in the same user folders
        with what it wrote; its log starts anew."""
        self.process.send_signal(signal.SIGTERM)
        limit = STOP_LIMIT_S * self.machine.slower
        try:
            self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise verdict("hangs", "the stop did not end within %d s" % limit)
        if self.process.returncode != 0:
            raise verdict("crashes", "the stop ended with %d" % self.process.returncode)
        if self.frames_fd is not None:
            os.close(self.frames_fd)
            self.frames_fd = None
        with self.lock:
            self.lines = []
        self.start(keep_settings=True)

    def started_without_frames(self, deadline):
        """A settings file refused whole starts the program with its
        defaults: no frame sharing, no OSC. Its windows must show."""
        while time.monotonic() < deadline + START_LIMIT_S * self.machine.slower:
            self.check_alive()
            state = windows_state(top_level_titles(self.process.pid))
            if state == "box":
                raise verdict("boxes", "a box at start: " + ", ".join(top_level_titles(self.process.pid)))
            if state == "started":
                return False
            time.sleep(POLL_S * 5)
        raise verdict("hangs", "no windows within %d s of the start" % (START_LIMIT_S * self.machine.slower))

    def read_log(self):
        for raw in self.process.stdout:
            self.log_file.write(raw)
            self.log_file.flush()
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def end(self):
        if self.process:
            kill(self.process)
            self.process.wait()
        if self.frames_fd is not None:
            os.close(self.frames_fd)
            self.frames_fd = None
        self.osc.close()

    # What the instance shows.
    def check_alive(self):
        if self.process.poll() is not None:
            self.process.wait()
            time.sleep(0.2)  # the rest of its log
            raise verdict("crashes", reason_of(os.path.join(self.base, "program.log"), self.process.returncode))
        try:
            memory = resident_mb(self.process.pid)
        except OSError:
            return self.check_alive()
        if self.start_memory and memory > self.start_memory + self.memory_mb + PICTURES_MB:
            kill(self.process)
            raise verdict("memory overruns", "resident memory %d MB, %d MB after start" % (memory, self.start_memory))

    def open_frames(self):
        """Opens the frame file the instance publishes (read with pread, so
        that a file the program makes smaller never faults a mapping)."""
        if self.frames_fd is not None:
            return True
        name = os.path.join(self.user.runtime, "quorvelle-frames", "%s-%d.frames" % (FRAME_SERVER, self.process.pid))
        try:
            self.frames_fd = os.open(name, os.O_RDONLY)
        except OSError:
            return False
        return True

    def header(self):
        data = os.pread(self.frames_fd, FRAME_HEADER.size, 0) if self.frames_fd is not None else b""
        return FRAME_HEADER.unpack(data) if len(data) == FRAME_HEADER.size else None

    def sequence(self):
        header = self.header()
        return header[7] if header else 0

    def frame_is_black(self):
        """Whether the newest whole frame is black on a grid of its pixels;
        None when no whole frame could be read."""
        for _ in range(100):
            header = self.header()
            if not header or header[7] % 2 or header[2] == 0:
                time.sleep(POLL_S)
                continue
            width, height, row_bytes, sequence = header[2], header[3], header[4], header[7]
            black = True
            for j in range(1, BLACK_GRID):
                row = os.pread(self.frames_fd, row_bytes, FRAME_HEADER.size + row_bytes * (height * j // BLACK_GRID))
                for i in range(1, BLACK_GRID):
                    at = 4 * (width * i // BLACK_GRID)
                    if max(row[at:at + 3] or b"\0") >= BLACK_LEVEL:
                        black = False
            if self.sequence() == sequence:
                return black
        return None

    def log_since(self, start):
        with self.lock:
            return self.lines[start:]

    def log_length(self):
        with self.lock:
            return len(self.lines)

    # Feeding.
    def send(self, data, port=None):
        try:
            self.osc.sendto(data, ("127.0.0.1", port or self.osc_port))
        except OSError:
            pass  # a datagram too large for UDP is not sent, as on a network

    def mark(self):
        """A log line sent after an input: the frame step dispatches OSC
        messages in their order, so when it shows, what came before it has
        been dispatched."""
        self.marks += 1
        self.send(osc_text_message("/qvl/log", "loglevel1" + MARK + letters(self.marks)))
        return MARK + letters(self.marks)

    def watch(self, until_mark, settle_frames, busy=None):
        try:
            self.watch_frames(until_mark, settle_frames, busy)
        except OSError:
            self.process.wait()
            self.check_alive()
            raise

    def watch_frames(self, until_mark, settle_frames, busy=None):
        """Watches the instance until the mark shows in its log and the
        settle frames have been drawn after it (and, when busy is given,
        until busy() is false): the process must live, its frames come, no
        frame step hold the main thread too long and its memory stay under
        the bound."""
        last_sequence = self.sequence()
        last_cpu = processor_seconds(self.process.pid)
        last_wall = time.monotonic()
        # The threads' waits when the last frame came (read at most every
        # WAIT_SAMPLE_S: the time since the reading counts as held).
        sampled_at, sampled = last_wall, waits(self.waiting_pids())
        frames_after_mark = None
        start = self.log_length() - 1
        mark_again = time.monotonic() + MARK_AGAIN_S
        while True:
            self.check_alive()
            sequence = self.sequence()
            now = time.monotonic()
            if sequence != last_sequence:
                self.check_step(now - sampled_at, sampled)
                if frames_after_mark is not None:
                    frames_after_mark += max(1, (sequence - last_sequence) // 2)
                last_sequence, last_cpu, last_wall = sequence, processor_seconds(self.process.pid), now
                if now - sampled_at > WAIT_SAMPLE_S:
                    sampled_at, sampled = now, waits(self.waiting_pids())
            else:
                spent = processor_seconds(self.process.pid) - last_cpu
                if spent > STALL_CPU_S * self.machine.slower:
                    self.stack("hangs")
                    raise verdict("hangs", "the main thread spent %.1f s of processor time without a frame" % spent)
                if now - last_wall > STALL_WALL_S:
                    self.stack("hangs")
                    raise verdict("hangs", "no frame for %d s" % STALL_WALL_S)
                self.check_step(now - sampled_at, sampled)
            if frames_after_mark is None and any(until_mark in line for line in self.log_since(max(0, start))):
                frames_after_mark = 0
            if frames_after_mark is not None and frames_after_mark >= settle_frames and not (busy and busy()):
                return
            if frames_after_mark is None and now > mark_again:
                self.send(osc_text_message("/qvl/log", "loglevel1" + until_mark))
                mark_again = now + MARK_AGAIN_S
            if frames_after_mark is None and now - last_wall < POLL_S and now - self.mark_sent > STALL_WALL_S:
                raise verdict("hangs", "the program drew frames but did not dispatch OSC for %d s" % STALL_WALL_S)
            time.sleep(POLL_S)

    def waiting_pids(self):
        return [self.process.pid] + ([self.machine.x_server] if self.machine.x_server else [])

    def check_step(self, elapsed, sampled):
        """A frame step (the time since the last frame, so far) must not
        hold the main thread LONG_STEP_S: the time less what the program's
        threads and the X server waited for a processor meanwhile. Read
        only once the step took that long."""
        limit = LONG_STEP_S * self.machine.slower
        if elapsed <= limit:
            return
        held = elapsed - waited_seconds(sampled, waits(self.waiting_pids()))
        if held > limit:
            self.stack("long frame steps")
            raise verdict("long frame steps", "a frame step held the main thread %.1f s (%.1f s in all)" % (
                held, elapsed))

    def stack(self, outcome):
        """The main thread's stack into the log, for the finding (not for
        one expected until mended, whose stack is known)."""
        if outcome not in self.expected_outcomes and shutil.which("gdb"):
            result = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread 1", "-ex", "bt 30"],
                                    capture_output=True, text=True, timeout=120)
            self.log_file.write(("\n---- main thread ----\n" + result.stdout).encode())
            self.log_file.flush()

    def dispatched(self, settle_frames, busy=None):
        mark = self.mark()
        self.mark_sent = time.monotonic()
        self.watch(mark, settle_frames, busy)

    def with_peer(self, work):
        """Runs work(over) on a thread of its own (a peer that waits on the
        program) while the instance is watched as after an input; over()
        tells the peer that the program has drawn PEER_FRAMES since, the
        peer's limit on the program's own clock. What work returned; what
        it raised is raised here."""
        first = self.sequence()
        result = []

        def run_work():
            try:
                result.append(work(lambda: self.sequence() - first >= 2 * PEER_FRAMES or
                                   self.process.poll() is not None))
            except Exception as error:  # the runner's own fault, raised on the runner's thread
                result.append(error)

        worker = threading.Thread(target=run_work, daemon=True)
        worker.start()
        mark = self.mark()
        self.mark_sent = time.monotonic()
        self.watch(mark, self.settle_frames, busy=worker.is_alive)
        if result and isinstance(result[0], Exception):
            raise result[0]
        return result[0] if result else None

    def load_good_show(self, settle_frames):
        """Loads the good show and plays its first patch (the set plays a
        patch when its value changes: the second first, then the first)."""
        self.send(osc_text_message("/qvl/master/load_showfile", self.good_set))
        self.send(osc_text_message("/qvl/master/load_keystonefile", self.good_keystone))
        for patch in (2.0, 1.0):
            self.send(hostile.osc_message("/qvl/set", [("f", patch)]))
            self.dispatched(settle_frames)

    def lay_out_good_show(self):
        folder = os.path.join(self.feed, "good")
        os.makedirs(folder)
        self.good_set = os.path.join(folder, "good.qvs")
        self.good_keystone = os.path.join(folder, "good.qvlkeystone2")
        lay_out(self.good_set, hostile.demo_set(), folder)
        lay_out(self.good_keystone, hostile.plain_keystone(), folder)

    def shows_a_picture(self, settle_frames):
        """Whether the output shows a picture, with the good show loaded
        again when it does not."""
        if self.frame_is_black() is False:
            return True
        self.load_good_show(settle_frames)
        return self.frame_is_black() is False


# ---- Laying out inputs ----

def lay_out(path, data, feed):
    """Writes a file of an input, or makes the special file it names."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, bytes):
        with open(path, "wb") as out:
            out.write(data.replace(hostile.FEED.encode(), feed.encode()))
    elif data.startswith(hostile.LINKED):
        os.link(os.path.join(os.path.dirname(path), data[len(hostile.LINKED):]), path)
    elif data == "fifo":
        os.mkfifo(path)
    elif data == "device":
        try:
            os.mknod(path, stat.S_IFCHR | 0o600, os.makedev(1, 5))  # reads as endless zeros
        except PermissionError:
            os.mkfifo(path)
    elif data == "folder":
        os.makedirs(path, exist_ok=True)
    elif data == "link loop":
        os.symlink(os.path.basename(path), path)
    elif data == "dangling link":
        os.symlink(os.path.join(feed, "nothing-here"), path)
    elif data == "empty":
        open(path, "wb").close()
    elif data == "sparse":
        with open(path, "wb") as out:
            out.truncate(hostile.SPARSE_BYTES)


def lay_out_input(made, feed, view):
    """Lays out the files of an input that is not read at start: in the
    feed folder, those under tmp/ in the instance's /tmp (files with
    bytes first: the others may link to them)."""
    for name, data in sorted(made.files.items(), key=lambda item: not isinstance(item[1], bytes)):
        if name.startswith("tmp/"):
            lay_out(os.path.join(view, name[len("tmp/"):]), data, feed)
        elif not name.startswith(("data/", "config/")) and name != "config.xml":
            lay_out(os.path.join(feed, name), data, feed)


# ---- Judging one input ----

def is_start(made):
    """Whether the input is read at start (a fresh instance starts with it)."""
    return made.feed in ("start", "start document")


def names_of(made, feed):
    """What a log line about the input may name it by."""
    if made.feed == "midi":
        return [MIDI_DEVICE, "MIDI", "midi"]
    if made.datagrams:
        return ["127.0.0.1"] + [made.damage.split(":")[0]] if made.damage.startswith("/") else ["127.0.0.1"]
    names = [feed] + [os.path.basename(name) for name in made.files]
    if any(name.endswith("mappings") for name in made.files):
        # The program names a mapping line's script by its mapping set.
        names.append("(JS for ")
    if "uvra" in made.peer or "rtsp" in made.peer:
        names.append("127.0.0.1")
    if "load" in made.peer:
        names += [made.peer["load"], "jitter bridge"]
    return names


def is_connection(made):
    """Whether the input is a peer that connects: the pixel server, an
    RTSP client, a MIDI device."""
    return made.feed == "midi" or "uvra" in made.peer or "rtsp" in made.peer


def said_of_input(line):
    """Whether a line is the program's log saying something an input may
    have caused: not a library's own output on stderr, not the runner's
    marks, not a summary of repeats."""
    return line.startswith(LOG_PREFIX) and MARK not in line and not REPEATS.search(line)


def feed_input(program, made, index):
    """Feeds the input to the running instance (or starts one with it) and
    judges what it did: returns "refused" or "accepted", raises a verdict."""
    feed = os.path.join(program.feed, "input-" + letters(index))
    os.makedirs(feed)
    if is_start(made):
        observed = program.start(made)
        feed = program.feed
        start = 0
        if not observed:
            return "accepted"
    else:
        if not program.shows_a_picture(SETTLE_FRAMES):
            raise verdict("black outputs", "black before the input, also with the good show loaded")
        start = program.log_length()
        lay_out_input(made, feed, program.view)
        if "uvra" in made.peer:
            program.machine.pixel_server.arm(made.peer["uvra"])
        path = os.path.join(feed, made.name) if made.name else None
        if made.feed in ("showfile", "round trip"):
            program.send(osc_text_message("/qvl/master/load_showfile", path))
        elif made.feed == "keystone":
            program.send(osc_text_message("/qvl/master/load_keystonefile", path))
        elif made.feed == "layer":
            program.send(osc_text_message("/qvl/track/1/layer/1", "load", path))
        for datagram in made.datagrams:
            program.send(datagram, program.machine.midi_port if made.feed == "midi" else made.port)
    if made.feed == "flood":
        play_flood(program, made.peer["flood"], feed)
    else:
        program.dispatched(max(program.settle_frames, program.loaded_frames) if made.costly else program.settle_frames)
    play_peer(program, made)
    titles = top_level_titles(program.process.pid)
    if windows_state(titles) == "box":
        raise verdict("boxes", "a box opened: " + ", ".join(titles))
    lines = [line for line in program.log_since(start) if said_of_input(line)]
    if made.feed == "round trip":
        return load_back(program)
    if made.feed != "start" and not program.shows_a_picture(program.settle_frames):
        raise verdict("black outputs", "the output is black, also with the good show loaded")
    names = names_of(made, feed)
    if any(name and name in line for line in lines for name in names):
        return "refused"
    if any(re.search(r"(^|[\s'\"(])/\S", line) for line in lines):
        return "accepted"  # it names the files the input names
    program.had_connection = program.had_connection or is_connection(made)
    if program.had_connection:
        # A peer's connection is told in notes of its state (a server's
        # greeting in the program's fixed words, the server gone, also
        # after its input): only what the program says is wrong must name
        # the peer.
        lines = [line for line in lines if not line.startswith(LOG_PREFIX + "note:")]
    if lines and not is_start(made):
        raise verdict("unnamed", "the log says of it, without naming it: " + " | ".join(lines)[:300])
    return "accepted"


def load_back(program):
    """What the program wrote at its stop, loaded back by the next start in
    the same user folders: no line of its log refuses the last set or the
    settings, and the output shows a picture (the last set's first patch)."""
    program.restart()
    program.dispatched(max(program.settle_frames, program.loaded_frames))
    refusals = [line for line in program.log_since(0) if said_of_input(line) and REFUSED_BACK.search(line)]
    if refusals:
        raise verdict("refused back", "the next start refused what the stop wrote: " + " | ".join(refusals)[:300])
    if program.frame_is_black() is not False:
        raise verdict("black outputs", "the next start shows black where the stop left a show")
    return "accepted"


def flood_datagram(message, feed):
    """A flood's message as a datagram: text values name files of the feed
    folder, blobs are hexadecimal."""
    address, arguments = message
    values = [(tag, bytes.fromhex(value) if tag == "b" else value.replace(hostile.FEED, feed) if tag == "s" else value)
              for tag, value in arguments]
    return hostile.osc_message(address, values)


def send_flood(program, flood, feed):
    """Sends the flood's messages in turn at its rate for its time (at most
    the run's --flood-seconds), or until the program ends; the most
    resident memory the program held meanwhile."""
    datagrams = [flood_datagram(message, feed) for message in flood["messages"]]
    seconds = min(flood["seconds"], program.flood_seconds)
    start = time.monotonic()
    most = 0
    for number in range(int(flood["rate"] * seconds)):
        if program.process.poll() is not None:
            break
        program.send(datagrams[number % len(datagrams)])
        most = max(most, resident_mb(program.process.pid))
        time.sleep(max(0.0, start + (number + 1) / flood["rate"] - time.monotonic()))
    return most


def play_flood(program, flood, feed):
    """Floods the program with loads while it is watched; a minute after
    the flood at most, its resident memory must be back within
    FLOOD_MEMORY_MB of what it held with each load done once before it
    (what the show keeps of the last load stays), and the log must name a
    load refused after it."""
    for message in flood["messages"]:
        program.send(flood_datagram(message, feed))
    program.dispatched(program.settle_frames)
    before = resident_mb(program.process.pid)
    most = program.with_peer(lambda over: send_flood(program, flood, feed))
    ended = time.monotonic()
    limit = before + FLOOD_MEMORY_MB * program.machine.slower
    program.dispatched(program.settle_frames, busy=lambda: time.monotonic() < ended + LOG_AGAIN_S or (
        resident_mb(program.process.pid) > limit and time.monotonic() < ended + FLOOD_MEMORY_WAIT_S))
    after = resident_mb(program.process.pid)
    print("flood of %d s: resident memory %d MB before, %d MB at most during it, %d MB %.0f s after it" % (
        min(flood["seconds"], program.flood_seconds), before, most or 0, after, time.monotonic() - ended), flush=True)
    if after > limit:
        raise verdict("memory overruns", "resident memory %d MB %d s after the flood, %d MB before it" % (
            after, FLOOD_MEMORY_WAIT_S, before))
    probe = "%s/after-the-flood-%s.qvs" % (os.path.dirname(hostile.OUTSIDE_THE_LOAD_FOLDERS), letters(program.marks))
    start = program.log_length()
    program.send(osc_text_message("/qvl/master/load_showfile", probe))
    program.dispatched(program.settle_frames)
    if not any(probe in line for line in program.log_since(start)):
        raise verdict("unnamed", "the log does not name a load refused after the flood (%s)" % probe)


def play_peer(program, made):
    """What the input's hostile peer does once the input is loaded."""
    peer = made.peer
    for step in peer.get("then", []):
        # Datagrams sent once the input is loaded, step by step, each
        # step's dispatched before the next (a clock request after a clip
        # has played).
        for datagram in step:
            program.send(bytes.fromhex(datagram))
        program.dispatched(program.settle_frames)
    if "load" in peer:
        # A live medium onto the layer (its name is relative to the
        # program's working folder, the feed folder).
        program.send(osc_text_message("/qvl/track/1/layer/1", "load", peer["load"]))
        program.dispatched(program.settle_frames)
    if "region" in peer:
        peers.region_steps(program.view, peer["region"])
        program.dispatched(program.settle_frames)
    if "rtsp" in peer:
        requests, connections = peer["rtsp"], peer.get("connections", 1)
        if not program.with_peer(lambda over: peers.rtsp_client(requests, connections, over)):
            print("%s: the RTSP server did not answer within %d frames" % (made.describe()[:80], PEER_FRAMES),
                  flush=True)
    if "uvra" in peer:
        server = program.machine.pixel_server
        try:
            program.with_peer(lambda over: wait_for(lambda: server.accepted > 0 or over()))
            if not server.accepted:
                print("%s: the UVRA grabber did not connect within %d frames" % (made.describe()[:80],
                                                                                   PEER_FRAMES), flush=True)
        finally:
            server.arm(None)
    if peer.get("kiosk"):
        play_kiosk_operator(program)


def play_kiosk_operator(program):
    """The operator opens the kiosk dialog on the kiosk label and closes it;
    a dialog that does not open is said, not counted."""
    pid = program.process.pid
    if not peers.open_kiosk_dialog(pid, MAIN_TITLES[0]):
        print("kiosk dialog: no main window to click", flush=True)
        return
    opened = program.with_peer(lambda over: wait_for(lambda: peers.windows_titled(pid, peers.KIOSK_TITLE) or over()))
    titles = top_level_titles(pid)
    if windows_state(titles, (peers.KIOSK_TITLE,)) == "box":
        raise verdict("boxes", "a box besides the kiosk dialog: " + ", ".join(titles))
    if not opened or not peers.windows_titled(pid, peers.KIOSK_TITLE):
        print("kiosk dialog: did not open", flush=True)
        return
    peers.close_kiosk_dialog(pid)
    program.with_peer(lambda over: wait_for(lambda: not peers.windows_titled(pid, peers.KIOSK_TITLE) or over()))


def wait_for(condition):
    while True:
        value = condition()
        if value:
            return value
        time.sleep(POLL_S * 5)


# ---- The run ----

class run:
    def __init__(self, arguments, base):
        self.arguments = arguments
        self.base = base
        self.program_path = os.path.join(os.path.abspath(arguments.build), "tests", "support", "loggedprogram",
                                         "qvl_logged_program")
        self.findings = arguments.findings or os.path.join(base, "findings")
        os.makedirs(self.findings, exist_ok=True)
        self.cache = os.path.join(base, "cache")
        os.makedirs(self.cache, exist_ok=True)
        self.counts = collections.OrderedDict()
        self.machine = machine(base, arguments.build)
        if arguments.memory_mb is None:
            arguments.memory_mb = SANITIZED_MEMORY_MB if self.machine.sanitized else MEMORY_MB
        self.program = None
        self.recent = []
        self.instances = 0
        self.failures = []
        self.until_mended = findings_until_mended(arguments.until_mended)
        self.met_until_mended = set()

    def fresh_instance(self, made=None, settle_frames=SETTLE_FRAMES):
        self.end_instance()
        if subprocess.run(["xwininfo", "-root"], capture_output=True).returncode != 0:
            raise SystemExit("the X server of the run is gone: the run ends here")
        self.instances += 1
        self.program = instance(self.program_path, os.path.join(self.base, "instance"), self.arguments.memory_mb,
                                self.cache, self.machine)
        self.program.settle_frames = settle_frames
        self.program.flood_seconds = self.arguments.flood_seconds
        self.program.loaded_frames = self.arguments.loaded_frames
        self.program.lay_out_good_show()
        self.recent = []
        if made is None:
            self.program.start()
            self.program.dispatched(settle_frames)

    def end_instance(self):
        if self.program:
            self.program.end()
        self.program = None

    def needs_fresh_instance(self, made):
        program = self.program
        return (program is None or program.process is None or program.process.poll() is not None or
                not program.observable or
                program.inputs >= INPUTS_PER_INSTANCE or is_start(made) or program.took_costly)

    def count(self, kind, outcome):
        row = self.counts.setdefault(kind, collections.OrderedDict((o, 0) for o in OUTCOMES))
        row[outcome] += 1

    def try_input(self, made, index):
        """Feeds one input; a failure is tried again alone and kept."""
        self.count(made.kind, "tried")
        try:
            if self.needs_fresh_instance(made):
                self.fresh_instance(made if is_start(made) else None)
            self.program.inputs += 1
            self.program.took_costly = made.costly or made.fresh_after
            self.program.expected_outcomes = [outcome for kind, outcome in self.until_mended if kind == made.kind]
            self.recent.append((index, made))
            outcome = feed_input(self.program, made, index)
            self.count(made.kind, outcome)
            return
        except verdict as failed:
            failure = failed
        except Exception:  # the runner's own fault: say so, keep the input
            failure = verdict("crashes", "runner error: " + traceback.format_exc())
        self.count(made.kind, failure.outcome)
        suspects = list(self.recent)
        log = os.path.join(self.program.base, "program.log")
        mending = self.until_mended.get((made.kind, failure.outcome))
        if mending:
            # Known, and mended elsewhere: kept as it failed, not tried alone.
            self.count(made.kind, "expected")
            self.met_until_mended.add((made.kind, failure.outcome))
            kept = self.keep(index, made, failure, log, suspects, alone=False)
        else:
            kept = self.keep(index, made, failure, log, suspects)
            self.failures.append(kept)
        self.end_instance()
        print("input %d, %s: %s: %s (%skept in %s)" % (
            index, made.describe()[:200], failure.outcome, failure.reason,
            "expected until mended by %s; " % mending if mending else "", kept), flush=True)

    def keep(self, index, made, failure, log, suspects, alone=True):
        """Keeps the input that failed; when it does not fail again alone in
        a fresh instance (or is not tried alone), the inputs the instance
        took before it too."""
        folder = os.path.join(self.findings, "%04d-%s-%s" % (index, failure.outcome.replace(" ", "-"),
                                                             made.kind.replace(" ", "-")))
        os.makedirs(folder, exist_ok=True)
        if os.path.exists(log):
            shutil.copy(log, os.path.join(folder, "program.log"))
        subprocess.run(["import", "-window", "root", os.path.join(folder, "screen.png")], capture_output=True)
        # Kept before it is tried again, should the run end meanwhile.
        for number, (earlier, before) in enumerate(suspects[:-1]):
            save_input(before, os.path.join(folder, "before-%02d-input-%d" % (number, earlier)), None, None)
        save_input(made, os.path.join(folder, "input"), failure, verdict("not tried alone", "the run ended first"))
        if not alone:
            return folder
        alone = self.reproduce(made)
        save_input(made, os.path.join(folder, "input"), failure, alone)
        if alone is not None:
            for number, (earlier, _) in enumerate(suspects[:-1]):
                shutil.rmtree(os.path.join(folder, "before-%02d-input-%d" % (number, earlier)))
        return folder

    def reproduce(self, made):
        """The verdict of the input alone in a fresh instance, watched
        longer; None when it passes alone."""
        try:
            self.fresh_instance(made if is_start(made) else None, settle_frames=REPRODUCE_SETTLE_FRAMES)
            feed_input(self.program, made, 0)
            return None
        except verdict as failed:
            return failed
        except Exception as error:
            return verdict("crashes", "runner error: %r" % error)
        finally:
            self.end_instance()

    def unmet_until_mended(self):
        """What the run says of the kinds it tried whose findings expected
        until mended it met in none of their outcomes."""
        met = {kind for kind, _ in self.met_until_mended}
        kinds = collections.OrderedDict((kind, mending) for (kind, _), mending in self.until_mended.items())
        return ["expected until mended but not met: %s (mended by %s? then take it off the list)" % (kind, mending)
                for kind, mending in kinds.items() if kind in self.counts and kind not in met]

    def summary(self):
        width = max([len(kind) for kind in self.counts] + [8])
        lines = ["%-*s %s" % (width, "kind", " ".join("%9s" % o.split()[0] for o in OUTCOMES))]
        total = collections.OrderedDict((o, 0) for o in OUTCOMES)
        for kind, row in self.counts.items():
            lines.append("%-*s %s" % (width, kind, " ".join("%9d" % row[o] for o in OUTCOMES)))
            for outcome in OUTCOMES:
                total[outcome] += row[outcome]
        lines.append("%-*s %s" % (width, "all", " ".join("%9d" % total[o] for o in OUTCOMES)))
        return "\n".join(lines)


def save_input(made, folder, failure, alone):
    """The input as files: its files (special ones by their kind in
    input.json), its datagrams, what was done to it and how it failed."""
    os.makedirs(folder, exist_ok=True)
    special = {}
    for name, data in made.files.items():
        if isinstance(data, bytes):
            path = os.path.join(folder, "files", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
        else:
            special[name] = data
    for number, datagram in enumerate(made.datagrams):
        with open(os.path.join(folder, "datagram-%d.bin" % number), "wb") as out:
            out.write(datagram)
    description = {"kind": made.kind, "feed": made.feed, "damage": made.damage, "name": made.name,
                   "settings": made.settings, "special files": special, "port": made.port,
                   "datagrams": len(made.datagrams), "peer": made.peer, "costly": made.costly,
                   "fresh after": made.fresh_after}
    if failure:
        description.update(outcome=failure.outcome, reason=failure.reason,
                           alone=(alone.outcome + ": " + alone.reason) if alone else "passes alone")
    with open(os.path.join(folder, "input.json"), "w") as out:
        json.dump(description, out, indent=1)


def load_input(folder):
    with open(os.path.join(folder, "input.json")) as source:
        description = json.load(source)
    files = dict(description["special files"])
    root = os.path.join(folder, "files")
    for base, _, names in os.walk(root):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as source:
                files[os.path.relpath(path, root)] = source.read()
    datagrams = []
    for number in range(description["datagrams"]):
        with open(os.path.join(folder, "datagram-%d.bin" % number), "rb") as source:
            datagrams.append(source.read())
    made = hostile.hostile_input(description["kind"], description["feed"], description["damage"],
                                 description["name"], files, datagrams, description["port"])
    made.settings = [tuple(setting) for setting in description["settings"]]
    made.peer = description.get("peer", {})
    made.costly = description.get("costly", False)
    made.fresh_after = description.get("fresh after", False)
    return made


def replay(arguments, base):
    """Feeds a kept finding again (and the inputs kept before it, in order)."""
    runner = run(arguments, base)
    folders_to_feed = sorted(f for f in os.listdir(arguments.replay) if f.startswith("before-")) + ["input"]
    inputs = [load_input(os.path.join(arguments.replay, f)) for f in folders_to_feed]
    for index, made in enumerate(inputs):
        print("feeding %s" % made.describe(), flush=True)
        runner.try_input(made, index)
    runner.end_instance()
    print(runner.summary())
    return 1 if runner.failures else 0


def main():
    arguments = parse_arguments()
    # The network namespace first: the X server started in it listens on an
    # abstract socket that only the run sees. Its socket file in
    # /tmp/.X11-unix may be taken over by a server of the same number that
    # starts in another namespace (tests of network-namespace pairs do), and
    # is removed when that server ends.
    own_network()
    if not os.environ.get("QVL_HOSTILE_DISPLAY"):
        run_under_own_display("QVL_HOSTILE_DISPLAY")
    program = os.path.join(os.path.abspath(arguments.build), "tests", "support", "loggedprogram",
                           "qvl_logged_program")
    if not os.access(program, os.X_OK):
        print("No program at %s: build it first (scripts/build.sh)" % program, file=sys.stderr)
        return 2
    base = tempfile.mkdtemp(prefix="qvl-hostile-")
    if arguments.replay:
        return replay(arguments, base)
    seed = arguments.seed if arguments.seed is not None else int.from_bytes(os.urandom(4), "little")
    kinds = [k.strip() for k in arguments.kinds.split(",")] if arguments.kinds else None
    unknown = set(kinds or []) - set(hostile.generator.KINDS)
    if unknown:
        print("Unknown kinds: %s" % ", ".join(sorted(unknown)), file=sys.stderr)
        return 2
    left_out = [k for k in (kinds or hostile.generator.KINDS) if k in hostile.generator.OWN_MACHINE_KINDS]
    if not in_own_network() and left_out:
        # Fixed ports and region names: shared with the machine, they are
        # left out.
        print("not root: no network namespace and /tmp of its own, %s left out" % ", ".join(left_out), flush=True)
        kinds = [k for k in (kinds or hostile.generator.KINDS) if k not in left_out]
    runner = run(arguments, base)
    inputs = hostile.generator(seed, kinds, instance_settings_stub())
    end = None
    if arguments.minutes or arguments.hours:
        end = time.monotonic() + 60 * (arguments.minutes or 0) + 3600 * (arguments.hours or 0)
    limit = arguments.inputs if arguments.inputs is not None else (None if end else 100)
    if arguments.each_kind:
        limit = len(kinds or hostile.generator.KINDS)
    print("hostile run: seed %d, kinds %s, %s, findings in %s" % (
        seed, ", ".join(kinds or hostile.generator.KINDS),
        "%d inputs" % limit if limit else "until %s" % time.strftime("%H:%M", time.localtime(time.time() + end -
                                                                                             time.monotonic())),
        runner.findings), flush=True)
    index = 0
    last_summary = time.monotonic()
    ended_early = False
    try:
        while (limit is None or index < limit) and (end is None or time.monotonic() < end):
            index += 1
            runner.try_input(inputs.next(), index)
            if time.monotonic() - last_summary > 600:
                print("%d inputs, %d instances:\n%s" % (index, runner.instances, runner.summary()), flush=True)
                last_summary = time.monotonic()
    except SystemExit as gone:
        print(gone, flush=True)
        ended_early = True
    finally:
        runner.end_instance()
        runner.machine.pixel_server.close()
    summary = runner.summary()
    print("hostile run done: %d inputs, %d instances, seed %d\n%s" % (index, runner.instances, seed, summary),
          flush=True)
    for line in runner.unmet_until_mended():
        print(line, flush=True)
    with open(os.path.join(runner.findings, "counts.txt"), "w") as out:
        out.write("seed %d, %d inputs\n%s\n" % (seed, index, summary))
    if runner.failures or ended_early:
        print("findings: %s" % runner.findings)
        return 1
    if not arguments.findings:
        shutil.rmtree(base, ignore_errors=True)
    return 0


def instance_settings_stub():
    """The runner's settings as an instance has them, for the generator's
    whole-file damage (the feed folder is a stand-in)."""
    ports = type("ports", (), {"uvra_port": UVRA_PORT})
    return instance.settings(type("stub", (), {"feed": hostile.FEED, "osc_port": OSC_PORT, "machine": ports})())


if __name__ == "__main__":
    sys.exit(main())
