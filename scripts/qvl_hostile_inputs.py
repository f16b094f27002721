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
import io
import os
import random
import re
import struct
import zipfile
import zlib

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
        # {"uvra": {...}}, {"region": [steps]}, {"kiosk": true}.
        self.peer = {}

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


def packed_show_members(set_data=None, extra=None):
    """The eight documents of a packed show, each its own file's bytes."""
    members = {"qvl_saved.qvs": set_data if set_data is not None else demo_set(),
               "qvl_saved.qvlpreload": corpus("preload_fuzz", "three_places.qvlpreload"),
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
    KINDS = FILE_KINDS + START_KINDS + NETWORK_KINDS + PEER_KINDS
    # Kinds that need ports or names of the machine that only a network and
    # a view of /tmp of the run's own make safe to use.
    OWN_MACHINE_KINDS = ("Art-Net", "RTSP", "jitter bridge", "video bridge")

    def __init__(self, seed, kinds=None, base_settings=None):
        self.rng = random.Random(seed)
        self.base_settings = base_settings or {}
        self.kinds = list(kinds or self.KINDS)
        self.count = 0
        self.settings = [s for s in settings_of_the_sources() if s[:2] not in HARNESS_SETTINGS]

    def next(self):
        kind = self.kinds[self.count % len(self.kinds)] if self.count < len(self.kinds) else self.rng.choice(self.kinds)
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
