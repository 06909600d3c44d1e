#!/usr/bin/env python3
"""Differential test of the expansion engine against python-dateutil, used as a black box.

A seeded generator writes rules over every frequency and rule part (INTERVAL, COUNT or
UNTIL, WKST, BYSETPOS included) that the engine's checks accept. The first occurrences of
each are computed by dateutil and by the engine (through the driver program, which reads the
same cases on stdin), and must agree exactly. Three kinds of start (--zones):

  utc    UTC starts: the calendar alone.
  fixed  starts in zones whose offset does not change over the compared range (checked with
         the zone data for every case): dateutil's naive wall times are the answer as they
         are, each at the zone's one offset.
  dst    starts in zones with daylight saving and other changes, mostly shortly before one:
         dateutil expands naive wall times without COUNT and UNTIL, and each wall time is
         then read in the zone by the engine's rule (see resolve()); equal instants count
         once, in instant order, and COUNT and UNTIL apply to those instants.

  compare.py --driver build/.../expansion_oracle_driver --seed 1 --rules 3000   (CI)
  compare.py --driver ... --zones dst --zic /usr/sbin/zic --tzdata lib/tzdb/data/tzdata.zi
  compare.py --driver ... --long                                    (random seed, many rules)

The zoned modes read the zone data with zoneinfo from a tree that zic compiles from the
committed tzdata.zi, so both sides use the same release. Exits non-zero on any difference,
and when dateutil (or, for the zoned modes, zic) is missing.
"""

import argparse
import datetime as dt
import itertools
import random
import bisect
import os
import signal
import subprocess
import sys
import tempfile
import time
import zoneinfo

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


def generate(r, start=None):
    """One rule the engine accepts: (dtstart, rule text), from `start` when given (a WEEKLY
    rule with BYSETPOS may move it back to the week start)."""
    freq = r.choices(FREQS, weights=[5, 5, 4, 4, 2, 2, 1])[0]
    if start is None:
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


# Zones without any change of offset over most of 1990-2060 (each case is checked): whole,
# half and quarter hours, east and west, and +14:00.
FIXED_ZONES = ["Asia/Tokyo", "Asia/Kolkata", "America/Phoenix", "Africa/Nairobi",
               "Asia/Kathmandu", "Asia/Dubai", "Pacific/Honolulu", "Australia/Brisbane",
               "Asia/Shanghai", "Pacific/Kiritimati", "Pacific/Marquesas", "America/Bogota"]
# Zones with changes: one-hour DST north and south, half-hour DST (Lord Howe), changes at
# local midnight (Sao Paulo, Santiago, Havana), two hours (Troll), a skipped day and a
# date-line move (Apia), a yearly pause of DST (Casablanca), negative DST (Dublin), and
# half-hour offsets with DST (St Johns, Adelaide, Tehran).
DST_ZONES = ["Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "America/Sao_Paulo",
             "America/Santiago", "America/Havana", "Antarctica/Troll", "Pacific/Apia",
             "Africa/Casablanca", "Europe/Dublin", "America/St_Johns", "Australia/Adelaide",
             "Asia/Tehran"]
EPOCH = dt.datetime(1970, 1, 1)
DAY = 86400
# What the dst mode met: candidates in a gap, repeated, or on a day whose midnight is
# neither; cases whose occurrences cross a change of offset.
STATS = {"gap": 0, "repeat": 0, "midnight": 0, "crossing": 0}
GAP_STARTS = False  # --gap-starts
# Bounds of the zone data asked of the driver, in seconds from 1970.
DATA_FROM = int((dt.datetime(1980, 1, 1) - EPOCH).total_seconds())
DATA_TO = int((dt.datetime(2400, 1, 1) - EPOCH).total_seconds())


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


def with_deadline(seconds, work):
    """work(), or None when it raises or takes longer than `seconds` (dateutil refuses, fails,
    or has no dead-end detection): no verdict."""
    signal.signal(signal.SIGALRM, on_alarm)
    try:
        signal.setitimer(signal.ITIMER_REAL, seconds)
        try:
            return work()
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
    except Exception:  # also a Timeout raised as the timer is cancelled
        return None


def wall_text(d):
    return d.strftime("%Y%m%dT%H%M%S")


def seconds(d):
    """A naive datetime as seconds from 1970, counted like the engine's wall times."""
    return int((d - EPOCH).total_seconds())


