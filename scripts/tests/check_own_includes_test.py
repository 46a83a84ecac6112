#!/usr/bin/env python3
"""Runs scripts/check-own-includes.py over a small fixture tree: a batch of
sources compiled over a precompiled header, where the last commit adds one
source or header that leans on the precompiled header's includes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-own-includes.py")
COMPILER = shutil.which("clang++") or shutil.which("c++")

BASE = {
    "lib/Base.h": "#pragma once\n#include <string>\ninline std::string Name() { return \"base\"; }\n",
    "lib/Base.cpp": '#include "lib/Base.h"\n',
}

# (name, files the last commit adds, expected to pass, text the output holds[, text it must not hold])
CASES = [
    ("a source with its own includes", {"lib/Good.cpp": "#include <string>\nstd::string g;\n"}, True,
     "check-own-includes: ok (1 changed sources"),
    ("a source leaning on the precompiled header", {"lib/Lean.cpp": "std::string lean;\n"}, False,
     "lib/Lean.cpp does not compile on its own"),
    ("a header leaning on the precompiled header",
     {"lib/Lean.h": "#pragma once\nstd::string LeanName();\n", "lib/Lean.cpp": '#include "lib/Lean.h"\n'},
     False, "lib/Lean.h does not compile on its own"),
    ("a header with its own includes",
     {"lib/Own.h": "#pragma once\n#include <string>\nstd::string OwnName();\n", "lib/Own.cpp": '#include "lib/Own.h"\n'},
     True, "and 1 changed headers compile on their own"),
    ("a sound header first in a source leaning on the precompiled header",
     {"lib/Own.h": "#pragma once\n#include <string>\nstd::string OwnName();\n",
      "lib/Own.cpp": '// The own name.\n#include "lib/Own.h"\nstd::vector<int> v;\n'},
     False, "lib/Own.cpp does not compile on its own", "lib/Own.h does not compile"),
    ("a leaning header its source includes after another",
     {"lib/Lean.h": "#pragma once\nstd::string LeanName();\n",
      "lib/Lean.cpp": '#include <string>\n#include "lib/Lean.h"\n'},
     False, "lib/Lean.h does not compile on its own:", "as the first include"),
    ("a leaning header first in its source, and in another source",
     {"lib/Lean.h": "#pragma once\nstd::string LeanName();\n", "lib/Lean.cpp": '#include "lib/Lean.h"\n',
      "lib/Other.cpp": '#include <string>\n#include "lib/Lean.h"\n'},
     False, "lib/Lean.h does not compile on its own (as the first include of lib/Lean.cpp)"),
    ("a table included into other code is no unit",
     {"lib/Table.h": "ENTRY(std::string)\n", "lib/Own.cpp": "\n"}, True, "and 0 changed headers"),
]


def git(folder, *args):
    subprocess.run(["git", "-C", folder, "-c", "user.name=t", "-c", "user.email=t@t", *args], check=True,
                   capture_output=True)


def write(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)


def make_tree(folder, added):
    """The tree at two commits, and a build folder whose one batch takes every source."""
    write(folder, BASE)
    subprocess.run(["git", "init", "-q", folder], check=True)
    git(folder, "add", "-A")
    git(folder, "commit", "-qm", "base")
    write(folder, added)
    git(folder, "add", "-A")
    git(folder, "commit", "-qm", "change")
    build = os.path.join(folder, "build")
    sources = sorted(os.path.join(folder, n) for n in {**BASE, **added} if n.endswith(".cpp"))
    unity = os.path.join(build, "lib", "Unity", "unity_0_cxx.cxx")
    pch = os.path.join(build, "cmake_pch.hxx")
    write(folder, {os.path.relpath(unity, folder): "".join(f'#include "{s}"\n' for s in sources),
                   os.path.relpath(pch, folder): "#include <string>\n"})
    command = f"{COMPILER} -std=c++20 -I{folder} -include {pch} -o lib/unity_0.o -c {unity}"
    with open(os.path.join(build, "compile_commands.json"), "w") as out:
        json.dump([{"directory": build, "command": command, "file": unity}], out)
    return build


@unittest.skipIf(COMPILER is None, "no C++ compiler")
class CheckOwnIncludesTest(unittest.TestCase):
    def test_fixture_cases(self):
        for name, added, passes, expected, *absent in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                build = make_tree(folder, added)
                run = subprocess.run([sys.executable, SCRIPT, folder, build, "--commits", "1", "--jobs", "1"],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, f"{name}:\n{run.stdout}{run.stderr}")
                self.assertIn(expected, run.stdout, name)
                for text in absent:
                    self.assertNotIn(text, run.stdout, name)


if __name__ == "__main__":
    unittest.main()
