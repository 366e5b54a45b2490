#!/bin/sh
# The simulated camera of the demo: plugs the camera in (see edsdk_sim.cpp for the control
# folder) and takes a small JPEG every SECONDS seconds, named like a Canon's shots
# (IMG_0001.JPG, IMG_0002.JPG, …), until it is ended.
#   shoot-every.sh CONTROL_DIR [SECONDS]
set -eu
dir=$1
period=${2:-5}
mkdir -p "$dir/shots"
printf 'Canon EOS 2000D (simulated)\nusb:001,004\n' > "$dir/plugged"
n=0
while :; do
  sleep "$period"
  n=$((n + 1))
  id=$(printf '%06d' "$n")
  echo '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+JS5ESUM8SDc9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAAwAEADASIAAhEBAxEB/8QAFwABAQEBAAAAAAAAAAAAAAAAAAQDBv/EABUQAQEAAAAAAAAAAAAAAAAAAAAS/8QAGAEBAAMBAAAAAAAAAAAAAAAAAAMEBQb/xAAWEQEBAQAAAAAAAAAAAAAAAAAAEhP/2gAMAwEAAhEDEQA/AOWstPZbtdV2lFlp7LNSlFlp7LNSlFlp7LNSk9lp7LZmqClFlp7LNSlFlp7LNSlFlp7LNSmFlp7LZuqClFlp7LNSlFlp7LNSlFlp7LNSn//Z' | base64 -d > "$dir/shots/$id.data"
  printf 'IMG_%04d.JPG' "$n" > "$dir/shots/$id.name.tmp"
  mv "$dir/shots/$id.name.tmp" "$dir/shots/$id.name"
done
