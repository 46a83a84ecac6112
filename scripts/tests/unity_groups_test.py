#!/usr/bin/env python3
"""Runs scripts/unity-groups.py over small fixture trees: each case's sources
are put in batches, and each batch, as the build would make it, must compile
(the sources that would clash kept apart), in no more batches than the case
expects (the sources that cannot clash kept together)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "unity-groups.py")
COMPILER = shutil.which("clang++") or shutil.which("c++")

# (name, files, the batches expected)
CASES = [
    ("sources that share nothing go together",
     {"lib/A.cpp": "namespace {\nint CountA() { return 1; }\n}\nint PublicA() { return CountA(); }\n",
      "lib/B.cpp": "static int CountB() { return 2; }\nint PublicB() { return CountB(); }\n"}, 1),
    ("file-local functions of one name",
     {"lib/A.cpp": "namespace {\nint Count() { return 1; }\n}\nint PublicA() { return Count(); }\n",
      "lib/B.cpp": "static int Count() { return 2; }\nint PublicB() { return Count(); }\n"}, 2),
    ("file-local constants, types and enumerators of one name",
     {"lib/A.cpp": "constexpr int kSize = 1;\nstruct Entry { int a; };\nenum { kFirst };\n"
                   "int PublicA() { return kSize + Entry{kFirst}.a; }\n",
      "lib/B.cpp": "namespace {\nconst int kSize = 2;\n}\nint PublicB() { return kSize; }\n",
      "lib/C.cpp": "struct Entry { long b; };\nlong PublicC() { return Entry{3}.b; }\n",
      "lib/D.cpp": "enum Kinds { kFirst = 4 };\nint PublicD() { return kFirst; }\n"}, 2),
    ("a header's name and another source's file-local one",
     {"lib/Key.h": "#pragma once\nconstexpr unsigned char kKeyReturn = 13;\n",
      "lib/A.cpp": '#include "lib/Key.h"\nnamespace {\nconstexpr short kKeyReturn = 13;\n'
                   "short Key() { return kKeyReturn; }\n}\nshort PublicA() { return Key(); }\n",
      "lib/B.cpp": '#include "lib/Key.h"\nint PublicB() { return kKeyReturn; }\n'}, 2),
    ("two headers defining one name",
     {"lib/One.h": "#pragma once\nstruct Record { int a; };\n",
      "lib/Two.h": "#pragma once\nstruct Record { long b; };\n",
      "lib/A.cpp": '#include "lib/One.h"\nint PublicA() { return Record{1}.a; }\n',
      "lib/B.cpp": '#include "lib/Two.h"\nlong PublicB() { return Record{2}.b; }\n'}, 2),
    ("two headers a source takes together (overloads)",
     {"lib/One.h": "#pragma once\nint Size(int);\n",
      "lib/Two.h": "#pragma once\nint Size(const char*);\n",
      "lib/Both.cpp": '#include "lib/One.h"\n#include "lib/Two.h"\nint PublicBoth() { return Size(1) + Size(""); }\n',
      "lib/A.cpp": '#include "lib/One.h"\nint Size(int n) { return n; }\n',
      "lib/B.cpp": '#include "lib/Two.h"\nint Size(const char* s) { return s != nullptr; }\n'}, 1),
    ("an external name of a source that no header declares",
     {"lib/A.cpp": "int gCount = 1;\n",
      "lib/B.cpp": "static int gCount = 2;\nint PublicB() { return gCount; }\n"}, 2),
    ("a using-directive brings in its namespace's names",
     {"lib/A.cpp": "static int sDelegate = 1;\nint PublicA() { return sDelegate; }\n",
      "lib/B.cpp": "namespace mine {\nint sDelegate = 2;\n}\nusing namespace mine;\n"
                   "int PublicB() { return sDelegate; }\n"}, 2),
    ("a using-directive ends its batch",
     {"lib/A.cpp": "int PublicA() { return 1; }\n",
      "lib/B.cpp": "namespace mine {\nint Other() { return 2; }\n}\nusing namespace mine;\n"
                   "int PublicB() { return Other(); }\n",
      "lib/C.cpp": "int PublicC() { return 3; }\n"}, 2),
    ("a class declared only and one a using-directive brings in",
     {"lib/Forward.h": "#pragma once\nstruct List;\nint Count(List*);\n",
      "lib/Tree.h": "#pragma once\nnamespace tree {\nstruct List { int n; };\n}\n",
      "lib/A.cpp": '#include "lib/Forward.h"\nint Count(List*) { return 0; }\n',
      "lib/B.cpp": '#include "lib/Tree.h"\nusing namespace tree;\nint PublicB(List* list) { return list->n; }\n'}, 2),
    ("a macro left defined ends its batch",
     {"lib/A.cpp": "#define Value 1\nint PublicA() { return Value; }\n",
      "lib/B.cpp": "int Value() { return 2; }\n"}, 2),
    ("a batch holds at most the batch size",
     {f"lib/S{i}.cpp": f"int Public{i}() {{ return {i}; }}\n" for i in range(5)}, 3),
]
BATCH_SIZE = 2


def write(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)


@unittest.skipIf(COMPILER is None, "no C++ compiler")
class UnityGroupsTest(unittest.TestCase):
    def test_fixture_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                folder = os.path.realpath(folder)
                write(folder, files)
                sources = sorted(os.path.join(folder, n) for n in files if n.endswith(".cpp"))
                listed = os.path.join(folder, "sources.txt")
                grouped = os.path.join(folder, "groups.txt")
                write(folder, {"sources.txt": "".join(f"kq_lib\t{s}\n" for s in sources)})
                size = BATCH_SIZE if name.startswith("a batch holds") else 16
                run = subprocess.run([sys.executable, SCRIPT, folder, listed, grouped, str(size)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, f"{name}:\n{run.stderr}")
                batches = {}
                with open(grouped) as f:
                    for line in f:
                        source, target, group = line.rstrip("\n").split("\t")
                        self.assertEqual(target, "kq_lib", name)
                        batches.setdefault(group, []).append(source)
                self.assertEqual(sorted(s for b in batches.values() for s in b), sources, name)
                for group, members in batches.items():
                    self.assertLessEqual(len(members), size, f"{name}: {group}")
                    unity = os.path.join(folder, f"unity_{group}.cxx")
                    write(folder, {unity: "".join(f'#include "{s}"\n' for s in members)})
                    compiled = subprocess.run([COMPILER, "-std=c++20", f"-I{folder}", "-fsyntax-only", unity],
                                              capture_output=True, text=True)
                    self.assertEqual(compiled.returncode, 0, f"{name}: {group} {members}:\n{compiled.stderr}")
                self.assertEqual(len(batches), expected, f"{name}: {batches}")


if __name__ == "__main__":
    unittest.main()
