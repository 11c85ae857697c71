#!/usr/bin/env bash
# Usage: expect-format-faults.sh CHECKER FILE EXPECTED
# Runs the format check on a file laid out wrongly: it must fail, and report exactly the
# lines EXPECTED lists, one a line (clang-format names the line where the wrong space
# starts: a misplaced line break shows on the line before).
set -uo pipefail
checker=$1 file=$2 expected=$3

output=$("$checker" "$file" 2>&1)
status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL: the check exited with $status, not 1"
  echo "$output"
  exit 1
fi
name=$(basename "$file")
if ! diff -u "$expected" - < <(grep -o "$name:[0-9]*:[0-9]*: error" <<<"$output" | cut -d: -f2); then
  echo "FAIL: the lines reported differ from $expected (-expected +reported)"
  echo "$output"
  exit 1
fi
