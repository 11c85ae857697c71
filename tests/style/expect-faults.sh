#!/usr/bin/env bash
# Usage: expect-faults.sh CHECKER FOLDER EXPECTED
# Runs the thread-tag check on a folder of faulty headers: it must fail, and name exactly
# the faults the file EXPECTED lists, line by line.
set -uo pipefail
checker=$1 folder=$2 expected=$3

output=$("$checker" "$folder")
status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL: the check exited with $status, not 1"
  echo "$output"
  exit 1
fi
if ! diff -u "$expected" - <<<"$output"; then
  echo "FAIL: the faults reported differ from $expected (-expected +reported)"
  exit 1
fi
