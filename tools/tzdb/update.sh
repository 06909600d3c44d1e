#!/bin/sh
# Update the built-in zone database to the tz release of a tzdata.zi file:
#
#   tools/tzdb/update.sh [--force] [path/to/tzdata.zi]   (default /usr/share/zoneinfo/tzdata.zi)
#
# Copies the file to lib/tzdb/data/tzdata.zi, writes lib/tzdb/data/version and regenerates
# lib/tzdb/data/tzdb.bin with zic (ZIC=..., default /usr/sbin/zic) and python3. Commit the
# three files; the build itself needs neither zic nor Python.
#
# A release older than the committed one (a machine whose tzdata package lags behind) is
# refused, and so is a version text that cannot be compared; --force takes it anyway.
set -eu

force=0
if [ "${1:-}" = "--force" ]; then
  force=1
  shift
fi
source_zi=${1:-/usr/share/zoneinfo/tzdata.zi}
zic=${ZIC:-/usr/sbin/zic}
root=$(cd "$(dirname "$0")/../.." && pwd)
data="$root/lib/tzdb/data"

version=$(sed -n '1s/^# version //p' "$source_zi")
if [ -z "$version" ]; then
  echo "update.sh: $source_zi does not start with '# version ...'" >&2
  exit 1
fi

# Releases are a year and letters: 2025b < 2026a < 2026f; after z would come za (longer is
# later). Prints "older", "same", "newer" or "unknown" for $1 against $2.
compare_releases() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a !~ /^[0-9][0-9][0-9][0-9][a-z]+$/ || b !~ /^[0-9][0-9][0-9][0-9][a-z]+$/) {
      print "unknown"; exit
    }
    ya = substr(a, 1, 4) + 0; yb = substr(b, 1, 4) + 0
    la = substr(a, 5); lb = substr(b, 5)
    if (ya != yb) { print (ya < yb ? "older" : "newer"); exit }
    if (length(la) != length(lb)) { print (length(la) < length(lb) ? "older" : "newer"); exit }
    if (la == lb) { print "same"; exit }
    print (la < lb ? "older" : "newer")
  }'
}

if [ -f "$data/version" ] && [ "$force" = 0 ]; then
  current=$(cat "$data/version")
  case $(compare_releases "$version" "$current") in
    older)
      echo "update.sh: $source_zi is tz $version, older than the committed $current: not replacing it (--force to do so anyway)" >&2
      exit 1
      ;;
    unknown)
      echo "update.sh: cannot tell whether tz '$version' ($source_zi) is newer than the committed '$current' (--force to take it anyway)" >&2
      exit 1
      ;;
  esac
fi

mkdir -p "$data"
if [ "$(realpath "$source_zi")" != "$(realpath -m "$data/tzdata.zi")" ]; then
  cp "$source_zi" "$data/tzdata.zi"
fi
printf '%s\n' "$version" > "$data/version"
python3 "$root/tools/tzdb/gen_blob.py" --tzdata "$data/tzdata.zi" --out "$data/tzdb.bin" \
  --zic "$zic"
