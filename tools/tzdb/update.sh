#!/bin/sh
# Update the built-in zone database to the tz release of a tzdata.zi file:
#
#   tools/tzdb/update.sh [path/to/tzdata.zi]     (default /usr/share/zoneinfo/tzdata.zi)
#
# Copies the file to lib/tzdb/data/tzdata.zi, writes lib/tzdb/data/version and regenerates
# lib/tzdb/data/tzdb.bin with zic (ZIC=..., default /usr/sbin/zic) and python3. Commit the
# three files; the build itself needs neither zic nor Python.
set -eu

source_zi=${1:-/usr/share/zoneinfo/tzdata.zi}
zic=${ZIC:-/usr/sbin/zic}
root=$(cd "$(dirname "$0")/../.." && pwd)
data="$root/lib/tzdb/data"

version=$(sed -n '1s/^# version //p' "$source_zi")
if [ -z "$version" ]; then
  echo "update.sh: $source_zi does not start with '# version ...'" >&2
  exit 1
fi

mkdir -p "$data"
if [ "$(realpath "$source_zi")" != "$(realpath -m "$data/tzdata.zi")" ]; then
  cp "$source_zi" "$data/tzdata.zi"
fi
printf '%s\n' "$version" > "$data/version"
python3 "$root/tools/tzdb/gen_blob.py" --tzdata "$data/tzdata.zi" --out "$data/tzdb.bin" \
  --zic "$zic"
