#!/usr/bin/env bash
# The engine links SDL and Box2D privately, so the game cannot find `<SDL.h>`;
# but `<SDL2/SDL.h>` and `<box2d/box2d.h>` sit in the system's own include
# folder, where every compiler looks. This closes that gap: no game source and
# no engine header includes an SDL or Box2D header, however it is spelt.
set -euo pipefail
src="$1/src"
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(SDL[^>"]*|box2d/[^>"]*)[>"]'
found="$( (grep -rnE "$include" "$src/game" --include='*.h' --include='*.cpp'
           grep -rnE "$include" "$src/engine" --include='*.h') || true)"
if [ -n "$found" ]; then
  echo "SDL or Box2D included above the engine's sources:" >&2
  echo "$found" >&2
  exit 1
fi
echo "layers: ok"
