#!/usr/bin/env python3
"""Refuses an #include that the layer table in docs/architecture.md forbids.

The table is the rule: each row names a layer, the paths it holds and the layers it may include. A path
ending in "/" holds a folder; any other path holds the files whose path without extension matches it
(shell wildcards allowed). A file belongs to the most specific row that holds it: a file pattern before a
folder, a longer folder before a shorter one. Every layer may include itself.

Usage: check_includes.py [REPO_ROOT]; exits 1 and names file and line for every forbidden include.
"""
import fnmatch
import os
import re
import sys

SOURCE_DIRS = ("Platform", "Libraries", "Classes", "app", "standin", "tests", "bench", "fuzz", "tools")
SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(doc_path):
    """Rows of the table under the "Include rules" heading: (layer, [paths], [allowed layers])."""
    rows, in_section = [], False
    with open(doc_path, encoding="utf-8") as doc:
        for line in doc:
            if line.startswith("#"):
                in_section = line.strip().lstrip("#").strip().lower() == "include rules"
                continue
            if not in_section or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or cells[0].lower() == "layer" or set(cells[0]) <= set("-: "):
                continue
            paths = re.findall(r"`([^`]+)`", cells[1])
            allowed = [a.strip() for a in re.split(r"[,\s]+", cells[2]) if a.strip() and a.strip() != "—"]
            rows.append((cells[0], paths, allowed))
    if not rows:
        sys.exit(f"{doc_path}: no table under an 'Include rules' heading")
    return rows


def expand(rows):
    """Each layer's allowed set, with "*" meaning every layer."""
    names = {name for name, _, _ in rows}
    allowed = {}
    for name, _, may in rows:
        if "*" in may:
            allowed[name] = set(names)
            continue
        unknown = [m for m in may if m not in names]
        if unknown:
            sys.exit(f"layer {name} may include unknown layers: {', '.join(unknown)}")
        allowed[name] = set(may) | {name}
    return allowed


def layer_of(path, rows):
    """The layer of a repository-relative path, or None."""
    stem = os.path.splitext(path)[0]
    best, best_rank = None, None
    for name, paths, _ in rows:
        for pattern in paths:
            if pattern.endswith("/"):
                if path.startswith(pattern):
                    rank = (0, len(pattern))
                else:
                    continue
            elif fnmatch.fnmatchcase(stem, pattern):
                rank = (1, len(pattern))
            else:
                continue
            if best_rank is None or rank > best_rank:
                best, best_rank = name, rank
    return best


def check(root):
    """The forbidden includes under root, as lines of text."""
    rows = read_table(os.path.join(root, "docs", "architecture.md"))
    allowed = expand(rows)
    faults = []
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_EXTS):
                    continue
                full = os.path.join(folder, file_name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                own = layer_of(rel, rows)
                if own is None:
                    faults.append(f"{rel}: no layer holds this file")
                    continue
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if not os.path.exists(os.path.join(root, target)):
                            # A name beside the including file.
                            beside = os.path.relpath(os.path.join(folder, target), root).replace(os.sep, "/")
                            if os.path.exists(os.path.join(root, beside)):
                                target = beside
                            else:
                                continue  # generated or outside the tree
                        theirs = layer_of(target, rows)
                        if theirs is None:
                            faults.append(f"{rel}:{number}: includes {target}, which no layer holds")
                        elif theirs not in allowed[own]:
                            faults.append(f"{rel}:{number}: {own} may not include {target} ({theirs})")
    return faults


def self_test():
    """The check itself: a small tree with one allowed and one forbidden include of each kind."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        files = {
            "docs/architecture.md": "## Include rules\n| layer | holds | may include |\n|---|---|---|\n"
                                    "| low | `Platform/Low/` | — |\n| mid | `Classes/`, `Platform/Low/Up*` | low |\n"
                                    "| top | `Classes/top/` | * |\n",
            "Platform/Low/A.h": '#include "Platform/Low/B.h"\n',
            "Platform/Low/B.h": '#include "Classes/M.h"\n',            # low -> mid: refused
            "Platform/Low/Upper.h": '#include "Platform/Low/A.h"\n',   # a file pattern beats its folder
            "Classes/M.h": '#include "Platform/Low/A.h"\n#include "top/T.h"\n',  # mid -> top (beside): refused
            "Classes/top/T.h": '#include "Classes/M.h"\n#include <vector>\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                out.write(text)
        got = sorted(check(root))
        want = ["Classes/M.h:2: mid may not include Classes/top/T.h (top)",
                "Platform/Low/B.h:1: low may not include Classes/M.h (mid)"]
        if got != want:
            print("self-test failed:\n  got  " + "\n  got  ".join(got))
            return False
    return True


def main():
    if not self_test():
        return 1
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} forbidden include(s); the rules are the table in docs/architecture.md")
        return 1
    print("include rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
