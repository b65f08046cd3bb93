#!/usr/bin/env python3
"""A procedure reads as its steps: no hand-written function over 200 lines unless it is one of
the named exceptions (tools/code_layout/exceptions.txt, each with its reason), none at all over
300, and no hand-written source over 2,500 lines.

Measured as universal-ctags measures it (a function's first to last line, its kind f, C++) over
the library folders h/ pgm/ tsm/ comp/ fitter/ platform/, with tests (any folder named test) and
generated sources (a name holding "_auto") aside.  The list of functions is the tool's own answer
over every source of those folders, not a list kept by hand: a new long function fails the check
wherever it is.

  code_layout.py --check <source dir> <ctags>
      fails on a function over 300 lines, a source over 2,500 lines, a function over 200 lines
      that is not an exception, and an exception that no longer names a function over 200 lines
      (a split leaves the list with it).
  code_layout.py --list <source dir> <ctags>
      prints the functions over 200 lines now, as rows of the exception list (reason left to
      write): the list after a split is regenerated from this.
  code_layout.py --rows <ctags>
      the check's own table: a few sources written into a temporary folder, each judged as the
      check judges the tree, with the verdict each row expects.
"""

import os
import subprocess
import sys
import tempfile

FOLDERS = ["h", "pgm", "tsm", "comp", "fitter", "platform"]
SUFFIXES = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hh", ".inc")
FUNCTION_LIMIT = 200   # above it only a named exception
FUNCTION_CAP = 300     # above it nothing
FILE_CAP = 2500
EXCEPTIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "code_layout", "exceptions.txt")


def sources(root):
    """Every hand-written C++ source and header of the library folders, relative to root."""
    found = []
    for folder in FOLDERS:
        for top, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if d != "test")
            for name in sorted(files):
                if name.endswith(SUFFIXES) and "_auto" not in name:
                    found.append(os.path.relpath(os.path.join(top, name), root))
    return found


