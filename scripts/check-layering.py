#!/usr/bin/env python3
"""Checks the repository's include edges and CMake links against its layer map.

The map (cmake/layers.map) names every library, its floor and the libraries
it may use; its header says the rules. This script checks:
  - every quoted include of every unit, tests included, against the map;
  - every CMake link of a kq_ target (the DEPS of kq_library, the items of
    target_link_libraries, and sources compiled in from another library's
    folder) against the same map;
  - the counted edges: the foundation's ceilings and today's exceptions;
  - that only platform/, xml/, tools/, fuzz/ and benchmarks/ include headers
    from outside the project (other than the C and C++ libraries), only
    the server (and those) the SQLite header or library, and a subsystem's
    own dependency only its folders (Xerces-C in language/xml/); tests may include
    the outside libraries they compare the program's answers with;
  - that the map itself points downward.
Usage: check-layering.py [root] [--map FILE] [-v]; -v lists the counted edges.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

MAP_FILE = os.path.join("cmake", "layers.map")

# Headers that code outside the free folders may include in angle brackets:
# the C and C++ libraries and the test and benchmark frameworks.
OUTSIDE_ALLOWED = re.compile(r"^(gtest/|gmock/|benchmark/|[a-z_0-9]+(\.h)?$|sys/|unistd\.h|fcntl\.h|signal\.h)")
OUTSIDE_FREE = ("platform/", "xml/", "tools/", "fuzz/", "benchmarks/")
# The development server keeps its records in SQLite or PostgreSQL (libpq):
# only server/ (and the free folders) may include their headers, though
# their names look like C library headers', or link their libraries.
SERVER_OUTSIDE = re.compile(r"^(sqlite3\.h|libpq-fe\.h)$")
# The libraries a subsystem calls itself, included only by that subsystem's
# folders: the language's XML commands call Xerces-C and Xalan-C.
SUBSYSTEM_OUTSIDE = {
    "language/xml/": re.compile(r"^(xercesc|xalanc)/"),
    "importexport/xml/": re.compile(r"^(xercesc|xalanc)/"),
}
SQLITE_TARGET = "SQLite::SQLite3"
LIBPQ_TARGET = "PkgConfig::KQ_LIBPQ"
SQLITE_USERS = ("server",) + tuple(f.rstrip("/") for f in OUTSIDE_FREE)
# Folders of build support that hold no library.
NOT_LIBRARIES = ("cmake/",)
TEST_SUPPORT = "testing"

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^">]+)[">]')


class LayerMap:
    def __init__(self):
        self.floor = {}
        self.group = {}
        self.uses = {}
        self.tests_use = {}
        self.counted = {}  # (from, to) -> {"includes": n, "links": n, "reason": text, "kind": ...}
        self.errors = []
        self.answers = {}

    def members(self, library):
        name = self.group.get(library)
        return [l for l, g in self.group.items() if g == name] if name else [library]

    def reach(self, starts):
        """Every library the given ones may use, directly or through others."""
        seen = set()
        todo = []
        for start in starts:
            todo.extend(self.members(start))
        while todo:
            lib = todo.pop()
            if lib in seen:
                continue
            seen.add(lib)
            for used in self.uses.get(lib, ()):
                todo.extend(self.members(used))
        return seen

    def library_of(self, path):
        best = None
        for lib in self.floor:
            if path.startswith(lib + "/") and (best is None or len(lib) > len(best)):
                best = lib
        return best


def logical_lines(text):
    """The map's lines, comments dropped and continuations joined."""
    out = []
    for raw in text.split("\n"):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        if line[0].isspace() and out:
            out[-1] = (out[-1][0], out[-1][1] + " " + line.strip())
        else:
            out.append((raw, line.strip()))
    return out


def read_map(path):
    layers = LayerMap()
    with open(path) as text:
        lines = logical_lines(text.read())
    for raw, line in lines:
        words = line.split()
        try:
            if words[0] == "library":
                lib, rest = words[1], words[2:]
                field = None
                layers.uses[lib], layers.tests_use[lib] = [], []
                for word in rest:
                    if word in ("floor", "group", "uses", "tests-use"):
                        field = word
                    elif field == "floor":
                        layers.floor[lib] = int(word)
                    elif field == "group":
                        layers.group[lib] = word
                    elif field == "uses":
                        layers.uses[lib].append(word)
                    elif field == "tests-use":
                        layers.tests_use[lib].append(word)
                    else:
                        raise ValueError(word)
                if lib not in layers.floor:
                    raise ValueError("no floor")
            elif words[0] in ("ceiling", "exception"):
                src, arrow, dst = words[1:4]
                if arrow != "->":
                    raise ValueError(arrow)
                entry = {"includes": 0, "links": 0, "kind": words[0], "reason": ""}
                i = 4
                while i < len(words) and words[i] in ("includes", "links"):
                    entry[words[i]] = int(words[i + 1])
                    i += 2
                entry["reason"] = " ".join(words[i:])
                if words[0] == "exception" and not entry["reason"]:
                    raise ValueError("an exception needs its reason")
                layers.counted[(src, dst)] = entry
            else:
                raise ValueError(words[0])
        except (IndexError, ValueError) as err:
            layers.errors.append(f"map: cannot read \"{raw.strip()}\" ({err})")
    check_map(layers)
    return layers


