#!/usr/bin/env bash
# Download throughput and peak memory: the launcher's download step (with its progress
# events serialised as a host would) against `curl -o`, same server, same file, same run.
#   bench/download.sh [SIZE_MIB=1024] [RUNS=3]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
BIN="$BUILD/bench"
SIZE_MIB="${1:-1024}"
RUNS="${2:-3}"
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)"; exit 1; }
cmake --build "$BUILD" --target bench_serve_file bench_download_client -j2 >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/dev/shm}/quorix-bench-XXXXXX")"
trap 'kill $SERVER 2>/dev/null || true; rm -rf "$WORK"' EXIT
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom > "$WORK/payload.bin"
"$BIN/bench_serve_file" "$WORK/payload.bin" > "$WORK/port" &
SERVER=$!
for _ in $(seq 50); do [[ -s "$WORK/port" ]] && break; sleep 0.05; done
URL="http://127.0.0.1:$(cat "$WORK/port")/payload.bin"

measure() {  # prints "<seconds> <peak KiB>"
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null
  cat "$WORK/time"
}

declare -a ours_s ours_kb curl_s curl_kb
for i in $(seq "$RUNS"); do
  read -r s kb < <(measure "$BIN/bench_download_client" "$URL" "$WORK/ours.bin"); ours_s+=("$s"); ours_kb+=("$kb")
  cmp -s "$WORK/ours.bin" "$WORK/payload.bin" || { echo "download differs"; exit 1; }
  rm -f "$WORK/ours.bin"
  read -r s kb < <(measure curl -s -o "$WORK/curl.bin" "$URL"); curl_s+=("$s"); curl_kb+=("$kb")
  rm -f "$WORK/curl.bin"
done
events="$("$BIN/bench_download_client" "$URL" "$WORK/ours.bin" | cut -d' ' -f2)"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mo="$(median "${ours_s[@]}")"; mc="$(median "${curl_s[@]}")"
ko="$(median "${ours_kb[@]}")"; kc="$(median "${curl_kb[@]}")"
awk -v size="$SIZE_MIB" -v mo="$mo" -v mc="$mc" -v ko="$ko" -v kc="$kc" -v ev="$events" -v runs="$RUNS" 'BEGIN {
  printf "file %d MiB, %d runs, medians\n", size, runs
  printf "launcher: %.2f s  %.0f MiB/s  peak RSS %.1f MiB  (%d progress events)\n", mo, size/mo, ko/1024, ev
  printf "curl -o:  %.2f s  %.0f MiB/s  peak RSS %.1f MiB\n", mc, size/mc, kc/1024
  printf "throughput ratio launcher/curl: %.2f\n", mc/mo
}'
