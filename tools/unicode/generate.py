#!/usr/bin/env python3
"""Writes lib/serialization/unicode_tables.cpp from the Unicode Character Database.

Reads UnicodeData.txt (simple upper-case mappings), SpecialCasing.txt (unconditional full
upper-case mappings; entries with a condition, such as Final_Sigma or a language, are left
out) and PropList.txt (White_Space). Debian's unicode-data package installs them in
/usr/share/unicode, the default directory.

    python3 tools/unicode/generate.py [--ucd DIR] [--output FILE]

The output is deterministic: the same data gives the same bytes.
"""

import argparse
import pathlib
import re
import sys

REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_OUTPUT = REPO / "lib" / "serialization" / "unicode_tables.cpp"
MAX_FULL_UPPER = 3  # longest upper-case sequence in SpecialCasing; the C++ struct holds 3


def data_lines(path):
    """Yields the semicolon-separated fields of each non-comment line."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def read_version(path):
    with open(path, encoding="utf-8") as f:
        match = re.match(r"#\s*\S+-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not match:
        sys.exit(f"{path}: no version in the first line")
    return match.group(1)


def read_unicode_data(path):
    """Returns {code point: simple upper-case code point} and {code point: name}."""
    upper, names = {}, {}
    for fields in data_lines(path):
        code_point = int(fields[0], 16)
        names[code_point] = fields[1]
        if fields[12]:
            upper[code_point] = int(fields[12], 16)
    return upper, names


def read_special_upper(path):
    """Returns {code point: tuple of upper-case code points} for unconditional entries."""
    mappings = {}
    for fields in data_lines(path):
        # code; lower; title; upper; [conditions;] -- the trailing ';' leaves an empty field
        conditions = fields[4] if len(fields) > 5 else ""
        if conditions:
            continue
        mappings[int(fields[0], 16)] = tuple(int(c, 16) for c in fields[3].split())
    return mappings


def read_property_ranges(path, name):
    ranges = []
    for fields in data_lines(path):
        if fields[1] != name:
            continue
        first, _, last = fields[0].partition("..")
        ranges.append((int(first, 16), int(last or first, 16)))
    ranges.sort()
    merged = []
    for first, last in ranges:
        if merged and first <= merged[-1][1] + 1:
            merged[-1] = (merged[-1][0], max(merged[-1][1], last))
        else:
            merged.append((first, last))
    return merged


def simple_upper_runs(upper):
    """Packs the mappings into non-overlapping runs of one delta, stride 1 or 2.

    A stride-2 run is only formed where the skipped code points have no mapping at all, so
    that a lookup landing on one of them correctly finds nothing.
    """
    points = sorted(upper)
    runs = []
    i = 0
    while i < len(points):
        first = points[i]
        delta = upper[first] - first
        stride = 1
        if i + 1 < len(points) and upper[points[i + 1]] - points[i + 1] == delta:
            if points[i + 1] == first + 2 and first + 1 not in upper:
                stride = 2
        last, j = first, i + 1
        while (
            j < len(points)
            and points[j] == last + stride
            and upper[points[j]] - points[j] == delta
            and (stride == 1 or last + 1 not in upper)
        ):
            last = points[j]
            j += 1
        runs.append((first, last, delta, stride))
        i = j
    return runs


def full_upper_mappings(special, upper):
    """Keeps the entries that differ from what the simple mapping gives."""
    table = []
    for code_point, sequence in sorted(special.items()):
        if sequence == (upper.get(code_point, code_point),):
            continue
        if len(sequence) > MAX_FULL_UPPER or 0 in sequence:
            sys.exit(f"U+{code_point:04X}: upper-case sequence does not fit the table")
        table.append((code_point, sequence))
    return table


def check(runs, full, upper, special):
    """Replays the tables against the source data: every mapping, and nothing else."""
    for a, b in zip(runs, runs[1:]):
        assert a[1] < b[0], "runs overlap or are out of order"
    expanded = {}
    for first, last, delta, stride in runs:
        assert delta != 0 and (last - first) % stride == 0
        for code_point in range(first, last + 1, stride):
            expanded[code_point] = code_point + delta
    assert expanded == upper, "runs do not reproduce the simple mappings"
    by_code = dict(full)
    for code_point, sequence in special.items():
        got = by_code.get(code_point, (expanded.get(code_point, code_point),))
        assert got == sequence, f"U+{code_point:04X}"


def hex_cp(code_point):
    return f"0x{code_point:04X}"


def render(version, runs, full, white_space, names):
    out = []
    emit = out.append
    emit(f"// Generated by tools/unicode/generate.py from the Unicode {version} Character Database")
    emit("// (UnicodeData.txt, SpecialCasing.txt, PropList.txt); do not edit by hand.")
    emit("// Regenerate: python3 tools/unicode/generate.py")
    emit('#include "lib/serialization/unicode_tables.h"')
    emit("")
    emit("namespace vorelane::unicode::detail {")
    emit("namespace {")
    emit("")
    emit("// clang-format off")
    emit(f"constexpr UpperRun kSimpleUpperRuns[{len(runs)}] = {{")
    for first, last, delta, stride in runs:
        emit(f"    {{{hex_cp(first)}, {hex_cp(last)}, {delta}, {stride}}},")
    emit("};")
    emit("")
    emit(f"constexpr FullUpper kFullUpperMappings[{len(full)}] = {{")
    for code_point, sequence in full:
        padded = list(sequence) + [0] * (MAX_FULL_UPPER - len(sequence))
        targets = ", ".join(hex_cp(c) for c in padded)
        emit(f"    {{{hex_cp(code_point)}, {{{targets}}}}},  // {names.get(code_point, '')}")
    emit("};")
    emit("")
    emit(f"constexpr CodePointRange kWhiteSpaceRanges[{len(white_space)}] = {{")
    for first, last in white_space:
        emit(f"    {{{hex_cp(first)}, {hex_cp(last)}}},")
    emit("};")
    emit("// clang-format on")
    emit("")
    emit("}  // namespace")
    emit("")
    accessors = [
        ("UpperRun", "simple_upper_runs", "kSimpleUpperRuns"),
        ("FullUpper", "full_upper_mappings", "kFullUpperMappings"),
        ("CodePointRange", "white_space_ranges", "kWhiteSpaceRanges"),
    ]
    for type_name, function, table in accessors:
        emit(f"std::span<const {type_name}> {function}() {{")
        emit(f"  return {table};")
        emit("}")
        emit("")
    emit("}  // namespace vorelane::unicode::detail")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", type=pathlib.Path, default=pathlib.Path("/usr/share/unicode"),
                        help="directory of the Unicode data files")
    parser.add_argument("--output", type=pathlib.Path, default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    version = read_version(args.ucd / "PropList.txt")
    upper, names = read_unicode_data(args.ucd / "UnicodeData.txt")
    special = read_special_upper(args.ucd / "SpecialCasing.txt")
    white_space = read_property_ranges(args.ucd / "PropList.txt", "White_Space")

    runs = simple_upper_runs(upper)
    full = full_upper_mappings(special, upper)
    check(runs, full, upper, special)

    args.output.write_text(render(version, runs, full, white_space, names), encoding="utf-8")


if __name__ == "__main__":
    main()
