#!/usr/bin/env python3
"""Compares the built-in zone database with Python's zoneinfo, the independent oracle.

    oracle.py --dump build/.../tzdb_dump --zic /usr/sbin/zic --tzdata lib/tzdb/data/tzdata.zi

zic compiles the committed tzdata.zi into a temporary tree; zoneinfo (its C implementation)
reads every name from that tree with ZoneInfo.from_file, and tzdb_dump answers the same
queries from the embedded blob. For every name it compares:

  * the version and the name list (every Z and L name, sorted bytewise);
  * initial_offset and the explicit transitions of the TZif file (transitions_between);
  * offset_at at every explicit transition -1/0/+1 s, and at every footer-rule transition of
    the first 400 years after the last explicit one (one full Gregorian cycle, after which the
    rule repeats exactly), plus a random sample of later ones up to 9999; that those footer
    transitions are zoneinfo's (offsets on both sides, DST flag, and none missing: zoneinfo's
    offset every 11 days of the cycle is the one the list gives);
  * lookup_local at the edges of every such transition window (the transition's local time
    in the old and the new offset, each -1/0/+1 s);
  * offset_at and lookup_local at random instants (fixed seed) between years 1 and 9999.

zoneinfo's answer for a wall time W: fold=0 and fold=1 offsets equal -> unique; fold0 > fold1
-> repeated (before = fold0, after = fold1); fold0 < fold1 -> gap (before = fold0, after =
fold1). For a repeat or gap, vorelane's transition instant T must satisfy zoneinfo's
offset(T - 1) == before, offset(T) == after, and T + min <= W < T + max of the two offsets.
Exits 1 with a readable diff on any mismatch; standard library only.
"""

import argparse
import bisect
import datetime as dt
import multiprocessing
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
import zoneinfo

try:
    import _zoneinfo  # the C implementation, which zoneinfo.ZoneInfo normally is
except ImportError:
    sys.exit("oracle.py: the C implementation of zoneinfo (_zoneinfo) is missing")
ZoneInfo = _zoneinfo.ZoneInfo
assert zoneinfo.ZoneInfo is ZoneInfo

EPOCH = dt.datetime(1970, 1, 1)
# Instants and wall times zoneinfo can represent with room for any offset (< 1 day).
MIN_T = int((dt.datetime(1, 1, 2) - EPOCH).total_seconds())
MAX_T = int((dt.datetime(9999, 12, 30) - EPOCH).total_seconds())
INT64_MIN = -(2**63)
FOOTER_CYCLE_YEARS = 400
FOOTER_SAMPLE = 40  # later footer transitions per zone, at random
RANDOM_PER_ZONE = 150  # random instants and wall times per zone, each
MAX_REPORTED = 40


def iso(seconds):
    try:
        return (EPOCH + dt.timedelta(seconds=seconds)).isoformat()
    except OverflowError:
        return "out of range"


def read_names(path):
    version, names = None, []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f):
            if number == 0 and line.startswith("# version "):
                version = line.split()[2]
            fields = line.split()
            if fields and fields[0] == "Z":
                names.append(fields[1])
            elif fields and fields[0] == "L":
                names.append(fields[2])
    return version, names


def read_tzif(path):
    """Explicit transitions [(at, utoff, isdst)] and the first standard type of a TZif v2+."""
    with open(path, "rb") as f:
        data = f.read()
    counts = struct.unpack(">6l", data[20:44])
    isut, isstd, leap, timecnt, typecnt, charcnt = counts
    pos = 44 + timecnt * 5 + typecnt * 6 + charcnt + leap * 8 + isstd + isut
    isut, isstd, leap, timecnt, typecnt, charcnt = struct.unpack(">6l", data[pos + 20:pos + 44])
    pos += 44
    times = struct.unpack(f">{timecnt}q", data[pos:pos + 8 * timecnt])
    pos += 8 * timecnt
    idx = data[pos:pos + timecnt]
    pos += timecnt
    types = [struct.unpack(">lbB", data[pos + 6 * i:pos + 6 * i + 6])[:2] for i in range(typecnt)]
    first_std = next(((o, 0) for o, d in types if not d), None)
    return [(t, types[i][0], 1 if types[i][1] else 0) for t, i in zip(times, idx)], first_std


