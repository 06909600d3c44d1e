#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (root .clang-format) would write it.
# Lists every such file, then the command that fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: $clang_format not found (apt-get install clang-format)" >&2
  exit 1
fi

# The committed and the new files, without the ignored ones (build trees, node_modules).
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' | sort -u)
if ((${#files[@]} == 0)); then
  echo "check-format: no C++ files found" >&2
  exit 1
fi

bad=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue  # deleted but not yet committed
  if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    bad+=("$file")
  fi
done

if ((${#bad[@]})); then
  printf 'check-format: not formatted: %s\n' "${bad[@]}" >&2
  echo "check-format: fix with: $clang_format -i ${bad[*]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted ($("$clang_format" --version | head -1))"
