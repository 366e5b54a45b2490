# Sourced by the desktop benchmarks: a work folder removed at exit, a private X display with
# a window manager, and a fresh launcher machine (data folders, registry, key) in the folder.
# Programs started in the background are added to PIDS to be stopped at exit.
WORK="$(mktemp -d)"
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

exec 3> "$WORK/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$WORK/display")"
openbox --sm-disable >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

export APPDATA="$WORK/appdata" LOCALAPPDATA="$WORK/local" HOME="$WORK/home"
export QUORIX_REGISTRY_FILE="$WORK/registry.json" QUORIX_PROTECT_KEY_FILE="$WORK/home/user.key"
export PATH="$ROOT/sim/bin:$PATH"
mkdir -p "$APPDATA" "$LOCALAPPDATA" "$HOME"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
