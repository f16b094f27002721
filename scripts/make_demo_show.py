#!/usr/bin/env python3
"""Draws the demo show's media and writes the show under resources/demo/.

The show is a set of three patches of one track each, played onto the active
track: a numbered picture sequence of moving colour waves under a text clip
with the show's title, and two still pictures, with the Brightness effect as
final effect. A patch of two tracks would fade both in at once, and the
tracks' crossfade would leave only the second one showing. Every patch fades
in: the set's play button plays a patch on the next track, whose fader the
crossfade holds down, and a patch without a fade leaves the faders as they
are, so that it would stay unseen there. Media paths in the set are relative
to the resources folder. Everything is drawn here; the output is the same on
every run.
"""

import base64
import math
import os

from png_picture import png_bytes

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "resources", "demo")
WIDTH, HEIGHT = 160, 120
FRAMES = 16
# Each patch's fade-in time in milliseconds.
FADE_MS = 1000


def clamp(value):
    return max(0, min(255, int(round(value))))


def wave(frame, width=WIDTH, height=HEIGHT):
    phase = 2 * math.pi * frame / FRAMES
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            t = (x + 0.6 * y) / 40.0 + phase
            row.append((clamp(128 + 127 * math.sin(t)), clamp(128 + 127 * math.sin(t + 2.1)), clamp(128 + 127 * math.sin(t + 4.2))))
        rows.append(row)
    return rows


def sun(width=WIDTH, height=HEIGHT):
    cx, cy = width / 2, height / 2
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            d = math.hypot(x - cx, y - cy) / (height / 2)
            glow = max(0.0, 1 - d)
            row.append((clamp(40 + 215 * glow), clamp(20 + 180 * glow * glow), clamp(60 * (1 - glow))))
        rows.append(row)
    return rows


def grid(width=WIDTH, height=HEIGHT):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            line = x % 20 < 2 or y % 20 < 2
            row.append((230, 230, 240) if line else (20, 30, 80 + y))
        rows.append(row)
    return rows


def preview(strips):
    """A 256 x 256 patch preview of the pictures side by side, red and blue
    exchanged as stored previews keep them."""
    size = 256
    width = size // len(strips)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            picture = strips[min(x // width, len(strips) - 1)]
            source = picture[y * len(picture) // size][(x % width) * len(picture[0]) // width]
            row.append((source[2], source[1], source[0]))
        rows.append(row)
    return base64.b64encode(png_bytes(rows)).decode("ascii")


def write(relative, data):
    path = os.path.join(DEMO, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def clip(source, clip_id):
    """source: a movie, or a (movie, media) pair for a clip whose medium has
    settings of its own."""
    movie, media = (source, "") if isinstance(source, str) else source
    return '<Clip movie="%s">%s<InnerWidget id="%d" /></Clip>' % (movie, media, clip_id)


def title(text):
    """A (movie, media) pair of a text clip showing the text. Text media
    fill the output with their background colour around the text."""
    return "(qvl_text)" + text, '<media><MediaText Text="%s" /></media>' % text


# Blend modes by their line in layer-wipe-track/layermodes.txt.
BLEND_NORMAL, BLEND_ADD = 0, 1


def layer(slot, clip_id, blend):
    return ('<Layer positioninstack="%d" clipid="%d"><listbox_mode><Choice2 value="%d" /></listbox_mode></Layer>'
            % (slot, clip_id, blend))


def track(layers, picture=None):
    """layers: (slot, clip source) pairs; a text clip is added onto the
    layers below it, so that its black background leaves them as they are."""
    body = "".join(clip(source, 10 + i) for i, (_, source) in enumerate(layers))
    body += "".join(layer(slot, 10 + i, BLEND_NORMAL if isinstance(source, str) else BLEND_ADD)
                    for i, (slot, source) in enumerate(layers))
    if picture:
        body += '<PreviewPic data="%s" />' % picture
    return "<Track>%s</Track>" % body


def patch(title, tracks, pictures):
    return ('<QuorvellePatch_V2_0 fade_in_mode="Plain" fade_in_time="%d" keep_running="0" title="%s">%s%s'
            "</QuorvellePatch_V2_0>" % (FADE_MS, title, track(tracks[0], preview(pictures)),
                                        "".join(track(t) for t in tracks[1:])))


def main():
    frames = [wave(frame) for frame in range(FRAMES)]
    for frame, rows in enumerate(frames):
        write("sequence/wave_%04d.png" % (frame + 1), png_bytes(rows))
    # A cache folder beside the pictures marks them as one picture sequence
    # (the program keeps the cache of shipped pictures in the user's cache).
    write("sequence/cache/wave_0001png/.keep", b"")
    sun_rows, grid_rows = sun(), grid()
    write("stills/sun.png", png_bytes(sun_rows))
    write("stills/grid.png", png_bytes(grid_rows))
    sequence = "demo/sequence/wave_0001.png"
    # The first patch fades in at start on the first track, with the show's
    # title over the waves.
    patches = [
        patch("waves", [[(0, sequence), (1, title("Quorvelle"))]], [frames[0]]),
        patch("grid", [[(0, "demo/stills/grid.png")]], [grid_rows]),
        patch("sun", [[(0, "demo/stills/sun.png")]], [sun_rows]),
    ]
    show = ('<QuorvelleSet_V2_0><Environment><Tracks /><Render><RenderOutput>'
            '<FinalFX name="Brightness" /></RenderOutput></Render></Environment>%s</QuorvelleSet_V2_0>\n'
            % "".join(patches))
    write("demo.qvs", show.encode("utf-8"))


if __name__ == "__main__":
    main()