def oracle(start, text):
    """dateutil's first occurrences as wall texts, or None when it cannot answer."""
    rule_text = text.replace("Z", "") if "UNTIL" in text else text
    return with_deadline(0.05, lambda: [
        wall_text(d) for d in itertools.islice(du.rrulestr(rule_text, dtstart=start), LIMIT)])


class ZoneData:
    """One zone: zoneinfo (over the zic-compiled release) for offsets, the driver's list of
    transitions (the built-in data) for telling where the offset changes."""

    def __init__(self, name, info, transitions):
        self.name = name
        self.info = info
        self.transitions = transitions  # UTC instants, ascending

    def offsets(self, wall):
        """The offsets zoneinfo gives a naive wall time: equal when it occurs once; for a
        repeated one the earlier instant's first; for one in a gap the old offset first."""
        o0 = wall.replace(tzinfo=self.info, fold=0).utcoffset()
        o1 = wall.replace(tzinfo=self.info, fold=1).utcoffset()
        return int(o0.total_seconds()), int(o1.total_seconds())

    def offset_at(self, instant):
        utc = dt.datetime(1970, 1, 1, tzinfo=dt.timezone.utc) + dt.timedelta(seconds=instant)
        return int(utc.astimezone(self.info).utcoffset().total_seconds())

    def changes_between(self, a, b):
        """Whether a transition lies in [a, b) (UTC instants)."""
        i = bisect.bisect_left(self.transitions, a)
        return i < len(self.transitions) and self.transitions[i] < b

    def highest_offset_near(self, instant):
        """The highest offset in force within four days of `instant`."""
        lo, hi = instant - 4 * DAY, instant + 4 * DAY
        high = self.offset_at(lo)
        i = bisect.bisect_left(self.transitions, lo)
        while i < len(self.transitions) and self.transitions[i] < hi:
            high = max(high, self.offset_at(self.transitions[i]))
            i += 1
        return high

    def to_zoned(self, wall):
        """A wall time read as the engine reads a floating value: once, that instant; repeated,
        the earlier; in a gap, with the old offset (moved forward by the gap's length)."""
        return seconds(wall) - self.offsets(wall)[0]

    def resolve(self, wall):
        """A candidate's instant by the engine's rule (lib/expansion/rule_iterator.h): a wall
        time that occurs once gives that instant; one in a gap or repeated gives local
        midnight of its day plus the time of day as elapsed time; when that midnight is not
        unique either, the wall time is read as to_zoned does."""
        o0, o1 = self.offsets(wall)
        if o0 == o1:
            return seconds(wall) - o0
        STATS["gap" if o0 < o1 else "repeat"] += 1
        midnight = wall.replace(hour=0, minute=0, second=0)
        m0, m1 = self.offsets(midnight)
        if m0 == m1:
            return seconds(wall) - m0
        STATS["midnight"] += 1
        return self.to_zoned(wall)

    def shown(self, instant):
        """The engine's driver text for an instant: wall time in force, "@", offset."""
        offset = self.offset_at(instant)
        return "%s@%d" % (wall_text(EPOCH + dt.timedelta(seconds=instant + offset)), offset)


def split_rule(text):
    """The rule without COUNT and UNTIL, the count (or None) and the UNTIL text (or None)."""
    parts, count, until = [], None, None
    for part in text.split(";"):
        if part.startswith("COUNT="):
            count = int(part[6:])
        elif part.startswith("UNTIL="):
            until = part[6:]
        else:
            parts.append(part)
    return ";".join(parts), count, until


def zoned_oracle(zone, start, text):
    """The engine's answer predicted from dateutil's naive wall times: each candidate read in
    the zone (ZoneData.resolve), those before the start or after UNTIL dropped, equal instants
    once, ascending; COUNT counts these instants. Candidates come in wall order but a gap
    candidate lands later than wall times after it, so they are taken until no later one can
    land before the last instant needed. None when dateutil cannot answer."""
    plain, count, until = split_rule(text)
    start_instant = zone.to_zoned(start)
    until_instant = None
    if until is not None:
        if until.endswith("Z"):
            until_instant = seconds(dt.datetime.strptime(until[:-1], "%Y%m%dT%H%M%S"))
        else:
            until_instant = zone.to_zoned(dt.datetime.strptime(until, "%Y%m%dT%H%M%S"))
    wanted = LIMIT if count is None else min(count, LIMIT)

    def expand():
        found = set()
        if wanted == 0:
            return []
        for n, wall in enumerate(du.rrulestr(plain, dtstart=start)):
            if n > 20000:
                raise Timeout()
            # Every later candidate lands at its wall time less an offset in force near it.
            if len(found) >= wanted and seconds(wall) - zone.highest_offset_near(
                    seconds(wall)) > sorted(found)[wanted - 1]:
                break
            if until_instant is not None and seconds(wall) - zone.highest_offset_near(
                    seconds(wall)) > until_instant:
                break
            instant = zone.resolve(wall)
            if instant < start_instant or (until_instant is not None and instant > until_instant):
                continue
            found.add(instant)
        return [zone.shown(t) for t in sorted(found)[:wanted]]

    return with_deadline(0.2, expand)


