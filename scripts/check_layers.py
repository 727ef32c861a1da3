#!/usr/bin/env python3
"""Checks that every #include "..." in src/ keeps to the layer table.

Usage: check_layers.py SRC_DIR FOLDER=USED,USED ... FILE>SEEN,SEEN ... (the table comes from
CMakeLists.txt's sd_layer and sd_layer_sees rows). A file belongs to the longest folder of the
table that holds it; it may include headers of its own folder and of the folders its row names.
A FILE>SEEN row lets that one file (relative to SRC_DIR) include the SEEN folders too: a backend
is included only by the main() that runs it, not by the rest of its folder. Every other include, and every file
or include outside the table's folders, is reported as FILE:LINE with the reason. Headers also
keep to the JSON library's forward declarations: only platform/scene/describe.h, which .cpp files
include, may include the full <nlohmann/json.hpp>. Exit code 1 when anything is reported.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FULL_JSON = re.compile(r'^\s*#\s*include\s*<nlohmann/json\.hpp>')
HEADER_SUFFIXES = (".h", ".hpp", ".inl")
JSON_HEADER = "platform/scene/describe.h"  # the one header with the full JSON library, for .cpp files


def folder_of(path, folders):
    """The longest table folder that `path` (relative to src/, with "/") lies in, or None."""
    best = None
    for f in folders:
        if path.startswith(f + "/") and (best is None or len(f) > len(best)):
            best = f
    return best


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    table = {}
    sees = {}
    for row in argv[2:]:
        if ">" in row:
            file, _, seen = row.partition(">")
            sees[file] = {u for u in seen.split(",") if u}
            continue
        folder, _, uses = row.partition("=")
        table[folder] = {u for u in uses.split(",") if u}
    for folder, uses in list(table.items()) + list(sees.items()):
        for u in uses - table.keys():
            print(f"layer table: {folder} uses {u}, which is not a layer", file=sys.stderr)
            return 2

    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".hpp", ".cpp", ".inl"))
    for path in files:
        rel = path.relative_to(src).as_posix()
        own = folder_of(rel, table)
        if own is None:
            problems.append(f"src/{rel}: lies in no layer of the table")
            continue
        header = path.suffix in HEADER_SUFFIXES
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if header and rel != JSON_HEADER and FULL_JSON.match(line):
                problems.append(f"src/{rel}:{number}: a header includes the full JSON library "
                                "(use <nlohmann/json_fwd.hpp>)")
                continue
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if header and target == JSON_HEADER:
                problems.append(f"src/{rel}:{number}: a header includes {JSON_HEADER}, which is for .cpp files")
                continue
            used = folder_of(target, table)
            if used is None:
                problems.append(f"src/{rel}:{number}: includes \"{target}\", which lies in no layer")
            elif used != own and used not in table[own] and used not in sees.get(rel, ()):
                problems.append(f"src/{rel}:{number}: {own} may not include {used} (\"{target}\")")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layers (docs/architecture.md)")
        return 1
    print(f"{len(files)} files keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
