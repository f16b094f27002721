"""What the tools that run the whole program from outside share
(scripts/start-loop.py, scripts/hostile-run.py): an X server of their own,
the user folders an instance runs in, a PulseAudio server, the windows an
instance shows and how an instance ended."""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAIN_TITLES = ("Quorvelle Beta Version", "Glint:Operator by ")
OUTPUT_TITLE = "Quorvelle Output Window"
# Windows an instance may show besides the main and the output window: the
# splash has no title, the log window is hidden until asked for, and the
# script console (no box: it blocks nothing) opens by itself to show a
# script that was stopped or failed.
EXPECTED_TITLES = ("QVL Log Window", "Javascript Console")
SOUND_SERVER_LIMIT_S = 30.0
# What a tool starts ends with it, however it ends.
WITH_THE_TOOL = ["setpriv", "--pdeathsig", "KILL"]
POLL_S = 0.1
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: ThreadSanitizer",
                   "WARNING: ThreadSanitizer", "corrupted", "double free", "Assert")


def run_under_own_display(marker):
    """Runs this script again under an X server of its own; the environment
    variable marker tells the second run that it has one."""
    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    environment[marker] = "1"
    command = [os.path.join(ROOT, "scripts", "with-display.sh"), sys.executable] + sys.argv
    os.execvpe(command[0], command, environment)


class folders:
    """The user folders that an instance runs in, as on the user's machine."""

    def __init__(self, base):
        self.home = os.path.join(base, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(base, "runtime")
        self.temp = os.path.join(base, "tmp")
        for folder in (self.config, self.data, self.cache, self.runtime, self.temp):
            os.makedirs(folder, mode=0o700, exist_ok=True)

    def settings_file(self):
        return os.path.join(self.config, "quorvelle", "config.xml")

    def pack(self, name):
        return os.path.join(self.data, "quorvelle", "effects", name)

    def environment(self):
        environment = dict(os.environ)
        environment.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data,
                           XDG_CACHE_HOME=self.cache, XDG_RUNTIME_DIR=self.runtime, TMPDIR=self.temp)
        supp = os.path.join(ROOT, "tests")
        environment["ASAN_OPTIONS"] = ("allocator_may_return_null=1:intercept_tls_get_addr=0:detect_leaks=0:quarantine_size_mb=32:"
                                       "suppressions=" + os.path.join(supp, "asan.supp"))
        environment["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1"
        environment["TSAN_OPTIONS"] = ("allocator_may_return_null=1:halt_on_error=1:"
                                       "suppressions=" + os.path.join(supp, "tsan.supp"))
        # A user's environment: the program asks for the allocator's huge pages
        # itself, starting itself again (the test suite's own processes have them).
        environment.pop("GLIBC_TUNABLES", None)
        environment.setdefault("LP_NUM_THREADS", "0")
        environment.setdefault("G_SLICE", "always-malloc")
        return environment


def start_sound_server(user):
    """A PulseAudio server of the tool's own (a null sink), as a desktop
    session has one. None without PulseAudio."""
    if not shutil.which("pulseaudio"):
        return None
    server = subprocess.Popen(WITH_THE_TOOL + ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                               "-L", "module-null-sink rate=44100", "-L", "module-native-protocol-unix"],
                              env=user.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + SOUND_SERVER_LIMIT_S
    while time.monotonic() < deadline and server.poll() is None:
        if subprocess.run(["pactl", "info"], env=user.environment(), capture_output=True).returncode == 0:
            return server
        time.sleep(POLL_S)
    server.kill()
    server.wait()
    return None


def top_level_titles(pid):
    """The titles of the process's viewable top-level windows (under no window
    manager the program's windows are the root's children). Windows of an
    instance killed before may linger for a moment: they do not count."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    titles = []
    for line in listing.splitlines():
        named = re.match(r'\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(', line)
        if not named:
            continue
        window, title = named.group(1), named.group(2) or ""
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True, text=True).stdout
        if not owner.strip().endswith("= %d" % pid):
            continue
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" in state:
            titles.append(title)
    return titles


def windows_state(titles, allowed=()):
    """'started' when the main and output windows show, 'box' when another
    titled window shows (other than those allowed), else None."""
    main = any(t.startswith(MAIN_TITLES) for t in titles)
    output = OUTPUT_TITLE in titles
    own = (OUTPUT_TITLE,) + EXPECTED_TITLES + tuple(allowed)
    others = [t for t in titles if t and not t.startswith(MAIN_TITLES) and t not in own]
    if others:
        return "box"
    return "started" if main and output else None


def kill(process):
    if process and process.poll() is None:
        try:
            os.kill(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def reason_of(log_file, code):
    """Why an instance ended: the sanitizer's report in its log, else the
    signal or exit code."""
    with open(log_file, errors="replace") as log:
        text = log.read()
    for mark in SANITIZER_MARKS:
        position = text.find(mark)
        if position >= 0:
            return text[position:position + 200].splitlines()[0]
    if code is not None and code < 0:
        return "signal %d" % -code
    return "exit code %s" % code
