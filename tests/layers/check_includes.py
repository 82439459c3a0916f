#!/usr/bin/env python3
"""The folders of src/ include each other in one direction only.

Reads every #include "..." under src/ and fails on any that runs against the
layer order below (a folder may include itself and the folders before it), that
names a folder of the project outside src/, or that comes from a folder not in
the order. The screen modules (src/frontend/screens/) are built apart from the
viewer and take only the platform from the binary, so they may include only
common/, platform/ and each other.

Usage: check_includes.py SRC_DIR | --self-test
"""

import pathlib
import re
import sys
import tempfile

# Bottom to top; docs/architecture.md draws the same order.
LAYERS = ["common", "platform", "display", "palette", "gif", "render", "driver", "frontend"]
SCREENS = "frontend/screens"
SCREENS_MAY_INCLUDE = ["common", "platform", SCREENS]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The layer of an include path or a file under src/: its first folder."""
    return path.split("/", 1)[0] if "/" in path else ""


def check(src):
    problems = []
    rank = {name: i for i, name in enumerate(LAYERS)}
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src).as_posix()
        own = folder_of(relative)
        if own not in rank:
            problems.append(f"src/{relative}: folder '{own}' has no place in the layer order")
            continue
        in_screens = relative.startswith(SCREENS + "/")
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            where = f"src/{relative}:{number}: #include \"{target}\""
            layer = folder_of(target)
            if layer not in rank:
                problems.append(f"{where}: not a folder of src/")
            elif in_screens:
                if not any(target.startswith(p + "/") for p in SCREENS_MAY_INCLUDE):
                    problems.append(f"{where}: a screen module includes only "
                                    + ", ".join(SCREENS_MAY_INCLUDE))
            elif rank[layer] > rank[own]:
                problems.append(f"{where}: {own}/ sits below {layer}/")
    return problems


def self_test():
    """The check on small trees made here: what it must find, and what it must pass."""
    cases = [
        # (files as path -> text, how many problems the check must report)
        ({"gif/a.cpp": '#include "gif/a.h"\n#include "palette/b.h"\n#include <vector>\n'}, 0),
        ({"gif/a.cpp": '#include "driver/rows.h"\n'}, 1),
        ({"render/a.cpp": '  #  include "frontend/x.h"\n#include "common/width.h"\n'}, 1),
        ({"frontend/a.cpp": '#include "frontend/screens/s.h"\n#include "driver/run.h"\n'}, 0),
        ({"frontend/screens/s.cpp": '#include "platform/video.h"\n#include "display/mode.h"\n'}, 1),
        ({"common/a.h": '#include "tools/mkmorva/x.h"\n'}, 1),
        ({"extra/a.cpp": '#include "common/width.h"\n'}, 1),
    ]
    failed = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            found = check(root)
        if len(found) != expected:
            failed += 1
            print(f"self-test: {sorted(files)}: expected {expected} problem(s), found {found}")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    if not src.is_dir():
        print(f"check_includes.py: {src} is not a folder", file=sys.stderr)
        return 2
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layer order "
              f"({' < '.join(LAYERS)}); see docs/architecture.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
