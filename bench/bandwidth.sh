#!/usr/bin/env bash
# The download bandwidth limit on loopback: an install through quorixctl with the limit
# set in the launcher's settings, against the same download without it. Prints the
# measured rate and its ratio to the setting (1.00 is exact; below 1 is under the limit).
#   bench/bandwidth.sh [LIMIT_KIB=2048] [SIZE_MIB=16]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
LIMIT_KIB="${1:-2048}"
SIZE_MIB="${2:-16}"
cmake --build "$BUILD" --target quorixctl bench_serve_file -j2 >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/dev/shm}/quorix-bench-XXXXXX")"
trap 'kill $SERVER 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/appdata" "$WORK/local" "$WORK/tmp"
# Stored, not deflated: the archive is as big as its content.
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$WORK/src/payload.bin"
bsdtar -c --format zip --options zip:compression=store -f "$WORK/game.zip" -C "$WORK/src" payload.bin
"$BUILD/bench/bench_serve_file" "$WORK/game.zip" > "$WORK/port" &
SERVER=$!
for _ in $(seq 50); do [[ -s "$WORK/port" ]] && break; sleep 0.05; done
URL="http://127.0.0.1:$(cat "$WORK/port")/game.zip"
export APPDATA="$WORK/appdata" LOCALAPPDATA="$WORK/local" TMPDIR="$WORK/tmp"
ctl() { "$BUILD/quorixctl" invoke "$@" >/dev/null; }

install() {  # prints the seconds the install took
  rm -rf "$WORK/out"
  local start end
  start="$(date +%s.%N)"
  ctl download_and_extract_zip "{\"id\":\"bench\",\"url\":\"$URL\",\"filename\":\"bench.zip\",\"extractPath\":\"$WORK/out\",\"postInstallArgs\":[]}"
  end="$(date +%s.%N)"
  cmp -s "$WORK/out/payload.bin" "$WORK/src/payload.bin" || { echo "install differs" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

ctl set_download_settings '{"parallel":1,"limitKibPerSecond":0}'
free_s="$(install)"
ctl set_download_settings "{\"parallel\":1,\"limitKibPerSecond\":$LIMIT_KIB}"
limited_s="$(install)"
awk -v kib="$((SIZE_MIB * 1024))" -v limit="$LIMIT_KIB" -v f="$free_s" -v l="$limited_s" 'BEGIN {
  printf "unlimited: %.2f s (%.0f KiB/s)\n", f, kib / f
  printf "limit %d KiB/s: %.2f s (%.0f KiB/s)\n", limit, l, kib / l
  printf "ratio measured/limit: %.2f\n", (kib / l) / limit
}'
