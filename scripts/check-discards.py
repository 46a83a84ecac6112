#!/usr/bin/env python3
"""Checks that every call whose result is thrown away says why.

A statement that starts with `(void)` followed by a call drops the call's
answer. The reason goes in a comment on the same line, on the lines above
(over a run of discards, or the head of the if or loop they stand in), or on
a later line of the same statement; a discard without one fails the
check. Casts of names alone (`(void)unusedParameter;`) are not results and
are not checked, nor are tests, fuzz targets and benchmarks, which call for
the effect and assert what they need of it.
Usage: check-discards.py [root]; lists each discard without its reason.
"""
import os
import re
import subprocess
import sys

DISCARD = re.compile(r"^\s*\(void\)\s*[A-Za-z_][A-Za-z_0-9:.>\-\[\]]*\s*(<[^;]*>)?\s*\(")

CONTROL = re.compile(r"^(\}\s*)?(if|else|for|while)\b.*[^;]$|^else$")


def has_reason(lines, index):
    if "//" in lines[index] or "/*" in lines[index]:
        return True
    # A comment above may cover a run of discards, and the head of the
    # if, else or loop that the discard belongs to.
    k = index - 1
    while k >= 0:
        above = lines[k].strip()
        if above.startswith("//") or above.endswith("*/"):
            return True
        if DISCARD.match(lines[k]) and "//" in lines[k]:
            return True
        if DISCARD.match(lines[k]) or CONTROL.match(above):
            k -= 1
            continue
        break
    # A call spread over several lines may carry its reason on a later one.
    for k in range(index, min(index + 8, len(lines))):
        if "//" in lines[k]:
            return True
        if lines[k].rstrip().endswith(";"):
            break
    return False


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"],
                           check=True, capture_output=True, text=True).stdout.split()
    missing = []
    for path in files:
        if path.startswith(("fuzz/", "benchmarks/")) or "/tests/" in path:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            if DISCARD.match(line) and not has_reason(lines, i):
                missing.append(f"{path}:{i + 1}: {line.strip()}")
    if missing:
        print("check-discards: these calls drop their result without saying why:")
        print("\n".join(missing))
        return 1
    print("check-discards: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
