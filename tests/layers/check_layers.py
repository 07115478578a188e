#!/usr/bin/env python3
"""The game never includes SDL or Box2D, not even through an engine header.

The engine links them privately, so the game's sources cannot find <SDL.h>;
but <SDL2/SDL.h> and <box2d/...> sit in the system's own include folder, where
every compiler looks. This follows every quoted include from the game's
sources through the tree and fails on any SDL or Box2D header it reaches,
naming the chain of includes that leads there."""
import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1]).resolve() / "src"
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
library = re.compile(r'(?:^|/)SDL[^/]*$|^box2d/')

chain = {}  # file -> the file that first included it (None for the game's own)
todo = sorted(p for p in (src / "game").rglob("*") if p.suffix in (".h", ".cpp"))
for p in todo:
    chain[p] = None
found = []
while todo:
    here = todo.pop()
    for kind, name in include.findall(here.read_text(errors="replace")):
        if library.search(name):
            steps, at = [f"<{name}>"], here
            while at is not None:
                steps.append(str(at.relative_to(src)))
                at = chain[at]
            found.append(" <- ".join(steps))
        elif kind == '"' and (src / name).is_file() and (src / name) not in chain:
            chain[src / name] = here
            todo.append(src / name)
if found:
    print("the game reaches SDL or Box2D:", *sorted(found), sep="\n  ", file=sys.stderr)
    sys.exit(1)
print(f"layers: ok ({len(chain)} files)")
