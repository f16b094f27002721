#!/usr/bin/env python3
"""The layer check run on small trees: one that keeps the layers and one with
a single include that runs upward."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers.py')


def make_tree(root, files):
    with open(os.path.join(root, 'CMakeLists.txt'), 'w') as f:
        f.write('project(x)\nset(QVL_LAYERS ground middle top)\n')
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            f.write(text)


def run_check(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


KEPT_LAYERS = {
    'ground/a.h': '#pragma once\n#include <vector>\n',
    'middle/b.h': '#pragma once\n#include "ground/a.h"\n',
    'middle/sub/c.cpp': '#include "middle/b.h"\n#include "ground/a.h"\n',
    'top/d.cpp': '#include "middle/sub/c.h"\n#include "ground/a.h"\n#include "other/e.h"\n',
}


class check_layers_test(unittest.TestCase):
    def test_a_tree_that_keeps_its_layers_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, KEPT_LAYERS)
            result = run_check(root)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertEqual(result.stdout, '')

    def test_one_upward_include_fails_with_file_line_and_both_folders(self):
        with tempfile.TemporaryDirectory() as root:
            files = dict(KEPT_LAYERS)
            files['middle/sub/c.cpp'] = '#include "middle/b.h"\n\n#include "top/f.h"\n'
            make_tree(root, files)
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            lines = result.stdout.splitlines()
            self.assertEqual(lines[0], 'middle/sub/c.cpp:3: middle/ includes top/f.h (top/ is above middle/)')
            self.assertEqual(len(lines), 2, result.stdout)

    def test_a_tree_without_the_layer_list_fails(self):
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, 'CMakeLists.txt'), 'w') as f:
                f.write('project(x)\n')
            self.assertNotEqual(run_check(root).returncode, 0)


if __name__ == '__main__':
    unittest.main()