def load_zones(driver, names, zic, tzdata, tree):
    """ZoneData for each name: zoneinfo from the zic tree, transitions from the driver."""
    subprocess.run([zic, "-b", "fat", "-d", tree, tzdata], check=True)
    query = "".join("@transitions %s %d %d\n" % (n, DATA_FROM, DATA_TO) for n in names)
    out = subprocess.run([driver], input=query, capture_output=True, text=True, check=True)
    zones = {}
    for name, line in zip(names, out.stdout.split("\n")):
        with open(os.path.join(tree, name), "rb") as f:
            info = zoneinfo.ZoneInfo.from_file(f, key=name)
        zones[name] = ZoneData(name, info, [int(t) for t in line.split()])
    return zones


def fixed_case(r, zones):
    """A case in a zone without changes over the compared range, or None to draw again."""
    zone = zones[r.choice(FIXED_ZONES)]
    start, text = generate(r)
    offset = zone.offset_at(seconds(start))
    # Half the UNTILs as UTC instants: the engine must then use the zone's offset.
    engine_text = text.replace("Z", "")
    if "UNTIL=" in text and r.random() < 0.5:
        plain, count, until = split_rule(text)
        local = dt.datetime.strptime(until[:-1], "%Y%m%dT%H%M%S")
        engine_text = text.replace("UNTIL=" + until,
                                   "UNTIL=" + wall_text(local - dt.timedelta(seconds=offset)) + "Z")
    walls = oracle(start, text)
    if walls is None:
        return None
    last = seconds(dt.datetime.strptime(walls[-1], "%Y%m%dT%H%M%S")) if walls else seconds(start)
    if zone.changes_between(seconds(start) - offset - 2 * DAY, last - offset + 2 * DAY):
        return None
    return zone.name, start, engine_text, ["%s@%d" % (w, offset) for w in walls]


def dst_start(r, zone):
    """Mostly shortly before a change of offset (minutes to weeks), otherwise anywhere."""
    if r.random() < 0.3:
        return dt.datetime(1990, 1, 1) + dt.timedelta(seconds=r.randrange(40 * 365 * DAY))
    lo = bisect.bisect_left(zone.transitions, seconds(dt.datetime(1990, 1, 1)))
    hi = bisect.bisect_left(zone.transitions, seconds(dt.datetime(2035, 1, 1)))
    t = zone.transitions[r.randrange(lo, hi)]
    old, new = zone.offset_at(t - 1), zone.offset_at(t)
    if r.random() < 0.4:
        # Whole days before, at a wall time inside the gap or the repeat that follows: daily
        # and coarser rules then meet it.
        inside = r.randrange(max(abs(new - old), 1))
        if r.random() < 0.5:
            inside -= inside % 900
        return EPOCH + dt.timedelta(seconds=t + min(old, new) + inside - r.randint(3, 20) * DAY)
    before = r.choice([r.randrange(60, 3600), r.randrange(3600, DAY),
                       r.randrange(DAY, 3 * DAY), r.randrange(3 * DAY, 30 * DAY)])
    start = EPOCH + dt.timedelta(seconds=t + old - before)
    if r.random() < 0.3:
        start = start.replace(minute=0, second=0)
    return start


