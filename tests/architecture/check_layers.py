#!/usr/bin/env python3
"""Checks that the folders of src/ use and link one another only as the table
in docs/architecture.md allows.

For every folder of src/:
- each `#include "other/..."` must name a folder the table lets it use;
- the libraries its CMakeLists.txt links must be exactly the folders it
  includes (no link nobody uses, no use that leans on another library's
  link);
- only the folders the table marks as widget layers may link Qt's Gui or
  Widgets modules;
- the folder must be in the table at all (a row may name a folder that does
  not exist yet).

Prints each broken rule and exits 1, or prints a summary and exits 0.
"""
import pathlib
import re
import sys

root = pathlib.Path(".")
table_path = root / "docs" / "architecture.md"
src = root / "src"


def use_tree(path):
    global root, table_path, src
    root = pathlib.Path(path).resolve()
    table_path = root / "docs" / "architecture.md"
    src = root / "src"

BEGIN, END = "<!-- layers:begin -->", "<!-- layers:end -->"


def read_table():
    text = table_path.read_text(encoding="utf-8")
    if BEGIN not in text or END not in text:
        sys.exit(f"{table_path}: no table between {BEGIN} and {END}")
    body = text.split(BEGIN, 1)[1].split(END, 1)[0]
    allowed, targets, widgets = {}, {}, set()
    for line in body.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 4 or not cells[0].startswith("`src/"):
            continue
        folder = cells[0].strip("`").removeprefix("src/").rstrip("/")
        targets[folder] = {t.strip("` ") for t in cells[1].split(",") if t.strip("` ")}
        allowed[folder] = {u.strip("` ") for u in cells[2].split(",")
                           if u.strip("` ") not in ("", "—", "-")}
        if cells[3].lower().startswith("widgets"):
            widgets.add(folder)
    return allowed, targets, widgets


def includes_of(folder):
    used = {}
    for path in sorted((src / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([a-z0-9_]+)/', line)
            if m and m.group(1) != folder:
                used.setdefault(m.group(1), f"{path.relative_to(root)}:{number}")
    return used


def links_of(folder, target_of):
    cmake = (src / folder / "CMakeLists.txt").read_text(encoding="utf-8")
    cmake = re.sub(r"#[^\n]*", "", cmake)
    ours, qt = set(), set()
    for call in re.findall(r"target_link_libraries\s*\(([^)]*)\)", cmake, re.S):
        words = call.split()[1:]
        for word in words:
            if word in target_of:
                ours.add(target_of[word])
            m = re.match(r"Qt6::(\w+)", word)
            if m:
                qt.add(m.group(1))
    return ours, qt


def main():
    allowed, targets, widgets = read_table()
    target_of = {t: f for f, ts in targets.items() for t in ts}
    problems = []
    folders = sorted(p.name for p in src.iterdir() if (p / "CMakeLists.txt").exists())
    for folder in folders:
        if folder not in allowed:
            problems.append(f"src/{folder}: not in the table of docs/architecture.md")
            continue
        used = includes_of(folder)
        linked, qt = links_of(folder, target_of)
        for other, where in sorted(used.items()):
            if other not in allowed[folder]:
                problems.append(f"{where}: src/{folder} may not use src/{other}")
            elif other not in linked:
                problems.append(f"{where}: src/{folder} uses src/{other} but does not link it")
        for other in sorted(linked - set(used)):
            problems.append(f"src/{folder}/CMakeLists.txt: links src/{other} but includes nothing of it")
        if folder not in widgets and qt & {"Gui", "Widgets"}:
            problems.append(f"src/{folder}/CMakeLists.txt: links Qt {', '.join(sorted(qt & {'Gui', 'Widgets'}))}; "
                            "only the widget layers may")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering problem(s)")
        return 1
    print(f"layers: {len(folders)} folders use and link only what the table allows")
    return 0


def self_test(real_root):
    """Copies the table and the CMake files, breaks each rule once, and checks
    that the check reports it."""
    import shutil
    import tempfile

    cases = [
        ("document/x.h", '#include "sourcecheck/player.h"\n', None,
         "src/document may not use src/sourcecheck"),
        ("sourcecheck/x.h", '#include "draft/draftproof.h"\n', None,
         "src/sourcecheck may not use src/draft"),
        ("ui/x.h", '#include "diff/histogramdiff.h"\n', None, "but does not link it"),
        (None, None, ("diff", "quillmark_diff PUBLIC Qt6::Core", "quillmark_diff PUBLIC quillmark_document Qt6::Core"),
         "links src/document but includes nothing of it"),
        (None, None, ("files", "PUBLIC Qt6::Core", "PUBLIC Qt6::Widgets"), "only the widget layers may"),
    ]
    failures = 0
    for new_file, text, cmake_edit, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            (tmp / "docs").mkdir()
            shutil.copy(real_root / "docs" / "architecture.md", tmp / "docs")
            for cm in (real_root / "src").glob("*/CMakeLists.txt"):
                (tmp / "src" / cm.parent.name).mkdir(parents=True)
                shutil.copy(cm, tmp / "src" / cm.parent.name)
            for header in (real_root / "src").rglob("*.h"):
                dest = tmp / header.relative_to(real_root)
                dest.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy(header, dest)
            for source in (real_root / "src").rglob("*.cpp"):
                dest = tmp / source.relative_to(real_root)
                shutil.copy(source, dest)
            if new_file:
                (tmp / "src" / new_file).write_text(text, encoding="utf-8")
            if cmake_edit:
                folder, old, new = cmake_edit
                cm = tmp / "src" / folder / "CMakeLists.txt"
                body = cm.read_text(encoding="utf-8")
                if old not in body:
                    print(f"self-test: src/{folder}/CMakeLists.txt no longer holds {old!r}")
                    failures += 1
                    continue
                cm.write_text(body.replace(old, new, 1), encoding="utf-8")
            use_tree(tmp)
            import contextlib
            import io
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = main()
            if status != 1 or expected not in out.getvalue():
                print(f"self-test: expected a report of {expected!r}, got status {status}:\n{out.getvalue()}")
                failures += 1
    print(f"layers self-test: {len(cases) - failures} of {len(cases)} broken rules reported")
    return 1 if failures else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0] == "--self-test":
        sys.exit(self_test(pathlib.Path(args[1] if len(args) > 1 else ".").resolve()))
    use_tree(args[0] if args else ".")
    sys.exit(main())
