#!/usr/bin/env python3
"""The layer table (cmake/layers.txt): which layer holds a file and which layers it may include.

Usage: layers.py cmake OUT_FILE  writes, for the build, each library layer's sources and the layers it links,
and for each test program (a folder tests/<top>/<name>/) the libraries its files include.
"""
import fnmatch
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
TABLE = os.path.join("cmake", "layers.txt")
# Layers whose folders are under these become static libraries made from the table; the platform's are made by
# hand in the top CMakeLists (the web view is split out of ui).
LIBRARY_TOPS = ("Classes/", "Libraries/")


def read_table(root=ROOT):
    """Rows in order: (layer, [folder patterns], [layers it may include])."""
    rows = []
    with open(os.path.join(root, TABLE), encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cells = [cell.strip() for cell in line.split("|")]
            if len(cells) != 3 or not all(folder.endswith("/") for folder in cells[1].split()):
                sys.exit(f"{TABLE}:{number}: expected 'layer | folders/ ... | layers'")
            may = [] if cells[2] == "-" else cells[2].split()
            rows.append((cells[0], cells[1].split(), may))
    names = [name for name, _, _ in rows]
    for name, _, may in rows:
        unknown = [m for m in may if m != "*" and m not in names]
        if unknown:
            sys.exit(f"{TABLE}: layer {name} may include unknown layers: {', '.join(unknown)}")
    return rows


def allowed(rows):
    """Each layer's set of includable layers, itself included."""
    names = {name for name, _, _ in rows}
    return {name: set(names) if "*" in may else set(may) | {name} for name, _, may in rows}


def layer_of(path, rows):
    """The layer of a repository-relative path, or None: the longest folder pattern that holds it wins."""
    best, best_length = None, -1
    for name, folders, _ in rows:
        for folder in folders:
            depth = folder.count("/")
            head = "/".join(path.split("/")[:depth]) + "/"
            if path.count("/") >= depth and fnmatch.fnmatchcase(head, folder) and len(folder) > best_length:
                best, best_length = name, len(folder)
    return best


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# Libraries of the layers the build makes by hand, by the folder their headers live in.
HAND_MADE = (("Platform/UI/Web/", "korrin_web"), ("standin/", "korrin_standin"), ("app/", "korrin_app"),
             ("tools/demo-phone/", "korrin_screens"))


def test_links(folder, rows, library_layers, root=ROOT):
    """The libraries a test folder's files need: those of every layer they include, following the includes of
    the tests' own headers."""
    seen, links, todo = set(), set(), []
    for base, _, files in os.walk(os.path.join(root, folder)):
        todo += [os.path.relpath(os.path.join(base, f), root) for f in files if f.endswith((".cpp", ".h"))]
    platform = {name for name, folders, _ in rows if all(f.startswith("Platform/") for f in folders)}
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for target in INCLUDE.findall(source.read()):
                if not os.path.exists(os.path.join(root, target)):
                    continue
                hand = [lib for prefix, lib in HAND_MADE if target.startswith(prefix)]
                owner = layer_of(target, rows)
                if hand:
                    links.add(hand[0])
                elif owner in library_layers or owner in platform:
                    links.add(f"korrin_{owner}")
                elif target.startswith("tests/"):
                    todo.append(target)
    return sorted(links)


def test_programs(layer_names, root=ROOT):
    """(program, folder, sources): one program per folder tests/<top>/<name>/, and one per subfolder of it named
    after a layer (tests/Classes/community/services/ is korrin_test_classes_community_services), so the tests of a
    feature's lower layers link without its screens."""
    tests = os.path.join(root, "tests")
    found = []
    for top in sorted(os.listdir(tests)):
        if top == "support" or not os.path.isdir(os.path.join(tests, top)):
            continue
        for name in sorted(os.listdir(os.path.join(tests, top))):
            folder = f"tests/{top}/{name}"
            if not os.path.isdir(os.path.join(root, folder)):
                continue
            own, split = [], {}
            for base, _, files in sorted(os.walk(os.path.join(root, folder))):
                rel = os.path.relpath(base, root).replace(os.sep, "/")
                first = rel[len(folder) + 1:].split("/")[0] if rel != folder else ""
                bucket = split.setdefault(first, []) if first in layer_names else own
                bucket += [f"{rel}/{f}" for f in sorted(files) if f.endswith(".cpp")]
            # Sorted by path as CMake's glob was: the order cases register in, which shards follow.
            for sub, sources in [("", sorted(own))] + sorted(split.items()):
                if sources:
                    program = f"korrin_test_{top}_{name}" + (f"_{sub}" if sub else "")
                    found.append((program.lower(), f"{folder}/{sub}" if sub else folder, sources))
    return found


def write_cmake(out_path, root=ROOT):
    rows = read_table(root)
    may = allowed(rows)
    library_layers = [name for name, folders, _ in rows if all(f.startswith(LIBRARY_TOPS) for f in folders)]
    sources = {name: [] for name in library_layers}
    for top in LIBRARY_TOPS:
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for file_name in sorted(files):
                if file_name.endswith(".cpp"):
                    rel = os.path.relpath(os.path.join(folder, file_name), root).replace(os.sep, "/")
                    owner = layer_of(rel, rows)
                    if owner in sources:
                        sources[owner].append(rel)
    lines = [f"set(korrin_library_layers {' '.join(library_layers)})"]
    for name in library_layers:
        links = [m for m in library_layers if m in may[name] and m != name]
        lines.append(f"set(korrin_layer_{name}_sources " + " ".join(f'"${{CMAKE_SOURCE_DIR}}/{s}"' for s in sources[name]) + ")")
        lines.append(f"set(korrin_layer_{name}_links {' '.join(links)})")
    layer_names = {name for name, _, _ in rows}
    programs = []
    for program, folder, sources in test_programs(layer_names, root):
        programs.append(program)
        lines.append(f"set({program}_sources " + " ".join(f'"${{CMAKE_SOURCE_DIR}}/{s}"' for s in sources) + ")")
        lines.append(f"set({program}_links {' '.join(test_links(folder, rows, library_layers, root))})")
    lines.append(f"set(korrin_test_programs {' '.join(programs)})")
    text = "\n".join(lines) + "\n"
    if not os.path.exists(out_path) or open(out_path, encoding="utf-8").read() != text:
        with open(out_path, "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "cmake":
        write_cmake(sys.argv[2])
    else:
        sys.exit(__doc__)
