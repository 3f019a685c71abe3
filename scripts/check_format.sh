#!/bin/sh
# Fails when a C++ source file differs from the format .clang-format gives
# it, naming the file and line.
#   scripts/check_format.sh         checks
#   scripts/check_format.sh --fix   rewrites the files in that format
set -eu
cd "$(dirname "$0")/.."
files=$(find bench common compiler fuzz tests viewer -type f \( -name '*.cc' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
echo "format: $(echo "$files" | wc -l) files as .clang-format gives them"