def check_map(layers):
    for lib, used in list(layers.uses.items()) + list(layers.tests_use.items()):
        for other in used:
            if other not in layers.floor:
                layers.errors.append(f"map: {lib} uses {other}, which the map does not name")
    for lib, used in layers.uses.items():
        for other in used:
            if other in layers.floor and layers.floor[other] >= layers.floor[lib]:
                layers.errors.append(f"map: {lib} (floor {layers.floor[lib]}) uses {other} "
                                     f"(floor {layers.floor[other]}), which is not below it")
    floors = collections.defaultdict(set)
    for lib, name in layers.group.items():
        floors[name].add(layers.floor[lib])
    for name, values in floors.items():
        if len(values) > 1:
            layers.errors.append(f"map: the members of group {name} stand on different floors")
    for (src, dst) in layers.counted:
        for lib in (src, dst):
            if lib not in layers.floor:
                layers.errors.append(f"map: counted edge {src} -> {dst} names {lib}, unknown to the map")


def allowed(layers, src, dst, in_tests):
    """Whether src (or its tests) may use dst without counting."""
    key = (src, dst, in_tests)
    if key not in layers.answers:
        layers.answers[key] = may_use(layers, src, dst, in_tests)
    return layers.answers[key]


def may_use(layers, src, dst, in_tests):
    if src == dst:
        return True
    grouped = layers.group.get(src) is not None and layers.group.get(src) == layers.group.get(dst)
    if grouped:
        return in_tests
    reach = layers.reach(layers.uses.get(src, ()))
    if in_tests:
        reach |= set(layers.members(src)) | layers.reach([TEST_SUPPORT])
        reach |= layers.reach(layers.tests_use.get(src, ()))
    return dst in reach


def tracked_files(root):
    out = subprocess.check_output(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                                  cwd=root).decode()
    return [f for f in out.split("\n") if f and os.path.exists(os.path.join(root, f))]


def is_test_path(path):
    return "/tests/" in path


# --- CMake ---

COMMAND = re.compile(r"\b(kq_library|add_library|add_executable|target_link_libraries|target_sources)\s*\(",
                     re.IGNORECASE)
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "ALIAS", "IMPORTED",
                 "GLOBAL"}
LINK_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "LINK_PRIVATE", "LINK_PUBLIC", "LINK_INTERFACE_LIBRARIES"}


