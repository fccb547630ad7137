#!/usr/bin/env python3
"""Refuses a call against the layer order: every symbol a layer's library leaves undefined must be defined by
that layer, a layer it may include (cmake/layers.txt), or something outside our libraries.

The include check sees only includes; this sees the objects, so a declaration written by hand to reach an upper
layer is caught too. Weak definitions (inline functions, templates) belong to no layer and are passed over.

Usage: check_layer_links.py BUILD_DIR; exits 1 and names the library and the symbol for every upward call.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import allowed, read_table  # noqa: E402

# Libraries made by hand whose layer their name does not say.
EXTRA = {"korrin_web": "ui"}


def symbols(archive, defined):
    # A shared layer (the sanitizer build) is read through its dynamic symbol table.
    dynamic = ["--dynamic"] if archive.endswith(".so") else []
    args = ["nm", "--format=posix", *dynamic, "--defined-only" if defined else "--undefined-only", archive]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not line.endswith(":"):
            if not defined or parts[1] in "TDBRGS":
                found.add(parts[0])
    return found


def check(build_dir, root):
    rows = read_table(root)
    may = allowed(rows)
    libraries = {f"korrin_{name}": name for name in may}
    libraries.update(EXTRA)
    # A layer is a static or a shared library as the build chose (KORRIN_SHARED_LAYERS); one left over from the
    # other choice is older than the one the build now makes.
    files = {}
    for lib in libraries:
        made = [os.path.join(build_dir, f"lib{lib}{ext}") for ext in (".a", ".so")]
        made = [path for path in made if os.path.exists(path)]
        if made:
            files[lib] = max(made, key=os.path.getmtime)
    present = {lib: layer for lib, layer in libraries.items() if lib in files}
    owner = {}
    for lib, layer in present.items():
        for symbol in symbols(files[lib], True):
            owner.setdefault(symbol, set()).add(layer)
    faults = []
    for lib, layer in sorted(present.items()):
        for symbol in sorted(symbols(files[lib], False)):
            layers = owner.get(symbol)
            if layers and not layers & may[layer]:
                faults.append(f"{lib} ({layer}) calls {symbol}, defined in {', '.join(sorted(layers))}")
    return faults, len(present)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    faults, count = check(os.path.abspath(sys.argv[1]), root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} call(s) against the layer order (cmake/layers.txt)")
        return 1
    if count < 10:
        print(f"only {count} layer libraries found in {sys.argv[1]}")
        return 1
    print(f"the {count} layer libraries call only downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
