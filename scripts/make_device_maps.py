#!/usr/bin/env python3
"""Draws the device map pictures resources/skin/keyboardmap, midimap and
dmxmap (.png, 512 x 256 pixels) with their descriptions (.xml): one face per
key, pad, knob, fader or channel, its rectangle in pixels counted from the
bottom left corner of the picture, as the map lays its facets over it.
Everything is drawn here; the output is the same on every run."""
import os
from xml.sax.saxutils import quoteattr

from png_picture import png_bytes

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIN = os.path.join(ROOT, "resources", "skin")
WIDTH, HEIGHT = 512, 256
BACKGROUND = (30, 30, 34)
OUTLINE = (200, 200, 200)
FILLS = {"pad": (70, 70, 80), "knob": (50, 60, 90), "fader": (40, 40, 40),
         "white": (235, 235, 235), "black": (15, 15, 15), "level": (60, 80, 60)}
KEY_ROWS = ["1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"]
MIDI_CHANNEL = 0
DMX_UNIVERSE = 0


def face(x1, y1, x2, y2, key_a, key_b, fill, comment="", claviature=None):
    return {"x1": x1, "y1": y1, "x2": x2, "y2": y2, "keyA": key_a, "keyB": key_b,
            "fill": fill, "comment": comment, "claviature": claviature}


def keyboard_faces():
    faces = []
    for row, keys in enumerate(KEY_ROWS):
        top = HEIGHT - 24 - row * 52
        for column, key in enumerate(keys):
            x1 = 24 + row * 14 + column * 46
            faces.append(face(x1, top - 44, x1 + 40, top, 0, ord(key), "pad", key.upper()))
    return faces


def midi_faces():
    faces = []
    for i in range(8):
        x1 = 16 + i * 40
        faces.append(face(x1, 200, x1 + 32, 232, MIDI_CHANNEL, 16 + i, "knob", "CC %d" % (16 + i)))
        faces.append(face(x1 + 10, 64, x1 + 22, 192, MIDI_CHANNEL, 1 + i, "fader", "CC %d" % (1 + i)))
    for i in range(8):
        x1 = 352 + (i % 4) * 38
        y1 = 148 - (i // 4) * 40
        faces.append(face(x1, y1, x1 + 34, y1 + 30, MIDI_CHANNEL, 36 + i, "pad", "Note %d" % (36 + i)))
    whites = [0, 2, 4, 5, 7, 9, 11]
    blacks = {1: 0, 3: 1, 6: 3, 8: 4, 10: 5}
    for octave in range(2):
        for n, semitone in enumerate(whites):
            x1 = 352 + (octave * 7 + n) * 11
            faces.append(face(x1, 4, x1 + 10, 60, MIDI_CHANNEL, 48 + octave * 12 + semitone, "white",
                              claviature="white"))
    for octave in range(2):
        for semitone, left in blacks.items():
            x1 = 352 + (octave * 7 + left) * 11 + 7
            faces.append(face(x1, 28, x1 + 7, 60, MIDI_CHANNEL, 48 + octave * 12 + semitone, "black",
                              claviature="black"))
    return faces


def dmx_faces():
    faces = []
    for i in range(24):
        x1 = 16 + (i % 12) * 40
        y1 = 140 - (i // 12) * 110
        faces.append(face(x1, y1, x1 + 32, y1 + 90, DMX_UNIVERSE, 1 + i, "level", "Channel %d" % (1 + i)))
    return faces


def picture(faces):
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for f in faces:
        for y in range(f["y1"], f["y2"]):
            for x in range(f["x1"], f["x2"]):
                edge = x in (f["x1"], f["x2"] - 1) or y in (f["y1"], f["y2"] - 1)
                pixels[y][x] = OUTLINE if edge else FILLS[f["fill"]]
    return png_bytes(list(reversed(pixels)))


def description(iotype, faces):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<devicemap iotype=%s>" % quoteattr(iotype)]
    for f in faces:
        attributes = " ".join("%s=\"%d\"" % (name, f[name]) for name in ("x1", "y1", "x2", "y2", "keyA", "keyB"))
        if f["comment"]:
            attributes += " comment=" + quoteattr(f["comment"])
        if f["claviature"]:
            attributes += " claviature=" + quoteattr(f["claviature"])
        lines.append("  <face %s/>" % attributes)
    lines.append("</devicemap>")
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(SKIN, exist_ok=True)
    for name, iotype, faces in (("keyboardmap", "keyboard", keyboard_faces()),
                                ("midimap", "midi", midi_faces()),
                                ("dmxmap", "dmx", dmx_faces())):
        with open(os.path.join(SKIN, name + ".png"), "wb") as out:
            out.write(picture(faces))
        with open(os.path.join(SKIN, name + ".xml"), "w", encoding="utf-8") as out:
            out.write(description(iotype, faces))


if __name__ == "__main__":
    main()
