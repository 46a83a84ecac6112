#!/usr/bin/env python3
"""Checks that the sources and headers the last commits changed compile on their own.

The build compiles its sources in batches (a unity build) over precompiled
headers, where a source may lean on what an earlier source of its batch, or
the precompiled header, included. Each source changed by the last commits
(--commits, default 50; merges not counted) is compiled here alone, with its target's flags but
without the precompiled header, and -fsyntax-only; each changed header is
compiled alone the same way, with the flags of a source of its folder. A
missing include then fails the test command rather than the next build
without batches. Headers without `#pragma once` are tables included into
other code, not units, and are skipped. A changed header that a changed
source beside it includes first, before anything else, is compiled alone as
the start of that source's own compile and not once more by itself; when
that compile's first error is in the header, the header is named.
Usage: check-own-includes.py ROOT BUILD_DIR [--commits N] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
PRAGMA_ONCE = re.compile(r"^\s*#\s*pragma\s+once\b", re.M)
# A source's first include, with nothing but comments and blank space before it.
FIRST_INCLUDE = re.compile(r'\A(?:\s|//[^\n]*\n|/\*.*?\*/)*#\s*include\s*"([^"]+)"', re.S)
# Where a compiler's error stands: "path:line:column: error:".
ERROR_AT = re.compile(r"^(.+?):\d+:\d+: (?:fatal )?error:", re.M)
# Folders whose files no build target compiles as this project's sources.
SKIPPED = ("build/", "cmake/")


def changed_files(root, commits):
    # The commits themselves, not the merges: "HEAD~N" of a history of
    # merged branches reaches back over every commit of each branch.
    names = subprocess.run(["git", "-C", root, "log", "--no-merges", f"-n{commits}", "--name-only",
                            "--format="],
                           capture_output=True, text=True, check=True).stdout.split()
    return sorted({os.path.join(root, n) for n in names
                   if n.endswith((".cpp", ".h")) and not n.startswith(SKIPPED)
                   and os.path.exists(os.path.join(root, n))})


def source_commands(build):
    """The compile command of every source: its own, or its batch's."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        unity = entry["file"]
        if "/Unity/" not in unity:
            commands.setdefault(os.path.realpath(unity), (entry["directory"], entry["command"], unity))
            continue
        with open(unity) as f:
            for included in INCLUDE.findall(f.read()):
                commands[os.path.realpath(included)] = (entry["directory"], entry["command"], unity)
    return commands


def header_command(header, commands):
    """The command of a source beside the header (a test's for a test header)."""
    folder = os.path.dirname(os.path.realpath(header))
    beside = sorted(s for s in commands if os.path.dirname(s) == folder and s.endswith(".cpp"))
    return commands[beside[0]] if beside else None


def without_precompiled_header(words):
    out = []
    i = 0
    while i < len(words):
        word = words[i]
        if word == "-Xclang" and i + 1 < len(words) and words[i + 1] in ("-include-pch", "-include"):
            if i + 3 < len(words) and words[i + 3].endswith((".pch", ".hxx")):
                i += 4
                continue
        if word == "-include" and i + 1 < len(words) and words[i + 1].endswith(".hxx"):
            i += 2
            continue
        if word.startswith("-include") and word.endswith(".hxx"):
            i += 1
            continue
        if word in ("-Winvalid-pch", "-fpch-instantiate-templates"):
            i += 1
            continue
        out.append(word)
        i += 1
    return out


def alone(path, directory, command, compiled):
    words = without_precompiled_header(shlex.split(command))
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-MD", "-MMD"):
            continue
        if word == compiled:
            if path.endswith(".h"):
                out += ["-x", "c++", "-Wno-pragma-once-outside-header"]
            out.append(path)
        else:
            out.append(word)
    out.append("-fsyntax-only")
    result = subprocess.run(out, cwd=directory, capture_output=True, text=True)
    return path, result.returncode, result.stderr


def first_include_of(source, root):
    """The header a source includes first, as a real path, or None."""
    with open(source, errors="replace") as f:
        match = FIRST_INCLUDE.match(f.read())
    if match is None:
        return None
    for base in (os.path.dirname(source), root):
        candidate = os.path.join(base, match.group(1))
        if os.path.exists(candidate):
            return os.path.realpath(candidate)
    return None


def first_error_file(errors, directory):
    match = ERROR_AT.search(errors)
    return os.path.realpath(os.path.join(directory, match.group(1))) if match else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("build")
    parser.add_argument("--commits", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    options = parser.parse_args()
    commands = source_commands(options.build)
    work = []
    changed = changed_files(options.root, options.commits)
    # The changed headers each changed source compiles first, by the source.
    covered = {}
    for path in changed:
        if path.endswith(".cpp") and commands.get(os.path.realpath(path)) is not None:
            header = first_include_of(path, options.root)
            if header is not None and header != os.path.realpath(path):
                covered.setdefault(header, path)
    headers = 0
    for path in changed:
        if path.endswith(".cpp"):
            command = commands.get(os.path.realpath(path))
        else:
            with open(path, errors="replace") as f:
                if not PRAGMA_ONCE.search(f.read()):
                    continue
            if os.path.realpath(path) in covered:
                headers += 1
                continue
            command = header_command(path, commands)
        if command is not None:
            work.append((path, command))
            headers += 0 if path.endswith(".cpp") else 1
    covering = {source: header for header, source in covered.items()}
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        jobs = [pool.submit(alone, path, *command) for path, command in work]
        for job in concurrent.futures.as_completed(jobs):
            path, code, errors = job.result()
            if code != 0:
                header = covering.get(path)
                if header is not None and first_error_file(errors, commands[os.path.realpath(path)][0]) == header:
                    failed += 1
                    print(f"{os.path.relpath(header, options.root)} does not compile on its own "
                          f"(as the first include of {os.path.relpath(path, options.root)}):\n{errors}")
                failed += 1
                print(f"{os.path.relpath(path, options.root)} does not compile on its own:\n{errors}")
    sources = sum(1 for path, _ in work if path.endswith(".cpp"))
    if failed:
        print(f"check-own-includes: {failed} of {sources + headers} sources and headers failed")
        return 1
    print(f"check-own-includes: ok ({sources} changed sources and {headers} changed headers "
          f"compile on their own)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
