#!/usr/bin/env bash
# cpack -G DEB builds orn_<version>_<arch>.deb into a scratch folder; the
# package is unpacked (never installed), its files, fields and dependencies
# checked, and its orn-convert run.
#   debian_package.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
(cd "$scratch" && cpack -G DEB -B "$scratch/out" --config "$build_dir/CPackConfig.cmake") \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$scratch/out/orn_${version}_${arch}.deb
[ -f "$deb" ] || { ls -R "$scratch/out" >&2; fail "no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orn ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
# Worked out from the programs' libraries, and the SQL plugin no program links.
# (Library packages named by their soname's number, which differs between releases.)
for wanted in 'libc6' 'libstdc\+\+6' 'libqt6core6[a-z]*' 'libqt6gui6' 'libqt6widgets6' 'libqt6sql6' \
  'libqt6sql6-sqlite' 'libtiff[0-9]+' 'libcfitsio[0-9]+' 'libdeflate[0-9]+'; do
  grep -qE "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted"
done

dpkg-deb -x "$deb" "$scratch/root"
expected=(
  usr/bin/orn usr/bin/orn-convert usr/bin/orn-index usr/bin/orn-thumbnail
  usr/share/doc/orn/ORN.htm
  usr/share/applications/orn.desktop
  usr/share/mime/packages/orn.xml
  usr/share/thumbnailers/orn.thumbnailer
  usr/share/bash-completion/completions/orn-convert
  usr/share/bash-completion/completions/orn-index
)
for page in orn orn-convert orn-index orn-thumbnail; do
  expected+=("usr/share/man/man1/$page.1.gz")
done
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/orn.png")
done
for file in "${expected[@]}"; do
  [ -f "$scratch/root/$file" ] || fail "not in the package: $file"
done
# Nothing else: every file the package holds is one of those.
while IFS= read -r file; do
  printf '%s\n' "${expected[@]}" | grep -qxF "$file" || fail "unexpected file: $file"
done < <(cd "$scratch/root" && find . -type f -o -type l | sed 's|^\./||' | sort)
# The help is kept with the documentation, not among the programs.
[ ! -e "$scratch/root/usr/bin/ORN.htm" ] || fail "usr/bin/ORN.htm is in the package"

out=$("$scratch/root/usr/bin/orn-convert" --version) || fail "orn-convert --version failed"
[ "$out" = "orn-convert $version" ] || fail "orn-convert --version says '$out'"
MANWIDTH=80 man -l "$scratch/root/usr/share/man/man1/orn-convert.1.gz" | grep -q "orn-convert" ||
  fail "the packaged orn-convert(1) does not render"
exit "$failures"
