"""Hostile inputs for the whole program, made from valid ones: files of every
kind Quorvelle reads and datagrams for every port it listens on, each damaged
in one way a show technician's mistake or an attacker's file could be.

An input says what it is (its kind), how it reaches the program (its feed),
what was done to it (its damage) and carries its bytes: the file and the
files it names, or the datagrams. scripts/hostile-run.py feeds them to the
running program; the same seed makes the same inputs.

The valid inputs are the program's own shipped files (the demo show, the
settings file, the effect packs, the pictures), the seed corpora of the fuzz
targets (fuzz/corpus/) and a few made here; the settings are those the
sources read (every get_int, get_bool, ... with a literal path and key)."""
import base64
import functools
import io
import math
import os
import random
import re
import struct
import zipfile
import zlib

import qvl_program_bounds as bounds
from qvl_whole_program import ROOT

CORPUS = os.path.join(ROOT, "fuzz", "corpus")
RESOURCES = os.path.join(ROOT, "resources")

# Values at and beyond the ranges a number in a file or a setting may have.
NUMBERS = ("0", "-1", "1", "2", "255", "256", "65535", "65536", "2147483647", "2147483648", "-2147483648",
           "-2147483649", "4294967296", "99999999", "99999999999999999999", "1e308", "-1e308", "1e-320",
           "3.4e38", "1e39", "nan", "-nan", "inf", "-inf", "0x7fffffff", " 7", "7abc", "1,5", "", "-0", "+1",
           "1e1000", "0.5", "-0.5", "1000000", "1000001", "-1000001", "10000", "10001")
TEXTS = ("", "x" * 65536, "\u00e4\u00f6\u00fc\u2603", "%s%s%n%n", "\u202e\u0000", "a" * 255, "..", "/")
# What a file named in a show may be instead of a file: made by the runner.
SPECIALS = ("fifo", "device", "folder", "link loop", "dangling link", "empty", "sparse")
# A file that states this many bytes but holds almost none of them.
SPARSE_BYTES = 64 << 30
# Times an element is repeated and depths it is nested to.
REPEATS = (2, 100, 1000, 10000, 100000)
DEPTHS = (199, 200, 201, 5000)
# The largest file the program reads whole (32 MB): repeats stop short of it
# or go just past it.
XML_LIMIT = 32 << 20
# Stands for the folder the runner lays the files out in, in the files that
# name others.
FEED = "@FEED@"


class hostile_input:
    """One input: its kind, how it is fed, what was done to it, the name of
    the file the program is asked to open (relative to the feed folder) and
    the files to lay out there (name -> bytes, or a special file's kind), or
    the datagrams to send."""

    def __init__(self, kind, feed, damage, name=None, files=None, datagrams=None, port=None):
        self.kind = kind
        self.feed = feed
        self.damage = damage
        self.name = name
        self.files = files or {}
        self.datagrams = datagrams or []
        self.port = port
        # Settings changed for a start: (path, key, value).
        self.settings = []
        # What a hostile peer does once the input is loaded (the runner's
        # peers read it; bytes as hexadecimal text): {"rtsp": [requests]},
        # {"uvra": {...}}, {"region": [steps]}, {"kiosk": true},
        # {"flood": {"messages": [...], "rate": n, "seconds": s}}.
        self.peer = {}
        # Valid at its bounds: watched for longer once loaded.
        self.costly = False
        # Leaves the instance as no other input may meet it (its settings,
        # a script that goes on sending, a clock held for 250 frames): the
        # next input gets a fresh instance.
        self.fresh_after = False

    def describe(self):
        return "%s (%s): %s" % (self.kind, self.feed, self.damage)


# ---- Reading the valid inputs ----

def read(path):
    with open(path, "rb") as source:
        return source.read()


def corpus(target, name):
    return read(os.path.join(CORPUS, target, name))


def settings_of_the_sources():
    """(path, key, type) of every setting the sources read with a literal
    path and key."""
    found = set()
    pattern = re.compile(r'get_(int|float|double|bool|string)\("(/[^"]*)", "([^"]+)"')
    for folder in ("app", "core", "dialogs", "io", "keystone", "media", "mixer", "platform", "playlist", "video",
                   "widgets"):
        for base, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(base, name), errors="replace") as source:
                        for kind, path, key in pattern.findall(source.read()):
                            found.add((path, key, kind))
    return sorted(found)


# ---- Damage to any bytes ----

