#!/usr/bin/env bash
# Installs the build into a temporary prefix, then runs the installed program
# as a player's machine would: it must find its data in the installed tree,
# and a copy of the program without its data must say where it looked.
set -euo pipefail
build="$1"
prefix="$(mktemp -d /tmp/quiver-install.XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quiver share/applications/quiver.desktop share/icons/hicolor/256x256/apps/quiver.png \
         share/quiver/assets/settings.json share/quiver/assets/scenes/scene1.json share/quiver/assets/icons/quiver.png \
         share/quiver/assets/fonts/DejaVuSans.ttf share/quiver/assets/fonts/DejaVuSans-Bold.ttf \
         share/quiver/assets/fonts/LICENSE.txt; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
grep -q '^Exec=quiver$' "$prefix/share/applications/quiver.desktop"
grep -q '^Icon=quiver$' "$prefix/share/applications/quiver.desktop"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/quiver.desktop"; fi

# The installed program plays the game scene from the installed data.
"$prefix/bin/quiver" --headless --frames 30 --fixed-dt 0.02 --seed 1 --scene scene1 \
  --data-dir "$prefix/save" --dump-state "$prefix/dump.json" 2>"$prefix/err.txt" || {
  cat "$prefix/err.txt" >&2
  exit 1
}
grep -q '"scene": "scene1"' "$prefix/dump.json" || { echo "the installed program did not play scene1" >&2; exit 1; }
# Its labels are measured with the installed fonts: nothing is missing.
if [ -s "$prefix/err.txt" ]; then
  echo "the installed program warned:" >&2
  cat "$prefix/err.txt" >&2
  exit 1
fi

# Alone, with no data anywhere it looks: status 1 and every place named.
mkdir -p "$prefix/alone/bin"
cp "$prefix/bin/quiver" "$prefix/alone/bin/quiver"
status=0
"$prefix/alone/bin/quiver" --headless --frames 1 --data-dir "$prefix/save" 2>"$prefix/err.txt" || status=$?
if [ "$status" -ne 1 ]; then
  echo "a program without its data ended with $status, not 1" >&2
  exit 1
fi
grep -q "no game data" "$prefix/err.txt" && grep -q "$prefix/alone/bin/assets" "$prefix/err.txt" || {
  echo "the message does not say where it looked:" >&2
  cat "$prefix/err.txt" >&2
  exit 1
}
echo "install: ok"
