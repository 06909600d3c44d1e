#!/usr/bin/env python3
"""Differential test of the expansion engine against python-dateutil, used as a black box.

A seeded generator writes rules over every frequency and rule part (INTERVAL, COUNT or
UNTIL, WKST, BYSETPOS included) that the engine's checks accept, all from UTC starts. The
first occurrences of each are computed by dateutil and by the engine (through the driver
program, which reads the same cases on stdin), and must agree exactly.

  compare.py --driver build/.../expansion_oracle_driver --seed 1 --rules 3000   (CI)
  compare.py --driver ... --long                                    (random seed, many rules)

Exits non-zero on any difference, and when dateutil is missing.
"""

import argparse
import datetime as dt
import itertools
import random
import signal
import subprocess
import sys
import time

try:
    from dateutil import rrule as du
except ImportError:  # fail loudly: a silent skip would hide a broken CI image
    sys.stderr.write("compare.py: python-dateutil is required (apt-get install python3-dateutil)\n")
    sys.exit(2)

FREQS = ["YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY"]
DAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]
SETPOS_RANGE = {"YEARLY": 366, "MONTHLY": 31, "WEEKLY": 53, "DAILY": 366, "HOURLY": 24,
                "MINUTELY": 60, "SECONDLY": 60}
NTH_RANGE = {"YEARLY": (-52, 53), "MONTHLY": (-4, 5)}
LIMIT = 12


def pick(r, values, low, high):
    return sorted(set(r.choice(values) for _ in range(r.randint(low, high))))


def nonzero(r, low, high):
    while True:
        v = r.randint(low, high)
        if v != 0:
            return v


def generate(r):
    """One rule the engine accepts: (dtstart, rule text)."""
    freq = r.choices(FREQS, weights=[5, 5, 4, 4, 2, 2, 1])[0]
    start = dt.datetime(1990, 1, 1) + dt.timedelta(seconds=r.randrange(40 * 365 * 86400))
    if r.random() < 0.3:
        start = start.replace(minute=0, second=0)
    parts = ["FREQ=" + freq]
    if r.random() < 0.5:
        parts.append("INTERVAL=%d" % r.choice([1, 2, 3, 4, 5, 7, 10, 13]))
    end = r.random()
    if end < 0.35:
        parts.append("COUNT=%d" % r.randint(1, 30))
    elif end < 0.6:
        span = {"YEARLY": 20 * 365, "MONTHLY": 3 * 365, "WEEKLY": 400, "DAILY": 60,
                "HOURLY": 4, "MINUTELY": 1, "SECONDLY": 1}[freq]
        until = start + dt.timedelta(seconds=r.randrange(max(span, 1) * 86400))
        parts.append("UNTIL=" + until.strftime("%Y%m%dT%H%M%SZ"))
    if r.random() < 0.3:
        parts.append("WKST=" + r.choice(DAYS))
    any_by = False
    if r.random() < 0.3:
        parts.append("BYMONTH=" + ",".join(map(str, pick(r, range(1, 13), 1, 4))))
        any_by = True
    if freq != "WEEKLY" and r.random() < 0.3:
        days = pick(r, [d for d in range(-31, 32) if d], 1, 4)
        parts.append("BYMONTHDAY=" + ",".join(map(str, days)))
        any_by = True
    if freq in ("YEARLY", "HOURLY", "MINUTELY", "SECONDLY") and r.random() < 0.2:
        days = pick(r, [d for d in range(-366, 367) if d], 1, 4)
        parts.append("BYYEARDAY=" + ",".join(map(str, days)))
        any_by = True
    if freq == "YEARLY" and r.random() < 0.25:
        # Not 52 or 53: dateutil numbers the days before week 1 with the current year's week
        # count instead of the previous year's (a known difference, see README).
        weeks = pick(r, [w for w in range(-53, 52) if w], 1, 3)
        parts.append("BYWEEKNO=" + ",".join(map(str, weeks)))
        any_by = True
    if r.random() < 0.4:
        entries = set()
        # dateutil intersects plain entries with ordinal ones instead of joining them (a
        # known difference, see README): a rule holds one kind or the other.
        ordinals = freq in NTH_RANGE and r.random() < 0.5
        for _ in range(r.randint(1, 4)):
            day = r.choice(DAYS)
            if ordinals:
                low, high = NTH_RANGE[freq]
                entries.add("%d%s" % (nonzero(r, low, high), day))
            else:
                entries.add(day)
        parts.append("BYDAY=" + ",".join(sorted(entries)))
        any_by = True
    fine = FREQS.index(freq) >= FREQS.index("HOURLY")
    if r.random() < (0.5 if fine else 0.3):
        parts.append("BYHOUR=" + ",".join(map(str, pick(r, range(24), 1, 4))))
        any_by = True
    if r.random() < (0.5 if fine else 0.3):
        parts.append("BYMINUTE=" + ",".join(map(str, pick(r, range(60), 1, 4))))
        any_by = True
    if r.random() < (0.5 if fine else 0.2):
        parts.append("BYSECOND=" + ",".join(map(str, pick(r, range(60), 1, 3))))
        any_by = True
    if (any_by or not fine) and r.random() < 0.25:
        high = SETPOS_RANGE[freq]
        positions = pick(r, [p for p in range(-high, high + 1) if p], 1, 3)
        if r.random() < 0.7:  # mostly small positions, which select something
            positions = pick(r, [p for p in range(-4, 5) if p], 1, 3)
        parts.append("BYSETPOS=" + ",".join(map(str, positions)))
    if freq == "WEEKLY" and any(p.startswith("BYSETPOS") for p in parts):
        # dateutil's first week begins at the start rather than at the week start, so its
        # BYSETPOS counts fewer candidates there (a known difference, see README): start on
        # the first day of a week.
        wkst = next((DAYS.index(p[5:]) for p in parts if p.startswith("WKST=")), 0)
        start -= dt.timedelta(days=(start.weekday() - wkst) % 7)
        parts = [p if not p.startswith("UNTIL=") or p[6:] >= start.strftime("%Y%m%dT%H%M%SZ")
                 else "UNTIL=" + start.strftime("%Y%m%dT%H%M%SZ") for p in parts]
    return start, ";".join(parts)


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


