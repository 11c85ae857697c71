#!/usr/bin/env bash
# Usage: check-format.sh [FILE...]
# Holds C++ files to .clang-format with Debian's clang-format 14 (the version the style
# was written for): the files given, or else every file listed in scripts/formatted-files.txt,
# the files that already matched when the style was written down. A file joins the list
# once it is formatted (clang-format-14 -i FILE). Prints clang-format's report for each
# file that differs, and exits 1 when one differs or a listed file is gone.
set -uo pipefail
cd "$(dirname "$0")/.."

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(grep -v '^#' scripts/formatted-files.txt)
fi

status=0
for file in "${files[@]}"; do
  if [ ! -f "$file" ]; then
    echo "$file: listed but not there; take it off scripts/formatted-files.txt or restore it"
    status=1
  elif ! clang-format-14 --style=file --dry-run --Werror "$file"; then
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#files[@]} files formatted as .clang-format says"
exit $status
