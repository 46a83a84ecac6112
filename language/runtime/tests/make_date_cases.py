#!/usr/bin/env python3
"""Writes data/date_cases.txt, the table the operator tests check date
arithmetic against: Python's datetime (proleptic Gregorian calendar) is the
reference. Each line is "add D M Y N D2 M2 Y2" (the date N days later) or
"diff D M Y D2 M2 Y2 N" (the days from the second date to the first).
The seed is fixed, so the table is the same on every run."""
import datetime
import os
import random

random.seed(20261214)


def random_date():
    first = datetime.date(1601, 1, 1).toordinal()
    last = datetime.date(9998, 12, 31).toordinal()
    return datetime.date.fromordinal(random.randint(first, last))


def fields(d):
    return f"{d.day} {d.month} {d.year}"


lines = []
# Month ends, leap days and century years, then random dates.
fixed = [(datetime.date(2000, 2, 28), 1), (datetime.date(1900, 2, 28), 1), (datetime.date(2004, 2, 29), 365),
         (datetime.date(1904, 1, 1), -1), (datetime.date(1999, 12, 31), 1), (datetime.date(2100, 3, 1), -1),
         (datetime.date(1970, 1, 1), 24855), (datetime.date(2038, 1, 19), 1)]
for d, n in fixed:
    lines.append(f"add {fields(d)} {n} {fields(d + datetime.timedelta(days=n))}")
for _ in range(300):
    d = random_date()
    n = random.randint(-200000, 200000)
    try:
        later = d + datetime.timedelta(days=n)
    except OverflowError:
        continue
    if not 1601 <= later.year <= 9998:
        continue
    lines.append(f"add {fields(d)} {n} {fields(later)}")
for _ in range(200):
    a, b = random_date(), random_date()
    lines.append(f"diff {fields(a)} {fields(b)} {(a - b).days}")

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "data", "date_cases.txt"), "w") as out:
    out.write("\n".join(lines) + "\n")
