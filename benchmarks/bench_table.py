#!/usr/bin/env python3
"""Prints the comparison table of a Google Benchmark JSON result.

One line per comparison: the job, our figure, the peer's figure and the
ratio ours/peer. Benchmarks are paired by name: BM_<Job>_Ours/<args> with
BM_<Job>_Peer/<args>; a BM_<Job>_Floor/<args> beside them (the same work
through a raw request per operation) adds a line of ours against it. A
benchmark with none of these suffixes stands alone
(BM_ResourceLookup_<Kind>/<count>): its figure is the time per lookup,
compared with the goal below. With repetitions the medians are used, else
the single runs (--quick, and the benchmarks that run once).

Each benchmark says itself which clock it is timed by: one registered with
UseRealTime (its run name ends in /real_time) shares its work with another
process or thread, and its figure is the wall-clock time; the others run on
this thread alone and their figure is the process's CPU time, which on a
shared, loaded machine varies far less. Both sides of a pair must be timed
by the same clock, else the line gives no ratio. A side that failed (a
result that did not match, a request that failed) gives no ratio either, in
any repetition: its error stands in place of the median of the others. So
does a side whose label says its output differs from the other's.

A few peers are no outside implementation of the same work (our own
earlier code, our own scheduler, a far smaller job): their lines show both
figures side by side and no ratio (FIGURES).
"""
import json
import re
import sys

# Goals of the benchmarks that have no outside peer: seconds per item.
GOALS = {"ResourceLookup": 1e-6, "TextEditKeystroke": 2e-3, "ListFirstDraw": 0.1}