def focused_rule(r, zone):
    """(start, rule text) aimed at one change: the rule's wall times step onto the gap or the
    repeat (often more than one candidate in it, so that equal instants and COUNT meet), from
    a start some periods before."""
    lo = bisect.bisect_left(zone.transitions, seconds(dt.datetime(1990, 1, 1)))
    hi = bisect.bisect_left(zone.transitions, seconds(dt.datetime(2035, 1, 1)))
    t = zone.transitions[r.randrange(lo, hi)]
    old, new = zone.offset_at(t - 1), zone.offset_at(t)
    length = max(abs(new - old), 60)
    inside = r.randrange(length)
    inside -= inside % r.choice([1, 60, 900])
    target = EPOCH + dt.timedelta(seconds=t + min(old, new) + inside)  # a wall time in it
    hours = sorted({target.hour, r.choice([target.hour, (target.hour + 1) % 24,
                                           (target.hour + 23) % 24, r.randrange(24)])})
    minutes = sorted({target.minute, r.choice([target.minute, 0, 30, r.randrange(60)])})
    kind = r.choice(["DAILY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY", "HOURLY", "MINUTELY"])
    parts = ["FREQ=" + kind]
    if kind in ("DAILY", "WEEKLY", "MONTHLY", "YEARLY"):
        span = {"DAILY": DAY, "WEEKLY": 7 * DAY, "MONTHLY": 31 * DAY, "YEARLY": 366 * DAY}[kind]
        start = target - dt.timedelta(seconds=r.randint(2, 8) * span + r.randrange(DAY))
        if kind == "WEEKLY":
            parts.append("BYDAY=" + DAYS[target.weekday()])
        elif kind == "MONTHLY":
            parts.append("BYMONTHDAY=%d" % target.day)
        elif kind == "YEARLY":
            parts.append("BYMONTH=%d;BYMONTHDAY=%d" % (target.month, target.day))
        parts.append("BYHOUR=" + ",".join(map(str, hours)))
        parts.append("BYMINUTE=" + ",".join(map(str, minutes)))
        if r.random() < 0.3:
            parts.append("BYSECOND=%d" % target.second)
    elif kind == "HOURLY":
        interval = r.choice([1, 1, 2, 3])
        parts.append("INTERVAL=%d" % interval)
        parts.append("BYMINUTE=" + ",".join(map(str, minutes)))
        start = target - dt.timedelta(seconds=r.randint(1, 10) * interval * 3600)
    else:
        interval = r.choice([5, 10, 15, 20, 30])
        parts.append("INTERVAL=%d" % interval)
        start = target - dt.timedelta(seconds=r.randint(1, 10) * interval * 60)
    start = start.replace(second=0) if r.random() < 0.7 else start
    if len(hours) + len(minutes) > 2 and r.random() < 0.3 and kind != "WEEKLY":
        parts.append("BYSETPOS=%d" % r.choice([1, 2, -1]))
    if r.random() < 0.4:
        parts.append("COUNT=%d" % r.randint(1, 12))
    elif r.random() < 0.3:
        until = target + dt.timedelta(seconds=r.choice([-3600, -1, 0, 1, 1800, 3600, 2 * DAY]))
        parts.append("UNTIL=" + wall_text(max(until, start)) + "Z")
    return start, ";".join(parts)


def dst_case(r, zones):
    """A case in a zone with changes, or None to draw again. The start occurs once, and no
    change lies in the two days before it: a candidate of the start's period written before
    the start but in a gap could land after it, and dateutil never forms those. Starts in a
    gap come from gap_start_case (--gap-starts)."""
    zone = zones[r.choice(DST_ZONES)]
    if GAP_STARTS and r.random() < 0.5:
        return gap_start_case(r, zone)
    if r.random() < 0.4:
        start, text = focused_rule(r, zone)
    else:
        start, text = generate(r, dst_start(r, zone))
    o0, o1 = zone.offsets(start)
    instant = seconds(start) - o0
    if o0 != o1 or zone.changes_between(instant - 2 * DAY, instant + 1):
        return None
    return finish_dst_case(r, zone, start, text)


def gap_start_case(r, zone):
    """--gap-starts: a start written inside a gap. Its defaults come from the written wall
    time (dateutil's start), its instant is the wall time read with the old offset, and no
    candidate written before it can land after it; only another change in the two days
    before is avoided."""
    lo = bisect.bisect_left(zone.transitions, seconds(dt.datetime(1990, 1, 1)))
    hi = bisect.bisect_left(zone.transitions, seconds(dt.datetime(2035, 1, 1)))
    t = zone.transitions[r.randrange(lo, hi)]
    old, new = zone.offset_at(t - 1), zone.offset_at(t)
    if new <= old:
        return None
    inside = r.randrange(new - old)
    inside -= inside % r.choice([1, 60, 900])
    start = EPOCH + dt.timedelta(seconds=t + old + inside)
    start, text = generate(r, start)
    o0, o1 = zone.offsets(start)
    if not o0 < o1 or zone.changes_between(t - 2 * DAY, t) or zone.changes_between(t + 1, t + DAY):
        return None  # the start left the gap (WEEKLY with BYSETPOS moves it), or more changes
    return finish_dst_case(r, zone, start, text)


