"""The bounds the program keeps on what it takes from outside, read from its
sources where each bound lives (a named constant, or a setting's default
in core/qvl_setting_ranges.cpp), so that the hostile inputs made at the
bounds follow the program when a bound changes."""
import functools
import os
import re

from qvl_whole_program import ROOT

# Each bound: the source file and the constant that holds it.
CONSTANTS = {
    "set patches": ("mixer/qvl_set.h", "most_patches"),
    "set tracks in a patch": ("mixer/qvl_set.h", "most_patch_tracks"),
    "set nodes": ("mixer/qvl_set.h", "most_nodes"),
    "layers in a track": ("mixer/qvl_track.h", "slot_count"),
    "preload places": ("mixer/qvl_preloadbank.h", "most_places"),
    "keystone surfaces": ("keystone/qvl_keystone2.h", "most_file_elements"),
    "keystone pivots": ("keystone/qvl_keystone2.h", "most_file_pivots"),
    "keystone fixture channels": ("keystone/qvl_dmx_fixture.h", "most_file_channels"),
    "keystone mesh cells": ("keystone/qvl_keystone2.h", "most_file_mesh_cells"),
    "pivots on a side": ("keystone/qvl_keystone2element.h", "most_pivots"),
    "surface precision": ("keystone/qvl_keystone2element.h", "highest_precision"),
    "mapping lines": ("io/qvl_iomapline.h", "most_file_lines"),
    "scripted mapping lines": ("io/qvl_iomapline.h", "most_file_scripts"),
    "playlist pages": ("playlist/qvl_playlist_bounds.h", "max_pages"),
    "playlist cells": ("playlist/qvl_playlist_bounds.h", "max_cells"),
    "playlist columns": ("playlist/qvl_playlist_bounds.h", "max_columns"),
    "xml nodes": ("core/qvl_xml_text.h", "most_xml_nodes"),
    "xml file bytes": ("core/qvl_xml_text.h", "largest_xml_file"),
    "picture pixels": ("core/qvl_picture_reader.h", "largest_picture_pixels"),
    "frame step picture pixels": ("core/qvl_picture_reader.h", "largest_frame_step_pixels"),
    "pictures shown bytes": ("core/qvl_picture_reader.h", "loaded_pictures_bytes"),
    "packed show bytes": ("mixer/qvl_packedshow.h", "max_archive_bytes"),
    "packed show unpacked bytes": ("mixer/qvl_packedshow.h", "max_unpacked_bytes"),
    "packed show entries": ("mixer/qvl_packedshow.h", "max_entries"),
    "packed track text bytes": ("io/qvl_patchblob.h", "text_limit"),
}
# Bounds that are settings: the setting's name in core/qvl_setting_ranges.cpp
# (its default is the bound a user's program has).
SETTINGS = {
    "script call milliseconds": "script_time_limit_ms",
}
SETTING_RANGES = "core/qvl_setting_ranges.cpp"
# A whole number, a cast of one (int64_t(8192)), or another constant, with
# the operators the sources use.
EXPRESSION = re.compile(r"^[\w\s()*<+-]+$")
CAST = re.compile(r"\b(?:int64_t|uint32_t|size_t|int)\((\w+)\)")


@functools.lru_cache(maxsize=None)
def source_text(path):
    with open(os.path.join(ROOT, path), errors="replace") as source:
        return source.read()


def constant_expression(path, name):
    """The text of the constant's value in the file: `name = value;`, or
    a function that returns it, `name() { return value; }`."""
    text = source_text(path)
    found = (re.search(r"\b%s\s*=\s*([^;{]+);" % re.escape(name), text) or
             re.search(r"\b%s\(\)\s*(?:const\s*)?\{\s*return\s+([^;]+);" % re.escape(name), text))
    if not found:
        raise LookupError("no bound %s in %s" % (name, path))
    return found.group(1).strip()


def evaluate(path, expression):
    """The value of a constant expression; names in it are constants of
    the same file."""
    expression = CAST.sub(r"\1", expression)
    if not EXPRESSION.match(expression):
        raise ValueError("cannot read the bound %r in %s" % (expression, path))
    names = {name: evaluate(path, constant_expression(path, name))
             for name in re.findall(r"\b[A-Za-z_]\w*\b", expression)}
    return int(eval(expression, {"__builtins__": {}}, names))


@functools.lru_cache(maxsize=None)
def bound(name):
    """The bound of that name (a key of CONSTANTS or SETTINGS) as the
    program's sources give it."""
    if name in SETTINGS:
        setting = SETTINGS[name]
        found = re.search(r"\b%s\{[^,]+,\s*\"[^\"]+\",\s*(\d+)" % re.escape(setting), source_text(SETTING_RANGES))
        if not found:
            raise LookupError("no setting %s in %s" % (setting, SETTING_RANGES))
        return int(found.group(1))
    path, constant = CONSTANTS[name]
    return evaluate(path, constant_expression(path, constant))


def picture_sides(name):
    """The width and height of a bound on a picture's pixels, written as
    their product (`int64_t(8192) * 4352`)."""
    path, constant = CONSTANTS[name]
    sides = re.findall(r"\d+", CAST.sub(r"\1", constant_expression(path, constant)))
    if len(sides) != 2:
        raise ValueError("the bound %s in %s is no product of two sides" % (constant, path))
    return int(sides[0]), int(sides[1])
