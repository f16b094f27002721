#!/usr/bin/env python3
"""Builds the shipped effect packs resources/effects/NAME.fxpack from the
sources in scripts/effects/NAME/: NAME.qvf becomes effects/NAME.qvf, every
other file textures/FILE. Entries carry a fixed time, so a rebuild from the
same sources gives the same bytes."""
import os
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "scripts", "effects")
TARGET = os.path.join(ROOT, "resources", "effects")
FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def add(pack, name, data):
    entry = zipfile.ZipInfo(name, FIXED_TIME)
    entry.compress_type = zipfile.ZIP_DEFLATED
    entry.external_attr = 0o644 << 16
    pack.writestr(entry, data)


def build(effect):
    folder = os.path.join(SOURCES, effect)
    with zipfile.ZipFile(os.path.join(TARGET, effect + ".fxpack"), "w") as pack:
        for file in sorted(os.listdir(folder)):
            with open(os.path.join(folder, file), "rb") as source:
                data = source.read()
            add(pack, ("effects/" if file.endswith(".qvf") else "textures/") + file, data)


def main():
    os.makedirs(TARGET, exist_ok=True)
    for effect in sorted(os.listdir(SOURCES)):
        build(effect)


if __name__ == "__main__":
    main()