def functions(root, files, ctags):
    """(path, name, first line, last line) of every function ctags finds in files."""
    with tempfile.NamedTemporaryFile("w", suffix=".lst") as listing:
        listing.write("\n".join(files) + "\n")
        listing.flush()
        run = subprocess.run([ctags, "-x", "--_xformat=%{line} %{end} %N %F", "--kinds-C++=f",
                              "--fields=+ne", "--languages=C++", "-L", listing.name],
                             cwd=root, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("ctags failed: " + run.stderr.strip())
    found = []
    for row in run.stdout.splitlines():
        parts = row.split(" ", 3)
        if len(parts) != 4 or not parts[0].isdigit():
            sys.exit("ctags gave a row this check does not read: " + row)
        if not parts[1].isdigit():
            continue  # no end line: a declaration, not a body
        found.append((parts[3], parts[2], int(parts[0]), int(parts[1])))
    return found


def read_exceptions(path):
    """{(path, name): reason} of the exception list: rows "path<TAB>name<TAB>reason"."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3 or not parts[2].strip():
                sys.exit(f"{path}:{number}: a row is path, function and reason, tab-separated")
            rows[(parts[0], parts[1])] = parts[2]
    return rows


def judge(root, ctags, exceptions):
    """The faults of the tree at root, each a line of text."""
    files = sources(root)
    faults = []
    for name in files:
        with open(os.path.join(root, name), "rb") as f:
            lines = f.read().count(b"\n")
        if lines > FILE_CAP:
            faults.append(f"{name}: {lines} lines (at most {FILE_CAP})")
    long_ones = set()
    for path, name, first, last in functions(root, files, ctags):
        length = last - first + 1
        if length > FUNCTION_LIMIT:
            long_ones.add((path, name))
        if length > FUNCTION_CAP:
            faults.append(f"{path}:{first}: {name} has {length} lines (at most {FUNCTION_CAP}, no exception)")
        elif length > FUNCTION_LIMIT and (path, name) not in exceptions:
            faults.append(f"{path}:{first}: {name} has {length} lines (over {FUNCTION_LIMIT} and not an exception)")
    for path, name in sorted(set(exceptions) - long_ones):
        faults.append(f"exception {path} {name} names no function over {FUNCTION_LIMIT} lines now: remove its row")
    return faults


def check(root, ctags):
    faults = judge(root, ctags, read_exceptions(EXCEPTIONS))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s); a long procedure becomes the steps it names "
              f"(code_layout.py --list prints the functions over {FUNCTION_LIMIT} lines)")
        return 1
    print("every function and source within its limits")
    return 0


def list_long(root, ctags):
    known = read_exceptions(EXCEPTIONS)
    rows = []
    for path, name, first, last in functions(root, sources(root), ctags):
        if last - first + 1 > FUNCTION_LIMIT:
            rows.append((last - first + 1, path, name))
    for length, path, name in sorted(rows, key=lambda r: (-r[0], r[1], r[2])):
        print(f"{path}\t{name}\t{known.get((path, name), f'(reason to give: why it stays whole, {length} lines)')}")
    return 0


def body(name, lines):
    """A C++ function of exactly `lines` lines."""
    return f"int {name}(int x)\n{{\n" + "    x += 1;\n" * (lines - 4) + "    return x;\n}\n"


# (what the row shows, {file: content}, exceptions, the fault texts expected, each a fragment)
ROWS = [
    ("200 lines pass", {"pgm/a.cpp": body("short_enough", 200)}, {}, []),
    ("201 lines without exception fail", {"pgm/a.cpp": body("too_long", 201)}, {},
     ["too_long has 201 lines (over 200 and not an exception)"]),
    ("201 lines named as an exception pass", {"tsm/a.cpp": body("named", 201)},
     {("tsm/a.cpp", "named"): "a table"}, []),
    ("an exception names the file too", {"tsm/b.cpp": body("named", 201)},
     {("tsm/a.cpp", "named"): "a table"},
     ["named has 201 lines (over 200", "exception tsm/a.cpp named names no function"]),
    ("301 lines fail even as an exception", {"comp/a.cpp": body("way_too_long", 301)},
     {("comp/a.cpp", "way_too_long"): "none"}, ["way_too_long has 301 lines (at most 300"]),
    ("a stale exception fails", {"fitter/a.cpp": body("split_now", 50)},
     {("fitter/a.cpp", "split_now"): "was long"}, ["exception fitter/a.cpp split_now names no function"]),
    ("a source over 2,500 lines fails", {"h/big.h": "".join(body(f"f{i}", 100) for i in range(26))}, {},
     ["h/big.h: 2600 lines"]),
    ("tests, generated sources and other folders are not measured",
     {"pgm/test/a.cpp": body("t", 400), "pgm/b_auto.cpp": body("g", 400), "e2e/a.cpp": body("e", 400)}, {}, []),
    ("a method is measured under its own name",
     {"platform/a.cpp": "struct K { int m(int); };\n" + body("K::m", 250)}, {}, ["m has 250 lines"]),
]


def rows(ctags):
    failed = 0
    with tempfile.TemporaryDirectory(prefix="code_layout_rows-") as scratch:
        for number, (shows, files, exceptions, expected) in enumerate(ROWS):
            root = os.path.join(scratch, str(number))
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            for folder in FOLDERS:
                os.makedirs(os.path.join(root, folder), exist_ok=True)
            faults = judge(root, ctags, exceptions)
            wrong = len(faults) != len(expected) or any(
                not any(e in fault for fault in faults) for e in expected)
            if wrong:
                failed += 1
                print(f"row '{shows}': expected {expected}, found {faults}")
    print(f"{len(ROWS) - failed} of {len(ROWS)} rows as expected")
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 2 and argv[1] in ("--check", "--list", "--rows"):
        ctags = argv[-1]
        if not os.access(ctags, os.X_OK):
            print(f"universal-ctags is not installed ({ctags}): not checked")
            return 77
        if argv[1] == "--rows" and len(argv) == 3:
            return rows(ctags)
        if len(argv) == 4:
            return (check if argv[1] == "--check" else list_long)(argv[2], ctags)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
