#!/usr/bin/env bash
# Usage: check-tidy.sh BUILD-FOLDER
# Runs Debian's clang-tidy 14 with the checks of .clang-tidy over the sources of the
# engine, the model (instrument/, platform/) and the processor, compiled as the build
# folder's compile_commands.json says (a build with the plug-in: out/release). Their
# headers are checked as they are included. Prints every finding and exits 1 on one.
# About a minute on two cores.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || [ ! -f "$1/compile_commands.json" ]; then
  echo "usage: $0 BUILD-FOLDER (one holding compile_commands.json)" >&2
  exit 2
fi

# GCC's own warning options in the compile commands mean nothing to clang.
find engine instrument platform processor -name '*.cpp' -print0 | sort -z \
  | xargs -0 -P "$(nproc)" -n 4 clang-tidy-14 -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option \
      2> >(grep -v ' warnings\? generated\.$' >&2)
status=$?
[ $status -eq 0 ] && echo "clang-tidy: no findings"
[ $status -eq 0 ]
