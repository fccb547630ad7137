#!/usr/bin/env python3
"""Refuses an #include that the layer table in cmake/layers.txt forbids.

Each row of the table names a layer, the folders it holds and the layers it may include; a file belongs to the
longest folder that holds it, and every layer may include itself.

Usage: check_includes.py [REPO_ROOT]; exits 1 and names file and line for every forbidden include.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import allowed as expand, layer_of, read_table  # noqa: E402

SOURCE_DIRS = ("Platform", "Libraries", "Classes", "app", "standin", "tests", "bench", "fuzz", "tools")
SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check(root):
    """The forbidden includes under root, as lines of text."""
    rows = read_table(root)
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
            "cmake/layers.txt": "# a comment\nlow | Platform/Low/ | -\nmid | Classes/ Platform/Low/Up/ | low\n"
                                "top | Classes/*/top/ | *\n",
            "Platform/Low/A.h": '#include "Platform/Low/B.h"\n',
            "Platform/Low/B.h": '#include "Classes/M.h"\n',            # low -> mid: refused
            "Platform/Low/Up/U.h": '#include "Platform/Low/A.h"\n',   # a longer folder beats a shorter one
            "Classes/M.h": '#include "Platform/Low/A.h"\n#include "x/top/T.h"\n',  # mid -> top (beside): refused
            "Classes/x/top/T.h": '#include "Classes/M.h"\n#include <vector>\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                out.write(text)
        got = sorted(check(root))
        want = ["Classes/M.h:2: mid may not include Classes/x/top/T.h (top)",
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
        print(f"{len(faults)} forbidden include(s); the rules are the table in cmake/layers.txt")
        return 1
    print("include rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
