#!/usr/bin/env python3
"""Only h/ opens or changes the file system by name.  This check reads what the built objects
import, not how their sources spell a call: no macro, alias, type, pointer, header or library
call hides an import from the linker.

Checked: every object of the libraries the build declares with suite_library (the seven
deliverables, the stand-ins of platform/, the design generator) and of suite_common, as the
build lists them (file_system_imports_objects.txt, written by tools/CMakeLists.txt).  The
objects of tests, fuzz targets, benchmarks and end-to-end runs are not libraries and are not
checked.  h/'s file-system objects (HOME below) are the one place these calls are made.

  file_system_imports.py --check <objects list> <source dir> <library folder>
      fails on an import of a name in FORBIDDEN by an object outside HOME that is not an
      exception; also when the list misses a library the build holds, or an object is missing.
  file_system_imports.py --rows <source dir> <compiler> [flag...]
      the check's own table: each fixture (tools/file_system_imports/*.cpp), compiled into a
      temporary folder that goes with the run, is flagged
      with a name its first line expects ("// flagged: a | b"), or with none ("// flagged:
      nothing").

Also checked, in the same objects: no text of a descriptor's /proc name (DESCRIPTOR_NAMES).  A path
made from a descriptor's number names whatever that number holds when the path is used (another
folder, once the descriptor is closed and its number taken again), and a module loaded by such a
name gives the loader, $ORIGIN and dladdr no real folder; a library neither keeps nor makes one.

Not seen through imports, and so kept otherwise:
  - a raw system call (syscall(SYS_openat, ...)) or inline assembly: the import is `syscall`,
    which std::atomic's waits and the registry's page locks import as well; no library source
    makes a file-system call so (a review keeps it so).
  - a function looked up at run time (dlsym(RTLD_NEXT, "open")): the import is dlsym.
  - a path handed to a child process: the import is the process runner's (thr_run); that an
    outside tool gets only paths in a private folder the run made is kept by its callers.
  - a file an XML document names (an external entity or DTD): kept by the readers, which load
    neither.
  - a socket bound to a name (bind of AF_UNIX): the name is in the address; nothing binds one.
"""

import os
import re
import shutil
import tempfile
import subprocess
import sys

# The objects that make every open and change by name: the walk, the whole-file writer and the
# regular-file reader of h/ (compiled into suite_common).
HOME = {"h/suite_path_walk.cpp", "h/suite_file_replace.cpp", "h/suite_file_read.cpp"}

# Libraries the list must hold, whatever else the build declares.
KNOWN = ["sorbice", "fandle", "vessick", "ombrel", "quessa", "pellory", "nandrel", "design_gen",
         "suite_common", "harnisk", "fennock", "winreg"]

# Imports allowed outside HOME, each with its reason: (source, name pattern, reason).  The
# source is one object's only source (compiled on its own, out of the library's batches).
EXCEPTIONS = [
    ("platform/harnisk/src/thr_run.cpp", r"execveat",
     "the process runner of the base library's stand-in is the one place a child process starts: "
     "an argument vector, no shell, the program opened once through h/ (suite_code_open.h) and "
     "run from that descriptor; its input a pipe, nothing opened by name (a caller hands a tool "
     "only paths in a private folder it made through h/)"),
    ("h/suite_code_open.cpp", r"dlopen",
     "the one module loader: the module opened once through the walk, what the loader opens for "
     "it walked too (suite_code_closure.h), and loaded by the real path the walk reached it by"),
]

# Texts of a descriptor's name in /proc, as a library's object would hold them to make a path.
DESCRIPTOR_NAMES = [b"/proc/self/fd", b"/proc/thread-self/fd", b"/dev/fd/"]
DESCRIPTOR_WHY = "makes a path from a descriptor's /proc name, which names whatever its number holds later"

# Objects whose texts of DESCRIPTOR_NAMES are no path made (source, text, reason): the object
# compiled from the source, alone or in a batch.
DESCRIPTOR_EXCEPTIONS = [
    ("platform/garrowy/src/gen_env.cpp", b"/dev/fd/",
     "the suite root refuses a module's name that is a descriptor's, to give no root from it"),
    ("h/suite_path_walk.cpp", b"/proc/self/fd",
     "the ACL of a folder its user may write and enter but not read is read through the kernel's "
     "link to the descriptor the walk holds (an O_PATH descriptor has no attributes to read): a "
     "link to that folder and no other, made and used in one call, kept by nothing"),
]


