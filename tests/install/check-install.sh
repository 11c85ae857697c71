#!/usr/bin/env bash
# Usage: check-install.sh BUILD_FOLDER NSP_PLUGIN_INFO WRITE_DAW_INSTRUMENT
# Installs the build into a temporary prefix and checks what lands where: the bundles in
# lib/vst3 and lib/lv2, the programs in bin, the menu entry and icon; that the installed
# VST3 bundle plays instruments of the user's data folder and the LV2 bundle is found
# there; that a prefix that cannot be written fails naming it and writes nothing; and the
# same for one user with scripts/install-user.sh.
set -euo pipefail
build=$1 plugin_info=$2 instrument_writer=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
for file in lib/vst3/NSPWin.vst3/Contents/x86_64-linux/NSPWin.so lib/lv2/NSPWin.lv2/manifest.ttl \
            bin/NSPWin bin/nsp-render bin/nsp-tool \
            share/applications/nspwin.desktop share/icons/hicolor/scalable/apps/nspwin.svg; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
for program in NSPWin nsp-render nsp-tool; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not executable"
done
grep -qx "Exec=NSPWin" "$prefix/share/applications/nspwin.desktop" || fail "the menu entry starts another program"
grep -qx "Icon=nspwin" "$prefix/share/applications/nspwin.desktop" || fail "the menu entry shows another icon"
usage=$("$prefix/bin/nsp-tool" 2>&1 || true)
grep -qi "usage" <<<"$usage" || fail "the installed nsp-tool does not run"

# A user whose instruments sit in the data folder: the installed VST3 bundle lists them (a
# VST3 host sees programs from two on).
export HOME="$work/user" XDG_CONFIG_HOME="$work/user/.config" XDG_DATA_HOME="$work/user/.local/share"
library="$XDG_DATA_HOME/Qarsten Instrument Sounds/Demo - Velmora/Instruments"
"$instrument_writer" "$library" good Installed
"$instrument_writer" "$library" good "Installed Too"
# (Outputs taken whole: grep -q ending a pipe early would fail it.)
vst3_info=$("$plugin_info" "$prefix/lib/vst3/NSPWin.vst3")
grep -q "Programs: *2" <<<"$vst3_info" || fail "the installed VST3 bundle does not list the instruments of the user's data folder"
lv2_info=$(LV2_PATH="$prefix/lib/lv2" lv2info https://qarsten.example/plugins/nspwin)
grep -q "Demo - Velmora" <<<"$lv2_info" || fail "lv2info does not find the installed LV2 bundle"

# A prefix below a file: no one may create it, root neither.
touch "$work/a-file"
if cmake --install "$build" --prefix "$work/a-file/usr" >"$work/refused.log" 2>&1; then
  fail "installed into a prefix below a file"
fi
grep -q "$work/a-file/usr" "$work/refused.log" || { cat "$work/refused.log"; fail "the refusal does not name the prefix"; }

# One user, no root: into the home's own places.
bash "$source_dir/scripts/install-user.sh" "$build" >/dev/null
for file in .vst3/NSPWin.vst3/Contents/x86_64-linux/NSPWin.so .lv2/NSPWin.lv2/manifest.ttl \
            .local/bin/NSPWin .local/bin/nsp-render .local/bin/nsp-tool \
            .local/share/applications/nspwin.desktop .local/share/icons/hicolor/scalable/apps/nspwin.svg; do
  [ -f "$HOME/$file" ] || fail "install-user.sh did not install ~/$file"
done
[ -d "$XDG_DATA_HOME/Qarsten Instrument Sounds/Demo - Velmora/Instruments" ] || fail "no instruments folder"
echo "installed into a prefix and for one user"