class Oracle:
    def __init__(self, zone):
        self.zone = zone

    def offset(self, t):
        utc = EPOCH + dt.timedelta(seconds=t)
        local = self.zone.fromutc(utc.replace(tzinfo=self.zone))
        return int((local.replace(tzinfo=None) - utc).total_seconds())

    def is_dst(self, t):
        utc = EPOCH + dt.timedelta(seconds=t)
        local = self.zone.fromutc(utc.replace(tzinfo=self.zone))
        return bool(local.dst())

    def local(self, w):
        wall = EPOCH + dt.timedelta(seconds=w)
        f0 = int(wall.replace(tzinfo=self.zone, fold=0).utcoffset().total_seconds())
        f1 = int(wall.replace(tzinfo=self.zone, fold=1).utcoffset().total_seconds())
        if f0 == f1:
            return ("unique", f0, f1)
        return ("repeated" if f0 > f1 else "gap", f0, f1)


def in_range(t):
    return MIN_T <= t <= MAX_T


def year_start(year):
    return int((dt.datetime(year, 1, 1) - EPOCH).total_seconds())


def check_names(names, job):
    """Checks one chunk of names; returns (mismatch lines, number of comparisons)."""
    dump, tree, seed = job["dump"], job["tree"], job["seed"]
    problems = []
    compared = 0

    def problem(text):
        problems.append(text)

    # Phase 1: ask for the transition lists, so the queries can be built around them.
    plan = {}
    lines = []
    for name in names:
        explicit, first_std = read_tzif(os.path.join(tree, name))
        last = explicit[-1][0] if explicit else None
        footer_from = (last + 1) if explicit else MIN_T
        plan[name] = (explicit, first_std, footer_from)
        lines.append(f"i {name}")
        # (With no explicit transition the range is empty: the rule may repeat forever.)
        lines.append(f"t {name} {INT64_MIN if explicit else MIN_T} {footer_from}")
        lines.append(f"t {name} {footer_from} {MAX_T}")
    answers = run_dump(dump, lines)

    queries = []  # (name, "o" or "l", instant or wall time, oracle)
    for k, name in enumerate(names):
        with open(os.path.join(tree, name), "rb") as f:
            oracle = Oracle(ZoneInfo.from_file(f, key=name))
        explicit, first_std, footer_from = plan[name]
        initial_answer, explicit_answer, footer_answer = answers[3 * k:3 * k + 3]
        rng = random.Random(f"{seed}:{name}")

        # initial_offset: zoneinfo's offset long before the first transition.
        if initial_answer == "?":
            problem(f"{name}: not found")
            continue
        expected_initial = oracle.offset(MIN_T)
        compared += 1
        if int(initial_answer) != expected_initial:
            problem(f"{name}: initial_offset {initial_answer}, zoneinfo {expected_initial}")

        # The explicit transitions, less those that change neither offset nor DST flag.
        expected_list = []
        previous = (expected_initial, 0) if first_std is None else first_std
        for at, utoff, isdst in explicit:
            if (utoff, isdst) != previous:
                expected_list.append(f"{at}:{utoff}:{isdst}")
            previous = (utoff, isdst)
        got_list = explicit_answer.split()[1:]
        compared += 1
        if got_list != expected_list:
            diff = next((i for i, (a, b) in enumerate(zip(got_list, expected_list)) if a != b),
                        min(len(got_list), len(expected_list)))
            problem(f"{name}: transitions_between(explicit part) differs at #{diff}: "
                    f"vorelane {got_list[diff:diff + 2]}, TZif {expected_list[diff:diff + 2]} "
                    f"(counts {len(got_list)} / {len(expected_list)})")

        # Footer transitions: one full 400-year cycle, then a sample up to 9999.
        footer = []
        for item in footer_answer.split()[1:]:
            at, offset, isdst = item.split(":")
            footer.append((int(at), int(offset), isdst == "1"))
        cycle_end = footer[0][0] + FOOTER_CYCLE_YEARS * 31556952 if footer else 0
        chosen = [tr for tr in footer if tr[0] < cycle_end]
        later = [tr for tr in footer if tr[0] >= cycle_end]
        chosen += rng.sample(later, min(FOOTER_SAMPLE, len(later))) + later[-4:]
        last_explicit = explicit[-1][1] if explicit else None
        previous_offset = {}
        for i, tr in enumerate(footer):
            previous_offset[tr[0]] = footer[i - 1][1] if i else last_explicit
        # None missing in the cycle: zoneinfo's offset every 11 days (DST lasts longer) is
        # the one the listed transitions give.
        if footer and last_explicit is not None:
            times = [tr[0] for tr in footer if tr[0] < cycle_end]
            t = footer_from + rng.randrange(11 * 86400)
            while t < min(cycle_end, MAX_T):
                i = bisect.bisect_right(times, t) - 1
                listed = footer[i][1] if i >= 0 else last_explicit
                compared += 1
                if oracle.offset(t) != listed:
                    problem(f"{name}: at {t} ({iso(t)}Z) the listed transitions give {listed}, "
                            f"zoneinfo {oracle.offset(t)}: a transition is missing or extra")
                    break
                t += 11 * 86400
        for at, offset, isdst in chosen:
            if not in_range(at - 1):
                continue
            compared += 1
            got = (oracle.offset(at), oracle.is_dst(at))
            if got != (offset, isdst):
                problem(f"{name}: footer transition at {at} ({iso(at)}Z) to {offset} dst={isdst}; "
                        f"zoneinfo there {got[0]} dst={got[1]}")
            before = previous_offset[at]
            if before is not None and oracle.offset(at - 1) != before:
                problem(f"{name}: footer transition at {at} ({iso(at)}Z) from {before}; "
                        f"zoneinfo before it {oracle.offset(at - 1)}")

        # Points around every transition window, explicit and chosen footer ones.
        points = [at for at, _, _ in explicit] + [at for at, _, _ in chosen]
        offsets_around = []
        for at in points:
            if in_range(at - 2) and in_range(at + 2):
                offsets_around.append(at)
        utc_points = set()
        local_points = set()
        for at in offsets_around:
            utc_points.update((at - 1, at, at + 1))
            before = oracle.offset(at - 1)
            after = oracle.offset(at)
            for edge in (at + before, at + after):
                local_points.update((edge - 1, edge, edge + 1))
        for _ in range(RANDOM_PER_ZONE):
            utc_points.add(rng.randint(MIN_T, MAX_T))
            local_points.add(rng.randint(MIN_T, MAX_T))
            # And where the history is dense.
            utc_points.add(rng.randint(year_start(1850), year_start(2100)))
            local_points.add(rng.randint(year_start(1850), year_start(2100)))
        for t in sorted(utc_points):
            if in_range(t):
                queries.append((name, "o", t, oracle))
        for w in sorted(local_points):
            if in_range(w):
                queries.append((name, "l", w, oracle))

    answers = run_dump(dump, [f"{kind} {name} {arg}" for name, kind, arg, _ in queries])
    for (name, kind, arg, oracle), answer in zip(queries, answers):
        compared += 1
        if kind == "o":
            expected = oracle.offset(arg)
            if answer != str(expected):
                problem(f"{name}: offset_at({arg} = {iso(arg)}Z): vorelane {answer}, "
                        f"zoneinfo {expected}")
            continue
        expected = oracle.local(arg)
        fields = answer.split()
        got = (fields[0], int(fields[1]), int(fields[2])) if len(fields) == 4 else tuple(fields)
        if got != expected:
            problem(f"{name}: lookup_local({arg} = {iso(arg)}): vorelane {answer}, "
                    f"zoneinfo {expected[0]} {expected[1]} {expected[2]}")
            continue
        if expected[0] != "unique":
            t = int(fields[3])
            before, after = expected[1], expected[2]
            ok = (in_range(t - 1) and oracle.offset(t - 1) == before and oracle.offset(t) == after
                  and t + min(before, after) <= arg < t + max(before, after))
            if not ok:
                problem(f"{name}: lookup_local({arg} = {iso(arg)}): transition {t} ({iso(t)}Z) "
                        f"does not separate {before} from {after} around that wall time")
    return problems, compared