def descriptor_names(obj):
    """The texts of DESCRIPTOR_NAMES the object `obj` holds."""
    try:
        with open(obj, "rb") as data:
            content = data.read()
    except OSError:
        return []
    return [name.decode() for name in DESCRIPTOR_NAMES if name in content]


# C names (as imported, unmangled), each group with why it is here.
FORBIDDEN_C = [
    ("opens a file or folder by name (the 64 forms and the checked forms _FORTIFY_SOURCE calls "
     "for an open whose flags are no constant)",
     "open open64 __open_2 __open64_2 creat creat64 fopen fopen64 freopen freopen64 opendir"),
    ("works relative to a folder, or by name when that folder is AT_FDCWD or the name absolute, "
     "which an import cannot tell apart: outside h/ a descriptor handed out by h/ is used instead",
     "openat openat64 __openat_2 __openat64_2 renameat renameat2 unlinkat mkdirat fchmodat "
     "fchownat linkat symlinkat mkfifoat mknodat __xmknodat utimensat futimesat scandirat"),
    ("changes an entry, a file's size, owner, mode or times by name",
     "rename unlink remove mkdir rmdir chmod lchmod chown lchown link symlink truncate truncate64 "
     "mkfifo mknod __xmknod utime utimes lutimes setxattr lsetxattr removexattr lremovexattr"),
    ("makes a temporary by name, or a name for one (a fixed folder others share)",
     "mkstemp mkstemp64 mkstemps mkstemps64 mkostemp mkostemp64 mkostemps mkostemps64 mkdtemp "
     "mktemp tmpfile tmpfile64 tmpnam tmpnam_r tempnam"),
    ("walks or lists folders by name",
     "scandir scandir64 ftw ftw64 nftw nftw64 glob glob64 fts_open"),
    ("opens or removes a named object in a folder all users share (/dev/shm)",
     "shm_open shm_unlink sem_open sem_unlink"),
    ("starts a program, through a shell or by a path", "system popen"),
    ("zlib: opens a file by name", "gzopen gzopen64 gzopen_w"),
    ("OpenSSL: opens a file by name (BIO_s_file: the method BIO_read_filename and "
     "BIO_write_filename, macros over BIO_ctrl, need)", "BIO_new_file BIO_s_file"),
]

# Families of C names taken from what the C library defines (every form it has, the ones a later
# version adds too), each with why: a program started by a path or a descriptor (exec*, and
# posix_spawn with its file actions), and code loaded by name (dlopen: the kernel opens the
# module by name, following links).  The names the library is known to define are the floor, so
# that a library that cannot be read still has them checked.
DERIVED_C = [
    ("starts a program by a path or a descriptor",
     r"f?exec\w*|posix_spawnp?|posix_spawn_file_actions_\w+",
     "execl execle execlp execv execve execvp execvpe execveat fexecve posix_spawn posix_spawnp "
     "posix_spawn_file_actions_addopen posix_spawn_file_actions_addchdir_np "
     "posix_spawn_file_actions_init "
     "posix_spawn_file_actions_destroy posix_spawn_file_actions_adddup2 "
     "posix_spawn_file_actions_addclose posix_spawn_file_actions_addclosefrom_np"),
    ("loads code by name (the kernel opens the module by its name, links followed)",
     r"dl\w*open", "dlopen"),
]


def c_library_names():
    """The names the C library of this process defines (nm -D of it), or [] when it is not found."""
    path = None
    try:
        with open("/proc/self/maps", encoding="utf-8") as maps:
            for line in maps:
                fields = line.split()
                if len(fields) >= 6 and re.search(r"/libc(?:-[\d.]+)?\.so(?:\.\d+)*$", fields[-1]):
                    path = fields[-1]
                    break
    except OSError:
        return []
    if path is None:
        return []
    done = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True)
    if done.returncode != 0:
        return []
    return sorted({line.split()[-1].split("@")[0] for line in done.stdout.splitlines() if line.split()})


