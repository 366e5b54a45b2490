#!/usr/bin/env bash
# Time from a shot to its file in the save folder over the USB path (simulated camera SDK,
# real watcher in quorix-headless), against a plain copy of the same file on the same disk.
#   bench/camera.sh [MiB per shot] [shots]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
MIB="${1:-8}"
SHOTS="${2:-10}"
cmake --build "$BUILD" -j2 --target quorix-headless sim_edsdk >/dev/null

WORK="$(mktemp -d)"
HOST_PID=""
cleanup() {
  [[ -n "$HOST_PID" ]] && kill "$HOST_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/resources/edsdk" "$WORK/camera/shots" "$WORK/appdata" "$WORK/photos" "$WORK/copies"
cp "$BUILD/sim/camera/libEDSDK.so" "$WORK/resources/edsdk/"
printf 'Canon EOS (bench)\nusb:001,001\n' > "$WORK/camera/plugged"
head -c "$((MIB * 1024 * 1024))" /dev/urandom > "$WORK/shot.bin"

APPDATA="$WORK/appdata" HOME="$WORK" QUORIX_RESOURCE_DIR="$WORK/resources" QUORIX_SIM_CAMERA_DIR="$WORK/camera" \
  "$BUILD/quorix-headless" --port 0 > "$WORK/host.out" &
HOST_PID=$!
for _ in $(seq 1 100); do grep -q '^QUORIX_HEADLESS_READY ' "$WORK/host.out" 2>/dev/null && break; sleep 0.1; done
PORT="$(sed -n 's/^QUORIX_HEADLESS_READY .*"port":\([0-9]*\).*/\1/p' "$WORK/host.out")"
TOKEN="$(sed -n 's/^QUORIX_HEADLESS_READY .*"token":"\([^"]*\)".*/\1/p' "$WORK/host.out")"
curl -fsS -X POST -H "X-Quorix-Token: $TOKEN" -H 'Content-Type: application/json' \
  --data "{\"saveFolder\": \"$WORK/photos\"}" "http://127.0.0.1:$PORT/api/invoke/camera_watcher_start" >/dev/null

python3 - "$WORK" "$SHOTS" "$MIB" <<'PY'
import os, shutil, statistics, sys, time
work, shots, mib = sys.argv[1], int(sys.argv[2]), sys.argv[3]
camera, photos, copies = f"{work}/camera", f"{work}/photos", f"{work}/copies"

def wait_for(path, limit=30.0):
    end = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > end:
            sys.exit(f"no {path} after {limit} s")
        time.sleep(0.0005)

# The session is open once the first shot arrives; it is not counted.
usb, plain = [], []
for n in range(shots + 1):
    shutil.copyfile(f"{work}/shot.bin", f"{camera}/shots/{n:06d}.data")
    name = f"IMG_{n:04d}.JPG"
    with open(f"{camera}/shots/{n:06d}.name.tmp", "w") as f:
        f.write(name)
    start = time.monotonic()
    os.rename(f"{camera}/shots/{n:06d}.name.tmp", f"{camera}/shots/{n:06d}.name")
    wait_for(f"{photos}/{name}")
    if n:
        usb.append(time.monotonic() - start)
    start = time.monotonic()
    shutil.copyfile(f"{work}/shot.bin", f"{copies}/{name}")
    plain.append(time.monotonic() - start)

def ms(values):
    return f"median {statistics.median(values) * 1000:7.1f} ms, max {max(values) * 1000:7.1f} ms"
print(f"{shots} shots of {mib} MiB")
print(f"  shot -> file in the save folder (USB, simulated SDK): {ms(usb)}")
print(f"  plain copy of the same file:                         {ms(plain)}")
PY

# The same measure over Wi-Fi, with a shot of the same size.
"$ROOT/bench/camera_wifi.sh" "$((MIB * 1024 * 1024))" "$SHOTS"