def oracle(start, text):
    """dateutil's first occurrences, or None when it cannot answer (refuses, or too slow)."""
    rule_text = text.replace("Z", "") if "UNTIL" in text else text
    signal.signal(signal.SIGALRM, on_alarm)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.05)
        try:
            rule = du.rrulestr(rule_text, dtstart=start)
            result = [d.strftime("%Y%m%dT%H%M%S") for d in itertools.islice(rule, LIMIT)]
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
        return result
    except Exception:  # dateutil refuses, fails or is too slow (even as the timer is
        return None    # cancelled): no verdict


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rules", type=int, default=3000)
    parser.add_argument("--long", action="store_true", help="random seed, 100000 rules")
    args = parser.parse_args()
    if args.long:
        args.seed = int(time.time())
        args.rules = max(args.rules, 100000)
    r = random.Random(args.seed)
    cases = []
    while len(cases) < args.rules:
        start, text = generate(r)
        expected = oracle(start, text)
        if expected is not None:
            cases.append((start, text, expected))
    stdin = "".join("%s UTC %s %d\n" % (s.strftime("%Y%m%dT%H%M%S"), t, LIMIT)
                    for s, t, _ in cases)
    out = subprocess.run([args.driver], input=stdin, capture_output=True, text=True,
                         timeout=600)
    if out.returncode != 0:
        sys.stderr.write("driver failed: %s\n" % out.stderr)
        return 1
    lines = out.stdout.split("\n")
    failed = 0
    for i, (start, text, expected) in enumerate(cases):
        got = lines[i].split() if i < len(lines) else []
        if got != expected:
            failed += 1
            if failed <= 20:
                print("MISMATCH DTSTART=%s RRULE=%s" % (start.strftime("%Y%m%dT%H%M%S"), text))
                print("  dateutil: %s" % " ".join(expected))
                print("  engine:   %s" % " ".join(got))
    print("seed %d" % args.seed)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
