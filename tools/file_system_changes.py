#!/usr/bin/env python3
"""Every change that the libraries and their stand-ins make to the file system goes through the
walk and the whole-file writer of h/ (suite_path_walk.h, suite_file_replace.h), which work
relative to a folder they opened.  This check lists each call in their sources that changes the
file system by name instead, and fails when there is any.

Counted: an open for writing, creating, appending or truncating (open, creat, and the *at forms
given AT_FDCWD); std::ofstream / std::fstream on a name; fopen / freopen with "w", "a" or "+" (or
a mode that is no literal); rename, unlink, remove (of a file, not the algorithm), mkdir, rmdir,
chmod, chown, lchown, truncate, link, symlink, mkfifo, mknod, mkstemp, mkostemp, mkdtemp and
their suffix forms; the std::filesystem calls that change things.  Not counted: comments and
string literals, members of other classes (FIO_FILE_SYSTEM::rename), declarations, and the *at
calls relative to an open folder.

Scanned: the sources under pgm, tsm, comp, fitter and platform, and of the installed design
generator (tools/design_gen), outside tests, fuzz targets, benchmarks, the build's own tools and
end-to-end tests (h/ holds the one way itself).

  file_system_changes.py --check [root]   lists the calls found; fails on any not excepted below
  file_system_changes.py --rows           the check's own table of cases
"""

import os
import re
import sys
import tempfile

SCANNED = ("pgm", "tsm", "comp", "fitter", "platform", "tools/design_gen")
SKIPPED_FOLDERS = {"test", "tests", "fuzz", "bench", "tools", "e2e"}
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".inc")

# Calls allowed by name, each with its reason: (path from the root, call, reason).
EXCEPTIONS = [
]

# Calls that change the file system through a name, as free functions, with their arity: a
# function of the same name with other arguments (std::remove of <algorithm>) is another one.
BY_NAME = {
    "rename": 2, "unlink": 1, "remove": 1, "mkdir": 2, "rmdir": 1, "chmod": 2, "chown": 3,
    "lchown": 3, "truncate": 2, "link": 2, "symlink": 2, "mkfifo": 2, "mknod": 3, "creat": 2,
    "mkstemp": 1, "mkstemps": 2, "mkostemp": 2, "mkostemps": 3, "mkdtemp": 1, "utime": 2,
    "utimes": 2,
}
# The *at forms: by name only when given AT_FDCWD.
AT_FORMS = {
    "openat", "renameat", "renameat2", "unlinkat", "mkdirat", "fchmodat", "fchownat", "linkat",
    "symlinkat", "mkfifoat", "mknodat", "utimensat",
}
FILESYSTEM_CHANGES = {
    "create_directory", "create_directories", "remove", "remove_all", "rename", "copy",
    "copy_file", "copy_symlink", "create_symlink", "create_directory_symlink", "create_hard_link",
    "permissions", "resize_file", "last_write_time",
}
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
# Words after which a name followed by "(" is called, not declared.
CALLING_WORDS = {"return", "case", "else", "do", "throw", "co_return", "and", "or", "not", "co_await"}


def blank(text):
    """The text with comments blanked and the insides of string and character literals blanked,
    every offset kept; and the same with only the comments blanked."""
    code = list(text)
    bare = list(text)
    i, n = 0, len(text)

    def wipe(start, end, keep_quotes, both):
        for k in range(start, end):
            if text[k] == "\n":
                continue
            if keep_quotes and (k == start or k == end - 1):
                continue
            code[k] = " "
            if both:
                bare[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            wipe(i, end, False, True)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            wipe(i, end, False, True)
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren] if open_paren >= 0 else ""
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if open_paren < 0 or end < 0 else end + len(delimiter) + 2
            wipe(i + 1, end, True, False)
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()) and i + 1 < n and text[i + 1].isalnum():
                i += 1  # a digit separator
                continue
            k = i + 1
            while k < n and text[k] != c and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            end = min(k + 1, n)
            wipe(i, end, True, False)
            i = end
        else:
            i += 1
    return "".join(code), "".join(bare)


