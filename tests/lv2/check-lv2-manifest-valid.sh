#!/usr/bin/env bash
# Usage: check-lv2-manifest-valid.sh PATH/NSPWin.lv2 URI
# The bundle's description is valid LV2 as Debian's lv2_validate checks it (no error, no
# warning), and lv2info shows the maintainer's address as a mail address, not as a file
# beside the bundle.
set -euo pipefail
bundle=$(realpath "$1") uri=$2
fail() { echo "FAIL: $*"; exit 1; }

command -v lv2_validate >/dev/null || fail "lv2_validate is not installed (Debian packages lv2-dev and sordi)"
report=$(lv2_validate "$bundle"/*.ttl 2>&1) || fail "lv2_validate: $report"
grep -qE '^(error|warning):' <<<"$report" && fail "lv2_validate: $report"
grep -q "Found 0 errors" <<<"$report" || fail "lv2_validate gave no count: $report"

info=$(LV2_PATH=$(dirname "$bundle") lv2info "$uri")
grep -q "mailto:support@qarsten.example" <<<"$info" || fail "no mailto: address in lv2info's output: $(grep -i mail <<<"$info")"
grep -q "file://.*support@" <<<"$info" && fail "the maintainer's address is read as a file"
echo "the LV2 description is valid and names its maintainer's mail address"
