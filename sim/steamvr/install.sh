#!/bin/sh
# Lays out the simulated SteamVR as the launcher's own SteamVR copy:
#   sim/steamvr/install.sh LOCALAPPDATA [BUILD_DIR]
# copies vrstartup.exe, vrserver.exe, vrmonitor.exe and the runtime module libopenvr_api.so
# (built by the sim_steamvr target into BUILD_DIR/sim/steamvr; BUILD_DIR defaults to
# QUORIX_BUILD_DIR, else build/ at the top of the repository) into
# LOCALAPPDATA/Quorix/SteamVR/bin/win64, and an empty scene into LOCALAPPDATA/Quorix/SteamVR
# unless a scene is there already. How each piece is scripted is described at the top of
# its source file here.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 LOCALAPPDATA [BUILD_DIR]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-${QUORIX_BUILD_DIR:-$here/../../build}}
root="$1/Quorix/SteamVR"
dest="$root/bin/win64"
mkdir -p "$dest"
for p in vrstartup.exe vrserver.exe vrmonitor.exe libopenvr_api.so; do
  [ -f "$build/sim/steamvr/$p" ] || { echo "$0: $build/sim/steamvr/$p is not built (cmake --build $build --target sim_steamvr)" >&2; exit 1; }
  # Renamed into place: a process that has the module loaded keeps its old copy intact.
  cp "$build/sim/steamvr/$p" "$dest/$p.new"
  mv -f "$dest/$p.new" "$dest/$p"
done
[ -e "$root/sim_scene.json" ] || echo '{"devices": []}' > "$root/sim_scene.json"
