#!/usr/bin/env bash
# The desktop's view of ORN's files: with the MIME package and the desktop
# entry in a scratch data folder (beside the shared database's own package, as
# when installed system-wide), xdg-mime names ORN's type for each kind of
# generated file, leaves disk images alone, and names ORN as the default
# program of each type.
#   file_types.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1
bin_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/data/mime/packages" "$scratch/data/applications" "$scratch/config" "$scratch/frames"
cp /usr/share/mime/packages/freedesktop.org.xml "$scratch/data/mime/packages/"
cp "$source_dir/resources/desktop/orn-mime.xml" "$scratch/data/mime/packages/orn.xml"
cp "$source_dir/resources/orn.desktop" "$scratch/data/applications/"
export XDG_DATA_HOME=$scratch/data XDG_DATA_DIRS=$scratch/data XDG_CONFIG_HOME=$scratch/config
update-mime-database "$scratch/data/mime"
update-desktop-database "$scratch/data/applications"

# xdg-mime asks GIO on GNOME; elsewhere it may ask file(1), which knows no
# shared database.
export XDG_CURRENT_DESKTOP=GNOME

f=$scratch/frames
"$bin_dir/orn-samplegen" "$f/volume" >/dev/null
compressed=$(find "$f/volume" -name '*.IMQ' | head -1)
browse=$(find "$f/volume" -name '*.IBG' | head -1)
label=$(find "$f/volume" -name '*.LBL' | head -1)
printf 'PDS_VERSION_ID = PDS3\r\nRECORD_TYPE = FIXED_LENGTH\r\nEND\r\n' >"$f/attached.img"
printf 'LBLSIZE=1024           FORMAT='"'"'BYTE'"'"'\0' >"$f/vicar.img"
head -c 4096 /dev/urandom >"$f/disk.img"
# A compressed frame whose first record is its label's first statement (some
# samples open with a comment record), under a name that says nothing.
for candidate in $(find "$f/volume" -name '*.IMQ' | sort); do
  case $(tail -c +3 "$candidate" | head -c 7) in
    PDS_VER | NJPL1I0 | CCSD3ZF) cp "$candidate" "$f/renamed.dat" && break ;;
  esac
done

failures=0
expect_type() {
  local file=$1 wanted=$2 got
  got=$(xdg-mime query filetype "$file")
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: $file is $got, expected $wanted" >&2
    failures=$((failures + 1))
  else
    echo "ok: $(basename "$file") is $got"
  fi
}
expect_type "$compressed" image/x-pds-compressed
expect_type "$browse" image/x-pds-compressed
expect_type "$f/renamed.dat" image/x-pds-compressed
expect_type "$label" application/x-pds-label
expect_type "$f/attached.img" image/x-pds
expect_type "$f/vicar.img" image/x-vicar
expect_type "$f/disk.img" application/x-raw-disk-image

for type in image/x-pds-compressed image/x-pds application/x-pds-label image/x-vicar; do
  got=$(xdg-mime query default "$type")
  if [ "$got" != orn.desktop ]; then
    echo "FAIL: the default for $type is '$got', expected orn.desktop" >&2
    failures=$((failures + 1))
  fi
done
exit "$failures"
