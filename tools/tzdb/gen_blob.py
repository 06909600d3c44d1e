#!/usr/bin/env python3
"""Compile tzdata.zi with zic and pack every zone and link into vorelane's zone blob.

    tools/tzdb/gen_blob.py [--tzdata lib/tzdb/data/tzdata.zi] [--out lib/tzdb/data/tzdb.bin]
                           [--zic /usr/sbin/zic]

Standard library only. The layout of the blob is described in docs/tzdb.md and read by
lib/tzdb/database.cpp; FORMAT below must change whenever the layout does.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

MAGIC = b"VLTZ"
FORMAT = 1
MAX_OFFSET = 93599  # |UTC offset| accepted by the reader, seconds (RFC 8536 suggests this)


def read_names(tzdata_path):
    """The version and every zone (Z) and link (L) name of a tzdata.zi file."""
    version = None
    names = []
    with open(tzdata_path, "rb") as f:
        for number, raw in enumerate(f):
            line = raw.decode("ascii").rstrip("\n")
            if number == 0:
                if not line.startswith("# version "):
                    sys.exit(f"{tzdata_path}: first line is not '# version ...'")
                version = line[len("# version "):].strip()
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "Z":
                names.append(fields[1])
            elif fields[0] == "L":
                names.append(fields[2])  # L TARGET LINK-NAME: the link keeps its own name
    if not version or len(version) > 32:
        sys.exit(f"{tzdata_path}: bad version {version!r}")
    if len(set(names)) != len(names):
        sys.exit(f"{tzdata_path}: duplicate names")
    return version, names


def read_tzif(path):
    """(transitions [(at, utoff, isdst)], types [(utoff, isdst)], footer) of a TZif v2+ file."""
    with open(path, "rb") as f:
        data = f.read()

    def header(pos):
        if data[pos:pos + 4] != b"TZif":
            raise ValueError(f"{path}: not a TZif file")
        version = data[pos + 4]
        counts = struct.unpack(">6l", data[pos + 20:pos + 44])
        return version, counts

    version, (isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt) = header(0)
    if version < ord("2"):
        raise ValueError(f"{path}: TZif version 1 has no 64-bit data")
    pos = 44 + timecnt * 5 + typecnt * 6 + charcnt + leapcnt * 8 + isstdcnt + isutcnt
    _, (isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt) = header(pos)
    if leapcnt:
        raise ValueError(f"{path}: leap seconds are not supported")
    pos += 44
    times = struct.unpack(f">{timecnt}q", data[pos:pos + 8 * timecnt])
    pos += 8 * timecnt
    indices = data[pos:pos + timecnt]
    pos += timecnt
    types = []
    for i in range(typecnt):
        utoff, isdst, _abbr = struct.unpack(">lbB", data[pos + 6 * i:pos + 6 * i + 6])
        types.append((utoff, 1 if isdst else 0))
    pos += 6 * typecnt + charcnt + isstdcnt + isutcnt
    rest = data[pos:]
    if not (rest.startswith(b"\n") and rest.endswith(b"\n")):
        raise ValueError(f"{path}: no footer")
    footer = rest[1:-1]
    transitions = [(t, types[i][0], types[i][1]) for t, i in zip(times, indices)]
    return transitions, types, footer


def initial_type(transitions, types):
    """The type in force before the first transition, as Python's zoneinfo chooses it: the
    first standard-time type of the file, else the first transition's type."""
    for utoff, isdst in types:
        if not isdst:
            return utoff, isdst
    if transitions:
        return transitions[0][1], transitions[0][2]
    return types[0]


def uvarint(value):
    if value < 0:
        raise ValueError("negative uvarint")
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def svarint(value):
    return uvarint((value << 1) if value >= 0 else ((-value << 1) - 1))


def encode_zone(transitions, types, footer):
    initial = initial_type(transitions, types)
    if types and types[0][1]:
        # zoneinfo pairs the first transition with type 0, we with the initial type: they agree
        # only when type 0 is standard time, which zic always writes.
        raise ValueError("type 0 is a daylight-saving type")
    table = []  # distinct (utoff, isdst) in order of first use
    for _, utoff, isdst in transitions:
        if (utoff, isdst) not in table:
            table.append((utoff, isdst))
    if not table:
        table.append(initial)
    if len(table) > 255:
        raise ValueError("too many local time types")
    for utoff, _ in table + [initial]:
        if abs(utoff) > MAX_OFFSET:
            raise ValueError(f"offset {utoff} out of range")
    if len(footer) > 255:
        raise ValueError("footer too long")
    out = bytearray()
    out += svarint(initial[0]) + bytes([initial[1]])
    out += uvarint(len(table))
    for utoff, isdst in table:
        out += svarint(utoff) + bytes([isdst])
    out += uvarint(len(transitions))
    previous = None
    for at, utoff, isdst in transitions:
        if previous is None:
            out += svarint(at)
        else:
            if at <= previous:
                raise ValueError("transitions not ascending")
            out += uvarint(at - previous)
        out += bytes([table.index((utoff, isdst))])
        previous = at
    out += uvarint(len(footer)) + footer
    return bytes(out)


def fnv1a32(data):
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def build_blob(version, names, zoneinfo_dir):
    records = []  # distinct zone records
    index_of = {}
    entries = []
    for name in sorted(names, key=lambda n: n.encode("ascii")):
        path = os.path.join(zoneinfo_dir, name)
        try:
            transitions, types, footer = read_tzif(path)
            record = encode_zone(transitions, types, footer)
        except (OSError, ValueError) as error:
            sys.exit(f"{name}: {error}")
        if record not in index_of:
            index_of[record] = len(records)
            records.append(record)
        entries.append((name.encode("ascii"), index_of[record]))

    out = bytearray(MAGIC)
    out += struct.pack("<H", FORMAT)
    out += bytes([len(version)]) + version.encode("ascii")
    out += uvarint(len(entries)) + uvarint(len(records))
    for name, index in entries:
        if not 0 < len(name) < 256:
            sys.exit(f"{name!r}: bad name length")
        out += uvarint(len(name)) + name + uvarint(index)
    for record in records:
        out += record
    out += struct.pack("<I", fnv1a32(out))
    return bytes(out), len(records)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tzdata", default=os.path.join(root, "lib/tzdb/data/tzdata.zi"))
    parser.add_argument("--out", default=os.path.join(root, "lib/tzdb/data/tzdb.bin"))
    parser.add_argument("--zic", default="/usr/sbin/zic")
    args = parser.parse_args()

    version, names = read_names(args.tzdata)
    with tempfile.TemporaryDirectory(prefix="vorelane-tzdb-") as tmp:
        subprocess.run([args.zic, "-b", "fat", "-d", tmp, args.tzdata], check=True)
        blob, distinct = build_blob(version, names, tmp)
    with open(args.out, "wb") as f:
        f.write(blob)
    print(f"{args.out}: tz {version}, {len(names)} names, {distinct} distinct zones, "
          f"{len(blob)} bytes")


if __name__ == "__main__":
    main()