def truncated(data, rng):
    return data[:rng.choice((0, 1, len(data) // 2, max(0, len(data) - 1), rng.randrange(max(1, len(data)))))]


def overwritten(data, rng):
    data = bytearray(data)
    if not data:
        return bytes(rng.randrange(256) for _ in range(16))
    start = rng.randrange(len(data))
    for i in range(start, min(len(data), start + rng.choice((1, 4, 64)))):
        data[i] = rng.randrange(256)
    return bytes(data)


def junk_inserted(data, rng):
    at = rng.randrange(len(data) + 1)
    junk = rng.choice((b"\x00" * 16, b"\xff\xfe", b"\xc3", b"<<<<", b"]]>", bytes(rng.randrange(256) for _ in range(64))))
    return data[:at] + junk + data[at:]


def recoded(data, rng):
    """The text in another encoding, or with a mark the reader may not expect."""
    choice = rng.randrange(4)
    if choice == 0:
        return b"\xff\xfe" + data.decode("utf-8", "replace").encode("utf-16-le")
    if choice == 1:
        return b"\xef\xbb\xbf" + data
    if choice == 2:
        return data.decode("utf-8", "replace").encode("latin-1", "replace")
    return data.replace(b"UTF-8", b"EBCDIC-US").replace(b"?>", b" encoding=\"UTF-32\"?>", 1)


BYTE_DAMAGES = {"truncated": truncated, "overwritten": overwritten, "junk inserted": junk_inserted,
                "recoded": recoded}


def damaged_bytes(data, rng):
    name = rng.choice(sorted(BYTE_DAMAGES))
    return BYTE_DAMAGES[name](data, rng), name


# ---- Damage to XML documents ----

ATTRIBUTE = re.compile(rb'([A-Za-z_][\w.-]*)="([^"]*)"')
ELEMENT = re.compile(rb'<([A-Za-z_][\w.-]*)[^<>]*?(/>|>)')


def xml_value_damaged(data, rng, value=None):
    """One attribute's value at or beyond its range."""
    attributes = list(ATTRIBUTE.finditer(data))
    if not attributes:
        return data, "no attribute to change"
    chosen = rng.choice(attributes)
    if value is None:
        value = rng.choice(NUMBERS) if rng.random() < 0.8 else rng.choice(TEXTS)
    encoded = value.encode("utf-8").replace(b"&", b"&amp;").replace(b'"', b"&quot;").replace(b"<", b"&lt;")
    encoded = encoded.replace(b"\x00", b"")
    damage = '%s="%s"' % (chosen.group(1).decode("ascii", "replace"), value[:40])
    return data[:chosen.start(2)] + encoded + data[chosen.end(2):], damage


def whole_element(data, match):
    """The end of the element that starts at the match (its closing tag, or
    the match itself for an empty element); None when it cannot be found."""
    if match.group(2) == b"/>":
        return match.end()
    name = match.group(1)
    depth = 0
    for tag in re.finditer(rb"<(/?)" + re.escape(name) + rb"(?=[\s/>])[^<>]*?(/?)>", data[match.start():]):
        if tag.group(1):
            depth -= 1
        elif not tag.group(2):
            depth += 1
        if depth == 0:
            return match.start() + tag.end()
    return None


def xml_repeated(data, rng):
    """One element repeated many times, up to just below or past the bound
    on a file's size."""
    elements = [m for m in ELEMENT.finditer(data) if m.start() > 0]
    if not elements:
        return data, "no element to repeat"
    chosen = rng.choice(elements)
    end = whole_element(data, chosen)
    if end is None:
        return data, "no element to repeat"
    piece = data[chosen.start():end]
    times = rng.choice(REPEATS)
    times = max(2, min(times, (XML_LIMIT - len(data)) // max(1, len(piece)) - 1)) if rng.random() < 0.9 else \
        XML_LIMIT // max(1, len(piece)) + 2
    return data[:end] + piece * (times - 1) + data[end:], "<%s> %d times" % (chosen.group(1).decode(), times)


def xml_nested(data, rng):
    """An element nested within itself to the bound on nesting and beyond."""
    elements = [m for m in ELEMENT.finditer(data) if m.start() > 0]
    if not elements:
        return data, "no element to nest"
    chosen = rng.choice(elements)
    name = chosen.group(1)
    depth = rng.choice(DEPTHS)
    return (data[:chosen.start()] + (b"<" + name + b">") * depth + (b"</" + name + b">") * depth +
            data[chosen.start():], "<%s> nested %d deep" % (name.decode(), depth))


def xml_wrong_root(data, rng):
    root = ELEMENT.search(data)
    if not root:
        return data, "no root"
    choice = rng.randrange(3)
    name = root.group(1)
    if choice == 0:
        return data.replace(name, b"SomethingElse"), "another root"
    if choice == 1:
        return data + data, "two roots"
    return b"<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" + \
        data.replace(b'"', b'"&b;', 1), "document type with entities"


XML_DAMAGES = {"value": xml_value_damaged, "repeated": xml_repeated, "nested": xml_nested, "root": xml_wrong_root}


def damaged_xml(data, rng):
    if rng.random() < 0.2:
        return damaged_bytes(data, rng)
    name = rng.choice(("value", "value", "value", "repeated", "nested", "root"))
    result, damage = XML_DAMAGES[name](data, rng)
    return result, damage


# ---- Damage to pictures ----

def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)


def png_stating(width, height, rng):
    """A small PNG whose header states the size; its pixel data is one row's
    worth at most, as a picture meant to take memory by its header is."""
    header = struct.pack(">IIBBBBB", width, height, 8, rng.choice((2, 6)), 0, 0, 0)
    data = zlib.compress(b"\x00" * 64)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def bmp_stating(width, height):
    header = struct.pack("<2sIHHI", b"BM", 54 + 16, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 16, 2835, 2835, 0, 0)
    return header + info + b"\x00" * 16


def gif_stating(width, height):
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0, 0, 0) + b",\x00\x00\x00\x00" + \
        struct.pack("<HH", width, height) + b"\x00\x02\x02\x44\x01\x00;"


STATED_SIZES = ((60000, 60000), (8193, 4352), (8192, 4353), (65535, 1), (1, 65535), (0, 0), (0x7fffffff, 0x7fffffff),
                (0xffffffff, 1), (8192, 4352), (16384, 16384))


def picture_stating_a_size(rng):
    width, height = rng.choice(STATED_SIZES)
    form = rng.choice(("png", "bmp", "gif"))
    if form == "png":
        data = png_stating(width, height, rng)
    elif form == "bmp":
        data = bmp_stating(min(width, 0x7fffffff), min(height, 0x7fffffff))
    else:
        data = gif_stating(min(width, 65535), min(height, 65535))
    return data, form, "%s stating %d x %d pixels" % (form.upper(), width, height)


# ---- Damage to zip archives ----

def zipped(members, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return out.getvalue()


def zip_lying(data, rng):
    """A member whose sizes in the archive's directory or local header are
    not what it holds."""
    data = bytearray(data)
    places = [m.start() for m in re.finditer(rb"PK\x01\x02", data)] + [m.start() for m in re.finditer(rb"PK\x03\x04", data)]
    if not places:
        return bytes(data), "no member"
    at = rng.choice(places)
    central = data[at:at + 4] == b"PK\x01\x02"
    field = rng.choice(("compressed", "uncompressed", "name length", "crc", "method", "extra length"))
    offsets = {"compressed": (20, 18), "uncompressed": (24, 22), "crc": (16, 14), "name length": (28, 26),
               "method": (10, 8), "extra length": (30, 28)}
    offset = at + offsets[field][0 if central else 1]
    width = 2 if field in ("name length", "method", "extra length") else 4
    value = rng.choice((0, 1, 0xffff if width == 2 else 0xffffffff, 0x7fff if width == 2 else 0x7fffffff, 12))
    data[offset:offset + width] = value.to_bytes(width, "little")
    return bytes(data), "%s header's %s says %d" % ("directory" if central else "local", field, value)


# ---- The valid files ----

def demo_set():
    return read(os.path.join(RESOURCES, "demo", "demo.qvs"))


def plain_keystone():
    """One plain surface of 2 x 2 pivots over the whole output, as a new
    keystone layout has it."""
    pivots = "".join('<Keystone2Pivot u_coord="%d" v_coord="%d"><Pivot transX="%s" transY="%s"/></Keystone2Pivot>'
                     % (u, v, "-0.5" if u == 0 else "0.5", "-0.5" if v == 0 else "0.5")
                     for u in (0, 1) for v in (0, 1))
    return ('<QuorvelleKeystone2File Version="2008"><Keystone2Element inumpivots="2" type="0">'
            '<Pivot transX="0.5" transY="0.5"/>%s</Keystone2Element></QuorvelleKeystone2File>' % pivots).encode()


def keystone_with(attributes):
    return plain_keystone().replace(b'type="0"', b'type="0" ' + attributes.encode(), 1)


SET_SEEDS = (lambda: demo_set(), lambda: corpus("set_fuzz", "one_patch.qvs"))
PRELOAD_SEEDS = (lambda: corpus("preload_fuzz", "three_places.qvlpreload"),)
SMALL_BANK_PLACES = 3
PLAYLIST_SEEDS = (lambda: corpus("playlist_fuzz", "two_pages.qvlplaylist"),
                  lambda: corpus("playlist_fuzz", "older_form.qvlplaylist"))
KEYSTONE_SEEDS = (plain_keystone, lambda: corpus("keystone_file_fuzz", "states.xml"),
                  lambda: corpus("keystone_file_fuzz", "grabbers.xml"),
                  lambda: corpus("keystone_file_fuzz", "softedge_without_curve.xml"))
MAPPING_SEEDS = (lambda: corpus("mapping_file_fuzz", "two_lines.keyboardmappings"),)
PICTURES = ("demo/stills/sun.png", "demo/stills/grid.png", "demo/sequence/wave_0001.png")
VIDEOS = ("clip.h264", "five_frames.mp4", "raw.avi", "stated_16000.y4m")
SWFS = ("plain.swf", "packed.swf", "lzma.swf")
MAPPING_EXTENSIONS = ("keyboardmappings", "dmxmappings", "midimappings", "timermappings")


def small_preload_bank():
    """A preload bank that loads: three places of the demo's picture (the
    fuzz target's seed holds places beyond the bank's bounds)."""
    return preload_bank_of([DEMO_PICTURE], SMALL_BANK_PLACES)


def packed_show_members(set_data=None, extra=None):
    """The eight documents of a packed show, each its own file's bytes."""
    members = {"qvl_saved.qvs": set_data if set_data is not None else demo_set(),
               "qvl_saved.qvlpreload": small_preload_bank(),
               "qvl_saved.qvlplaylist": corpus("playlist_fuzz", "two_pages.qvlplaylist"),
               "qvl_saved.qvlkeystone2": plain_keystone()}
    for extension in MAPPING_EXTENSIONS:
        members["qvl_saved." + extension] = corpus("mapping_file_fuzz", "two_lines.keyboardmappings")
    members.update(extra or {})
    return members


# ---- The kinds ----

class generator:
    """Makes the inputs of the kinds asked for, one after the other, from
    the seed."""

    FILE_KINDS = ("set", "packed show", "preload bank", "playlist", "keystone", "show-file list", "mapping",
                  "3DS scene", "picture", "picture sequence", "video", "SWF", "special file", "clip naming")
    START_KINDS = ("config.xml", "start document", "effect pack", "dome map", "kioskmode.xml", "jitter bridge")
    NETWORK_KINDS = ("OSC", "TUIO", "Art-Net", "RTSP", "UVRA", "MIDI")
    PEER_KINDS = ("video bridge",)
    # Valid inputs at their bounds, and floods of valid loads.
    COST_KINDS = ("costly set", "costly packed show", "costly preload bank", "costly playlist", "costly keystone",
                  "costly mapping", "costly show-file list", "costly picture")
    FLOOD_KINDS = ("show-file flood", "keystone flood", "clip flood", "packed-track flood", "refusal flood")
    # Valid input that held the frame step for seconds or for good.
    HELD_KINDS = ("clock jump", "host names", "preview flood", "long text", "new effects")
    # Documents the program holds at their bounds and writes itself at its
    # stop, loaded back by the next start.
    SAVED_KINDS = ("round trip",)
    KINDS = (FILE_KINDS + START_KINDS + NETWORK_KINDS + PEER_KINDS + COST_KINDS + FLOOD_KINDS + HELD_KINDS +
             SAVED_KINDS)
    # Kinds that need ports or names of the machine that only a network and
    # a view of /tmp of the run's own make safe to use (the host names are
    # those of the run's own name server).
    OWN_MACHINE_KINDS = ("Art-Net", "RTSP", "jitter bridge", "video bridge", "host names")

    def __init__(self, seed, kinds=None, base_settings=None):
        self.rng = random.Random(seed)
        self.base_settings = base_settings or {}
        self.kinds = list(kinds or self.KINDS)
        self.count = 0
        self.settings = [s for s in settings_of_the_sources() if s[:2] not in HARNESS_SETTINGS]

    def next(self):
        # The first input of each kind is its main case (of the inputs at
        # their bounds, the costliest), the later ones are drawn.
        self.first_round = self.count < len(self.kinds)
        kind = self.kinds[self.count] if self.first_round else self.rng.choice(self.kinds)
        self.count += 1
        made = getattr(self, "make_" + re.sub(r"\W", "_", kind.lower()))()
        made.kind = kind
        return made

    # Documents loaded with /qvl/master/load_showfile.
    def document(self, extension, seeds, feed="showfile"):
        data, damage = damaged_xml(self.rng.choice(seeds)(), self.rng)
        name = "input." + extension
        return hostile_input(None, feed, damage, name, {name: data})

    def make_set(self):
        if self.rng.random() < 0.25:
            return self.named_special("set", "Clip", "movie")
        return self.document("qvs", SET_SEEDS)

    def make_preload_bank(self):
        if self.rng.random() < 0.25:
            return self.named_special("preload bank", "Clip", "movie")
        return self.document("qvlpreload", PRELOAD_SEEDS)

    def make_playlist(self):
        return self.document("qvlplaylist", PLAYLIST_SEEDS)

    def make_keystone(self):
        choice = self.rng.random()
        if choice < 0.15:
            name = "input.qvlkeystone2"
            return hostile_input(None, "keystone", "a surface's helper texture is a damaged picture", name,
                                 {name: keystone_with('helper_texture="%s/picture.png"' % FEED),
                                  "picture.png": picture_stating_a_size(self.rng)[0]})
        if choice < 0.3:
            special = self.rng.choice(SPECIALS)
            name = "input.qvlkeystone2"
            return hostile_input(None, "keystone", "the 3DS scene is a %s" % special, name,
                                 {name: keystone_with('mesh_file="%s/scene.3ds"' % FEED), "scene.3ds": special})
        return self.document("qvlkeystone2", KEYSTONE_SEEDS, feed="keystone")

    def make_mapping(self):
        extension = self.rng.choice(MAPPING_EXTENSIONS)
        data, damage = damaged_xml(MAPPING_SEEDS[0](), self.rng)
        member = "input." + extension
        key = {"keyboardmappings": "keyboardfile", "dmxmappings": "dmxfile", "midimappings": "midifile",
               "timermappings": "keyboardfile"}[extension]
        name = "input.qvlshowfile"
        return hostile_input(None, "showfile", "%s: %s" % (extension, damage), name,
                             {name: show_file_list({key: FEED + "/" + member}), member: data})

    def make_show_file_list(self):
        members = {"setfile": ("input.qvs", SET_SEEDS), "preloadfile": ("input.qvlpreload", PRELOAD_SEEDS),
                   "playlistfile": ("input.qvlplaylist", PLAYLIST_SEEDS),
                   "keystonefile": ("input.qvlkeystone2", KEYSTONE_SEEDS)}
        name = "input.qvlshowfile"
        choice = self.rng.random()
        files = {}
        named = {}
        for key, (member, seeds) in members.items():
            files[member] = self.rng.choice(seeds)()
            named[key] = FEED + "/" + member
        if choice < 0.4:
            data, damage = damaged_xml(show_file_list(named), self.rng)
            files[name] = data
            return hostile_input(None, "showfile", damage, name, files)
        key = self.rng.choice(sorted(members))
        member = members[key][0]
        if choice < 0.6:
            files[member] = self.rng.choice(SPECIALS)
            damage = "the %s is a %s" % (key, files[member])
        else:
            files[member], damage = damaged_xml(files[member], self.rng)
            damage = "%s: %s" % (key, damage)
        files[name] = show_file_list(named)
        return hostile_input(None, "showfile", damage, name, files)

    def make_packed_show(self):
        name = "input.qvl"
        members = packed_show_members()
        choice = self.rng.random()
        if choice < 0.45:
            member = self.rng.choice(sorted(members))
            members[member], damage = damaged_xml(members[member], self.rng)
            return hostile_input(None, "showfile", "%s: %s" % (member, damage), name, {name: zipped(members.items())})
        if choice < 0.6:
            data, damage = zip_lying(zipped(members.items()), self.rng)
            return hostile_input(None, "showfile", damage, name, {name: data})
        if choice < 0.7:
            data, damage = damaged_bytes(zipped(members.items()), self.rng)
            return hostile_input(None, "showfile", damage, name, {name: data})
        if choice < 0.8:
            member = self.rng.choice(sorted(members))
            members[member] = b"<" + b" " * (80 << 20) + b"/>"
            return hostile_input(None, "showfile", "%s unpacks to 80 MB" % member, name, {name: zipped(members.items())})
        if choice < 0.9:
            odd = self.rng.choice(("../../escaped.qvs", "/tmp/absolute.qvs", "a/../../b.qvs", "qvl_saved.qvs"))
            items = list(members.items()) + [(odd, demo_set())]
            return hostile_input(None, "showfile", "a member named %s" % odd, name, {name: zipped(items)})
        inner = zipped(members.items())
        members["qvl_saved.qvs"] = inner
        return hostile_input(None, "showfile", "the set is itself a packed show", name, {name: zipped(members.items())})

    def make_3ds_scene(self):
        scene = corpus("scene3ds_fuzz", self.rng.choice(("room.3ds", "room_nodes.3ds")))
        data, damage = damaged_bytes(scene, self.rng) if self.rng.random() < 0.5 else self.chunk_lying(scene)
        name = "input.qvlkeystone2"
        surfaces = self.rng.choice((1, 1, 2, 258))
        layout = plain_keystone()
        element = re.search(rb"<Keystone2Element.*</Keystone2Element>", layout).group(0)
        element = element.replace(b'type="0"', b'type="0" mesh_file="%s/scene.3ds"' % FEED.encode(), 1)
        layout = layout.replace(re.search(rb"<Keystone2Element.*</Keystone2Element>", layout).group(0),
                                element * surfaces)
        return hostile_input(None, "keystone", "%d surface(s) naming a scene: %s" % (surfaces, damage), name,
                             {name: layout, "scene.3ds": data})

    def chunk_lying(self, scene):
        """A chunk of the scene whose stated length or count is not what it
        holds."""
        data = bytearray(scene)
        at = self.rng.randrange(0, max(1, len(data) - 6))
        value = self.rng.choice((0, 1, 6, 0x7fffffff, 0xffffffff, len(data) + 1))
        data[at + 2:at + 6] = value.to_bytes(4, "little")
        return bytes(data), "a stated length at %d says %d" % (at, value)

    # Media loaded onto a layer with /qvl/track/1/layer/1 load.
    def make_picture(self):
        if self.rng.random() < 0.6:
            data, form, damage = picture_stating_a_size(self.rng)
            name = "input." + form
        else:
            data, damage = damaged_bytes(read(os.path.join(RESOURCES, self.rng.choice(PICTURES))), self.rng)
            name = "input.png"
        return hostile_input(None, "layer", damage, name, {name: data})

    def make_picture_sequence(self):
        frames = {"seq_%04d.png" % n: read(os.path.join(RESOURCES, "demo", "sequence", "wave_%04d.png" % n))
                  for n in range(1, 6)}
        chosen = "seq_%04d.png" % self.rng.randrange(1, 6)
        choice = self.rng.random()
        if choice < 0.4:
            frames[chosen], damage = damaged_bytes(frames[chosen], self.rng)
        elif choice < 0.7:
            frames[chosen], _, damage = picture_stating_a_size(self.rng)
        else:
            frames[chosen] = self.rng.choice(SPECIALS)
            damage = "is a %s" % frames[chosen]
        return hostile_input(None, "layer", "%s %s" % (chosen, damage), "seq_0001.png", frames)

    def make_video(self):
        source = self.rng.choice(VIDEOS)
        data, damage = damaged_bytes(corpus("video_decoder_fuzz", source), self.rng)
        if source.endswith("y4m") and self.rng.random() < 0.5:
            data = b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\nFRAME\n" % self.rng.choice(STATED_SIZES)[:2] + b"\x80" * 64
            damage = "stated size " + data.split(b"\n")[0].decode()
        name = "input." + source.rsplit(".", 1)[1]
        return hostile_input(None, "layer", damage, name, {name: data})

    def make_swf(self):
        data, damage = damaged_bytes(corpus("swf_fuzz", self.rng.choice(SWFS)), self.rng)
        return hostile_input(None, "layer", damage, "input.swf", {"input.swf": data})

    def make_special_file(self):
        special = self.rng.choice(SPECIALS)
        feed, name = self.rng.choice((("layer", "input.png"), ("showfile", "input.qvs"), ("showfile", "input.qvl"),
                                      ("keystone", "input.qvlkeystone2"), ("showfile", "input.qvlplaylist"),
                                      ("showfile", "input.qvlpreload")))
        return hostile_input(None, feed, "%s is a %s" % (name, special), name, {name: special})

    def named_special(self, kind, element, attribute):
        """A set or preload bank whose clips name a special file."""
        special = self.rng.choice(SPECIALS)
        extension = "qvs" if kind == "set" else "qvlpreload"
        seed = demo_set() if kind == "set" else corpus("preload_fuzz", "three_places.qvlpreload")
        data = re.sub(rb'(<%s [^>]*?%s=")[^"]*(")' % (element.encode(), attribute.encode()), rb"\g<1>%s/clip.png\2" % FEED.encode(), seed)
        name = "input." + extension
        return hostile_input(None, "showfile", "a clip names a %s" % special, name, {name: data, "clip.png": special})

    def make_clip_naming(self):
        """A set whose clips name damaged media."""
        target, data, damage = self.rng.choice((
            ("clip.png",) + picture_stating_a_size(self.rng)[::2],
            ("clip.mp4",) + damaged_bytes(corpus("video_decoder_fuzz", "five_frames.mp4"), self.rng),
            ("clip.swf",) + damaged_bytes(corpus("swf_fuzz", "plain.swf"), self.rng)))
        seed = self.rng.choice((demo_set(), corpus("preload_fuzz", "three_places.qvlpreload")))
        extension = "qvs" if seed.startswith(b"<QuorvelleSet") else "qvlpreload"
        data_set = re.sub(rb'(<Clip [^>]*?movie=")(?!\(qvl_text\))[^"]*(")', rb"\g<1>%s/%s\2" % (FEED.encode(), target.encode()), seed)
        name = "input." + extension
        return hostile_input(None, "showfile", "its clips name %s: %s" % (target, damage), name,
                             {name: data_set, target: data})

    # Inputs read at start.
    def make_config_xml(self):
        """Settings at and beyond their ranges, or the whole file damaged
        (the runner writes its own settings into the file first)."""
        if self.rng.random() < 0.7:
            changes = [self.setting_damage() for _ in range(self.rng.choice((1, 1, 3)))]
            made = hostile_input(None, "start", "; ".join(c[1] for c in changes))
            made.settings = [c[0] for c in changes]
            return made
        original = settings_document([], self.base_settings)
        data, damage = damaged_xml(original, self.rng)
        while touches_harness_setting(damage) or not keeps_harness_settings(data, original):
            data, damage = damaged_xml(original, self.rng)
        return hostile_input(None, "start", "whole file: " + damage, None, {"config.xml": data})

    def setting_damage(self):
        path, key, kind = self.rng.choice(self.settings)
        if kind == "string":
            value = self.rng.choice(TEXTS)
        elif kind == "bool":
            value = self.rng.choice(("1", "0", "2", "-1", "yes", "", "nan"))
        else:
            value = self.rng.choice(NUMBERS)
        return (path, key, value), "%s %s=%r" % (path, key, value[:40])

    def make_start_document(self):
        made = self.rng.choice((self.make_set, self.make_packed_show, self.make_preload_bank, self.make_playlist,
                                self.make_keystone, self.make_show_file_list, self.make_special_file))()
        made.feed = "start document"
        return made

    def make_effect_pack(self):
        pack = read(os.path.join(RESOURCES, "effects", "Brightness.fxpack"))
        choice = self.rng.random()
        if choice < 0.4:
            data, damage = damaged_bytes(pack, self.rng)
        elif choice < 0.7:
            data, damage = zip_lying(pack, self.rng)
        else:
            with zipfile.ZipFile(io.BytesIO(pack)) as archive:
                members = [(info.filename, archive.read(info)) for info in archive.infolist()]
            index = self.rng.randrange(len(members))
            member, content = members[index]
            if member.endswith(".png"):
                content, _, damage = picture_stating_a_size(self.rng)
            else:
                content, damage = damaged_bytes(content, self.rng)
            members[index] = (member, content)
            data, damage = zipped(members), "%s: %s" % (member, damage)
        return hostile_input(None, "start", damage, None, {"data/effects/Brightness.fxpack": data})

    def make_dome_map(self):
        if self.rng.random() < 0.5:
            data, _, damage = picture_stating_a_size(self.rng)
        else:
            data, damage = damaged_bytes(corpus("domemap_fuzz", "map_64x16.png"), self.rng)
        name = self.rng.choice(("warpmap.png", "blendmap.png", "blackadjustmap.png"))
        made = hostile_input(None, "start", "%s: %s" % (name, damage), None, {"data/domeprojection/" + name: data})
        made.settings = [("/windows/domeprojection/", "open_on_start", "1")]
        return made

    # Datagrams.
    def make_osc(self):
        return hostile_input(None, "osc", *self.osc_datagrams(OSC_ADDRESSES))

    def make_tuio(self):
        return hostile_input(None, "osc", *self.osc_datagrams(TUIO_ADDRESSES))

    def osc_datagrams(self, addresses):
        address = self.rng.choice(addresses)
        valid = osc_message(address, self.rng.choice(OSC_ARGUMENTS))
        choice = self.rng.random()
        if choice < 0.1:
            return "the datagram of a known crash", None, {}, [self.rng.choice(KNOWN_DATAGRAMS)]
        if choice < 0.35:
            data, damage = osc_padding_damaged(valid, self.rng)
        elif choice < 0.55:
            data, damage = osc_blob_lying(address, self.rng)
        elif choice < 0.7:
            data, damage = osc_bundle_damaged(valid, self.rng)
        elif choice < 0.85:
            data, damage = damaged_bytes(valid, self.rng)
        else:
            tags = "".join(self.rng.choice("ifsbhtdScrmTFNI[]") for _ in range(self.rng.randrange(1, 12)))
            data = osc_padded(address.encode()) + osc_padded(b"," + tags.encode()) + bytes(
                self.rng.randrange(256) for _ in range(self.rng.randrange(0, 40)))
            damage = "type tags ,%s over random arguments" % tags
        return "%s: %s" % (address, damage), None, {}, [data]

    def make_art_net(self):
        choice = self.rng.random()
        universe = self.rng.choice((0, 1, 255, 256, 0x7fff, 0xffff))
        stated = self.rng.choice((0, 1, 2, 511, 512, 513, 0xffff))
        held = self.rng.choice((0, 1, 2, 512, 600))
        if choice < 0.6:
            data = b"Art-Net\x00" + struct.pack("<H", 0x5000) + struct.pack(">H", 14) + b"\x01\x00" + \
                struct.pack("<H", universe) + struct.pack(">H", stated) + bytes(self.rng.randrange(256) for _ in range(held))
            damage = "ArtDmx for universe %d stating %d channels, holding %d" % (universe, stated, held)
        elif choice < 0.8:
            opcode = self.rng.choice((0x2000, 0x2100, 0x5200, 0x6000, 0x9700, 0xf000, 0xffff, 0x0000))
            data = b"Art-Net\x00" + struct.pack("<H", opcode) + bytes(self.rng.randrange(256) for _ in range(held))
            damage = "opcode 0x%04x with %d bytes" % (opcode, held)
        else:
            data, damage = damaged_bytes(b"Art-Net\x00\x00\x50\x00\x0e\x01\x00\x00\x00\x00\x04\x0a\x14\x1e\x00", self.rng)
        return hostile_input(None, "artnet", damage, None, {}, [data], port=6454)

    # Read at start: the kiosk dialog's list of shows.
    def make_kioskmode_xml(self):
        """The kiosk dialog's list of shows damaged; the program starts in
        kiosk mode and the runner opens the dialog as the operator would."""
        data, damage = damaged_xml(kiosk_list(), self.rng)
        if self.rng.random() < 0.15:
            data = self.rng.choice(SPECIALS)
            damage = "the list is a special file: %s" % data
        made = hostile_input(None, "start", damage, None, {"config/kioskmode.xml": data})
        made.settings = [("/windows/misc/", "kiosk_mode", "1")]
        made.peer = {"kiosk": True}
        return made

    # Shared memory written by a hostile peer.
    def make_jitter_bridge(self):
        """The patching environment's table and channels as a hostile peer
        writes them: sizes at and beyond their range, a channel shorter than
        its frame, a special file, and sequence numbers that change while
        the program reads."""
        control = bytearray(JITTER_CONTROL_SIZE)
        sizes = []
        for channel in range(JITTER_CHANNELS):
            width, height = self.rng.choice(JITTER_SIZES)
            entry = JITTER_FIRST_ENTRY + JITTER_ENTRY_SIZE * channel
            name = (JITTER_CONTROL + str(channel)).encode()
            control[entry:entry + len(name)] = name
            control[entry + 264:entry + 280] = struct.pack("<qq", width, height)
            sizes.append("%d x %d" % (width, height))
        files = {"tmp/" + JITTER_CONTROL: bytes(control)}
        channel = self.rng.randrange(JITTER_CHANNELS)
        region = JITTER_CONTROL + str(channel)
        choice = self.rng.random()
        if choice < 0.2:
            files["tmp/" + region] = self.rng.choice(SPECIALS)
            damage = "channel %d is a %s" % (channel, files["tmp/" + region])
        elif choice < 0.35:
            files["tmp/" + region] = bytes(self.rng.choice((0, 1, 4096)))
            damage = "channel %d holds %d bytes" % (channel, len(files["tmp/" + region]))
        else:
            damage = "channel %d" % channel
        steps = self.region_steps(region, JITTER_CONTROL, JITTER_FIRST_SEQUENCE + 8 * channel)
        made = hostile_input(None, "start", "table %s; %s; then %s" % (", ".join(sizes), damage, describe_steps(steps)),
                             None, files)
        made.settings = [("/media/jitter_bridges/", "open", str(JITTER_CHANNELS))]
        made.peer = {"load": "Jitter %d" % (channel + 1), "region": steps}
        return made

    def region_steps(self, region, control, sequence_at):
        """What the peer does to a region the program has open: cut it
        short, write over it, or number a frame as new (an even number) so
        that the program copies it."""
        steps = []
        for _ in range(self.rng.choice((1, 2, 3))):
            choice = self.rng.random()
            if choice < 0.35:
                steps.append({"do": "truncate", "region": region, "size": self.rng.choice((0, 1, 415, 416, 4096))})
            elif choice < 0.6 and control:
                steps.append({"do": "write", "region": control, "at": sequence_at,
                              "bytes": struct.pack("<Q", self.rng.choice((2, 4, 0xfffffffffffffffe, 3))).hex()})
            elif choice < 0.8:
                at = self.rng.choice((0, 128, 256, 384, 392, 400, 408))
                steps.append({"do": "write", "region": region, "at": at,
                              "bytes": bytes(self.rng.randrange(256) for _ in range(self.rng.choice((4, 8, 16)))).hex()})
            else:
                steps.append({"do": "replace", "region": region, "by": self.rng.choice(("fifo", "empty", "folder"))})
        if control:
            steps.append({"do": "write", "region": control, "at": sequence_at, "bytes": struct.pack("<Q", 6).hex()})
        return steps

    def make_video_bridge(self):
        """A bridge description, damaged or naming a region that a hostile
        peer made first or changes once the program has it open."""
        sizeX, sizeY = self.rng.choice(((16, 16), (64, 32), (16384, 16384), (16385, 1), (1, 1)))
        channels = self.rng.choice((3, 4, 4, 5, 0))
        description = bridge_description(sizeX, sizeY, channels)
        name = "input.qvlbridge"
        region = BRIDGE_TYPE + "0"
        choice = self.rng.random()
        if choice < 0.3:
            data, damage = damaged_xml(description, self.rng)
            return hostile_input(None, "layer", damage, name, {name: data})
        files = {name: description}
        damage = "a bridge of %d x %d x %d" % (sizeX, sizeY, channels)
        if choice < 0.55:
            header, lie = self.bridge_header_lying()
            files["tmp/" + region] = header
            damage += ", its region made first: %s" % lie
        steps = self.region_steps(region, None, 0)
        made = hostile_input(None, "layer", "%s; then %s" % (damage, describe_steps(steps)), name, files)
        made.peer = {"region": steps}
        return made

    def bridge_header_lying(self):
        """A region whose header states sizes the file does not hold."""
        sizeX, sizeY, channels = self.rng.choice(((16, 16, 4), (16384, 16384, 4), (-1, 16, 4), (16, 16, 7),
                                                  (0x7fffffff, 0x7fffffff, 4)))
        total = self.rng.choice((416 + 16 * 16 * 4, 0, -1, 1 << 40))
        header_size = self.rng.choice((416, 0, -416, 1 << 40))
        magic = "ThisIsAQVLVideoIPC" if self.rng.random() < 0.8 else "SomethingElse"
        header = bytes(128) + "qvlhostile0".encode("utf-32-le").ljust(128, b"\0") + \
            magic.encode("utf-32-le").ljust(128, b"\0") + struct.pack("<iiiiqq", 0, channels, sizeX, sizeY, total,
                                                                    header_size)
        held = self.rng.choice((0, 64, 16 * 16 * 4))
        return header + bytes(held), "%d x %d x %d, total %d, header %d, %d bytes after it" % (
            sizeX, sizeY, channels, total, header_size, held)

    # Valid inputs at their bounds (loaded as a show file, a keystone
    # layout or a layer's clip) and floods of valid loads.
    def variant(self, variants):
        """The main case (the first) in the first round, later any."""
        return variants[0] if self.first_round else self.rng.choice(variants)

    def costly(self, feed, damage, name, files, datagrams=()):
        made = hostile_input(None, feed, damage, name, files, list(datagrams))
        made.costly = True
        return made

    def bound_pictures(self, count):
        """Feed paths of count names of a picture at the size bound, and
        the files that make them."""
        names, files = linked_pictures(count, "bound")
        return [FEED + "/" + name for name in names], files

    def make_costly_set(self):
        """A set at its count bounds, played: its patches' clips name
        pictures at their size bound, or the demo's picture."""
        shape = self.variant(("fullest patch", "most patches", "previews"))
        pictures = self.variant(("at the bound", "the demo's"))
        files = {}
        if shape == "previews":
            data, damage = set_of_previews()
        else:
            movies = [DEMO_PICTURE]
            if pictures == "at the bound":
                movies, files = self.bound_pictures(bounds.bound("set tracks in a patch") *
                                                    bounds.bound("layers in a track"))
            data, damage = (set_of_fullest_patch if shape == "fullest patch" else set_of_most_patches)(movies)
            damage += ", clips of %s picture" % ("one bound-sized" if pictures == "at the bound" else "the demo's")
        files["input.qvs"] = data
        plays = [osc_message("/qvl/set", [("f", patch)]) for patch in (2.0, 1.0)]
        return self.costly("showfile", damage, "input.qvs", files, plays)

    def make_round_trip(self):
        """Made at the bounds, saved, loaded back: a show-file list makes
        the program hold a set at its bounds (the most patches, with as many
        layers as its elements and attributes allow) and the most mapping
        lines in three devices, or one of them; the stop writes them as the
        last set and into the settings, in the program's own words, and the
        next start must load them back."""
        shape = self.variant(("a set and mapping sets", "a set", "mapping sets"))
        files, members, parts = {}, {}, []
        if shape != "mapping sets":
            files["input.qvs"], description = set_of_most_patches([DEMO_PICTURE])
            members["setfile"] = FEED + "/input.qvs"
            parts.append("a set of " + description)
        if shape != "a set":
            mapping = mapping_at_bounds("function on_always(){ return 1; }")
            for key, extension in (("midifile", "midimappings"), ("dmxfile", "dmxmappings"),
                                   ("keyboardfile", "keyboardmappings")):
                files["input." + extension] = mapping
                members[key] = FEED + "/input." + extension
            parts.append("three mapping sets of %d lines" % bounds.bound("mapping lines"))
        name = "input.qvlshowfile"
        files[name] = show_file_list(members)
        return self.costly("round trip", "%s, written at the stop and loaded at the next start" % " and ".join(parts),
                           name, files)

    def make_costly_preload_bank(self):
        pictures = self.variant(("at the bound", "the demo's"))
        movies, files = self.bound_pictures(bounds.bound("preload places")) if pictures == "at the bound" \
            else ([DEMO_PICTURE], {})
        files["input.qvlpreload"] = preload_bank_of(movies)
        return self.costly("showfile", "%d places, clips of %s picture" % (
            bounds.bound("preload places"), "a bound-sized" if pictures == "at the bound" else "the demo's"),
            "input.qvlpreload", files)

    def make_costly_playlist(self):
        data, damage = playlist_at_bounds()
        return self.costly("showfile", damage, "input.qvlplaylist", {"input.qvlplaylist": data})

    def make_costly_keystone(self):
        shape = self.variant(("surfaces", "finest surfaces", "helper textures", "DMX grabbers", "network grabbers"))
        files = {}
        if shape == "surfaces":
            data, damage = layout_of_most_surfaces()
        elif shape == "finest surfaces":
            data, damage = layout_of_finest_surfaces()
        elif shape == "helper textures":
            names, files = linked_pictures(bounds.bound("keystone surfaces"), "helper")
            data, damage = layout_of_most_surfaces(' helper_texture="%s/%s"' % (FEED, names[0]))
            damage += ", each with a helper texture at the size bound"
        elif shape == "DMX grabbers":
            data, damage = layout_of_dmx_grabbers()
        else:
            data, damage = layout_of_network_grabbers()
        files["input.qvlkeystone2"] = data
        return self.costly("keystone", damage, "input.qvlkeystone2", files)

    def make_costly_mapping(self):
        """A show-file list naming a mapping file of the most lines, the
        most of them with a script that spins just under a call's bound:
        in a hook called every frame, or at its top level when it loads."""
        hook = self.variant(("on_always", "top level"))
        key = self.variant(("keyboardfile", "midifile", "dmxfile"))
        script = spinning_hook(hook) if hook != "top level" else spinning_top_level()
        member = "input.mappings"
        name = "input.qvlshowfile"
        return self.costly("showfile", "%s of %d lines, %d with a script spinning %d ms in %s" % (
            key, bounds.bound("mapping lines"), bounds.bound("scripted mapping lines"), spin_milliseconds(), hook),
            name, {name: show_file_list({key: FEED + "/" + member}), member: mapping_at_bounds(script)})

    def make_costly_show_file_list(self):
        """Every document of a show at its count bounds at once."""
        set_data, _ = set_of_most_patches([DEMO_PICTURE])
        layout, _ = layout_of_most_surfaces()
        mapping = mapping_at_bounds("function on_always(){ return 1; }")
        files = {"input.qvs": set_data, "input.qvlpreload": preload_bank_of([DEMO_PICTURE]),
                 "input.qvlplaylist": playlist_at_bounds()[0], "input.qvlkeystone2": layout,
                 "input.keyboardmappings": mapping, "input.midimappings": mapping, "input.dmxmappings": mapping}
        members = {"setfile": "input.qvs", "preloadfile": "input.qvlpreload", "playlistfile": "input.qvlplaylist",
                   "keystonefile": "input.qvlkeystone2", "keyboardfile": "input.keyboardmappings",
                   "midifile": "input.midimappings", "dmxfile": "input.dmxmappings"}
        files["input.qvlshowfile"] = show_file_list({key: FEED + "/" + name for key, name in members.items()})
        return self.costly("showfile", "a set, preload bank, playlist, layout and three mapping files at their "
                           "count bounds", "input.qvlshowfile", files)

    def make_costly_packed_show(self):
        """The eight documents each at its count bounds, and empty entries
        up to the bound on entries; or an archive at the size bound of
        empty entries (alone, or after the eight documents)."""
        shape = self.variant(("documents at their bounds", "empty entries", "documents and empty entries"))
        name = "input.qvl"
        if shape == "documents at their bounds":
            members = packed_show_members(set_of_most_patches([DEMO_PICTURE])[0], {
                "qvl_saved.qvlpreload": preload_bank_of([DEMO_PICTURE]),
                "qvl_saved.qvlplaylist": playlist_at_bounds()[0],
                "qvl_saved.qvlkeystone2": layout_of_most_surfaces()[0],
                "qvl_saved.keyboardmappings": mapping_at_bounds("function on_always(){ return 1; }")})
            empty = bounds.bound("packed show entries") - len(members)
            return self.costly("showfile", "the eight documents at their count bounds and %d empty entries" % empty,
                               name, {name: zip_of_empty_entries(empty, members.items())})
        documents = packed_show_members().items() if shape == "documents and empty entries" else ()
        data, count = packed_show_of_empty_entries(documents)
        return self.costly("showfile", "%s%d empty entries, %d bytes" % (
            "the eight documents and " if documents else "", count, len(data)), name, {name: data})

    def make_costly_picture(self):
        """A picture at the size bound on a layer, or a sequence of frames
        at the bound of pictures decoded in the frame step."""
        shape = self.variant(("picture", "sequence"))
        if shape == "picture":
            width, height = bounds.picture_sides("picture pixels")
            return self.costly("layer", "a picture of %d x %d pixels" % (width, height), "input.png",
                               {"input.png": picture_at_bound()})
        width, height = bounds.picture_sides("frame step picture pixels")
        names, files = linked_pictures(SEQUENCE_FRAMES, "seq", picture_at_bound("frame step picture pixels"))
        return self.costly("layer", "a sequence of %d frames of %d x %d pixels" % (SEQUENCE_FRAMES, width, height),
                           names[0], files)

    def flood(self, damage, files, messages):
        """Valid loads sent LOAD_RATE times a second for FLOOD_SECONDS,
        the messages in turn ((address, [(tag, value)]); text values name
        files of the feed folder, blobs are hexadecimal)."""
        made = hostile_input(None, "flood", "%s, %d a second" % (damage, LOAD_RATE), None, files)
        made.peer = {"flood": {"messages": [[address, [list(a) for a in arguments]] for address, arguments in messages],
                               "rate": LOAD_RATE, "seconds": FLOOD_SECONDS}}
        return made

    def make_show_file_flood(self):
        """/qvl/master/load_showfile of the demo set, or of a document of
        each kind in turn."""
        files = {"demo.qvs": demo_set()}
        if self.variant(("demo set", "every kind")) == "demo set":
            return self.flood("load_showfile of the demo set", files,
                              [("/qvl/master/load_showfile", [("s", FEED + "/demo.qvs")])])
        files.update({"bank.qvlpreload": small_preload_bank(),
                      "list.qvlplaylist": corpus("playlist_fuzz", "two_pages.qvlplaylist"),
                      "plain.qvlkeystone2": plain_keystone(), "show.qvl": zipped(packed_show_members().items())})
        files["show.qvlshowfile"] = show_file_list({"setfile": FEED + "/demo.qvs",
                                                    "keystonefile": FEED + "/plain.qvlkeystone2"})
        return self.flood("load_showfile of a document of each kind in turn", files,
                          [("/qvl/master/load_showfile", [("s", FEED + "/" + name)]) for name in sorted(files)])

    def make_keystone_flood(self):
        files = {"plain.qvlkeystone2": plain_keystone()}
        path = FEED + "/plain.qvlkeystone2"
        return self.flood("load_keystonefile and the editor's loadkeystone of a plain layout in turn", files,
                          [("/qvl/master/load_keystonefile", [("s", path)]),
                           ("/qvl/editor", [("s", "loadkeystone"), ("s", path)])])

    def make_clip_flood(self):
        """A layer's load of a picture and of a preload place, and a clip's
        load, in turn."""
        picture = self.variant(("the demo's", "a bound-sized"))
        data = picture_at_bound() if picture == "a bound-sized" else read(os.path.join(RESOURCES, DEMO_PICTURE))
        path = FEED + "/clip.png"
        return self.flood("a layer's load of %s picture, of preload place 1 and a clip's load in turn" % picture,
                          {"clip.png": data},
                          [("/qvl/track/1/layer/1", [("s", "load"), ("s", path)]),
                           ("/qvl/track/1/layer/1", [("s", "load"), ("i", 1)]),
                           ("/qvl/track/1/layer/1/clip", [("s", path)])])

    def make_refusal_flood(self):
        """Loads that the program refuses, of a file outside the load
        folders, at every load address in turn: each refusal goes into the
        log, which must not fall silent."""
        path = OUTSIDE_THE_LOAD_FOLDERS
        return self.flood("loads of %s, outside the load folders, at every load address in turn" % path, {},
                          [("/qvl/master/load_showfile", [("s", path)]),
                           ("/qvl/master/load_keystonefile", [("s", path)]),
                           ("/qvl/editor", [("s", "loadkeystone"), ("s", path)]),
                           ("/qvl/track/1/layer/1", [("s", "load"), ("s", path)]),
                           ("/qvl/track/1/layer/1/clip", [("s", path)])])

    def make_packed_track_flood(self):
        """Packed tracks of the demo's first track."""
        track = re.search(rb"<Track>.*?</Track>", demo_set()).group(0).decode("utf-8")
        return self.flood("packed tracks of the demo's first track", {},
                          [("/qvl/trackmanager", [("b", packed_track_blob(track).hex())])])

    # Valid input that held the frame step.
    def make_clock_jump(self):
        """A clip of a kind played in a patch, then the clock requests of a
        time master that has run for days, of the latest clock a request
        holds and back: an SWF movie counted 8 days of frames one by one in
        a float, which stopped counting, and froze the program for good."""
        clip = self.variant(CLOCK_JUMP_CLIPS)
        jumps = self.variant(CLOCK_JUMPS)
        movie, media, files = clip_of_kind(clip)
        files["input.qvs"] = set_of([set_patch_of_clips(0, [(movie, media, "")])])
        made = hostile_input(None, "showfile", "a %s clip played, then the clock set to %s ms" % (
            clip, ", ".join("%g" % value for _, value in jumps)), "input.qvs", files, plays_of_the_set())
        made.peer = {"then": [[osc_message("/qvl/sync", [jump]).hex()] for jump in jumps]}
        made.fresh_after = True
        return made

    def make_host_names(self):
        """Replies (the life sign once a second), published values and
        broadcast input events sent to a host given by name, or a script's
        send_osc to it every frame: a name the run's name server never
        answers, one it knows nothing of, or one it knows. Each send looked
        the name up in the frame step: 0.2 frames a second with a name
        server that does not answer."""
        name = self.variant(HOST_NAMES)
        if self.variant(("settings", "script")) == "settings":
            made = hostile_input(None, "start", "replies, published values and broadcast input events to %s" % name)
            made.settings = [("/osc/", "sendingreply", "1"), ("/osc/sendingreply/", "address", name),
                             ("/osc/", "send", "1"), ("/osc/sending/", "address", name),
                             ("/osc/broadcast/", "address", name), ("/osc/broadcast/", "distribute_io_events", "1")]
        else:
            script = 'function on_always(){ qvl.send_osc("%s", 9000, "/held", "i", 1); return 1; }' % name
            member = "input.keyboardmappings"
            name_of_list = "input.qvlshowfile"
            made = hostile_input(None, "showfile", "a script's send_osc to %s every frame" % name, name_of_list,
                                 {name_of_list: show_file_list({"keyboardfile": FEED + "/" + member}),
                                  member: mapping_at_bounds(script, lines=1)})
        made.fresh_after = True
        return made

    def make_preview_flood(self):
        """Bundles of preview requests to a track, a layer, a clip or the
        output at a render size of 1920 x 1080: each request mixed the whole
        track again into a new texture of the render size (50 in a bundle
        froze the output 3.4 s and took 800 MB)."""
        address = self.variant(PREVIEW_ADDRESSES)
        request = osc_message(address, [("s", "preview")])
        # As many as a datagram holds at the most.
        count = min(self.variant(PREVIEW_REQUESTS), (DATAGRAM_ROOM - BUNDLE_HEADER) // (len(request) + 4))
        bundle = osc_bundle([request] * count)
        made = hostile_input(None, "start", "%d preview requests to %s in a bundle, %d bundles, at 1920 x 1080" % (
            count, address, PREVIEW_BUNDLES))
        made.settings = [("/windows/out/", "use_different_rendersize", "1"), ("/windows/out/", "rendersizeX", "1920"),
                         ("/windows/out/", "rendersizeY", "1080"), ("/osc/", "sendingreply", "1"),
                         ("/osc/sendingreply/", "address", "127.0.0.1")]
        made.peer = {"then": [[bundle.hex()] * PREVIEW_BUNDLES]}
        made.fresh_after = True
        return made

    def make_long_text(self):
        """A text clip far longer than the output shows, in a patch, in a
        playlist's text cell or set over OSC: its whole text was measured
        and drawn each time it played (40,000 lines, 1 MB: 4 s)."""
        shape = self.variant(LONG_TEXT_SHAPES)
        if shape == "settext":
            text = long_text(LONG_TEXT_DATAGRAM_LINES)
            return hostile_input(None, "osc", "settext of %d lines to the demo's text clip" % LONG_TEXT_DATAGRAM_LINES,
                                 None, {}, [osc_message("/qvl/track/1/layer/2/clip/media", [("s", "settext"),
                                                                                             ("s", text)])])
        text = long_text(LONG_TEXT_LINES) if shape != "one line" else "w" * LONG_TEXT_CHARACTERS
        described = "%d lines" % LONG_TEXT_LINES if shape != "one line" else "one line of %d characters" % \
            LONG_TEXT_CHARACTERS
        if shape == "playlist cell":
            name = "input.qvlplaylist"
            made = hostile_input(None, "showfile", "a playlist's text cell of %s, fired" % described, name,
                                 {name: playlist_of_text_cell(text)})
            made.peer = {"then": [[osc_message("/qvl/playlist/gotocue", [("i", row)]).hex()] for row in (0, 1)]}
            return made
        return hostile_input(None, "showfile", "a patch of a text clip of %s, played" % described, "input.qvs",
                             {"input.qvs": set_of([set_patch_of_clips(0, [(TEXT_MOVIE, text_media(text), "")])])},
                             plays_of_the_set())

    def make_new_effects(self):
        """A set whose clips go through effect packs not drawn before, in
        the user's effects folder at start: a patch of 2 tracks of 8 layers
        each through 2 new packs, or one clip through 128. Each program was
        compiled, and the renderer made its code, at its first draw, all in
        one frame step (1.5 s, 5.6 s)."""
        shape = self.variant(("one clip", "two tracks"))
        count = NEW_EFFECTS if shape == "one clip" else 2 * NEW_EFFECT_TRACKS * NEW_EFFECT_LAYERS
        files = {"data/effects/held%d.fxpack" % n: new_effect_pack(n) for n in range(count)}
        if shape == "one clip":
            clips = [(DEMO_PICTURE, "", effect_chain(range(count)))]
            tracks = [clips]
        else:
            tracks = [[(DEMO_PICTURE, "", effect_chain(range(2 * (track * NEW_EFFECT_LAYERS + layer),
                                                               2 * (track * NEW_EFFECT_LAYERS + layer) + 2)))
                       for layer in range(NEW_EFFECT_LAYERS)] for track in range(NEW_EFFECT_TRACKS)]
        # The first patch plays as the set opens at start, the second
        # (through the new packs) once the program draws.
        files["input.qvs"] = set_of([set_patch_of_clips(0, [(DEMO_PICTURE, "", "")]),
                                     set_patch_of_tracks(1, tracks)])
        made = hostile_input(None, "start document", "%s through %d effect packs not drawn before, played" % (
            shape, count), "input.qvs", files)
        made.peer = {"then": [[osc_message("/qvl/set", [("f", 2.0)]).hex()]]}
        return made

    # Peers on the network.
    def make_rtsp(self):
        """Requests of a hostile client to the RTSP server of a running
        network stream (port 9000)."""
        requests = [self.rng.choice(RTSP_REQUESTS)() for _ in range(self.rng.choice((1, 2, 3)))]
        choice = self.rng.random()
        if choice < 0.3:
            data, damage = damaged_bytes(requests[-1], self.rng)
            requests[-1] = data
            damage = "a request %s" % damage
        elif choice < 0.45:
            requests.append(b"$\x00" + struct.pack(">H", self.rng.choice((0, 4, 0xffff))) + b"\x80" * 16)
            damage = "an interleaved frame stating more than it holds"
        else:
            damage = "requests"
        summary = "; ".join(r.split(b"\r\n")[0][:60].decode("latin-1") for r in requests)
        made = hostile_input(None, "keystone", "%s: %s" % (damage, summary), "stream.qvlkeystone2",
                             {"stream.qvlkeystone2": streaming_layout()})
        made.peer = {"rtsp": [r.hex() for r in requests], "connections": self.rng.choice((1, 1, 1, 50))}
        return made

    def make_uvra(self):
        """A pixel server that answers the UVRA grabber's connection with a
        damaged greeting, bytes it should not send, or not at all."""
        greeting = struct.pack(">hhh", *[self.rng.choice((1, 16, 8, -1, 0, 0x7fff, -0x8000)) for _ in range(3)])
        choice = self.rng.random()
        if choice < 0.2:
            greeting = greeting[:self.rng.randrange(6)]
        extra = b""
        if self.rng.random() < 0.4:
            extra = bytes(self.rng.randrange(256) for _ in range(self.rng.choice((1, 7, 1000, 65536))))
        mode = self.rng.choice(UVRA_MODES)
        width, height = self.rng.choice(((16, 8), (1, 1), (0, 0), (1920, 1080)))
        made = hostile_input(None, "keystone", "the server greets with %s, then %d bytes, and %s; a grab of %d x %d" % (
            greeting.hex() or "nothing", len(extra), mode, width, height), "uvra.qvlkeystone2",
            {"uvra.qvlkeystone2": uvra_layout(width, height)})
        made.peer = {"uvra": {"greeting": greeting.hex(), "extra": extra.hex(), "mode": mode}}
        return made

    def make_midi(self):
        """Words and system-exclusive bytes on the MIDI input: status bytes
        of every kind, data bytes with the high bit set, sysex cut short or
        long, floods of clock and time code."""
        choice = self.rng.random()
        if choice < 0.25:
            words = [self.rng.randrange(1 << 24) for _ in range(self.rng.choice((1, 10, 500)))]
            damage = "%d random words" % len(words)
            datagrams = [pack_words(words[i:i + 1000]) for i in range(0, len(words), 1000)]
        elif choice < 0.45:
            status = self.rng.choice((0xF1, 0xF2, 0xF3, 0xF8, 0xFA, 0xFB, 0xFC, 0xFF))
            count = self.rng.choice((8, 1000, 5000))
            words = [status | (self.rng.randrange(256) << 8) | (self.rng.randrange(256) << 16) for _ in range(count)]
            damage = "%d words of status 0x%02X" % (count, status)
            datagrams = [pack_words(words[i:i + 1000]) for i in range(0, len(words), 1000)]
        elif choice < 0.7:
            length = self.rng.choice((1, 2, 3, 100, 60000))
            body = bytes(self.rng.randrange(128) for _ in range(length))
            end = self.rng.choice((b"\xF7", b"", b"\x90\x40\x7F"))
            datagrams = [b"\xF0" + body + end]
            damage = "sysex of %d bytes ending %s" % (length, end.hex() or "nowhere")
        else:
            words = []
            for _ in range(self.rng.choice((1, 128, 2000))):
                status = self.rng.choice((0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0)) | self.rng.randrange(16)
                words.append(status | (self.rng.randrange(256) << 8) | (self.rng.randrange(256) << 16))
            damage = "%d channel messages, data bytes up to 0xFF" % len(words)
            datagrams = [pack_words(words[i:i + 1000]) for i in range(0, len(words), 1000)]
        return hostile_input(None, "midi", damage, None, {}, datagrams)


# ---- Valid input that held the frame step ----

# Kinds of clip whose time a clock request moves on, and clock requests of
# a time master: 8 days, the latest clock a request holds, back again.
CLOCK_JUMP_CLIPS = ("SWF", "picture", "picture sequence", "video", "text")
CLOCK_JUMPS = ((("i", 691200000), ("i", 2147483647), ("i", 1000)), (("i", 2147483647),),
               (("i", 86400000), ("i", 604800000), ("i", 0)), (("f", 1e10), ("i", 1)), (("f", 3.4e38),))
# Host names of the run's name server: one it never answers, one it knows
# nothing of, one it knows (scripts/hostile-run.py serves them).
SILENT_HOST = "silent.hostile.example"
MISSING_HOSTS = ("missing.hostile.example",)
KNOWN_HOSTS = {"known.hostile.example": "127.0.0.1"}
HOST_NAMES = (SILENT_HOST,) + MISSING_HOSTS + tuple(KNOWN_HOSTS)
PREVIEW_REQUESTS = (50, 2000)
PREVIEW_ADDRESSES = ("/qvl/track/1", "/qvl/track/1/layer/1", "/qvl/track/1/layer/1/clip", "/qvl/render")
PREVIEW_BUNDLES = 3
# The most bytes a datagram holds, and a bundle's header.
DATAGRAM_ROOM = 65507
BUNDLE_HEADER = 16
LONG_TEXT_SHAPES = ("patch", "playlist cell", "one line", "settext")
LONG_TEXT_LINES = 40000
LONG_TEXT_CHARACTERS = 1000000
# What one datagram holds of lines "line 00000 of a long text;".
LONG_TEXT_DATAGRAM_LINES = 2000
TEXT_MOVIE = "(qvl_text)held"
NEW_EFFECTS = 128
NEW_EFFECT_TRACKS = 2
NEW_EFFECT_LAYERS = 8


def plays_of_the_set():
    """Plays the first patch of a set (the set plays a patch when its value
    changes: the second first, then the first)."""
    return [osc_message("/qvl/set", [("f", patch)]) for patch in (2.0, 1.0)]


def clip_of_kind(kind):
    """A clip's movie of the kind, its media element and the files it needs."""
    if kind == "SWF":
        return FEED + "/clip.swf", "", {"clip.swf": corpus("swf_fuzz", "plain.swf")}
    if kind == "video":
        return FEED + "/clip.mp4", "", {"clip.mp4": corpus("video_decoder_fuzz", "five_frames.mp4")}
    if kind == "picture sequence":
        return "demo/sequence/wave_0001.png", "", {}
    if kind == "text":
        return TEXT_MOVIE, text_media("a clock;that jumps"), {}
    return DEMO_PICTURE, "", {}


def text_media(text):
    return '<media><MediaText Text="%s" /></media>' % escape(text)


def effect_chain(numbers):
    return "<fxbatch>%s</fxbatch>" % "".join('<fx name="held%d" />' % n for n in numbers)


def set_patch_of_tracks(number, tracks):
    """A patch of tracks, each a list of clips (movie, media element,
    effect chain), one layer each."""
    body, clip_id = [], 10
    for clips in tracks:
        elements, stack = [], []
        for slot, (movie, media, chain) in enumerate(clips):
            elements.append('<Clip movie="%s">%s<InnerWidget id="%d" />%s</Clip>' % (escape(movie), media, clip_id,
                                                                                    chain))
            stack.append(set_layer(slot, clip_id))
            clip_id += 1
        body.append("<Track>%s%s</Track>" % ("".join(elements), "".join(stack)))
    return ('<QuorvellePatch_V2_0 fade_in_mode="Plain" fade_in_time="0" keep_running="0" title="p%d">%s'
            '</QuorvellePatch_V2_0>' % (number, "".join(body)))


def set_patch_of_clips(number, clips):
    return set_patch_of_tracks(number, [clips])


def long_text(lines):
    return "".join("line %05d of a long text;" % n for n in range(lines))


def playlist_of_text_cell(text):
    return ('<quorvelle_playlist_file QuorvellePlaylistVersion2="2008"><QuorvellePlaylistContainerVersion2>'
            '<PlaylistContainerCol><PlaylistItem PosCol="0" PosRow="0" Type="1" PreloadTriggerTextOrMedia="text" '
            'PreloadTitleTextString="%s"/></PlaylistContainerCol></QuorvellePlaylistContainerVersion2>'
            '</quorvelle_playlist_file>' % escape(text)).encode("utf-8")


def new_effect_pack(number):
    """An effect pack of its own program (it keeps the picture as it is)."""
    source = ("uniform sampler2D qvl_tex_plus_0_qvl;\nvoid main(void)\n{\n    gl_FragColor = "
              "min(texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy), vec4(%d.0));\n}\n" % (number + 1))
    return zipped([("effects/held%d.qvf" % number, source.encode())])


def osc_bundle(messages):
    """The messages in one bundle (time tag "immediately")."""
    return b"#bundle\x00" + struct.pack(">Q", 1) + b"".join(struct.pack(">i", len(m)) + m for m in messages)


# ---- OSC ----

def osc_padded(data):
    data += b"\x00"
    return data + b"\x00" * (-len(data) % 4)


def osc_message(address, arguments):
    tags = ","
    body = b""
    for tag, value in arguments:
        tags += tag
        if tag == "i":
            body += struct.pack(">i", value)
        elif tag == "f":
            body += struct.pack(">f", value)
        elif tag in "sS":
            body += osc_padded(value.encode("utf-8", "surrogateescape"))
        elif tag == "b":
            body += struct.pack(">i", len(value)) + value + b"\x00" * (-len(value) % 4)
        elif tag in "htd":
            body += struct.pack(">q" if tag != "d" else ">d", value)
    return osc_padded(address.encode()) + osc_padded(tags.encode()) + body


def osc_padding_damaged(valid, rng):
    """A padding byte of the address or the type tags that is not zero,
    where the library and a reader of our own may read different ends."""
    data = bytearray(valid)
    zeros = [i for i, b in enumerate(data) if b == 0]
    if not zeros:
        return bytes(data), "no padding"
    at = rng.choice(zeros)
    data[at] = rng.choice((0x58, 0x2c, 0x62, 0xff, 0x01))
    return bytes(data), "byte %d of the padding is 0x%02x" % (at, data[at])


def osc_blob_lying(address, rng):
    stated = rng.choice((-1, -0x80000000, 0x7ffffff0, 0x7fffff00, 8, 1 << 20, 3))
    held = rng.choice((0, 4, 8))
    data = osc_padded(address.encode()) + osc_padded(b",b") + struct.pack(">i", stated) + b"\x00" * held
    return data, "a blob stating %d bytes, holding %d" % (stated, held)


def osc_bundle_damaged(valid, rng):
    choice = rng.randrange(3)
    if choice == 0:
        stated = rng.choice((0, 3, 0x7fffffff, -4, len(valid) + 4))
        return b"#bundle\x00" + b"\x00" * 8 + struct.pack(">i", stated) + valid, "a bundle element stating %d bytes" % stated
    if choice == 1:
        depth = rng.choice((10, 100, 1000))
        data = valid
        for _ in range(depth):
            data = b"#bundle\x00" + b"\x00" * 8 + struct.pack(">i", len(data)) + data
            if len(data) > 60000:
                break
        return data, "bundles nested %d deep" % depth
    count = rng.choice((100, 1000))
    element = struct.pack(">i", len(valid)) + valid
    data = b"#bundle\x00" + b"\x00" * 8 + element * min(count, 60000 // len(element))
    return data, "a bundle of %d messages" % min(count, 60000 // len(element))


OSC_ADDRESSES = ("/qvl/track/1/layer/1/opacity", "/qvl/track/1/layer/1", "/qvl/track/active/layer/active/opacity",
                 "/qvl/render/opacity", "/qvl/render/scale", "/qvl/playlist/play", "/qvl/playlist/gotocue",
                 "/qvl/sync", "/qvl/midi", "/qvl/io/simulate", "/qvl/master/load_showfile",
                 "/qvl/master/load_keystonefile", "/qvl/track/1/layer/1/clip/position", "/qvl/track/2/crossfade",
                 "/qvl/nothing/here", "/qvl/track/99999999/layer/1/opacity", "/qvl/track/1/layer/-1/opacity", "/",
                 "", "/qvl/log", "/qvl/broadcast")
TUIO_ADDRESSES = ("/tuio/2Dcur", "/tuio/2Dobj", "/tuio/2Dblb", "/tuio/3Dcur", "/tuio/2Dcur/extra")
OSC_ARGUMENTS = ((), (("f", 0.5),), (("i", 2147483647),), (("f", float("nan")),), (("f", float("inf")),),
                 (("s", "load"), ("s", "/no/such/file.png")), (("s", "preview"),), (("s", "set"), ("i", 1), ("f", 0.5),
                                                                                    ("f", 0.5), ("f", 0.0), ("f", 0.0), ("f", 0.0)),
                 (("s", "alive"), ("i", 1), ("i", 2)), (("s", "fseq"), ("i", -1)), (("b", b"\x00" * 16),),
                 (("s", "MSGID1"), ("f", 0.25)), (("h", -1),), (("d", 1e308),), (("s", "x" * 4000),),
                 (("i", 1), ("i", 2), ("i", 3), ("i", 4)), (("s", "loglevel9x"),))
# Datagrams that crashed the program once, kept as seeds.
KNOWN_DATAGRAMS = (
    bytes.fromhex("2f780000 2c626262 0058595a 00000008 7fffff00 7ffffff0 00000000 00000000".replace(" ", "")),
    osc_padded(b"/qvl/track/1/layer/1/opacity")[:28].ljust(32, b"\x00") + bytes.fromhex("2c620058 00000000 7ffffff0"),
)

# ---- Peers: the kiosk list, shared memory, RTSP, UVRA, MIDI ----

def kiosk_list():
    return ('<?xml version="1.0" encoding="UTF-8"?><kioskmode>'
            '<show EntryTitle="Morning" EntryCommand="/qvl/set 1" EntryDescription="The first show"/>'
            '<show EntryTitle="Evening" EntryCommand="/qvl/set 2" EntryDescription="The second show"/>'
            '</kioskmode>').encode()


# The jitter bridge's regions as the plug-in writes them (their layout is
# the program's platform/qvl_jitterbridge_layout.h).
JITTER_CONTROL = "quorvelle-jitter-bridge"
JITTER_CONTROL_SIZE = 4096
JITTER_CHANNELS = 4
JITTER_FIRST_ENTRY = 8
JITTER_ENTRY_SIZE = 280
JITTER_FIRST_SEQUENCE = 1128
JITTER_SIZES = ((16, 16), (320, 240), (1023, 1023), (1024, 1), (0, 0), (555, 666), (-1, 16), (1 << 40, 1),
                (0x7fffffff, 0x7fffffff))
# The video bridge's regions are named by their type and index; the runner
# gives the program a /tmp of its own, so the name is nobody else's.
BRIDGE_TYPE = "qvlhostile"


def bridge_description(sizeX, sizeY, channels):
    return ('<QuorvelleBridge><Bridge type="%s" name="hostile" channels="%d" index="0" sizeX="%d" sizeY="%d"/>'
            '</QuorvelleBridge>' % (BRIDGE_TYPE, channels, sizeX, sizeY)).encode()


def describe_steps(steps):
    parts = []
    for step in steps:
        if step["do"] == "truncate":
            parts.append("%s cut to %d bytes" % (step["region"], step["size"]))
        elif step["do"] == "write":
            parts.append("%s at %d written %s" % (step["region"], step["at"], step["bytes"][:16]))
        else:
            parts.append("%s replaced by a %s" % (step["region"], step["by"]))
    return ", ".join(parts)


def surface_pivots(half):
    return "".join('<Keystone2Pivot u_coord="%d" v_coord="%d"><Pivot transX="%s" transY="%s"/></Keystone2Pivot>'
                   % (u, v, -half if u == 0 else half, half if v == 0 else -half) for u in (0, 1) for v in (0, 1))


def streaming_layout():
    """The plain surface and a network grabber over the whole output: its
    stream starts the RTSP server."""
    return plain_keystone().replace(
        b"</QuorvelleKeystone2File>",
        ('<Keystone2Grabber_IPSink grabsize_x="320" grabsize_y="240"><Keystone2Element iprecision="3" inumpivots="2" '
         'type="10" element_name="Net Grabber"><Pivot transX="0.5" transY="0.5"/>%s</Keystone2Element>'
         '</Keystone2Grabber_IPSink></QuorvelleKeystone2File>' % surface_pivots(0.5)).encode())


def uvra_layout(width, height):
    """The plain surface and a UVRA grabber of the size over a quarter of
    the output."""
    return plain_keystone().replace(
        b"</QuorvelleKeystone2File>",
        ('<Keystone2Grabber_UVRA grabsize_x="%d" grabsize_y="%d"><Keystone2Element iprecision="3" inumpivots="2" '
         'type="8"><Pivot transX="0.25" transY="0.25"/>%s</Keystone2Element></Keystone2Grabber_UVRA>'
         '</QuorvelleKeystone2File>' % (width, height, surface_pivots(0.25))).encode())


# How the hostile pixel server treats a connection after its greeting.
UVRA_MODES = ("reads everything", "never reads", "closes at once", "resets", "sends bytes slowly")
RTSP_STREAM = "rtsp://127.0.0.1:9000/qvlstream_1"


def rtsp_request(method, url=RTSP_STREAM, headers=(), body=b""):
    lines = ["%s %s RTSP/1.0" % (method, url), "CSeq: 1"] + list(headers)
    if body:
        lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


RTSP_REQUESTS = (
    lambda: rtsp_request("OPTIONS"),
    lambda: rtsp_request("DESCRIBE", headers=["Accept: application/sdp"]),
    lambda: rtsp_request("SETUP", RTSP_STREAM + "/stream=0",
                         ["Transport: RTP/AVP;multicast;destination=239.255.42.42;port=8888-8889"]),
    lambda: rtsp_request("SETUP", RTSP_STREAM + "/stream=0", ["Transport: RTP/AVP;unicast;client_port=0-0"]),
    lambda: rtsp_request("SETUP", RTSP_STREAM + "/stream=0", ["Transport: RTP/AVP/TCP;interleaved=0-1"]),
    lambda: rtsp_request("SETUP", RTSP_STREAM + "/stream=99999999", ["Transport: RTP/AVP;unicast;client_port=5000-5001"]),
    lambda: rtsp_request("PLAY", headers=["Session: 12345678", "Range: npt=99999999999-"]),
    lambda: rtsp_request("TEARDOWN", headers=["Session: %s" % ("9" * 4000)]),
    lambda: rtsp_request("GET_PARAMETER", body=b"x" * 70000),
    lambda: rtsp_request("DESCRIBE", headers=["Content-Length: 2147483647"]),
    lambda: rtsp_request("DESCRIBE", "rtsp://127.0.0.1:9000/" + "a/" * 20000),
    lambda: rtsp_request("ANNOUNCE", body=b"v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 \xff\xfe\r\n"),
    lambda: rtsp_request("OPTIONS", "*", ["%s: %s" % ("H" * 100, "v" * 100)] * 500),
    lambda: b"\x00" * 64,
    lambda: b"OPTIONS rtsp://127.0.0.1:9000/ RTSP/1.0\r\n" + b"X-Long: " + b"y" * 300000,
)


def pack_words(words):
    """MIDI words as the logged program takes them: four bytes each,
    little-endian."""
    return b"".join(struct.pack("<I", word & 0xffffffff) for word in words)


# ---- Settings and show-file lists ----

# What the runner sets for itself: the value mutations leave them alone, so
# that the program can still be reached and watched.
HARNESS_SETTINGS = {("/osc/", "receive"), ("/osc/receiving/", "port"), ("/osc/receiving/", "address"),
                    ("/osc/receiving/", "allowed_senders"), ("/osc/receiving/", "load_folders"),
                    ("/media/virtual/", "open"), ("/media/virtual/", "start_syphon_server"),
                    ("/media/virtual/", "syphon_server_name"),
                    ("/windows/misc/", "showsplash"), ("/stability/", "loglevel"),
                    ("/stability/", "show_message_during_startup"), ("/windows/out/", "posX"),
                    ("/windows/out/", "posY"), ("/io/dmx/artnet/", "open_artnet"),
                    ("/io/dmx/artnet/", "networkinterface")}


def touches_harness_setting(damage):
    """Whether a damage to the whole settings file names one of the runner's
    own settings ('loglevel="7abc"'): a log level read as the default would
    hide the runner's marks, and the runner could not tell a stall."""
    return any(re.search(r"\b%s=" % re.escape(key), damage) for _, key in HARNESS_SETTINGS)


def keeps_harness_settings(data, original):
    """Whether a damaged settings file still gives each of the runner's own
    settings as the original gives it: junk inside a name or a value
    ('receive\\xff="1"'), or a cut before it, changes the setting without
    naming it in the damage."""
    written = (re.search(rb'\s%s="[^"]*"' % re.escape(key.encode()), original) for _, key in HARNESS_SETTINGS)
    return all(found.group(0) in data for found in written if found)


def changes_harness_settings(made, original):
    """Whether a start input changes one of the runner's own settings
    (original: the runner's settings file): the generator leaves them alone,
    but a finding kept before it learnt one of them may not, and its replay
    could not watch the program."""
    config = made.files.get("config.xml")
    return (any(tuple(setting[:2]) in HARNESS_SETTINGS for setting in made.settings) or
            (config is not None and (touches_harness_setting(made.damage) or
                                     not keeps_harness_settings(config, original))))


def settings_document(changes, base=None):
    """A config.xml of the runner's settings (base: path -> {key: value})
    with the changes (path, key, value) made."""
    tree = {path: dict(values) for path, values in (base or {}).items()}
    for path, key, value in changes:
        tree.setdefault(path, {})[key] = value
    root = {}
    for path, values in tree.items():
        node = root
        for part in [p for p in path.split("/") if p]:
            node = node.setdefault(part, {})
        node.setdefault("", {}).update(values)

    def element(name, node):
        attributes = "".join(' %s="%s"' % (key, escape(value)) for key, value in sorted(node.get("", {}).items()))
        children = "".join(element(child, sub) for child, sub in sorted(node.items()) if child)
        return "<%s%s>%s</%s>" % (name, attributes, children, name) if children else "<%s%s/>" % (name, attributes)

    body = "".join(element(name, node) for name, node in sorted(root.items()) if name)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<QuorvelleConfiguration20><Configuration0>%s'
            '</Configuration0></QuorvelleConfiguration20>' % body).encode("utf-8", "surrogateescape")


def escape(value):
    return str(value).replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")


def show_file_list(members):
    keys = ("setfile", "preloadfile", "playlistfile", "keystonefile", "midifile", "dmxfile", "keyboardfile")
    attributes = " ".join('%s="%s"' % (key, escape(members.get(key, ""))) for key in keys)
    return ('<qvl_showfile qvl_showfile="2008"><showfilemembers %s /></qvl_showfile>' % attributes).encode()


# ---- Valid inputs at their bounds ----
#
# Each file is valid and holds the most elements its bounds allow, each at
# its most cost (the bounds are read from the program's sources,
# scripts/qvl_program_bounds.py): it must be loaded without holding the
# frame step or taking memory without bound, for as long as it stays loaded.

# A script's call spins this share of its bound on processor time, in wall
# time, which a loaded machine gives it no more of.
SPIN_SHARE = 0.8
# What a file at a byte bound leaves below it for what the builder cannot
# count exactly (an XML declaration, a closing tag).
BYTE_MARGIN = 4096
# The names of the pictures in the feed folder that many elements name:
# hard links of one file, so that each has a name of its own.
# Frames of a costly picture sequence.
SEQUENCE_FRAMES = 50
LINKED = "same as "
LOAD_RATE = 100
FLOOD_SECONDS = 30
# A file that no load folder holds.
OUTSIDE_THE_LOAD_FOLDERS = "/nowhere/outside.qvs"


def lzf_literals(data):
    """The bytes as LZF data of literal runs only (a valid stream that
    every LZF reader unpacks)."""
    return b"".join(bytes([len(data[i:i + 32]) - 1]) + data[i:i + 32] for i in range(0, len(data), 32))


def packed_script(text):
    """A mapping line's script attribute: the text and a zero byte, packed
    with LZF, in Base64."""
    return base64.b64encode(lzf_literals(text.encode("utf-8") + b"\x00")).decode("ascii")


def spin_milliseconds():
    return int(bounds.bound("script call milliseconds") * SPIN_SHARE)


def spinning_hook(hook):
    """A script whose hook spins just under a call's bound."""
    return "function %s(){ var t=Date.now(); while(Date.now()-t<%d){} }" % (hook, spin_milliseconds())


def spinning_top_level():
    return "var t=Date.now(); while(Date.now()-t<%d){}" % spin_milliseconds()


def mapping_at_bounds(script, lines=None):
    """A mapping file of the most lines, the most of them with the script."""
    lines = bounds.bound("mapping lines") if lines is None else lines
    scripted = min(lines, bounds.bound("scripted mapping lines"))
    packed = packed_script(script)
    body = "".join('<iomapline keyA="0" keyB="%d" receiver="/qvl/track/1/layer/1/opacity"%s delta="0.1" time="100" '
                   'type="3" />' % (n, ' script="%s"' % packed if n < scripted else "") for n in range(lines))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<config0>%s</config0>' % body).encode()


def png_rows(width, height, first_row):
    """A PNG of the size whose rows all repeat the first (RGB, each row
    after it filtered as the one above): small on disk, every pixel decoded."""
    compressor = zlib.compressobj(9)
    rows = [compressor.compress(b"\x00" + first_row)]
    same = b"\x02" + bytes(len(first_row))
    rows += [compressor.compress(same) for _ in range(height - 1)]
    rows.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(rows)) + \
        png_chunk(b"IEND", b"")


@functools.lru_cache(maxsize=None)
def picture_at_bound(bound="picture pixels"):
    """A picture of the most pixels the bound allows, in colour stripes."""
    width, height = bounds.picture_sides(bound)
    return png_rows(width, height, bytes((x * 7 + x // 3) & 255 for x in range(width * 3)))


def linked_pictures(count, stem, picture=None):
    """count names of one picture (hard links in the feed folder)."""
    names = ["%s_%04d.png" % (stem, n) for n in range(count)]
    files = {names[0]: picture or picture_at_bound()}
    files.update((name, LINKED + names[0]) for name in names[1:])
    return names, files


DEMO_PICTURE = "demo/stills/sun.png"


def set_clip(clip_id, movie):
    return '<Clip movie="%s"><InnerWidget id="%d" /></Clip>' % (escape(movie), clip_id)


def set_layer(slot, clip_id):
    return ('<Layer positioninstack="%d" clipid="%d"><listbox_mode><Choice2 value="0" /></listbox_mode></Layer>'
            % (slot, clip_id))


# Elements and attributes that a patch, a track, and a layer with its clip
# add to a set, as set_patch writes them.
PATCH_NODES = 5
TRACK_NODES = 1
LAYER_NODES = 10
SET_NODES = 8
PREVIEW_NODES = 2


def set_patch(number, tracks, layers, movies, preview=None):
    """A patch of tracks of layers, each layer with a clip of the next of
    the movies (repeated as needed); a preview picture when given."""
    body = []
    clip_id = 10
    for _ in range(tracks):
        clips, stack = [], []
        for slot in range(layers):
            clips.append(set_clip(clip_id, movies[clip_id % len(movies)]))
            stack.append(set_layer(slot, clip_id))
            clip_id += 1
        body.append("<Track>%s%s</Track>" % ("".join(clips), "".join(stack)))
    if preview:
        body.append('<PreviewPic data="%s" />' % base64.b64encode(preview).decode("ascii"))
    return ('<QuorvellePatch_V2_0 fade_in_mode="Plain" fade_in_time="0" keep_running="0" title="p%d">%s'
            '</QuorvellePatch_V2_0>' % (number, "".join(body)))


def set_of(patches):
    environment = demo_set().decode("utf-8")
    environment = environment[:environment.index("<QuorvellePatch")]
    return (environment + "".join(patches) + "</QuorvelleSet_V2_0>").encode("utf-8")


def patch_shape(room):
    """The tracks and layers of a patch of the most layers that room
    elements and attributes hold."""
    slots = bounds.bound("layers in a track")
    shapes = [(tracks, min(slots, (room // tracks - TRACK_NODES) // LAYER_NODES))
              for tracks in range(1, bounds.bound("set tracks in a patch") + 1)]
    return max(shapes, key=lambda shape: shape[0] * shape[1])


def patches_filling(first, count, room, movies):
    """count patches numbered from first, with as many layers each as room
    elements and attributes leave them."""
    tracks, layers = patch_shape(room // count - PATCH_NODES)
    return [set_patch(n, tracks, layers, movies) for n in range(first, first + count)], \
        "%d patches of %d tracks of %d layers" % (count, tracks, layers)


def set_of_most_patches(movies):
    """The most patches, with as many layers each as the bound on a set's
    elements and attributes leaves them."""
    patches, description = patches_filling(0, bounds.bound("set patches"), bounds.bound("set nodes") - SET_NODES,
                                           movies)
    return set_of(patches), description


def set_of_fullest_patch(movies):
    """A first patch at every count bound of a patch (the most tracks of
    the most layers and clips), then the most patches with as many layers
    as the bound on elements and attributes leaves them."""
    tracks, slots = bounds.bound("set tracks in a patch"), bounds.bound("layers in a track")
    first = set_patch(0, tracks, slots, movies)
    used = SET_NODES + PATCH_NODES + tracks * (TRACK_NODES + slots * LAYER_NODES)
    rest, description = patches_filling(1, bounds.bound("set patches") - 1, bounds.bound("set nodes") - used, movies)
    return set_of([first] + rest), "a patch of %d tracks of %d layers and clips, then %s" % (tracks, slots, description)


def set_of_previews():
    """As many patches as fit in a file of the bound on XML files, each with
    a preview picture of the most pixels."""
    preview = picture_at_bound()
    one = len(set_patch(0, 1, 1, [DEMO_PICTURE], preview))
    count = min(bounds.bound("set patches"), (bounds.bound("xml file bytes") - BYTE_MARGIN - len(demo_set())) // one)
    return set_of(set_patch(n, 1, 1, [DEMO_PICTURE], preview) for n in range(count)), \
        "%d patches, each with a preview picture of %d x %d pixels" % ((count,) + bounds.picture_sides("picture pixels"))


def preload_bank_of(movies, places=None):
    """The most places (or that many), each with a clip of the next of the
    movies."""
    places = bounds.bound("preload places") if places is None else places
    body = "".join('<clipdescription place="%d" track_placement_index="0" layer_placement_index="0">'
                   '<Clip movie="%s" /></clipdescription>' % (n, escape(movies[n % len(movies)])) for n in range(places))
    return ('<quorvelle_preload_file version="2008">%s</quorvelle_preload_file>' % body).encode("utf-8")


def playlist_at_bounds():
    """The most pages and cells: each page of the same columns and rows,
    each cell a clip trigger, as many as the bound on XML elements and
    attributes leaves (two a cell, two a column, two a row comment)."""
    pages, cells = bounds.bound("playlist pages"), bounds.bound("playlist cells")
    columns = min(bounds.bound("playlist columns"), 10)
    rows = min(cells // pages // columns, (bounds.bound("xml nodes") // pages - 2) // (2 * columns + 2) - 1)
    column = '<PlaylistContainerCol ColWidth="2">%s</PlaylistContainerCol>' % (
        '<PlaylistItem Type="1" />' * rows)
    comments = "".join('<PlaylistContainerRowComment RowComment="00:%02d:%02d:00" />' % divmod(row, 60)
                       for row in range(rows))
    page = "<QuorvellePlaylistContainerVersion2>%s%s</QuorvellePlaylistContainerVersion2>" % (
        column * columns, comments)
    return ('<quorvelle_playlist_file QuorvellePlaylistVersion2="2008">%s</quorvelle_playlist_file>' % (page * pages)
            ).encode(), "%d pages of %d columns of %d cells" % (pages, columns, rows)


def grid_pivots(side):
    """The pivots of a surface's grid over the whole output."""
    return "".join('<Keystone2Pivot u_coord="%s" v_coord="%s"><Pivot transX="%s" transY="%s"/></Keystone2Pivot>'
                   % (u / (side - 1), v / (side - 1), u / (side - 1) - 0.5, 0.5 - v / (side - 1))
                   for u in range(side) for v in range(side))


def layout_of(elements):
    return ('<QuorvelleKeystone2File Version="2008">%s</QuorvelleKeystone2File>' % "".join(elements)).encode()


def layout_of_surfaces(surfaces, attributes=""):
    """That many surfaces at the finest precision the bound on mesh cells
    in all leaves them, with the most pivots that the bound on pivots in
    all leaves each."""
    side = 2
    while (side + 1) ** 2 * surfaces <= bounds.bound("keystone pivots") and side < bounds.bound("pivots on a side"):
        side += 1
    precision = min(bounds.bound("surface precision"), math.isqrt(bounds.bound("keystone mesh cells") // surfaces))
    element = ('<Keystone2Element iprecision="%d" inumpivots="%d" type="0"%s><Pivot transX="0.5" transY="0.5"/>%s'
               '</Keystone2Element>' % (precision, side, attributes, grid_pivots(side)))
    return layout_of([element] * surfaces), "%d surfaces of %d x %d pivots at precision %d" % (
        surfaces, side, side, precision)


def layout_of_most_surfaces(attributes=""):
    return layout_of_surfaces(bounds.bound("keystone surfaces"), attributes)


def layout_of_finest_surfaces():
    """As many surfaces at the finest precision as the bound on mesh cells
    takes."""
    return layout_of_surfaces(bounds.bound("keystone mesh cells") // bounds.bound("surface precision") ** 2)


# The largest grab an Art-Net DMX grabber takes from universe 0 (R, G, B a
# pixel on 256 universes of 510 channels).
ARTNET_GRAB = (257, 170)


def layout_of_dmx_grabbers():
    """The most surfaces as Art-Net DMX grabbers of the largest grab, with
    fixtures that hold the most channels of all."""
    surfaces = bounds.bound("keystone surfaces")
    channels = bounds.bound("keystone fixture channels") // surfaces
    fixture = ('<QVL_DMX_Fixture Name="f" Matrix_XSiyze="1" Matrix_YSiyze="1" Matrix_DMX_Start="1"><QVL_DMX_SubFixture>%s'
               '</QVL_DMX_SubFixture></QVL_DMX_Fixture>' % ('<QVL_DMX_FixtureChannel Name="R" ValueType="1"/>' * channels))
    element = ('<Keystone2Grabber_DMX dmx_start_value="0" dmx_sendtype="1" size_x="%d" size_y="%d">%s'
               '<Keystone2Element iprecision="4" inumpivots="2" type="0"><Pivot transX="0.5" transY="0.5"/>%s'
               '</Keystone2Element></Keystone2Grabber_DMX>' % (ARTNET_GRAB + (fixture, grid_pivots(2))))
    return layout_of([element] * surfaces), "%d Art-Net DMX grabbers of %d x %d, %d fixture channels each" % (
        (surfaces,) + ARTNET_GRAB + (channels,))


def layout_of_network_grabbers():
    """The most surfaces as network grabbers, each asking to stream: the
    bound on the streams of a layout lets the first stream."""
    surfaces = bounds.bound("keystone surfaces")
    element = ('<Keystone2Grabber_IPSink grabsize_x="320" grabsize_y="240"><Keystone2Element iprecision="3" '
               'inumpivots="2" type="10" element_name="Net Grabber"><Pivot transX="0.5" transY="0.5"/>%s'
               '</Keystone2Element></Keystone2Grabber_IPSink>' % surface_pivots(0.5))
    return layout_of([element] * surfaces), "%d network grabbers" % surfaces


def zip_of_empty_entries(count, first=()):
    """A zip archive (zip64 where the count asks for it) of the members
    first, then count empty stored entries e0, e1, ..."""
    local, central = [], []
    offset = 0
    entries = list(first) + [("e%d" % n, b"") for n in range(count)]
    for name, data in entries:
        name = name.encode()
        crc = zlib.crc32(data) & 0xffffffff
        header = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(name), 0)
        local.append(header + name + data)
        central.append(struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 45, 20, 0, 0, 0, 0x21, crc, len(data),
                                   len(data), len(name), 0, 0, 0, 0, 0, offset) + name)
        offset += len(header) + len(name) + len(data)
    directory = b"".join(central)
    end64 = struct.pack("<4sQHHIIQQQQ", b"PK\x06\x06", 44, 45, 45, 0, 0, len(entries), len(entries), len(directory),
                        offset)
    locator = struct.pack("<4sIQI", b"PK\x06\x07", 0, offset + len(directory), 1)
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, min(len(entries), 0xffff), min(len(entries), 0xffff),
                      min(len(directory), 0xffffffff), min(offset, 0xffffffff), 0)
    return b"".join(local) + directory + end64 + locator + end


# What one empty entry eN of up to seven digits takes in an archive.
EMPTY_ENTRY_BYTES = 30 + 46 + 2 * 7


def packed_show_of_empty_entries(documents=()):
    """An archive of the packed show's size bound of empty entries (after
    the documents given)."""
    room = bounds.bound("packed show bytes") - BYTE_MARGIN - sum(len(d) + 2 * len(n) + 76 for n, d in documents)
    count = room // EMPTY_ENTRY_BYTES
    return zip_of_empty_entries(count, documents), count


def packed_track_blob(track):
    """A packed track as OSC brings it: a patch of one track, LZF-packed."""
    return lzf_literals(('<QuorvellePatch_V2_0>%s</QuorvellePatch_V2_0>' % track).encode("utf-8"))
