#!/usr/bin/env bash
# Usage: with-fresh-home.sh COMMAND [ARGUMENT...]
# Runs the command with a home of its own: HOME and the XDG base folders point into a fresh
# temporary folder, removed afterwards, so whatever the plug-in reads or writes there (its
# settings file, instruments in the user's data folder, system-wide libraries) is the
# command's alone, never the user's. The tests, and the build step that asks the LV2 bundle
# for its manifest, run this way. Exits with the command's status.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: with-fresh-home.sh COMMAND [ARGUMENT...]" >&2; exit 2; }

fresh=$(mktemp -d "${TMPDIR:-/tmp}/nsp-home.XXXXXX") || exit 1
trap 'rm -rf "$fresh"' EXIT
mkdir -p "$fresh/home" "$fresh/config" "$fresh/data" "$fresh/cache" "$fresh/data-dirs"
export HOME="$fresh/home" XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" \
  XDG_CACHE_HOME="$fresh/cache" XDG_DATA_DIRS="$fresh/data-dirs"
"$@"
