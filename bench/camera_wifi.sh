#!/usr/bin/env bash
# Time from a camera's shot to its file in the save folder, against a plain copy of a file
# of the same size, in the same run.
#   bench/camera_wifi.sh [SIZE_BYTES=8000000] [RUNS=5]  (bench/camera.sh runs it after the USB figures)
# Wi-Fi: the downloader finds the stand-in camera (sim/camera/ccapi-camera) by multicast DNS
# and saves each shot; it runs in a network namespace of its own (needs root), whose loopback
# carries multicast.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
SIZE="${1:-8000000}"
RUNS="${2:-5}"
cmake --build "$BUILD" --target bench_camera_wifi -j2 >/dev/null

echo "== Wi-Fi"
unshare -n sh -c '/usr/sbin/ip link set lo up multicast on && /usr/sbin/ip route add 224.0.0.0/4 dev lo && exec "$@"' \
  sh "$BUILD/bench/bench_camera_wifi" "$ROOT/sim/camera/ccapi-camera" "$SIZE" "$RUNS"