JOBS = {
    "ResourceLookup": "read every resource by type and id, {0} resources ({1} file, per lookup)",
    "AppendStrings": "append {0} strings to a text array",
    "SortStrings": "sort {0} strings (text array order)",
    "SortStringsFewValues": "sort {0} strings drawn from 10 values",
    "SortLongs": "sort {0} longs",
    "SortSortedLongArray": "sort {0} longs already in order (long array)",
    "IndexedListIndexOf": "find each of {0} objects in an indexed list",
    "MacRomanToUtf16": "Mac Roman to UTF-16, 10 MiB",
    "Cp1252ToUtf16": "CP1252 to UTF-16, 10 MiB",
    "Utf16ToUtf8": "UTF-16 to UTF-8, mixed scripts, 10 MiB",
    "Utf8ToUtf16": "UTF-8 to UTF-16, mixed scripts, 10 MiB of UTF-16",
    "Md5": "MD5 of 100 MB",
    "BackupFolder": "back up a folder of mixed files (peer: tar | gzip -6)",
    "RestoreFolder": "restore a folder of mixed files (peer: gzip -d | tar x)",
    "FillRects": "fill 10,000 rectangles of 1 to 16 pixels",
    "ColumnChart10000": "draw a column chart of 10,000 values in 800 x 600 (peer: Cairo, the same bars, lines and texts)",
    "ChartAreaRedraw": "redraw an 800 x 600 chart area of 24 columns (peer: Cairo, the same bars, lines and texts)",
    "XYChart100000": "draw an XY chart of 100,000 points joined by a line in 800 x 600 (peer: Cairo, the same polyline, axes and texts)",
    "DrawLooksForm": "draw a form of 200 controls in look {0} (peer: pixman_fill of their rectangles)",
    "DrawPictureObject": "draw a picture object of 240 x 180 from its bitmap (peer: the picture played at each drawing)",
    "BitCopy": "copy 1024 x 768 32-bit pixels",
    "BitCopyAlpha": "blend 1024 x 768 32-bit pixels, constant alpha",
    "BitCopyStretch": "stretch 1024 x 768 32-bit pixels by 1.5",
    "ProcessSwitch": "switch to each of {0} processes and back (one scheduler step)",
    "ProcessSwitchWithLanguage": "the same with the language's words switched, {0} processes",
    "NativeFiberSwitch": "our bare fiber switch, {0} fibers and back",
    "RoundTripPing": "request round trip on loopback, the server's time (4 bytes down)",
    "RoundTrip": "request round trip on loopback, a {0}-byte resource read",
    "ViewRedraw": "redraw a 1024 x 768 window of 200 views (per frame)",
    "ViewRedrawComposited": "redraw a 1024 x 768 window of 200 views, then composite the screen (per frame)",
    "LanguageIntegerLoop": "a method of 10,000,000 integer additions against Lua 5.4",
    "LanguageEmptyLoop": "an empty loop of 10,000,000 turns against Lua 5.4",
    "LanguageConditionLoop": "a While loop of 1,000,000 turns with an If against Lua 5.4",
    "LanguageWhileCounter": "a While loop of 1,000,000 turns counting against Lua 5.4",
    "LanguageCaseOf": "a Case of of three branches and an Else, 1,000,000 times, against Lua 5.4",
    "LanguageRepeatConcatenation": "a Repeat loop of 16,000 turns adding to a text against Lua 5.4",
    "LanguageMethodCall": "1,000,000 calls of a project method against a Lua function",
    "LanguageArrayFill": "an array of 1,000,000 numbers filled one by one against Lua 5.4",
    "LanguageArrayFillByFunction": "the same array filled with a function per element (Modulo) against Lua 5.4",
    "LanguageArrayFillByRandom": "the same array filled with Random number per element against math.random",
    "LanguageArrayFillByMethod": "the same array filled with a project method's result per element against Lua",
    "LanguageNumericFunctions": "the numeric functions in a loop of 1,000,000 against Lua 5.4",
    "LanguageStringFunctions": "the string functions over 32 texts of 31,744 characters against Lua 5.4",
    "SemaphorePingPong": "100,000 semaphore hand-overs between two language processes (figures)",
    "LanguageTextBuilding": "32 texts of 32,000 characters built one by one against Lua 5.4",
    "LanguageArraySort": "1,000,000 numbers filled and sorted against Lua 5.4",
    "CreateRecords": "create {0} records one by one through kqserver against SQLite inserts",
    "LoadRecords": "load {0} records one by one from kqserver against SQLite",
    "PrefetchRows": "the same {0} rows through the list-row prefetcher, 1,000 per window, against SQLite",
    "SortRecords": "server sort of {0} records against SQLite ORDER BY",
    "TextLayout": "lay out {0} lines of Latin, Arabic, Hebrew, Thai and CJK against HarfBuzz and ICU called bare",
    "TextEditKeystroke": "a keystroke in a 32 KB text, key event to redrawn line, lines of {0} units",
    "TextLayoutVsPango": "lay out {0} lines of Latin, Arabic, Hebrew, Thai and CJK against Pango's layout extents",
    "IndexedQuery": "query an indexed field of {0} records (1/1000 found) against SQLite",
    "IndexedQueryTurns": "query an indexed field of {0} records after 20 ms idle, ours and the floor's in turns",
    "ListFirstDraw": "list form of {0} records shown, to its first page drawn (kqclient on loopback)",
    "ListScrollPage": "list form of {0} records scrolled one page, drawn (kqclient, per page)",
    "InputFormRedraw": "input form of {0} objects redrawn whole (kqclient, per redraw)",
}

# Jobs whose peer is no outside implementation of the same work: the
# peer's figure is shown beside ours, as a figure, without a ratio.
FIGURES = {
    "DrawLooksForm": "peer is pixman_fill of the rectangles alone",
    "DrawPictureObject": "peer is our own earlier code",
    "CellViewScrollStep": "peer is the cell view itself at 1k",
    "SemaphorePingPong": "peer is our own scheduler's yield",
}

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(value):
    """Three significant digits in the largest unit that keeps one before the point."""
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if value >= scale or unit == "ns":
            return ("%#.3g" % (value / scale)).rstrip(".") + " " + unit


def count_text(arg):
    return "{:,}".format(int(arg)) if arg.isdigit() else arg


def wall_clock(entry):
    """Whether the benchmark is timed by the wall clock (UseRealTime, or
    UseManualTime with the times another process measured)."""
    parts = entry.get("run_name", entry["name"]).split("/")
    return "real_time" in parts or "manual_time" in parts


def parse_name(name):
    """(job, role, args) of a run name; role is Ours, Peer or a kind."""
    parts = [p for p in name.split("/") if not re.match(r"^(real_time|manual_time|iterations:\d+|repeats:\d+)$", p)]
    stem = parts[0][3:] if parts[0].startswith("BM_") else parts[0]
    job, _, role = stem.rpartition("_")
    if not job:
        job, role = stem, ""
    return job, role, parts[1:]


