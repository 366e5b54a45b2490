#!/usr/bin/env bash
# The Muralix listings, through quorixctl (process start, listing and JSON output):
#  - muralix_list_usb_images over a generated drive of FILES files, against `find` with the
#    same rules (folders at most four levels down, "$" and "." folders skipped, links not
#    followed, the seven image extensions in any case, with sizes);
#  - muralix_list_content over a category of 5,000 images.
# Time (median of RUNS) and peak memory of each.
#   bench/muralix.sh [FILES=100000] [RUNS=3]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
FILES="${1:-100000}"
RUNS="${2:-3}"
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)"; exit 1; }
cmake --build "$BUILD" --target quorixctl -j2 >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/tmp}/quorix-bench-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
DRIVE="$WORK/E:"

# 10 x 10 x 10 x 5 folders four levels down, files spread over them; a quarter of the
# files are not images. Also a fifth level, a hidden folder and a recycle bin, never listed.
python3 - "$DRIVE" "$FILES" "$WORK/localappdata/Quorix/Games/Import/backgrounds" <<'PY'
import os, sys
drive, total, category = sys.argv[1], int(sys.argv[2]), sys.argv[3]
leaves = [os.path.join(drive, f"a{a}", f"b{b}", f"c{c}", f"d{d}") for a in range(10) for b in range(10) for c in range(10) for d in range(5)]
exts = ["png", "JPG", "webp", "txt"]
made = 0
for i in range(total):
    folder = leaves[i % len(leaves)]
    if i % 1000 == 1: folder = os.path.join(folder, "deeper")
    elif i % 1000 == 2: folder = os.path.join(drive, ".hidden")
    elif i % 1000 == 3: folder = os.path.join(drive, "$RECYCLE.BIN")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{i}.{exts[i % 4]}"), "wb") as f:
        f.write(b"x" * (i % 7))
os.makedirs(category, exist_ok=True)
for i in range(5000):
    with open(os.path.join(category, f"bg{i}.png"), "wb") as f:
        f.write(b"p" * 100)
PY

IMAGES='-iname *.jpg -o -iname *.jpeg -o -iname *.png -o -iname *.gif -o -iname *.bmp -o -iname *.webp -o -iname *.tga'
find_images() {
  # shellcheck disable=SC2086
  find "$DRIVE" -mindepth 1 -maxdepth 5 -type d \( -name '$*' -o -name '.*' \) -prune -o -type f \( $IMAGES \) -printf '%s %p\n'
}
ours_images() { LOCALAPPDATA="$WORK/localappdata" "$BUILD/quorixctl" invoke muralix_list_usb_images "{\"drivePath\": \"$DRIVE\"}"; }
ours_category() {
  LOCALAPPDATA="$WORK/localappdata" "$BUILD/quorixctl" invoke muralix_list_content \
    '{"gameId": "muralix", "folder": "backgrounds", "subfolder": null}'
}
find_category() { find "$WORK/localappdata/Quorix/Games/Import/backgrounds" -mindepth 1 -maxdepth 1 -type f \( $IMAGES \) -printf '%s %p\n'; }

# Both must list the same files before their times mean anything.
listed_by_ours="$(ours_images | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')"
listed_by_find="$(find_images | wc -l)"
[[ "$listed_by_ours" == "$listed_by_find" ]] || { echo "ours lists $listed_by_ours images, find $listed_by_find"; exit 1; }
in_category="$(ours_category | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')"
[[ "$in_category" == 5000 ]] || { echo "the category lists $in_category images"; exit 1; }

export -f find_images ours_images ours_category find_category
export DRIVE BUILD WORK IMAGES
measure() {  # median seconds and median peak KiB of RUNS runs of the function
  local s=() kb=()
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %M" -o "$WORK/time" bash -c "$1 >/dev/null"
    read -r a b < "$WORK/time"; s+=("$a"); kb+=("$b")
  done
  printf '%s %s\n' "$(printf '%s\n' "${s[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")" \
                   "$(printf '%s\n' "${kb[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")"
}

echo "drive: $FILES files, $listed_by_find images listed; category: 5000 images; median of $RUNS runs"
printf '%-40s %10s %12s\n' "" "seconds" "peak KiB"
for f in ours_images find_images ours_category find_category; do
  read -r s kb < <(measure "$f")
  label="$f"
  case "$f" in
    ours_images) label="muralix_list_usb_images" ;;
    find_images) label="find, same rules" ;;
    ours_category) label="muralix_list_content (5,000)" ;;
    find_category) label="find, same category" ;;
  esac
  printf '%-40s %10s %12s\n' "$label" "$s" "$kb"
done