def cmake_calls(text):
    """(command, words, line) of the commands the check reads."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in COMMAND.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        yield m.group(1).lower(), body.split(), text.count("\n", 0, m.start()) + 1


def source_path(word, folder):
    for prefix in ("${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/"):
        if word.startswith(prefix):
            return word[len(prefix):]
    if word.startswith("${CMAKE_CURRENT_SOURCE_DIR}/"):
        word = word[len("${CMAKE_CURRENT_SOURCE_DIR}/"):]
    if "$" in word:
        return None
    return os.path.normpath(os.path.join(folder, word)) if folder else word


def read_cmake(root, files, layers):
    """The targets (name -> (library, in_tests)) and the link edges."""
    targets = {}
    links = []  # (cmake file, line, target, item)
    sources = []  # (cmake file, line, target, path)
    lists = [f for f in files if os.path.basename(f) == "CMakeLists.txt"]
    calls = []
    for f in lists:
        folder = os.path.dirname(f)
        with open(os.path.join(root, f)) as text:
            calls.extend((f, folder) + call for call in cmake_calls(text.read()))
    for f, folder, command, words, line in calls:
        if not words:
            continue
        name = words[0]
        if command == "kq_library":
            lib = layers.library_of(folder + "/x")
            targets[name] = (lib, False)
            targets[name + "_tests"] = (lib, True)
            field = None
            for word in words[1:]:
                if word in ("DEPS", "TEST_DEPS", "TEST_MAIN"):
                    field = word
                elif field == "DEPS":
                    links.append((f, line, name, word))
                elif field in ("TEST_DEPS", "TEST_MAIN"):
                    links.append((f, line, name + "_tests", word))
        elif command in ("add_library", "add_executable"):
            paths = [source_path(w, folder) for w in words[1:] if w not in LIBRARY_KINDS]
            paths = [p for p in paths if p and p.endswith((".cpp", ".c", ".h"))]
            where = paths[0] if paths else folder + "/x"
            lib = layers.library_of(where)
            if lib is None:
                lib = layers.library_of(folder + "/x")
            targets[name] = (lib, is_test_path(where))
            for p in paths[1:]:
                sources.append((f, line, name, p))
        elif command == "target_sources":
            for word in words[1:]:
                p = source_path(word, folder)
                if p and p.endswith((".cpp", ".c")):
                    sources.append((f, line, name, p))
        elif command == "target_link_libraries":
            for word in words[1:]:
                if word not in LINK_KEYWORDS:
                    links.append((f, line, name, word))
    return targets, links, sources


def target_home(name, cmake_file, targets, layers):
    if name in targets:
        return targets[name]
    if "$" in name:
        # A target named through a variable (a loop's): its folder's library.
        lib = layers.library_of(os.path.dirname(cmake_file) + "/x")
        return (lib, False) if lib else None
    return None


# --- the check ---

def main(argv):
    parser = argparse.ArgumentParser(description="Checks includes and CMake links against the layer map.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--map", help=f"the map (default: <root>/{MAP_FILE})")
    parser.add_argument("-v", "--verbose", action="store_true", help="list the counted edges")
    options = parser.parse_args(argv[1:])
    root, verbose = options.root, options.verbose
    map_path = options.map or os.path.join(root, MAP_FILE)
    layers = read_map(map_path)
    problems = list(layers.errors)
    counts = collections.Counter()  # (from, to, "includes"/"links") -> n
    outside, unmapped = [], []
    files = tracked_files(root)

    for f in files:
        if not f.endswith((".h", ".cpp", ".c")) or f.startswith(NOT_LIBRARIES):
            continue
        src = layers.library_of(f)
        if src is None:
            unmapped.append(f)
            continue
        in_tests = is_test_path(f)
        with open(os.path.join(root, f), errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                if kind == "<":
                    free = f.startswith(OUTSIDE_FREE) or in_tests
                    if SERVER_OUTSIDE.match(header):
                        if not f.startswith(("server/",) + OUTSIDE_FREE) and not in_tests:
                            outside.append(f"{f}:{number}: <{header}>")
                    elif not free and not OUTSIDE_ALLOWED.match(header) and not any(
                            f.startswith(folder) and pattern.match(header)
                            for folder, pattern in SUBSYSTEM_OUTSIDE.items()):
                        outside.append(f"{f}:{number}: <{header}>")
                    continue
                dst = layers.library_of(header)
                if dst is None:
                    if os.path.exists(os.path.join(root, header)) and not header.startswith(NOT_LIBRARIES):
                        problems.append(f"{f}:{number}: \"{header}\" lies in no library of the map")
                    continue
                if allowed(layers, src, dst, in_tests):
                    continue
                if not in_tests and (src, dst) in layers.counted:
                    counts[(src, dst, "includes")] += 1
                    continue
                problems.append(f"{f}:{number}: \"{header}\": {describe(layers, src, dst, in_tests)}")

    targets, links, sources = read_cmake(root, files, layers)
    edges = [(f, line, t, item, None) for f, line, t, item in links]
    edges += [(f, line, t, None, p) for f, line, t, p in sources]
    for f, line, target, item, path in edges:
        home = target_home(target, f, targets, layers)
        if home is None or home[0] is None:
            continue
        src, in_tests = home
        if item is not None:
            if item in (SQLITE_TARGET, LIBPQ_TARGET) and src not in SQLITE_USERS:
                outside.append(f"{f}:{line}: {target} links {item}")
            if item not in targets:
                continue
            dst, what = targets[item][0], item
        else:
            dst, what = layers.library_of(path), path
            if dst is None:
                continue
            in_tests = in_tests or is_test_path(path)
        if dst is None or allowed(layers, src, dst, in_tests):
            continue
        if not in_tests and (src, dst) in layers.counted:
            counts[(src, dst, "links")] += 1
            continue
        problems.append(f"{f}:{line}: {target} links {what}: {describe(layers, src, dst, in_tests)}")

    asks = []
    for (src, dst), entry in sorted(layers.counted.items()):
        for what in ("includes", "links"):
            n, ceiling = counts.get((src, dst, what), 0), entry[what]
            name = f"{entry['kind']} {src} -> {dst}: {n} {what}"
            if n > ceiling:
                problems.append(f"{name}, above its ceiling of {ceiling}")
            elif n < ceiling:
                asks.append(f"{name}, below its ceiling of {ceiling}: lower it in {MAP_FILE}")
            elif verbose and n:
                print(f"{name} (ceiling {ceiling}){': ' + entry['reason'] if entry['reason'] else ''}")
    for f in unmapped:
        problems.append(f"{f}: lies in no library of {MAP_FILE}")
    for line in outside:
        problems.append(f"outside library used outside platform/, xml/ and tools/: {line}")

    for line in asks:
        print(line)
    for line in problems:
        print(line)
    pending = sum(1 for e in layers.counted.values() if e["kind"] == "exception")
    if problems:
        print(f"check-layering: failed ({len(problems)} problems; rules in {MAP_FILE})")
        return 1
    print(f"check-layering: ok ({len(layers.floor)} libraries, {pending} exceptions pending)")
    return 0


def describe(layers, src, dst, in_tests):
    who = f"{src}/tests" if in_tests else src
    if layers.group.get(src) is not None and layers.group.get(src) == layers.group.get(dst):
        return f"{who} may not include {dst} (no ceiling for this edge of the {layers.group[src]})"
    if layers.floor.get(dst, -1) > layers.floor.get(src, 0):
        return f"{who} (floor {layers.floor[src]}) reaches up to {dst} (floor {layers.floor[dst]})"
    return f"{who} may not use {dst}: not on its path in the map"


if __name__ == "__main__":
    sys.exit(main(sys.argv))
