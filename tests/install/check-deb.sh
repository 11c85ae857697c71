#!/usr/bin/env bash
# Usage: check-deb.sh BUILD_FOLDER VERSION VST3_BUNDLE LV2_BUNDLE
# Builds the Debian package from the built targets with `cpack -G DEB` into a temporary
# folder (nothing is rebuilt, nothing installed on the machine) and reads it with dpkg-deb:
# its name, version and architecture; dependencies computed by dpkg-shlibdeps that name
# the package of every shared library its programs and plug-ins load; every file under
# /usr, in its place; and, unpacked, bundles equal to the built ones and programs that run
# without the build tree.
set -euo pipefail
build=$1 version=$2 vst3_bundle=$3 lv2_bundle=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

architecture=$(dpkg --print-architecture)
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
package="$work/out/NSPWin_${version}_${architecture}.deb"
[ -f "$package" ] || { cat "$work/cpack.log"; fail "no $(basename "$package")"; }

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = nspwin ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), expected $version"
[ "$(field Architecture)" = "$architecture" ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
recommends=$(field Recommends)
grep -q 'libjack-jackd2-0' <<<"$recommends" || fail "Recommends lacks JACK's library, which the Standalone opens itself: '$recommends'"
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends lacks a versioned libc6: '$depends'"
# The package names alone, alternatives included.
depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')

# Where every file goes.
dpkg-deb --contents "$package" >"$work/contents"
paths=$(awk '{ print $6 }' "$work/contents")
outside=$(grep -v '^\./usr/' <<<"$paths" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for file in lib/vst3/NSPWin.vst3/Contents/x86_64-linux/NSPWin.so lib/lv2/NSPWin.lv2/manifest.ttl \
            bin/NSPWin bin/nsp-render bin/nsp-tool \
            share/applications/nspwin.desktop share/icons/hicolor/scalable/apps/nspwin.svg; do
  grep -qxF "./usr/$file" <<<"$paths" || fail "/usr/$file not in the package"
done
for program in NSPWin nsp-render nsp-tool; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program$" "$work/contents" || fail "/usr/bin/$program not an executable of root's"
done

# Unpacked: the bundles byte for byte as built, ...
root="$work/root"
dpkg-deb --extract "$package" "$root"
diff -r "$vst3_bundle" "$root/usr/lib/vst3/NSPWin.vst3" || fail "the packaged VST3 bundle differs from the built one"
diff -r "$lv2_bundle" "$root/usr/lib/lv2/NSPWin.lv2" || fail "the packaged LV2 bundle differs from the built one"

# ... each library an ELF file loads comes from a package the dependencies name, and none
# is looked for in the build tree ...
elves=$(find "$root/usr" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print)
[ "$(wc -l <<<"$elves")" -ge 5 ] || fail "expected the three programs and two plug-in modules, found: $elves"
for elf in $elves; do
  readelf --dynamic "$elf" >"$work/dynamic"
  if grep -E 'R(UN)?PATH' "$work/dynamic" | grep -qF "$build"; then
    fail "${elf#"$root"} looks for libraries in the build tree"
  fi
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' "$work/dynamic" >>"$work/needed"
done
sort -u "$work/needed" >"$work/libraries"
# One search for all: "libc6:amd64, libc6-i386: /lib32/libc.so.6" gives every package that
# holds a file of that name.
mapfile -t patterns < <(sed 's|^|*/|' "$work/libraries")
dpkg-query --search "${patterns[@]}" >"$work/owners" 2>/dev/null || true
while read -r library; do
  owners=$(awk -v end="/$library" 'substr($0, length($0) - length(end) + 1) == end' "$work/owners" | sed 's/: \/.*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)
  [ -n "$owners" ] || fail "$library is loaded, but no installed package holds it"
  grep -qxF -f <(printf '%s\n' "$owners") <<<"$depended" \
    || fail "$library is loaded (of $(paste -sd " " <<<"$owners")), but Depends does not name it: '$depends'"
done <"$work/libraries"

# ... and the programs run from where the package puts them.
for program in nsp-tool nsp-render; do
  status=0
  help=$("$root/usr/bin/$program" --help) || status=$?
  [ "$status" -eq 0 ] || fail "the packaged $program --help exits with $status"
  grep -q "^usage: $program" <<<"$help" || fail "the packaged $program --help prints no usage"
done
echo "$(basename "$package"): Depends: $depends"