def arguments(code, open_paren):
    """The text between the parenthesis at `open_paren` and its match, and the top-level commas."""
    depth, k, commas = 0, open_paren, 0
    while k < len(code):
        if code[k] in "([{":
            depth += 1
        elif code[k] in ")]}":
            depth -= 1
            if depth == 0:
                return code[open_paren + 1:k], commas
        elif code[k] == "," and depth == 1:
            commas += 1
        k += 1
    return code[open_paren + 1:], commas


def called(code, start):
    """True when the name starting at `start` is called as a free function: not a member
    (".", "->"), not qualified by anything but "std::" or "::", and not declared."""
    k = start
    if code[max(0, k - 2):k] == "::":
        k -= 2
        q = k
        while q > 0 and (code[q - 1].isalnum() or code[q - 1] == "_"):
            q -= 1
        qualifier = code[q:k]
        if qualifier not in ("", "std"):
            return False
        k = q
    j = k
    while j > 0 and code[j - 1] in " \t\n":
        j -= 1
    before = code[j - 1] if j > 0 else ""
    if before == "." or code[max(0, j - 2):j] == "->":
        return False
    if before.isalnum() or before == "_":
        w = j
        while w > 0 and (code[w - 1].isalnum() or code[w - 1] == "_"):
            w -= 1
        return code[w:j] in CALLING_WORDS
    if before and before in "*&~" and code[max(0, j - 2):j] not in ("&&",):
        return False
    return True


def qualified(code, start):
    """True when the name at `start` is written "::name" or "std::name"."""
    return code[max(0, start - 2):start] == "::"


CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
STREAM_DECLARED = re.compile(r"\b(?:std::)?(?:o?fstream|basic_o?fstream\s*<[^;{}()]*>)\s*([*&]?)\s*([A-Za-z_]\w*)\s*([({;=])")
STREAM_MADE = re.compile(r"\b(?:std::)?(?:o?fstream|basic_o?fstream\s*<[^;{}()]*>)\s*[({]")
FILESYSTEM_CALL = re.compile(r"\b(?:std::)?(?:filesystem|experimental::filesystem)::(\w+)\s*\(")
FILESYSTEM_ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:std::)?(?:experimental::)?filesystem\s*;")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def stream_members(text):
    """The file streams that `text` (a header) declares without opening them: members that a
    source opens later."""
    code, _ = blank(text)
    return {m.group(2) for m in STREAM_DECLARED.finditer(code) if not m.group(1) and m.group(3) == ";"}


def scan_text(text, members=frozenset()):
    """(line, call) of every change by name in one source text; `members` are file streams that
    headers declare."""
    code, bare = blank(text)
    found = []
    # Names this source declares itself (a member remove(), a helper link()): called unqualified,
    # they are its own.
    own = {m.group(1) for m in CALL.finditer(code)
           if (m.group(1) in BY_NAME or m.group(1) in ("open", "fopen")) and not called(code, m.start(1))
           and not qualified(code, m.start(1))}
    for match in CALL.finditer(code):
        name = match.group(1)
        start = match.start(1)
        paren = match.end() - 1
        if name in ("open", "openat", "creat", "fopen", "freopen") or name in BY_NAME or name in AT_FORMS:
            if not called(code, start) or (name in own and not qualified(code, start)):
                continue
            args, commas = arguments(code, paren)
            if name in BY_NAME and (commas + 1 != BY_NAME[name] or not args.strip()):
                continue
            if name in ("open",) and not WRITE_FLAGS.search(args):
                continue
            if name in AT_FORMS:
                first = args.split(",", 1)[0].strip()
                if first != "AT_FDCWD":
                    continue
                if name == "openat" and not WRITE_FLAGS.search(args):
                    continue
            if name in ("fopen", "freopen"):
                literal, _ = arguments(bare, paren)
                mode = literal.split(",")[1].strip() if commas >= 1 else ""
                if re.fullmatch(r'"[^"wa+]*"', mode):
                    continue  # read only
            found.append((line_of(text, start), name))
    # File streams that write, made on a name: at once, or opened later by name.
    opened_later = set(members)
    for match in STREAM_DECLARED.finditer(code):
        pointer, variable, follows = match.groups()
        if pointer:
            continue  # a reference or pointer to a stream made elsewhere
        if follows in "({":
            args, _ = arguments(code, match.end() - 1)
            if args.strip():
                found.append((line_of(text, match.start()), "std::ofstream on a name"))
        elif follows == ";":
            opened_later.add(variable)
    for match in STREAM_MADE.finditer(code):
        # A stream made without a variable: std::ofstream(path)
        args, _ = arguments(code, match.end() - 1)
        preceding = code[max(0, match.start() - 1):match.start()]
        if args.strip() and not re.match(r"\w", preceding):
            line = line_of(text, match.start())
            if (line, "std::ofstream on a name") not in found:
                found.append((line, "std::ofstream on a name"))
    for variable in opened_later:
        for match in re.finditer(r"\b" + re.escape(variable) + r"\s*\.\s*open\s*\(", code):
            found.append((line_of(text, match.start()), "std::ofstream on a name"))
    aliases = set(FILESYSTEM_ALIAS.findall(code))
    for match in FILESYSTEM_CALL.finditer(code):
        if match.group(1) in FILESYSTEM_CHANGES:
            found.append((line_of(text, match.start()), "std::filesystem::" + match.group(1)))
    for alias in aliases:
        for match in re.finditer(r"\b" + re.escape(alias) + r"::(\w+)\s*\(", code):
            if match.group(1) in FILESYSTEM_CHANGES:
                found.append((line_of(text, match.start()), "std::filesystem::" + match.group(1)))
    return sorted(set(found))


