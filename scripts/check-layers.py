#!/usr/bin/env python3
"""Checks that no source folder includes a header of a folder above it.

Usage: check-layers.py [TREE]

The layers, lowest first, are the list QVL_LAYERS of the tree's top
CMakeLists.txt. A source under a layer's folder may include headers of its
own layer and of those below it; an include of a higher layer is reported as
"file:line: folder/ includes higher/header.h (higher/ is above folder/)", and
the check then exits with 1. TREE defaults to the checkout this script lies
in.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp', '.cxx', '.inl')
LAYER_LIST = re.compile(r'^\s*set\(\s*QVL_LAYERS\s+([^)]*)\)', re.MULTILINE)
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')


def read_layers(tree):
    with open(os.path.join(tree, 'CMakeLists.txt')) as f:
        match = LAYER_LIST.search(f.read())
    if not match:
        sys.exit('check-layers: no set(QVL_LAYERS ...) in ' + os.path.join(tree, 'CMakeLists.txt'))
    return match.group(1).split()


def upward_includes(tree, layers):
    """Yields (file, line number, folder, included header, its folder)."""
    rank = {layer: index for index, layer in enumerate(layers)}
    for layer in layers:
        for folder, subfolders, files in os.walk(os.path.join(tree, layer)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        match = QUOTED_INCLUDE.match(line)
                        if match and rank.get(match.group(1), -1) > rank[layer]:
                            header = line.split('"')[1]
                            yield os.path.relpath(path, tree), number, layer, header, match.group(1)


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    layers = read_layers(tree)
    faults = 0
    for path, number, layer, header, higher in upward_includes(tree, layers):
        print(f'{path}:{number}: {layer}/ includes {header} ({higher}/ is above {layer}/)')
        faults += 1
    if faults:
        print(f'check-layers: {faults} includes run upward; the layers, lowest first: ' + ' < '.join(layers))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