def run_dump(dump, lines, expected_lines=None):
    result = subprocess.run([dump], input="\n".join(lines) + "\n", capture_output=True,
                            text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{dump} exited with {result.returncode}: {result.stderr}")
    answers = result.stdout.split("\n")[:-1]
    expected_lines = len(lines) if expected_lines is None else expected_lines
    if len(answers) != expected_lines:
        raise RuntimeError(f"{dump}: {len(answers)} answer lines to {len(lines)} queries")
    return answers


def worker(args):
    names, job = args
    return check_names(names, job)


def main():
    parser = argparse.ArgumentParser(description="Compare vorelane's tzdb with zoneinfo.")
    parser.add_argument("--dump", required=True, help="the tzdb_dump executable")
    parser.add_argument("--zic", required=True)
    parser.add_argument("--tzdata", required=True, help="the committed tzdata.zi")
    parser.add_argument("--seed", default="vorelane-tzdb-1")
    parser.add_argument("--jobs", type=int, default=max(2, min(8, os.cpu_count() or 2)))
    parser.add_argument("--only", nargs="*", help="check only these names")
    args = parser.parse_args()

    for path, what in ((args.dump, "build the target tzdb_dump"), (args.zic, "install zic"),
                       (args.tzdata, "the committed tzdata.zi")):
        if not os.path.exists(path):
            sys.exit(f"oracle.py: {path} does not exist ({what})")

    started = time.monotonic()
    version, names = read_names(args.tzdata)
    failures = []

    meta = run_dump(args.dump, ["v", "n"], len(names) + 2)
    if meta[0] != f"{version} {len(names)}":
        failures.append(f"version/count: vorelane '{meta[0]}', tzdata.zi '{version} {len(names)}'")
    listed = meta[1:-1]
    expected_names = sorted(names, key=lambda n: n.encode())
    if listed != expected_names or meta[-1] != ".":
        missing = sorted(set(expected_names) - set(listed))
        extra = sorted(set(listed) - set(expected_names))
        failures.append(f"name list differs: missing {missing[:10]}, extra {extra[:10]}, "
                        f"sorted {listed == sorted(listed, key=lambda n: n.encode())}")

    checked = args.only or expected_names
    with tempfile.TemporaryDirectory(prefix="vorelane-oracle-") as tree:
        subprocess.run([args.zic, "-b", "fat", "-d", tree, args.tzdata], check=True)
        job = {"dump": args.dump, "tree": tree, "seed": args.seed}
        chunks = [checked[i::args.jobs * 4] for i in range(args.jobs * 4)]
        chunks = [c for c in chunks if c]
        compared = 0
        with multiprocessing.Pool(args.jobs) as pool:
            for problems, count in pool.imap_unordered(worker, [(c, job) for c in chunks]):
                failures.extend(problems)
                compared += count

    elapsed = time.monotonic() - started
    print(f"tzdb oracle: tz {version}, {len(checked)} names, {compared} comparisons "
          f"with zoneinfo, {elapsed:.1f} s")
    if failures:
        print(f"{len(failures)} MISMATCHES (first {min(len(failures), MAX_REPORTED)}):")
        for line in sorted(failures)[:MAX_REPORTED]:
            print("  " + line)
        return 1
    print("all equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