def sources(root):
    for top in SCANNED:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def check(root):
    excepted = {(path, call) for path, call, _ in EXCEPTIONS}
    failures = []
    texts = {}
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            texts[path] = source.read()
    if not texts:
        print(f"no source found under {root}: nothing was checked")
        return 1
    members = set()
    for path, text in texts.items():
        if path.endswith((".h", ".hpp")):
            members |= stream_members(text)
    for path, text in texts.items():
        relative = os.path.relpath(path, root)
        for line, call in scan_text(text, members):
            if (relative, call) not in excepted:
                failures.append(f"{relative}:{line}: {call}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} change(s) of the file system by name: make each through h/ "
              "(suite_path_walk.h, suite_file_replace.h), relative to the folder a walk opened")
        return 1
    print("no change of the file system by name")
    return 0


# The check's own cases: a source text and the calls it must find.
ROWS = [
    ("a truncating stream on a name", 'void f(const std::string& p) { std::ofstream out(p, std::ios::trunc); }',
     ["std::ofstream on a name"]),
    ("a stream opened by name later", "void f() { std::ofstream out; out.open(path); }", ["std::ofstream on a name"]),
    ("a stream made on a name in place", "void f() { write(std::ofstream(path)); }", ["std::ofstream on a name"]),
    ("a stream passed in is none", "bool f(std::ofstream* out, std::ofstream& o);", []),
    ("fopen to write", 'FILE* f = std::fopen(name, "wb");', ["fopen"]),
    ("fopen to append", 'FILE* f = fopen(name, "a");', ["fopen"]),
    ("fopen to update", 'FILE* f = fopen(name, "r+");', ["fopen"]),
    ("fopen with a mode of no literal", "FILE* f = fopen(name, mode);", ["fopen"]),
    ("fopen to read is none", 'FILE* f = fopen("/proc/self/smaps", "r");', []),
    ("open to write", "int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);", ["open"]),
    ("open to read is none", "int fd = ::open(path, O_RDONLY);", []),
    ("openat relative to the current folder", "int fd = openat(AT_FDCWD, p, O_RDWR | O_CREAT, 0600);", ["openat"]),
    ("openat relative to an open folder is none", "int fd = ::openat(folder, p, O_RDWR | O_CREAT, 0600);", []),
    ("renameat relative to open folders is none", "::renameat(a, from, b, to);", []),
    ("unlinkat by name", "unlinkat(AT_FDCWD, p, 0);", ["unlinkat"]),
    ("a function of its own of the same name is none",
     "std::uint32_t link(int a, int b, int c); void f() { link(1, 2, 3); remove(); }", []),
    ("a member calling its namesake is none",
     "struct S { static bool remove(const char* p); static bool remove(const std::string& p) { return remove(p.c_str()); } };",
     []),
    ("rename, unlink, remove, rmdir, mkdir",
     "::rename(a, b); ::unlink(a); std::remove(a.c_str()); rmdir(d); if (mkdir(d, 0700) == 0) {}",
     ["mkdir", "remove", "rename", "rmdir", "unlink"]),
    ("chmod, chown, truncate", "chmod(p, 0600); ::chown(p, 0, 0); truncate(p, 0);", ["chmod", "chown", "truncate"]),
    ("the temporaries", "mkstemp(t); ::mkostemp(t, O_CLOEXEC); mkdtemp(t); mkstemps(t, 4);",
     ["mkdtemp", "mkostemp", "mkstemp", "mkstemps"]),
    ("the algorithm remove is none", "v.erase(std::remove(v.begin(), v.end(), x), v.end());", []),
    ("members and other classes' functions are none",
     "file.open(); out->remove(x); FIO_FILE_SYSTEM::rename(a, b); stream.open(name, true);", []),
    ("declarations are none", "static bool rename(const char* from, const char* to); bool remove(const char* p);", []),
    ("descriptor forms are none", "fchmod(fd, 0600); ftruncate(fd, 0); fsync(fd);", []),
    ("std::filesystem changes", "std::filesystem::remove_all(p); std::filesystem::create_directories(p);",
     ["std::filesystem::create_directories", "std::filesystem::remove_all"]),
    ("a namespace alias of std::filesystem", "namespace fs = std::filesystem; void f() { fs::rename(a, b); }",
     ["std::filesystem::rename"]),
    ("std::filesystem queries are none", "std::filesystem::exists(p); std::filesystem::path(p).parent_path();", []),
    ("comments are none", "// std::ofstream out(path); ::unlink(p);\n/* rename(a, b); */ int x;", []),
    ("string literals are none", 'const char* s = "::unlink(p); std::ofstream out(path)"; const char c = \'(\';', []),
    ("raw string literals are none", 'const char* s = R"x(rename(a, b); )x";', []),
    ("a call after a comment and a string still counts", '// a note\nconst char* s = "x"; ::unlink(s);', ["unlink"]),
]