def differs(entry):
    """Whether the side's label says its output differs from the other's."""
    return "differ" in entry.get("label", "")


def figure(entry, job):
    """(seconds, note) of an entry: per item for goal jobs, else per run."""
    if entry.get("error_occurred"):
        return None, "error: " + entry.get("error_message", "?")
    if job in GOALS:
        rate = entry.get("items_per_second")
        return (1.0 / rate if rate else None), entry.get("label", "")
    per_run = entry["real_time" if wall_clock(entry) else "cpu_time"] * UNIT_SECONDS[entry.get("time_unit", "ns")]
    return per_run, entry.get("label", "")


# The lines of a benchmark whose sides take turns in one run (its counters
# <side>_<when>_ms and <side>_<when>_<end>_cpu_us, medians per query): ours
# against the floor after idle and back to back, each side after idle
# against itself back to back, and the CPU of each end against the floor's.
def turn_lines(job, args, entry):
    text = JOBS.get(job, job + " {0}").format(count_text(args[0]) if args else "")
    if entry.get("error_occurred"):
        return [(text, "-", "-", "-", "error: " + entry.get("error_message", "?"))]
    figures = {name: value for name, value in entry.items() if name.startswith(("ours_", "floor_"))}

    def line(label, ours, other, note=""):
        mine, theirs = figures.get(ours), figures.get(other)
        scale = 1e-3 if ours.endswith("_ms") else 1e-6
        return (label, seconds(mine * scale) if mine else "-", seconds(theirs * scale) if theirs else "-",
                "%.2f" % (mine / theirs) if mine and theirs else "-", note)

    return [
        line(text + ": ours against the floor", "ours_idle_ms", "floor_idle_ms", "wall clock"),
        line("  back to back, ours against the floor", "ours_back_ms", "floor_back_ms", "wall clock"),
        line("  ours after idle against ours back to back", "ours_idle_ms", "ours_back_ms", "goal 1.5"),
        line("  the floor after idle against itself back to back", "floor_idle_ms", "floor_back_ms"),
        line("  client CPU per query after idle against the floor's", "ours_idle_client_cpu_us",
             "floor_idle_client_cpu_us", "goal 1.5"),
        line("  server CPU per query after idle against the floor's", "ours_idle_server_cpu_us",
             "floor_idle_server_cpu_us", "goal 1.5"),
        line("  client CPU per query back to back against the floor's", "ours_back_client_cpu_us",
             "floor_back_client_cpu_us", "goal 1.5"),
        line("  server CPU per query back to back against the floor's", "ours_back_server_cpu_us",
             "floor_back_server_cpu_us", "goal 1.5"),
    ]


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    entries = data.get("benchmarks", [])
    # The median of a repeated benchmark, else its single run (a benchmark
    # that runs once, a --quick run, or one that failed).
    medians = {e["run_name"]: e for e in entries
               if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"}
    chosen = []
    for e in entries:
        if e.get("run_type") == "aggregate":
            if e.get("aggregate_name") == "median":
                chosen.append(e)
        elif e.get("run_name", e["name"]) not in medians or e.get("error_occurred"):
            if not any(c.get("run_name") == e.get("run_name") for c in chosen):
                chosen.append(e)
    # A repetition that failed stands for the benchmark: the median of the
    # others would hide it.
    failed = {}
    for e in entries:
        if e.get("run_type") != "aggregate" and e.get("error_occurred"):
            failed.setdefault(e.get("run_name", e["name"]), e)
    chosen = [failed.get(e.get("run_name", e["name"]), e) for e in chosen]
    unique = []
    for e in chosen:
        if not any(u is e for u in unique):
            unique.append(e)
    chosen = unique
    chosen.sort(key=lambda e: (e.get("family_index", 0), e.get("per_family_instance_index", 0)))

    rows = {}
    order = []
    for e in chosen:
        job, role, args = parse_name(e.get("run_name", e["name"]))
        if job in GOALS:
            key = (job, role, tuple(args))
        else:
            key = (job, "", tuple(args))
        if key not in rows:
            rows[key] = {}
            order.append(key)
        rows[key][role if role in ("Ours", "Peer", "Floor") else "Ours"] = e

    lines = [("job", "ours", "peer", "ours/peer", "note")]
    for key in order:
        job, kind, args = key
        if "ours_idle_ms" in rows[key].get("Ours", {}):
            lines.extend(turn_lines(job, args, rows[key]["Ours"]))
            continue
        template = JOBS.get(job, job + " {0}")
        text = template.format(count_text(args[0]) if args else "", kind.lower())
        ours, ours_note = figure(rows[key]["Ours"], job) if "Ours" in rows[key] else (None, "")
        if job in GOALS:
            peer, peer_note = GOALS[job], ""
            peer_text = "goal " + seconds(peer)
        else:
            peer, peer_note = figure(rows[key]["Peer"], job) if "Peer" in rows[key] else (None, "")
            peer_text = seconds(peer) if peer else "-"
        ratio = "%.2f" % (ours / peer) if ours and peer else "-"
        note = "; ".join(n for n in (ours_note, peer_note) if n)
        if job not in GOALS and "Ours" in rows[key] and "Peer" in rows[key]:
            clocks = {wall_clock(rows[key][role]) for role in ("Ours", "Peer")}
            if len(clocks) > 1:
                ratio = "-"
                note = "; ".join(n for n in (note, "the two sides are timed by different clocks") if n)
        if any(differs(rows[key][role]) for role in ("Ours", "Peer") if role in rows[key]):
            ratio = "-"
        if job in FIGURES:
            ratio = "-"
            note = "; ".join(n for n in ("figures, not a ratio: " + FIGURES[job], note) if n)
        if ours and job not in GOALS and wall_clock(rows[key]["Ours"]):
            note = "; ".join(n for n in ("wall clock", note) if n)
        lines.append((text, seconds(ours) if ours else "-", peer_text, ratio, note))
        if "Floor" in rows[key]:
            # The same job through a raw request per operation, the peer's
            # work done on the far side: what no design with a request per
            # operation can pass.
            floor, floor_note = figure(rows[key]["Floor"], job)
            floor_ratio = "%.2f" % (ours / floor) if ours and floor else "-"
            floor_peer = "floor/peer %.2f" % (floor / peer) if floor and peer else ""
            lines.append(("  the same against its floor (a raw request per operation doing the peer's work)",
                          seconds(ours) if ours else "-", seconds(floor) if floor else "-", floor_ratio,
                          "; ".join(n for n in (floor_peer, floor_note) if n)))
            # The processor time each side spends per request, where both
            # sides count it (client_cpu_us, server_cpu_us).
            for side in ("client", "server"):
                counter = side + "_cpu_us"
                mine = rows[key].get("Ours", {}).get(counter)
                least = rows[key]["Floor"].get(counter)
                if mine and least and not rows[key]["Floor"].get("error_occurred"):
                    lines.append(("  %s CPU per request against the floor's" % side, seconds(mine * 1e-6),
                                  seconds(least * 1e-6), "%.2f" % (mine / least), ""))
        # A job timed after idle beside the same job back to back.
        if job.endswith("AfterIdle") and ours:
            back = rows.get((job[:-len("AfterIdle")], "", args), {}).get("Ours")
            back_time, _ = figure(back, job) if back else (None, "")
            if back_time:
                # The floor's own ratio: what waking after idle costs a raw ping-pong.
                idle_floor = rows[key].get("Floor")
                back_floor = rows.get((job[:-len("AfterIdle")], "", args), {}).get("Floor")
                floors = [figure(e, job)[0] for e in (idle_floor, back_floor) if e]
                floor_note = "floor %.2f" % (floors[0] / floors[1]) if len(floors) == 2 and all(floors) else ""
                lines.append(("  the same against itself back to back", seconds(ours), seconds(back_time),
                              "%.2f" % (ours / back_time), floor_note))

    widths = [max(len(line[i]) for line in lines) for i in range(4)]
    for line in lines:
        cells = [line[0].ljust(widths[0])] + [line[i].rjust(widths[i]) for i in range(1, 4)]
        print("  ".join(cells + ([line[4]] if line[4] else [])).rstrip())


if __name__ == "__main__":
    main()
