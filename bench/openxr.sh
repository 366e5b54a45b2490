#!/usr/bin/env bash
# The OpenXR sidecar idle with all 17 tracker roles present (simulated runtime through the
# system's OpenXR loader), against an idle process (sleep): resident memory and CPU time
# over the same window, as ratios.
#   bench/openxr.sh [seconds]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
SECONDS_MEASURED="${1:-10}"
cmake --build "$BUILD" -j2 --target quorix-launcher quorix-headless sim_steamvr >/dev/null

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
"$ROOT/sim/steamvr/install.sh" "$WORK/localappdata" "$BUILD"
python3 - "$WORK/localappdata/Quorix/SteamVR/sim_scene.json" <<'PY'
import json, sys
roles = ["left_foot", "right_foot", "left_shoulder", "right_shoulder", "left_elbow", "right_elbow", "left_knee",
         "right_knee", "left_wrist", "right_wrist", "left_ankle", "right_ankle", "waist", "chest", "camera",
         "keyboard", "handheld_object"]
buttons = {f"/user/vive_tracker_htcx/role/{r}": [] for r in roles}
json.dump({"devices": [], "openxr": {"buttons": buttons}}, open(sys.argv[1], "w"))
PY

# Each sidecar's standard input is a pipe held open by a sleeping writer, as the manager does.
start_sidecar() {
  local program="$1" name="$2"
  mkfifo "$WORK/$name.in"
  sleep 3600 > "$WORK/$name.in" &
  PIDS+=($!)
  LOCALAPPDATA="$WORK/localappdata" "$program" --openxr-sidecar < "$WORK/$name.in" > "$WORK/$name.out" 2> "$WORK/$name.err" &
  PIDS+=($!)
  for _ in $(seq 1 100); do grep -q 'prêt' "$WORK/$name.err" 2>/dev/null && break; sleep 0.1; done
  grep -q 'prêt, 17 rôles' "$WORK/$name.err" || { cat "$WORK/$name.err" >&2; exit 1; }
  STARTED="${PIDS[-1]}"
}
start_sidecar "$BUILD/quorix-launcher" launcher
LAUNCHER=$STARTED
start_sidecar "$BUILD/quorix-headless" headless
HEADLESS=$STARTED
sleep 3600 &
IDLE=$!
PIDS+=("$IDLE")

python3 - "$SECONDS_MEASURED" "$LAUNCHER" "$HEADLESS" "$IDLE" <<'PY'
import os, sys, time
seconds, launcher, headless, idle = float(sys.argv[1]), *map(int, sys.argv[2:])
tick = os.sysconf("SC_CLK_TCK")

def cpu(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(") ", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])

pids = {"sidecar (quorix-launcher)": launcher, "sidecar (quorix-headless)": headless, "idle (sleep)": idle}
before = {name: cpu(pid) for name, pid in pids.items()}
start = time.monotonic()
time.sleep(seconds)
elapsed = time.monotonic() - start
rows = {name: (rss_kib(pid), (cpu(pid) - before[name]) / elapsed * 100) for name, pid in pids.items()}
idle_rss, idle_cpu = rows["idle (sleep)"]
print(f"over {elapsed:.1f} s, 17 roles present, nothing pressed")
print(f"{'process':28} {'RSS KiB':>9} {'CPU %':>7} {'RSS ratio':>10} {'CPU ratio':>10}")
for name, (rss, load) in rows.items():
    ratio = f"{load / idle_cpu:.1f}" if idle_cpu > 0 else "n/a (idle 0)"
    print(f"{name:28} {rss:9d} {load:7.3f} {rss / idle_rss:10.1f} {ratio:>10}")
PY
