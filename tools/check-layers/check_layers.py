#!/usr/bin/env python3
"""Refuses an include that goes against the layers.

The table (written by CMake) has one line per layer: `name|dir,dir|dep,dep`. A file belongs to
the layer whose folder is the longest prefix of its path under src/; it may include its own
layer's headers and those of every layer it reaches through its dependencies.

Every spelling of an include counts: "hud/hud.h", "../hud/hud.h" (read from the including
file's folder when it names a file there, else from src/) and <hud/hud.h>. The SDL and curl
headers may be included only under the platform folders (src/engine/media, src/engine/net).
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# SDL2 and its companions (SDL.h, SDL_image.h, SDL2/SDL.h, ...) and libcurl.
PLATFORM_HEADER = re.compile(r'^(SDL2?/|SDL[A-Za-z0-9_]*\.h$|curl/)')
PLATFORM_FOLDERS = ("engine/media", "engine/net")


def read_table(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            name, dirs, deps = line.split("|")
            layers[name] = ([d for d in dirs.split(",") if d], [d for d in deps.split(",") if d])
    return layers


def reachable(layers):
    out = {}
    for name in layers:
        seen, todo = {name}, [name]
        while todo:
            for dep in layers[todo.pop()][1]:
                if dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        out[name] = seen
    return out


def owner(path, folders):
    """The layer of a path relative to src/, by the longest folder prefix."""
    best, best_len = None, -1
    for folder, layer in folders.items():
        if (path.startswith(folder + "/")) and len(folder) > best_len:
            best, best_len = layer, len(folder)
    return best


def resolve(name, quoted, rel, src):
    """The include's path relative to src/, or None when it lies outside src/."""
    candidates = []
    if quoted:
        here = os.path.dirname(rel)
        local = os.path.normpath(os.path.join(here, name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(src, local)):
            candidates.append(local)
    candidates.append(os.path.normpath(name).replace(os.sep, "/"))
    for c in candidates:
        if c != ".." and not c.startswith("../") and not os.path.isabs(c):
            return c
    return None


def in_platform_folder(rel):
    return any(rel.startswith(f + "/") for f in PLATFORM_FOLDERS)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--src", required=True)
    args = ap.parse_args()
    layers = read_table(args.table)
    allowed = reachable(layers)
    folders = {d: name for name, (dirs, _) in layers.items() for d in dirs}
    faults = []
    for root, _, files in os.walk(args.src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, f)
            rel = os.path.relpath(full, args.src).replace(os.sep, "/")
            mine = owner(rel, folders)
            if mine is None:
                faults.append(f"src/{rel}: in no layer (add its folder to the layer table)")
                continue
            with open(full, encoding="utf-8", errors="replace") as src:
                for no, line in enumerate(src, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted, name = m.group(1) == '"', m.group(2)
                    spelled = f'"{name}"' if quoted else f"<{name}>"
                    if PLATFORM_HEADER.match(name) and not in_platform_folder(rel):
                        faults.append(f"src/{rel}:{no}: includes {spelled}: only "
                                      f"src/engine/media and src/engine/net talk to SDL and curl")
                        continue
                    target = resolve(name, quoted, rel, args.src)
                    theirs = owner(target, folders) if target else None
                    if theirs is not None and theirs not in allowed[mine]:
                        faults.append(f"src/{rel}:{no}: the {mine} layer includes "
                                      f"{spelled} of the {theirs} layer, which it may not use")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
