#!/bin/sh
# Lays out the simulated SteamVR as the launcher's own SteamVR copy:
#   sim/steamvr/install.sh LOCALAPPDATA [BUILD_DIR]
# copies vrstartup.exe, vrserver.exe, vrmonitor.exe and the runtime module libopenvr_api.so
# (built by the sim_steamvr target into BUILD_DIR/sim/steamvr; BUILD_DIR defaults to
# QUORIX_BUILD_DIR, else build/ at the top of the repository) into
# LOCALAPPDATA/Quorix/SteamVR/bin/win64, and an empty scene into LOCALAPPDATA/Quorix/SteamVR
# unless a scene is there already. The simulated OpenXR runtime (BUILD_DIR/sim/openxr) goes
# beside them with the system's OpenXR loader (libopenxr-loader1), its manifest
# steamxr_win64.json into the SteamVR folder.
#   sim/steamvr/install.sh --steamvr-folder FOLDER [BUILD_DIR]
# lays them out in FOLDER instead (what an install through SteamCMD produces).
# How each piece is scripted is described at the top of its source file here.
set -eu
usage="usage: $0 LOCALAPPDATA [BUILD_DIR] | $0 --steamvr-folder FOLDER [BUILD_DIR]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
if [ "$1" = "--steamvr-folder" ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  root=$2
  shift 2
else
  root="$1/Quorix/SteamVR"
  shift
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-${QUORIX_BUILD_DIR:-$here/../../build}}
dest="$root/bin/win64"
mkdir -p "$dest" "$root/drivers/lighthouse/bin/win64"
for p in vrstartup.exe vrserver.exe vrmonitor.exe libopenvr_api.so; do
  [ -f "$build/sim/steamvr/$p" ] || { echo "$0: $build/sim/steamvr/$p is not built (cmake --build $build --target sim_steamvr)" >&2; exit 1; }
  # Renamed into place: a process that has the module loaded keeps its old copy intact.
  cp "$build/sim/steamvr/$p" "$dest/$p.new"
  mv -f "$dest/$p.new" "$dest/$p"
done
openxr_loader=
for d in /usr/lib/*-linux-gnu /usr/lib64 /usr/lib; do
  if [ -f "$d/libopenxr_loader.so.1" ]; then openxr_loader="$d/libopenxr_loader.so.1"; break; fi
done
[ -n "$openxr_loader" ] || { echo "$0: libopenxr_loader.so.1 is not installed (scripts/setup installs libopenxr-loader1)" >&2; exit 1; }
[ -f "$build/sim/openxr/libsim_openxr_runtime.so" ] || { echo "$0: $build/sim/openxr/libsim_openxr_runtime.so is not built (cmake --build $build --target sim_steamvr)" >&2; exit 1; }
for f in "$build/sim/openxr/libsim_openxr_runtime.so" "$openxr_loader"; do
  cp -L "$f" "$dest/$(basename "$f").new"
  mv -f "$dest/$(basename "$f").new" "$dest/$(basename "$f")"
done
cp "$here/../openxr/steamxr_win64.json" "$root/steamxr_win64.json.new"
mv -f "$root/steamxr_win64.json.new" "$root/steamxr_win64.json"
[ -e "$root/sim_scene.json" ] || echo '{"devices": []}' > "$root/sim_scene.json"
