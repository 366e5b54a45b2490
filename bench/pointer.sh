#!/usr/bin/env bash
# The tracker mouse against the simulated runtime on a private Xvfb, in one run:
# - the cost of one pointer update per loop cycle with 4 calibrated walls (median, p99);
# - the time from a pose change in the scene to the X server's pointer moving there, against
#   the loop's 16 ms cycle.
#   bench/pointer.sh [ROUNDS=2000] [MOVES=60]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
ROUNDS="${1:-2000}"
MOVES="${2:-60}"
cmake --build "$BUILD" --target bench_pointer sim_steamvr -j2 >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/dev/shm}/quorix-bench-XXXXXX")"
export QUORIX_SIM_TASK_SCOPE="$WORK" APPDATA="$WORK/appdata" LOCALAPPDATA="$WORK/localappdata" HOME="$WORK"
export PATH="$ROOT/sim/bin:$PATH"
XVFB_PID=""
cleanup() {
  "$ROOT/sim/bin/taskkill" /F /IM vrserver.exe /T >/dev/null 2>&1 || true
  if [[ -n "$XVFB_PID" ]]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
"$ROOT/sim/steamvr/install.sh" "$LOCALAPPDATA" "$BUILD"
mkdir -p "$LOCALAPPDATA/openvr/config"
("$LOCALAPPDATA/Quorix/SteamVR/bin/win64/vrserver.exe" &)

# Xvfb writes its display number once it accepts connections; the pid line may come first.
exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1920x1080x24 2>/dev/null & echo "pid $!")
for _ in 1 2; do
  read -r first second <&3
  if [[ "$first" == pid ]]; then XVFB_PID="$second"; else export DISPLAY=":$first"; fi
done

OUT="$("$BUILD/bench/bench_pointer" "$ROUNDS" "$MOVES")"
read -r _ um up < <(grep '^update' <<<"$OUT")
read -r _ lm lp < <(grep '^latency' <<<"$OUT")
awk -v um="$um" -v up="$up" -v lm="$lm" -v lp="$lp" -v rounds="$ROUNDS" -v moves="$MOVES" 'BEGIN {
  printf "pointer update, 4 walls (%d rounds): median %.1f µs, p99 %.1f µs, of a 16 ms cycle: %.2f %% at p99\n",
         rounds, um, up, up / 160
  printf "pose change to X pointer move (%d moves): median %.1f ms, p99 %.1f ms (one cycle: 16 ms)\n", moves, lm, lp
}'