def rows():
    failures = 0
    for name, text, expected in ROWS:
        got = sorted(call for _, call in scan_text(text))
        if got != sorted(expected):
            print(f"FAILED {name}: found {got}, expected {sorted(expected)}")
            failures += 1
    # The whole check over a tree: a call by name added to a stand-in fails it; the same call in
    # a comment, in a string or in a test does not; a stream member a header declares and a
    # source opens by name is found across the two.
    cases = [
        ("a tree with no call passes", {"platform/x/src/a.cpp": "int f() { return 0; }\n"}, False),
        ("a note about a call passes",
         {"platform/x/src/b.cpp": '// std::remove(p)\nconst char* t = "rename(a, b)";\n'}, False),
        ("a test's own call passes", {"platform/x/src/c.cpp": "int c();\n",
                                      "platform/x/test/c_test.cpp": "void f() { ::unlink(p); }\n"}, False),
        ("a tree with no source fails: nothing was checked", {"README.md": "text\n"}, True),
        ("a stand-in's call fails the check", {"platform/x/src/d.cpp": "void f() { ::unlink(p); }\n"}, True),
        ("a header's stream member alone passes", {"pgm/h/e.h": "struct E { std::ofstream m_file; };\n"}, False),
        ("a header's stream member opened by name fails the check",
         {"pgm/h/e.h": "struct E { std::ofstream m_file; void f(); };\n",
          "pgm/x/e.cpp": "void E::f() { m_file.open(m_name); }\n"}, True),
    ]
    for name, files, fails in cases:
        with tempfile.TemporaryDirectory() as root:
            for relative, text in files.items():
                path = os.path.join(root, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as source:
                    source.write(text)
            with open(os.devnull, "w") as quiet:
                saved, sys.stdout = sys.stdout, quiet
                try:
                    failed = check(root) != 0
                finally:
                    sys.stdout = saved
            if failed != fails:
                print(f"FAILED {name}")
                failures += 1
    total = len(ROWS) + len(cases)
    print(f"{total - failures} of {total} cases as expected")
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "--rows":
        return rows()
    if len(argv) >= 2 and argv[1] == "--check":
        root = argv[2] if len(argv) >= 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        return check(os.path.abspath(root))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
