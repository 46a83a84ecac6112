#!/usr/bin/env python3
"""Checks that the test sources the last commits changed compile on their own.

The test programs compile their sources in batches (a unity build), where a
source may lean on what an earlier source of its batch included. Each test
source changed by the last commits (--commits, default 50) is compiled here
alone, with its batch's flags and -fsyntax-only, so that a missing include
fails the test command rather than the next build without batches.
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


def changed_sources(root, commits):
    count = subprocess.run(["git", "-C", root, "rev-list", "--count", "HEAD"],
                           capture_output=True, text=True, check=True).stdout.strip()
    depth = min(commits, int(count) - 1)
    if depth <= 0:
        return []
    names = subprocess.run(["git", "-C", root, "diff", "--name-only", f"HEAD~{depth}", "HEAD"],
                           capture_output=True, text=True, check=True).stdout.split()
    return sorted({os.path.join(root, n) for n in names
                   if "/tests/" in n and n.endswith(".cpp") and os.path.exists(os.path.join(root, n))})


def batch_commands(build):
    """The batch command of every source a unity batch includes."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        unity = entry["file"]
        if "/Unity/" not in unity:
            continue
        with open(unity) as f:
            for included in INCLUDE.findall(f.read()):
                commands[os.path.realpath(included)] = (entry["directory"], entry["command"], unity)
    return commands


def alone(source, directory, command, unity):
    words = shlex.split(command)
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word == "-o":
            skip = True
            continue
        out.append(source if word == unity else word)
    out.append("-fsyntax-only")
    result = subprocess.run(out, cwd=directory, capture_output=True, text=True)
    return source, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("build")
    parser.add_argument("--commits", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    options = parser.parse_args()
    commands = batch_commands(options.build)
    sources = [s for s in changed_sources(options.root, options.commits) if os.path.realpath(s) in commands]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        jobs = [pool.submit(alone, s, *commands[os.path.realpath(s)]) for s in sources]
        for job in concurrent.futures.as_completed(jobs):
            source, code, errors = job.result()
            if code != 0:
                failed += 1
                print(f"{os.path.relpath(source, options.root)} does not compile on its own:\n{errors}")
    if failed:
        print(f"check-own-includes: {failed} of {len(sources)} sources failed")
        return 1
    print(f"check-own-includes: ok ({len(sources)} changed test sources compile on their own)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