def finish_dst_case(r, zone, start, text):
    # UNTIL (written as a wall time by generate) read in the zone, or that instant in UTC.
    if "UNTIL=" in text:
        until = split_rule(text)[2]
        local = dt.datetime.strptime(until[:-1], "%Y%m%dT%H%M%S")
        if zone.to_zoned(local) < zone.to_zoned(start):
            return None  # an UNTIL before the start's instant is refused by design
        written = wall_text(local)
        if r.random() < 0.5:
            written = wall_text(EPOCH + dt.timedelta(seconds=zone.to_zoned(local))) + "Z"
        text = text.replace("UNTIL=" + until, "UNTIL=" + written)
    expected = zoned_oracle(zone, start, text)
    if expected is None:
        return None
    if len(set(e.split("@")[1] for e in expected)) > 1:
        STATS["crossing"] += 1
    return zone.name, start, text, expected


def run_driver(driver, lines):
    out = subprocess.run([driver], input="".join(lines), capture_output=True, text=True,
                         timeout=600)
    if out.returncode != 0:
        sys.stderr.write("driver failed: %s\n" % out.stderr)
        return None
    return out.stdout.split("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rules", type=int, default=3000)
    parser.add_argument("--zones", choices=["utc", "fixed", "dst"], default="utc")
    parser.add_argument("--zic", help="zic, for the zoned modes")
    parser.add_argument("--tzdata", help="the committed tzdata.zi, for the zoned modes")
    parser.add_argument("--gap-starts", action="store_true",
                        help="dst: also starts written inside a gap (half the cases)")
    parser.add_argument("--long", action="store_true", help="random seed, 100000 rules")
    args = parser.parse_args()
    global GAP_STARTS
    GAP_STARTS = args.gap_starts
    if args.long:
        args.seed = int(time.time())
        args.rules = max(args.rules, 100000)
    r = random.Random(args.seed)
    cases = []  # (zone, start, rule text for the engine, expected driver words)
    skipped = 0
    if args.zones == "utc":
        while len(cases) < args.rules:
            start, text = generate(r)
            expected = oracle(start, text)
            if expected is None:
                skipped += 1
            else:
                cases.append(("UTC", start, text, expected))
        lines = run_driver(args.driver, ["%s UTC %s %d\n" % (wall_text(s), t, LIMIT)
                                         for _, s, t, _ in cases])
    else:
        if not args.zic or not args.tzdata or not os.path.exists(args.zic):
            sys.stderr.write("compare.py: --zones %s needs --zic and --tzdata\n" % args.zones)
            return 2
        names = FIXED_ZONES if args.zones == "fixed" else DST_ZONES
        make = fixed_case if args.zones == "fixed" else dst_case
        with tempfile.TemporaryDirectory(prefix="vorelane-compare-") as tree:
            zones = load_zones(args.driver, names, args.zic, args.tzdata, tree)
            while len(cases) < args.rules:
                case = make(r, zones)
                if case is None:
                    skipped += 1
                else:
                    cases.append(case)
        lines = run_driver(args.driver, ["%s %s %s %d offsets\n" % (wall_text(s), z, t, LIMIT)
                                         for z, s, t, _ in cases])
    if lines is None:
        return 1
    failed = 0
    for i, (zone, start, text, expected) in enumerate(cases):
        got = lines[i].split() if i < len(lines) else []
        if got != expected:
            failed += 1
            if failed <= 20:
                print("MISMATCH DTSTART;TZID=%s:%s RRULE=%s" % (zone, wall_text(start), text))
                print("  dateutil: %s" % " ".join(expected))
                print("  engine:   %s" % " ".join(got))
    print("seed %d, zones %s, %d drawn cases without a verdict or outside the mode's limits"
          % (args.seed, args.zones, skipped))
    if args.zones == "dst":
        print("cases crossing a change of offset: %(crossing)d; candidates in a gap: %(gap)d, "
              "repeated: %(repeat)d, of those on a day whose midnight is not unique: "
              "%(midnight)d" % STATS)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
