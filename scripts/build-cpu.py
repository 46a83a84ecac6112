#!/usr/bin/env python3
"""Sums where a build's time went, from its folder's .ninja_log.

Each command's time is its wall time as ninja logged it: summed, the
CPU-seconds the build took on a machine it had to itself (on a loaded one
they come out larger). The commands are counted by kind (the compiles of the
libraries kqclient links, of the test programs, of the fuzz targets and of
the rest; the precompiled headers; the links; the archives; the code
generators and other custom commands) and by target; the slowest objects are
listed last. Only each output's last run counts, and a command with several
outputs once.
Usage: build-cpu.py BUILD_DIR [--top N]
"""
import argparse
import os
import re
import sys

TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def client_libraries(build):
    """The project's archives kqclient's link takes, by target name."""
    names = set()
    with open(os.path.join(build, "build.ninja")) as f:
        for line in f:
            if re.match(r"build (\S*/)?kqclient: CXX_EXECUTABLE_LINKER", line):
                explicit = line.split("||")[0]
                names.update(re.findall(r"(?:^|\s)\S*?lib(kq_\w+)\.a(?=\s|$)", explicit))
    return names


def kind_of(output, target, clients):
    if output.endswith((".pch", ".gch")):
        return "precompiled headers"
    if output.endswith(".o"):
        if target.startswith(("fuzz_", "kq_fuzz")):
            return "compile: fuzz targets"
        if target.endswith("_tests"):
            return "compile: test programs"
        if target in clients:
            return "compile: client libraries"
        return "compile: other libraries and programs"
    if output.endswith(".a"):
        return "archives"
    if output.endswith((".stamp", "build.ninja")) or "CMakeFiles/" in output:
        return "cmake and stamps"
    if "." not in os.path.basename(output) or output.endswith(".so"):
        return "links"
    return "generators"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--top", type=int, default=25)
    options = parser.parse_args()
    last = {}
    with open(os.path.join(options.build, ".ninja_log")) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(fields) != 5:
                continue
            start, end, _, output, command_hash = fields
            last[output] = (int(start), int(end), command_hash)
    commands = {}
    for output, (start, end, command_hash) in last.items():
        commands.setdefault((command_hash, start, end), []).append(output)
    clients = client_libraries(options.build)
    kinds, counts, targets, objects = {}, {}, {}, []
    first, final = None, 0
    for (_, start, end), outputs in commands.items():
        seconds = (end - start) / 1000.0
        output = sorted(outputs)[0]
        match = TARGET.search(output)
        target = match.group(1) if match else output
        kind = kind_of(output, target, clients)
        kinds[kind] = kinds.get(kind, 0.0) + seconds
        counts[kind] = counts.get(kind, 0) + 1
        targets[target] = targets.get(target, 0.0) + seconds
        if output.endswith(".o"):
            objects.append((seconds, output))
        first = start if first is None else min(first, start)
        final = max(final, end)
    total = sum(kinds.values())
    print(f"{total:.0f} s in {len(commands)} commands, {(final - (first or 0)) / 1000.0:.0f} s from first to last")
    for kind, seconds in sorted(kinds.items(), key=lambda item: -item[1]):
        print(f"  {kind:40} {seconds:8.1f} s {counts[kind]:6} commands")
    print("by target:")
    for target, seconds in sorted(targets.items(), key=lambda item: -item[1])[:options.top]:
        print(f"  {target:60} {seconds:8.1f} s")
    print("slowest objects:")
    for seconds, output in sorted(objects, reverse=True)[:options.top]:
        print(f"  {seconds:8.1f} s {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
