#!/usr/bin/env python3
"""Checks the include edges between the framework foundation's libraries.

The four foundation libraries (framework/core, intl, util, files) still call
one another in both directions where their units must, but every such
include line is counted here, and the test command fails when a count rises
above its ceiling below: an include that crosses the foundation is a
decision, made by raising the ceiling in the same change. Lower a ceiling
when a change removes includes, so that they cannot come back unnoticed.

It also checks that only platform/, xml/ and tools/ include headers from
outside the project (other than the C and C++ libraries); tests may include
the outside libraries they compare the program's answers with.
"""
import collections
import os
import re
import subprocess
import sys

FOUNDATION = ["framework/core", "framework/intl", "framework/util", "framework/files"]

# (from, to): the most include lines allowed from the first library's
# sources (tests excluded) of headers of the second.
CEILINGS = {
    ("framework/core", "framework/files"): 9,
    ("framework/core", "framework/intl"): 7,
    ("framework/core", "framework/util"): 7,
    ("framework/files", "framework/core"): 75,
    ("framework/files", "framework/intl"): 0,
    ("framework/files", "framework/util"): 5,
    ("framework/intl", "framework/core"): 15,
    ("framework/intl", "framework/files"): 2,
    ("framework/intl", "framework/util"): 0,
    ("framework/util", "framework/core"): 18,
    ("framework/util", "framework/files"): 12,
    ("framework/util", "framework/intl"): 0,
}

# Headers that code outside platform/, xml/ and tools/ may include in angle
# brackets: the C and C++ libraries and the test and benchmark frameworks.
OUTSIDE_ALLOWED = re.compile(r"^(gtest/|gmock/|benchmark/|[a-z_0-9]+(\.h)?$|sys/|unistd\.h|fcntl\.h|signal\.h)")
OUTSIDE_FREE = ("platform/", "xml/", "tools/", "fuzz/", "benchmarks/")
# The development server keeps its records in SQLite: only server/ (and
# the places free of the rule) may include its header, though its name looks
# like a C library header's.
SERVER_OUTSIDE = re.compile(r"^sqlite3\.h$")

# The libraries above the foundation that stand in one line, lowest first:
# a library's sources (tests excluded) may include headers of the libraries
# before it, never of those after it. A file belongs to the longest folder
# of the list its path starts with: db/session (the database opening,
# which stands on the structure and the database client) lies above db
# as its own layer; the process layer (app/process) lies below the rest of
# app/.
LAYER_ORDER = ["net", "structure", "db", "db/session", "server", "app/process", "app"]

# Libraries above the application shell, each with the folders that may
# include its headers: the layers above it, the fuzz targets and the
# benchmarks. Nothing below a layer reaches up into it.
# The program's entry (app/kqclient/) assembles every layer and wires
# the upper ones into the shell's start-up, so it may name them too.
UPPER_LAYERS = {
    # The structure tool (server/tools/) tokenizes the methods it writes.
    "language/runtime": ("language/", "plugins/", "fuzz/", "benchmarks/", "app/kqclient/", "app/shell/",
                         "server/tools/"),
    # The command library stands on the runtime, which reaches it only
    # through the command dispatch hook.
    "language/commands": ("language/commands/", "plugins/", "fuzz/", "benchmarks/", "app/kqclient/"),
    # The host entry point answers the framework's engine bridge through
    # every layer; only the program's entry names it, to register it.
    "plugins": ("plugins/", "fuzz/", "benchmarks/", "app/kqclient/"),
    # The application shell (session loop, quit sequence, window procedures,
    # settings) stands above the language; the process layer below it.
    "app/shell": ("app/shell/", "plugins/", "fuzz/", "benchmarks/", "app/kqclient/"),
}

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^">]+)[">]')


def tracked_sources(root):
    out = subprocess.check_output(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                                  cwd=root).decode()
    return [f for f in out.split("\n") if f.endswith((".h", ".cpp"))]


def library_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else None


def layer_of(path):
    best = None
    for layer in LAYER_ORDER:
        if path.startswith(layer + "/") and (best is None or len(layer) > len(best)):
            best = layer
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    counts = collections.Counter()
    outside = []
    upward = []
    for f in tracked_sources(root):
        path = os.path.join(root, f)
        if not os.path.exists(path):
            continue
        src = library_of(f)
        in_tests = "/tests/" in f
        with open(path, errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                if kind == '"':
                    dst = library_of(header)
                    if src in FOUNDATION and dst in FOUNDATION and src != dst and not in_tests:
                        counts[(src, dst)] += 1
                    low, high = layer_of(f), layer_of(header)
                    if low and high and not in_tests and LAYER_ORDER.index(high) > LAYER_ORDER.index(low):
                        upward.append(f"{f}:{number}: {header}")
                    if dst not in UPPER_LAYERS and header.split("/")[0] in UPPER_LAYERS:
                        dst = header.split("/")[0]
                    if dst in UPPER_LAYERS and not f.startswith(UPPER_LAYERS[dst]):
                        upward.append(f"{f}:{number}: \"{header}\"")
                elif SERVER_OUTSIDE.match(header):
                    if not f.startswith(("server/",) + OUTSIDE_FREE) and not in_tests:
                        outside.append(f"{f}:{number}: <{header}>")
                elif not f.startswith(OUTSIDE_FREE) and not in_tests and not OUTSIDE_ALLOWED.match(header):
                    outside.append(f"{f}:{number}: <{header}>")
    failed = False
    for pair in sorted(set(counts) | set(CEILINGS)):
        n, ceiling = counts.get(pair, 0), CEILINGS.get(pair, 0)
        mark = ""
        if n > ceiling:
            mark = f"  above its ceiling of {ceiling}"
            failed = True
        elif n < ceiling:
            mark = f"  (ceiling {ceiling}: lower it)"
        if n or ceiling:
            print(f"{pair[0]} -> {pair[1]}: {n}{mark}")
    for line in outside:
        print(f"outside header included outside platform/, xml/ and tools/: {line}")
        failed = True
    for line in upward:
        print(f"include of a higher layer ({' < '.join(LAYER_ORDER)}; language/ above all): {line}")
        failed = True
    if failed:
        print("check-layering: failed")
        return 1
    print("check-layering: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
