#!/usr/bin/env bash
# The tracker subsystem against the simulated runtime, measured in one run:
# - one listing of 64 trackers through the loaded module (median and 99th percentile) against
#   the bare 64-pose call on the same module;
# - the CPU the tracker loop uses with 8 trackers, against the same process idle.
#   bench/trackers.sh [ROUNDS=2000] [SECONDS=10]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
ROUNDS="${1:-2000}"
SECONDS_RUN="${2:-10}"
cmake --build "$BUILD" --target bench_trackers_listing quorixctl sim_steamvr -j2 >/dev/null

WORK="$(mktemp -d "${TMPDIR:-/dev/shm}/quorix-bench-XXXXXX")"
export QUORIX_SIM_TASK_SCOPE="$WORK" APPDATA="$WORK/appdata" LOCALAPPDATA="$WORK/localappdata" HOME="$WORK"
export PATH="$ROOT/sim/bin:$PATH"
trap '"$ROOT/sim/bin/taskkill" /F /IM vrserver.exe /T >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
"$ROOT/sim/steamvr/install.sh" "$LOCALAPPDATA" "$BUILD"
mkdir -p "$LOCALAPPDATA/openvr/config"
BIN="$LOCALAPPDATA/Quorix/SteamVR/bin/win64"
SCENE="$LOCALAPPDATA/Quorix/SteamVR/sim_scene.json"
("$BIN/vrserver.exe" &)

scene() {  # N trackers that move, each with a role so that the loop does no role writes
  python3 - "$1" > "$SCENE.new" <<'PY'
import json, sys
n = int(sys.argv[1])
devices = [{"index": i, "class": 3, "serial": "LHR-%04d" % i, "battery": 0.5, "charging": False,
            "position": [i * 0.1, 1.0, 0.0], "orbit": {"radius": 0.3, "period": 3}} for i in range(n)]
print(json.dumps({"chaperone_calibration": 1, "devices": devices}))
PY
  mv "$SCENE.new" "$SCENE"
  python3 - "$1" > "$LOCALAPPDATA/openvr/config/steamvr.vrsettings" <<'PY'
import json, sys
n = int(sys.argv[1])
print(json.dumps({"trackers": {"/devices/htc/vive_trackerLHR-%04d" % i: "TrackerRole_Waist" for i in range(n)}}))
PY
}

scene 64
read -r _ lm lp < <("$BUILD/bench/bench_trackers_listing" "$ROUNDS" | grep '^listing')
read -r _ pm pp < <("$BUILD/bench/bench_trackers_listing" "$ROUNDS" | grep '^poses')

cpu_ticks() {  # user + system clock ticks of a quorixctl that follows events for SECONDS_RUN
  "$BUILD/quorixctl" --events --follow "$SECONDS_RUN" invoke "$1" >/dev/null 2>&1 &
  local pid=$!
  sleep "$((SECONDS_RUN - 1))"
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
  wait "$pid"
}
scene 8
loop_ticks="$(cpu_ticks start_tracker_stream)"
idle_ticks="$(cpu_ticks get_hostname)"
hz="$(getconf CLK_TCK)"

awk -v lm="$lm" -v lp="$lp" -v pm="$pm" -v pp="$pp" -v lt="$loop_ticks" -v it="$idle_ticks" -v hz="$hz" \
    -v s="$((SECONDS_RUN - 1))" -v rounds="$ROUNDS" 'BEGIN {
  printf "64-tracker listing (%d rounds): median %.1f µs, p99 %.1f µs (target p99 < 500 µs)\n", rounds, lm, lp
  printf "bare 64-pose call on the same module: median %.1f µs, p99 %.1f µs\n", pm, pp
  printf "tracker loop, 8 trackers: %.2f %% of one core over %d s; idle process: %.2f %% (target < 2 %%)\n",
         100 * lt / hz / s, s, 100 * it / hz / s
}'
