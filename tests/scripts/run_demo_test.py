#!/usr/bin/env python3
"""The README's first command, scripts/run-demo.sh, on a machine where it has
not built yet (a new build folder, a new home folder, no display): it builds
the program and the library it loads at run time, none of the tests and
benchmarks, starts a virtual X server, says its number, and runs the
program, whose windows show there; SIGTERM ends the program with status 0,
and the script with it."""
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
SCRIPT = os.path.join(ROOT, 'scripts', 'run-demo.sh')
# Cores the build may take on the shared machine.
JOBS = '3'
POLL_S = 1
# What tests and benchmarks leave in a build folder once one of their sources
# is compiled.
NOT_FOR_THE_PROGRAM = ['tests/*/CMakeFiles/test_*.dir/**/*.o', 'bench/CMakeFiles/*.dir/**/*.o', 'fuzz/**/*.o']


def built_for_tests(build):
    for pattern in NOT_FOR_THE_PROGRAM:
        found = glob.glob(os.path.join(build, pattern), recursive=True)
        if found:
            return found[0]
    return None


def program_process(program):
    """The id of the process that runs the program file, or None."""
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                if os.readlink('/proc/%s/exe' % entry) == program:
                    return int(entry)
            except OSError:
                pass
    return None


def text_of(name):
    with open(name) as file:
        return file.read()


def shown_windows(display):
    result = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True, text=True,
                            env=dict(os.environ, DISPLAY=display))
    return result.stdout


class run_demo_test(unittest.TestCase):
    def test_a_first_run_builds_the_program_alone_and_shows_it(self):
        # The new build folder lies beside build/, so that the compiler cache
        # of the user's builds serves it as a later build of the same checkout.
        with tempfile.TemporaryDirectory() as work, \
                tempfile.TemporaryDirectory(prefix='build-run-demo-', dir=ROOT) as build:
            home = os.path.join(work, 'home')
            os.makedirs(home)
            environment = {name: value for name, value in os.environ.items()
                           if name not in ('DISPLAY', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME')}
            cache = os.environ.get('CCACHE_DIR', os.path.expanduser('~/.cache/ccache'))
            environment.update(QVL_BUILD_DIR=build, QVL_JOBS=JOBS, HOME=home, CCACHE_DIR=cache)
            log_name = os.path.join(work, 'run-demo.log')
            with open(log_name, 'w') as log:
                script = subprocess.Popen([SCRIPT], env=environment, stdout=log, stderr=subprocess.STDOUT,
                                          start_new_session=True)
            program_file = os.path.join(build, 'bin', 'quorvelle')
            try:
                program = None
                while program is None and script.poll() is None:
                    found = built_for_tests(build)
                    self.assertIsNone(found, 'the build made ' + str(found))
                    program = program_process(program_file)
                    time.sleep(POLL_S)
                self.assertIsNotNone(program, text_of(log_name))
                self.assertIsNone(built_for_tests(build))
                self.assertTrue(os.path.exists(os.path.join(build, 'lib', 'quorvelle', 'libqvl_ftd2xx.so')))
                said = re.search(r'Virtual display (:[0-9]+)', text_of(log_name))
                self.assertIsNotNone(said, text_of(log_name))
                while 'Quorvelle Output Window' not in shown_windows(said.group(1)) and script.poll() is None:
                    time.sleep(POLL_S)
                self.assertIsNone(script.poll(), text_of(log_name))
                os.kill(program, signal.SIGTERM)
                self.assertEqual(script.wait(), 0, text_of(log_name))
            finally:
                if script.poll() is None:
                    os.killpg(script.pid, signal.SIGKILL)
                    script.wait()


if __name__ == '__main__':
    unittest.main()
