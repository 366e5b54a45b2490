#!/usr/bin/env bash
# Lays out a demo Muralix installation and a simulated USB drive holding images.
#
#   demo.sh LOCALAPPDATA USB_ROOT QUORIXCTL
#
# Muralix: its game record, its settings file and a few images in each content category,
# under LOCALAPPDATA/Quorix/Games, with the defaults backed up as after an install. The
# drive: the folder USB_ROOT/E: and the drive list USB_ROOT/drives that the wmic stand-in
# reads (export QUORIX_SIM_USB_DRIVES=USB_ROOT/drives). Leaves existing content alone.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
LOCAL="$1" USB="$2" CTL="$3"
GAMES="$LOCAL/Quorix/Games"
images() { "$HERE/make-images.py" "$@"; }

if [[ ! -e "$GAMES/GlobalSettings.json" ]]; then
  mkdir -p "$GAMES/muralix" "$GAMES/Muralix Camera"
  images "$GAMES/Import/backgrounds" city-wall.png brick-wall.png sunset.png
  images "$GAMES/Import/stickers" star.png heart.png
  images "$GAMES/Import/stickers/animals" cat.png fox.png owl.png
  images "$GAMES/Import/banners" welcome-banner.png
  images "$GAMES/Muralix Camera" shot-001.jpg shot-002.jpg
  images "$GAMES/Export/save" drawing-001.png
  images "$GAMES/Export/print" print-001.png
  printf '{\n  "CameraPicturesPath": {"_value": "%s"}\n}\n' "$GAMES/Muralix Camera" > "$GAMES/GlobalSettings.json"
  LOCALAPPDATA="$LOCAL" "$CTL" invoke write_game_info \
    '{"gameId": "muralix", "name": "Muralix", "version": "1.0.0", "launchExe": "Muralix.exe", "coverUrl": ""}' >/dev/null
  LOCALAPPDATA="$LOCAL" "$CTL" invoke muralix_init_defaults '{"gameId": "muralix"}' >/dev/null
fi

if [[ ! -e "$USB/drives" ]]; then
  images "$USB/E:" party-01.png party-02.png party-03.png
  images "$USB/E:/stickers" rocket.png planet.png
  images "$USB/E:/.Trashes" old.png
  printf '%s\tDEMO-USB\n' "$USB/E:" > "$USB/drives"
fi
