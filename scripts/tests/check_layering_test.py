#!/usr/bin/env python3
"""Runs scripts/check-layering.py over small fixture trees, one fault each,
and over the repository itself."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layering.py")

MAP = """\
library base      floor 0
library mid       floor 1   uses base
library side      floor 1   uses base
library peer      floor 1   uses base
library top       floor 2   uses mid
    tests-use peer
library testing   floor 1   uses base
library grp/a     floor 1   group g   uses base
library grp/b     floor 1   group g   uses base
ceiling grp/a -> grp/b   includes 1
exception mid -> side    includes 1 links 1   mid still reads side's tables
"""

# The tree every case starts from: it passes, its exception used up to its ceilings.
BASE = {
    "cmake/layers.map": MAP,
    "base/CMakeLists.txt": "kq_library(kq_base)\n",
    "mid/CMakeLists.txt": "kq_library(kq_mid DEPS kq_base kq_side)\n",
    "side/CMakeLists.txt": "kq_library(kq_side DEPS kq_base)\n",
    "peer/CMakeLists.txt": "kq_library(kq_peer DEPS kq_base)\n",
    "top/CMakeLists.txt": "kq_library(kq_top DEPS kq_mid)\n",
    "base/B.h": "#pragma once\n#include <cstdint>\n",
    "mid/M.cpp": '#include "mid/M.h"\n#include "base/B.h"\n#include "side/S.h"\n',
    "mid/M.h": "#pragma once\n",
    "side/S.h": "#pragma once\n",
    "peer/P.h": "#pragma once\n",
    "top/T.cpp": '#include "base/B.h"\n#include "mid/M.h"\n',
    "grp/a/A.cpp": '#include "grp/b/B.h"\n',
    "grp/b/B.h": "#pragma once\n",
    "grp/a/A.h": "#pragma once\n",
    "testing/Support.h": "#pragma once\n",
}

# (name, files added or replaced, expected to pass, text the output holds)
CASES = [
    ("base tree passes", {}, True, "check-layering: ok"),
    ("include reaching up", {"base/X.cpp": '#include "mid/M.h"\n'}, False, "reaches up to mid"),
    ("include of a library off the path", {"mid/X.cpp": '#include "peer/P.h"\n'}, False,
     "may not use peer"),
    ("tests use their peer and the test support",
     {"top/tests/TTest.cpp": '#include "peer/P.h"\n#include "testing/Support.h"\n#include "top/T.h"\n'},
     True, "check-layering: ok"),
    ("tests reach no higher than their library", {"mid/tests/MTest.cpp": '#include "top/T.h"\n'}, False,
     "mid/tests (floor 1) reaches up to top"),
    ("group edge without a ceiling", {"grp/b/X.cpp": '#include "grp/a/A.h"\n'}, False, "no ceiling"),
    ("group edge above its ceiling", {"grp/a/X.cpp": '#include "grp/b/B.h"\n'}, False,
     "grp/a -> grp/b: 2 includes, above its ceiling of 1"),
    ("exception above its ceiling", {"mid/Y.cpp": '#include "side/S.h"\n'}, False,
     "mid -> side: 2 includes, above its ceiling of 1"),
    ("exception below its ceiling asks to lower it",
     {"mid/M.cpp": '#include "mid/M.h"\n', "mid/CMakeLists.txt": "kq_library(kq_mid DEPS kq_base)\n"},
     True, "mid -> side: 0 includes, below its ceiling of 1: lower it"),
    ("link reaching up", {"base/CMakeLists.txt": "kq_library(kq_base DEPS kq_top)\n"}, False,
     "kq_base links kq_top: base (floor 0) reaches up to top"),
    ("link off the path", {"top/CMakeLists.txt": "kq_library(kq_top DEPS kq_mid)\n"
                           "target_link_libraries(kq_top PRIVATE kq_peer)\n"}, False,
     "kq_top links kq_peer: top may not use peer"),
    ("test target links its peer", {"top/CMakeLists.txt": "kq_library(kq_top DEPS kq_mid TEST_DEPS kq_peer)\n"},
     True, "check-layering: ok"),
    ("source compiled in from off the path",
     {"mid/CMakeLists.txt": "kq_library(kq_mid DEPS kq_base kq_side)\n"
                            "target_sources(kq_mid PRIVATE ${PROJECT_SOURCE_DIR}/peer/P.cpp)\n",
      "peer/P.cpp": '#include "peer/P.h"\n'}, False, "kq_mid links peer/P.cpp"),
    ("sqlite outside the server", {"mid/Z.cpp": "#include <sqlite3.h>\n"}, False, "mid/Z.cpp:1: <sqlite3.h>"),
    ("outside header outside platform/", {"mid/Z.cpp": "#include <SDL2/SDL.h>\n"}, False, "<SDL2/SDL.h>"),
    ("unit outside every library", {"stray/S.cpp": "\n"}, False, "stray/S.cpp: lies in no library"),
    ("map edge pointing up", {"cmake/layers.map": MAP + "library low floor 0 uses top\n"}, False,
     "low (floor 0) uses top (floor 2), which is not below it"),
]


def write_tree(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
    subprocess.run(["git", "init", "-q", folder], check=True)
    subprocess.run(["git", "-C", folder, "add", "-A"], check=True)


class CheckLayeringTest(unittest.TestCase):
    def test_fixture_cases(self):
        for name, changes, passes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                write_tree(folder, {**BASE, **changes})
                run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, f"{name}:\n{run.stdout}{run.stderr}")
                self.assertIn(expected, run.stdout, name)

    def test_repository_keeps_its_map(self):
        run = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
