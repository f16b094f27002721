"""The hostile peers of scripts/hostile-run.py: what a program on the same
machine or the network does to the running program once an input is loaded.

- a pixel server that the UVRA grabber connects to, answering as the input
  says (a damaged greeting, bytes it should not send, never reading, closing
  or resetting the connection, trickling bytes);
- an RTSP client of the network stream's server on port 9000;
- a peer that writes the shared regions under /tmp the program has open
  (the jitter bridge, a video bridge): cuts them short, writes over them,
  replaces them;
- the operator opening the kiosk dialog with the real pointer and closing
  it as the window manager's close button does;
- the name server of the run's network, which answers the names it knows,
  says of others that they do not exist and leaves the rest unanswered, as
  a name server that is down.

The regions live in the /tmp that the runner gives each instance (its own
folder bound over /tmp in a mount namespace of the instance's own, with a
/dev/shm of its own for the semaphores), so that their fixed names are
nobody else's."""
import ctypes
import ctypes.util
import os
import re
import socket
import stat
import struct
import subprocess
import threading
import time

# How long the pixel server waits for the grabber to connect, and a peer for
# the other side, in the program's time: the runner stops waiting for it
# when the input's frames have been drawn.
ACCEPT_POLL_S = 0.1
SLOW_BYTE_S = 0.05
# What the RTSP client reads of an answer, and how long it waits for one.
ANSWER_BYTES = 65536
ANSWER_WAIT_S = 2.0
RTSP_PORT = 9000
KIOSK_TITLE = "Kiosk Mode"
# Where on the main canvas the kiosk label lies.
KIOSK_LABEL = (20, 20)
# The X protocol's number of a client message.
CLIENT_MESSAGE = 33


# ---- The pixel server ----

class pixel_server:
    """A TCP server on 127.0.0.1 that treats each connection as the current
    input's peer says; nothing is armed between inputs (connections are then
    read and closed)."""

    def __init__(self, port):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.behaviour = None
        self.connections = []
        self.accepted = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def arm(self, behaviour):
        """The behaviour of the next connections ({"greeting": hex, "extra":
        hex, "mode": one of UVRA_MODES}); None to disarm and close all."""
        with self.lock:
            self.behaviour = behaviour
            old, self.connections = self.connections, []
            self.accepted = 0
        for connection in old:
            close_quietly(connection)

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                behaviour = self.behaviour
                self.connections.append(connection)
                self.accepted += 1
            threading.Thread(target=self.answer, args=(connection, behaviour), daemon=True).start()

    def answer(self, connection, behaviour):
        try:
            if behaviour is None:
                return drain(connection)
            mode = behaviour["mode"]
            if mode == "resets":
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                connection.close()
                return
            connection.sendall(bytes.fromhex(behaviour["greeting"]))
            extra = bytes.fromhex(behaviour["extra"])
            if mode == "sends bytes slowly":
                for byte in extra or b"\x00" * 64:
                    connection.sendall(bytes([byte]))
                    time.sleep(SLOW_BYTE_S)
                return drain(connection)
            connection.sendall(extra)
            if mode == "closes at once":
                connection.close()
            elif mode == "reads everything":
                drain(connection)
            # "never reads": the connection stays open and unread until the
            # server is armed anew.
        except OSError:
            pass

    def close(self):
        self.arm(None)
        close_quietly(self.listener)


def drain(connection):
    try:
        while connection.recv(ANSWER_BYTES):
            pass
    except OSError:
        pass


def close_quietly(connection):
    try:
        connection.close()
    except OSError:
        pass


# ---- The RTSP client ----

def rtsp_client(requests, connections, until):
    """Sends the requests on a connection to the RTSP server (and opens the
    other connections, held idle), reading what it answers; the server's
    port opens once the stream runs, so connecting is tried until the
    function until() says the input's time is over. Whether it connected."""
    held = []
    try:
        first = None
        while first is None and not until():
            try:
                first = socket.create_connection(("127.0.0.1", RTSP_PORT), timeout=ANSWER_WAIT_S)
            except OSError:
                time.sleep(ACCEPT_POLL_S)
        if first is None:
            return False
        held.append(first)
        for _ in range(connections - 1):
            try:
                held.append(socket.create_connection(("127.0.0.1", RTSP_PORT), timeout=ANSWER_WAIT_S))
            except OSError:
                break
        for request in requests:
            try:
                first.sendall(bytes.fromhex(request))
                first.recv(ANSWER_BYTES)
            except OSError:
                pass
        return True
    finally:
        for connection in held:
            close_quietly(connection)


# ---- Shared regions ----

def region_path(view, region):
    return os.path.join(view, region)


def region_steps(view, steps):
    """Does the steps to the regions in the instance's /tmp (view)."""
    for step in steps:
        path = region_path(view, step["region"])
        try:
            if step["do"] == "truncate":
                os.truncate(path, step["size"])
            elif step["do"] == "write":
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                try:
                    if stat.S_ISREG(os.fstat(fd).st_mode):
                        os.pwrite(fd, bytes.fromhex(step["bytes"]), step["at"])
                finally:
                    os.close(fd)
            elif step["do"] == "replace":
                os.replace(path, path + ".gone")
                if step["by"] == "fifo":
                    os.mkfifo(path)
                elif step["by"] == "folder":
                    os.mkdir(path)
                else:
                    open(path, "wb").close()
        except OSError:
            pass  # a region the program did not make stays missing


