#!/usr/bin/env bash
# Writes the diagram of docs/architecture.md anew from CMake's own graph of the
# libraries and programs (cmake --graphviz), so that it shows the links as
# they are. Run from anywhere; needs only cmake and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -G Ninja -DBUILD_TESTING=OFF --graphviz="$work/graph.dot" >/dev/null
python3 - "$work/graph.dot" docs/architecture.md <<'PY'
import re, sys
dot, doc = sys.argv[1], sys.argv[2]
names, edges = {}, set()
for line in open(dot, encoding="utf-8"):
    m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
    if m:
        names[m.group(1)] = m.group(2)
    m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
    if m:
        edges.add((m.group(1), m.group(2)))
ours = {n: l for n, l in names.items()
        if l.startswith("quillmark") and "_resources" not in l}
lines = ["```mermaid", "graph TD"]
for a, b in sorted(edges, key=lambda e: (ours.get(e[0], ""), ours.get(e[1], ""))):
    if a in ours and b in ours:
        lines.append(f"    {ours[a].replace('-', '_')}[{ours[a]}] --> {ours[b].replace('-', '_')}[{ours[b]}]")
lines.append("```")
text = open(doc, encoding="utf-8").read()
begin, end = "<!-- graph:begin -->", "<!-- graph:end -->"
head, rest = text.split(begin, 1)
_, tail = rest.split(end, 1)
open(doc, "w", encoding="utf-8").write(head + begin + "\n" + "\n".join(lines) + "\n" + end + tail)
PY
echo "docs/architecture.md: diagram written"