# C++ names, demangled, each pattern with why it is here.
_FS = r"^std::(?:experimental::)?filesystem::(?:v1::)?(?:__cxx11::)?"
_XERCES = r"^xercesc_\d+_\d+::"
_NAME = r"(?:char const\*|wchar_t const\*|std::(?:__cxx11::)?basic_string|std::(?:filesystem|experimental)::)"
FORBIDDEN_CXX = [
    ("a file stream opened by name (every stream's open ends in its buffer's)",
     r"^std::(?:__basic_file<[^>]*>|basic_filebuf<.*>)::open\("),
    ("a file stream made or opened with a name (ifstream, ofstream, fstream, their wide forms)",
     r"^std::(?:__cxx11::)?basic_[io]?fstream<.*>::(?:basic_[io]?fstream|open)\(" + _NAME),
    ("std::filesystem: a change by name",
     _FS + r"(?:create_directory|create_directories|create_directory_symlink|create_hard_link|"
     r"create_symlink|copy|copy_file|copy_symlink|remove|remove_all|rename|resize_file|"
     r"permissions)\("),
    ("std::filesystem: a file's times set by name", _FS + r"last_write_time\(.*chrono"),
    ("std::filesystem: a folder opened by name to list it",
     _FS + r"(?:recursive_)?directory_iterator::(?:recursive_)?directory_iterator\(" + _NAME),
    ("xerces: a local file written or read by name",
     _XERCES + r"(LocalFileFormatTarget|LocalFileInputSource|URLInputSource|BinFileInputStream)::\1\("),
    ("xerces: a file opened by the platform layer or by a URL",
     _XERCES + r"(?:XMLPlatformUtils::openFile(?:ToWrite)?|XMLURL::makeNewStream)\("),
    ("xerces: a document parsed by its system id (a name) in place of an input source",
     _XERCES + r"\w+::(?:parse|parseFirst|loadGrammar)\((?:char|char16_t|unsigned short) const\*"),
]
# Not listed, each with why: stat, lstat, fstatat, statx, access, faccessat, readlink(at),
# realpath and std::filesystem's status, exists, canonical look at a name and neither open nor
# change it; fdopen, fdopendir, gzdopen, BIO_new_fd, fchmod, futimens, ftruncate work on a
# descriptor; syscall: see above.

C_NAMES = {}
for why, names in FORBIDDEN_C:
    for name in names.split():
        C_NAMES[name] = why
_LIBRARY_NAMES = c_library_names()
for why, pattern, floor in DERIVED_C:
    for name in floor.split() + [name for name in _LIBRARY_NAMES if re.fullmatch(pattern, name)]:
        C_NAMES[name] = why
CXX_PATTERNS = [(why, re.compile(pattern)) for why, pattern in FORBIDDEN_CXX]