# The instance's own /tmp and /dev/shm: the program runs through this script
# in a mount namespace of its own. Arguments: the folder that becomes /tmp,
# the working folder, the folders below /tmp that must stay visible (the
# runner's, the build folder, the checkout) and "--", then the command. The
# X server's sockets stay visible.
PRIVATE_TMP = r'''
view=$1; work=$2; resolver=$3; shift 3
cd /tmp || exit 1
[ -z "$resolver" ] || mount --bind "$resolver" /etc/resolv.conf || exit 1
mount --bind "$view" /tmp || exit 1
mkdir -p /tmp/.X11-unix && mount --no-canonicalize --bind ./.X11-unix /tmp/.X11-unix || exit 1
while [ "$1" != "--" ]; do
  mkdir -p "$1" && mount --no-canonicalize --bind "./${1#/tmp/}" "$1" || exit 1
  shift
done
shift
mount -t tmpfs -o mode=1777 tmpfs /dev/shm || exit 1
cd "$work" && exec "$@"
'''


def folders_to_keep(folders):
    """The folders below /tmp among those given, each named once: a folder
    inside another that is kept is seen through it."""
    below = sorted({os.path.realpath(f) for f in folders if os.path.realpath(f).startswith("/tmp/")})
    return [f for f in below if not any(f.startswith(outer + "/") for outer in below)]


def private_tmp_command(view, keep, work, command, resolver=""):
    """The command run with the view as its /tmp (keep: the folders it
    must still see there, the program among them, wherever they lie), and
    the resolver's file, when given, as its /etc/resolv.conf."""
    return (["unshare", "--mount", "--propagation", "private", "sh", "-c", PRIVATE_TMP, "sh", view, work, resolver] +
            folders_to_keep(keep) + ["--"] + command)


# ---- The name server ----

DNS_PORT = 53
DNS_HEADER = struct.Struct(">HHHHHH")
# An answer's flags: a response to a recursive query, recursion available;
# its code "no such name".
DNS_ANSWER = 0x8180
DNS_NO_SUCH_NAME = 3
DNS_TYPE_A = 1
DNS_CLASS_IN = 1
# An answer's name points at the question's, right after the header.
DNS_NAME_POINTER = 0xC000 | DNS_HEADER.size
DNS_TTL_S = 60
# The program's lookups ask the server once and wait this long for it, as a
# system's resolver does by default.
RESOLVER_TIMEOUT_S = 5


class name_server:
    """A name server on UDP port 53 of the address (of the run's own
    network) on a thread of its own: names it knows are answered with their
    IPv4 address, those it refuses with "no such name", others never."""

    def __init__(self, address, known, refused):
        self.known = dict(known)
        self.refused = set(refused)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((address, DNS_PORT))
        self.questions = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                query, sender = self.socket.recvfrom(512)
            except OSError:
                return
            self.questions += 1
            reply = self.answer(query)
            if reply:
                self.socket.sendto(reply, sender)

    def answer(self, query):
        labels, at = [], DNS_HEADER.size
        while at < len(query) and query[at]:
            labels.append(query[at + 1:at + 1 + query[at]].decode("ascii", "replace"))
            at += 1 + query[at]
        question = query[DNS_HEADER.size:at + 5]
        name = ".".join(labels)
        if len(query) < at + 5 or (name not in self.known and name not in self.refused):
            return b""
        address = self.known.get(name)
        header = DNS_HEADER.pack(struct.unpack(">H", query[:2])[0],
                                 DNS_ANSWER | (0 if address else DNS_NO_SUCH_NAME), 1, 1 if address else 0, 0, 0)
        if not address:
            return header + question
        return header + question + struct.pack(">HHHIH", DNS_NAME_POINTER, DNS_TYPE_A, DNS_CLASS_IN, DNS_TTL_S, 4) + \
            socket.inet_aton(address)


def resolver_file(folder, address):
    """A resolv.conf naming only the name server at the address."""
    path = os.path.join(folder, "resolv.conf")
    with open(path, "w") as out:
        out.write("nameserver %s\noptions timeout:%d attempts:1\n" % (address, RESOLVER_TIMEOUT_S))
    return path


# ---- The kiosk dialog ----

def window_children(window):
    """(id, width, height) of the window's descendants."""
    tree = subprocess.run(["xwininfo", "-id", window, "-tree"], capture_output=True, text=True).stdout
    return [(m.group(1), int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"^\s+(0x[0-9a-f]+) .*?: \(.*?\)\s+(\d+)x(\d+)\+", tree, re.M)]


def windows_titled(pid, prefix):
    listing = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^" + re.escape(prefix)],
                             capture_output=True, text=True).stdout
    return ["0x%x" % int(w) for w in listing.split()]


def open_kiosk_dialog(pid, main_title):
    """Clicks the kiosk label on the main canvas with the real pointer (the
    largest window inside the main window)."""
    for frame in windows_titled(pid, main_title):
        children = window_children(frame)
        if not children:
            continue
        canvas = max(children, key=lambda child: child[1] * child[2])[0]
        subprocess.run(["xdotool", "mousemove", "--window", canvas, str(KIOSK_LABEL[0]), str(KIOSK_LABEL[1]),
                        "click", "1"], capture_output=True)
        return True
    return False


def close_kiosk_dialog(pid):
    """Closes the kiosk dialog as the window manager's close button does
    (the dialog has no button that only closes it); whether it was there."""
    dialogs = windows_titled(pid, KIOSK_TITLE)
    for dialog in dialogs:
        ask_to_close(int(dialog, 16))
    return bool(dialogs)


class client_message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class x_event(ctypes.Union):
    _fields_ = [("client", client_message), ("pad", ctypes.c_long * 24)]


def ask_to_close(window):
    """Sends the window WM_DELETE_WINDOW, the window manager's request to
    close it."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        return
    event = x_event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
    event.client.format = 32
    event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    xlib.XSendEvent(display, window, False, 0, ctypes.byref(event))
    xlib.XCloseDisplay(display)
