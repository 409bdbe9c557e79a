#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layer order is read from the ```layers block of docs/build.md: one line a
layer, lowest first; folders on one line are one layer. A file belongs to the
layer of the longest folder that holds it (src/<folder>/ or tests/<folder>/).
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
doc = open(os.path.join(root, "docs", "build.md"), encoding="utf-8").read()
block = re.search(r"```layers\n(.*?)```", doc, re.S)
if not block:
    sys.exit("docs/build.md has no ```layers block")
rank = {}
for i, line in enumerate(l for l in block.group(1).splitlines() if l.strip()):
    for folder in line.split():
        rank[folder] = i


def layer_of(rel):
    """Rank of a path below src/ or tests/, or None when no layer holds it."""
    best = None
    for folder, r in rank.items():
        if rel == folder or rel.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, r)
    return best


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for top in ("src", "tests"):
    for dirpath, _, names in os.walk(os.path.join(root, top)):
        for name in names:
            if not name.endswith((".h", ".hpp", ".cpp", ".inl")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, os.path.join(root, top)).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                continue
            text = open(path, encoding="utf-8", errors="replace").read()
            for m in include.finditer(text):
                target = m.group(1)
                if not (os.path.exists(os.path.join(root, "src", target))
                        or os.path.exists(os.path.join(root, "tests", target))):
                    continue  # relative to the file itself, or a system header
                theirs = layer_of(target)
                if theirs is not None and theirs[1] > own[1]:
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append("%s/%s:%d: layer '%s' includes \"%s\" of the higher layer '%s'"
                                  % (top, rel, line, own[0], target, theirs[0]))
for f in faults:
    print(f)
print("layer check: %d file(s) above their layer" % len(faults) if faults else "layer check: all includes run one way")
sys.exit(1 if faults else 0)