def imports(objects):
    """{object: [(raw name, demangled name)]} of what each object imports."""
    result = {obj: [] for obj in objects}
    raw = {}
    chunk = 200
    for i in range(0, len(objects), chunk):
        part = objects[i:i + chunk]
        out = subprocess.run(["nm", "--undefined-only", "--print-file-name", "--portability"] + part,
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            # "<object>: <name> U" (one object: no file name is printed by some nm versions)
            head, sep, rest = line.rpartition(": ")
            obj = head if sep and head in result else part[0]
            fields = (rest if sep else line).split()
            if fields:
                raw.setdefault(obj, []).append(fields[0])
    mangled = sorted({name for names in raw.values() for name in names if name.startswith("_Z")})
    plain = {}
    if mangled:
        out = subprocess.run(["c++filt"], input="\n".join(mangled) + "\n", check=True, capture_output=True,
                             text=True).stdout.splitlines()
        plain = dict(zip(mangled, out))
    for obj, names in raw.items():
        result[obj] = [(name, plain.get(name, name)) for name in names]
    return result


def flagged(name, demangled):
    """Why `name` opens or changes the file system by name, or None."""
    if name in C_NAMES:
        return C_NAMES[name]
    for why, pattern in CXX_PATTERNS:
        if pattern.search(demangled):
            return why
    return None


def sources_of(obj, build_dir, source_dir):
    """The sources (relative to the tree) compiled into `obj`."""
    if "/Unity/" in obj:
        unity = obj[:-2] if obj.endswith(".o") else obj
        try:
            with open(unity, encoding="utf-8") as text:
                found = re.findall(r'#include "([^"]+)"', text.read())
        except OSError:
            return []
        return [os.path.relpath(path, source_dir) for path in found]
    # <build>/<folder>/CMakeFiles/<target>.dir/<source relative to the folder>.o
    relative = os.path.relpath(obj, build_dir)
    match = re.match(r"^(?:(.*)/)?CMakeFiles/[^/]+\.dir/(.*)\.o$", relative)
    if not match:
        return [relative]
    return [os.path.normpath(os.path.join(match.group(1) or "", match.group(2)))]


def excepted(sources, name):
    for source, pattern, _ in EXCEPTIONS:
        if sources == [source] and re.fullmatch(pattern, name):
            return True
    return False


def check(list_file, source_dir, library_folder):
    build_dir = os.path.dirname(os.path.abspath(list_file))
    by_library = {}
    with open(list_file, encoding="utf-8") as text:
        for line in text:
            if "\t" in line:
                library, obj = line.rstrip("\n").split("\t", 1)
                obj = os.path.normpath(obj) if obj else obj
                # A precompiled header is listed with the objects; it is no object.
                if obj.endswith(".o"):
                    by_library.setdefault(library, []).append(obj)
    problems = []
    for library in KNOWN:
        if not by_library.get(library):
            problems.append(f"the list names no object of {library}")
    # Every shared library the build makes is one whose objects are checked.
    for entry in sorted(os.listdir(library_folder)):
        match = re.fullmatch(r"lib(.+)\.so", entry)
        if match and match.group(1) not in by_library:
            problems.append(f"{entry} is built but its objects are not in the list")
    objects = sorted({obj for objs in by_library.values() for obj in objs})
    missing = [obj for obj in objects if not os.path.isfile(obj)]
    problems += [f"object not built: {obj}" for obj in missing]
    found = imports([obj for obj in objects if obj not in missing]) if objects else {}
    outside = []
    home_seen = False
    for obj in sorted(found):
        sources = sources_of(obj, build_dir, source_dir)
        if sources and all(source in HOME for source in sources):
            home_seen = home_seen or any(flagged(name, demangled) for name, demangled in found[obj])
            continue
        for name, demangled in found[obj]:
            why = flagged(name, demangled)
            if why and not excepted(sources, name):
                outside.append(f"{', '.join(sources)}: {demangled} ({why})")
        for text in descriptor_names(obj):
            if not any(source in sources and text.encode() == name for source, name, _ in DESCRIPTOR_EXCEPTIONS):
                outside.append(f"{', '.join(sources)}: \"{text}\" ({DESCRIPTOR_WHY})")
    # The walk's own opens are seen, or the imports were not read at all (objects nm cannot read).
    if not home_seen:
        problems.append("no open of h/'s own objects was seen: their imports could not be read")
    print(f"{len(objects)} objects of {len(by_library)} libraries checked")
    for problem in problems + outside:
        print(problem)
    return 1 if problems or outside or not objects else 0


def rows(source_dir, objects):
    found = imports(objects)
    failures = 0
    for obj in objects:
        source = os.path.join(source_dir, "tools", "file_system_imports", os.path.basename(obj)[:-len(".o")])
        with open(source, encoding="utf-8") as text:
            first = text.readline()
        match = re.match(r"^// flagged: (.*)$", first.strip())
        if not match:
            print(f"{source}: no \"// flagged:\" line")
            failures += 1
            continue
        got = sorted({demangled for name, demangled in found[obj] if flagged(name, demangled)} |
                     set(descriptor_names(obj)))
        wanted = match.group(1).strip()
        if wanted == "nothing":
            ok = not got
        else:
            # "a | b": an import named a or b (a C++ name: one holding it).
            alternatives = [alt.strip() for alt in wanted.split("|")]
            ok = any(g == alt or ("::" in alt and alt in g) for g in got for alt in alternatives)
        print(f"{'ok  ' if ok else 'FAIL'} {os.path.basename(source)}: flagged {got or 'nothing'}")
        failures += 0 if ok else 1
    if not objects:
        print("no fixture objects")
        failures += 1
    return 1 if failures else 0


def rows_compiled(source_dir, compiler, flags):
    """The rows, each fixture compiled here into a private temporary folder that goes with the run:
    no object that opens by name is left in the build tree for the check itself to find."""
    fixtures = os.path.join(source_dir, "tools", "file_system_imports")
    sources = sorted(name for name in os.listdir(fixtures) if name.endswith(".cpp"))
    with tempfile.TemporaryDirectory(prefix="file_system_imports_") as scratch:
        objects = []
        for name in sources:
            obj = os.path.join(scratch, name + ".o")
            command = [compiler, "-std=c++20", "-O2", "-fPIC", "-I", os.path.join(source_dir, "h"), *flags,
                       "-c", os.path.join(fixtures, name), "-o", obj]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0:
                print(f"FAIL {name}: does not compile\n{done.stderr}")
                return 1
            objects.append(obj)
        return rows(source_dir, objects)


def main(argv):
    for tool in ("nm", "c++filt"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed: not checked")
            return 77
    if len(argv) == 5 and argv[1] == "--check":
        return check(argv[2], argv[3], argv[4])
    if len(argv) >= 4 and argv[1] == "--rows":
        return rows_compiled(argv[2], argv[3], argv[4:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
