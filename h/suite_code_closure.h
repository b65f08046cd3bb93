// What the kernel and the loader open to run a program or load a module, walked before any of it
// runs.  A file the superuser runs or loads is one of many: the kernel opens a script's
// interpreter (and that one's, when it is a script too) and an ELF program's interpreter (its
// PT_INTERP) by name, and the loader opens each library an object needs (DT_NEEDED) by searching
// folders.  Each of them is reached here by a walk (suite_path_walk.h: every folder and link on
// the way one no other user controls) and must itself be a file of the superuser that no group or
// other user may write; every folder the loader searches before the one it finds a library in
// must pass the walk too (a folder that does not exist passes when its nearest existing folder
// does: no one else may make it).
//
// The loader's search, as this system's loader makes it (for each needed name without '/'):
//   - DT_RPATH of the object that needs it, then of the objects that led to it up to the program
//     (an object with DT_RUNPATH contributes no DT_RPATH); for a module, those of the object that
//     loads it and of the program, read from the process's own loaded objects;
//   - LD_LIBRARY_PATH as this process's environment holds it (a child gets the same environment,
//     but for a program the superuser runs, which the tool runner starts without it);
//   - DT_RUNPATH of the object itself;
//   - the loader's cache (/etc/ld.so.cache, read here: every entry for the name and this machine's
//     kind of object), unless the object says DF_1_NODEFLIB;
//   - when the cache has none, the default folders (the multiarch folders, then /lib and /usr/lib).
// In each folder the glibc-hwcaps sub-folders are tried before the folder itself; every one that
// holds the name is taken (the loader takes the first its processor supports).  $ORIGIN (also
// ${ORIGIN}) in a path is the folder of the object that names it, as the loader reached it; a path
// holding another substitution ($LIB, $PLATFORM) is refused rather than guessed.  A name holding
// '/' is opened as it is.  A library of a wrong class or machine is passed over, as the loader
// passes it over.  For a program, LD_PRELOAD (not for the superuser's, as above) and
// /etc/ld.so.preload name libraries too, and the
// cache and the preload list are files the loader opens.  For a module, a needed name that an
// object already loaded in this process answers (by its file's name) is not opened again.  A
// name found nowhere passes: the loader then refuses the load, and nothing runs.
//
// What a program or interpreter opens by its own choosing once it runs (a library it loads itself,
// the program `env` starts) is not followed: only what the kernel and the loader open for it.
//
// Internal to the libraries and their stand-ins (suite_common).  Thread-safe.
#pragma once

#include <string>
#include <vector>

enum class SUITE_CODE_KIND
{
    PROGRAM,  // run by the kernel (a script or an ELF program)
    MODULE    // loaded into this process by the loader
};

// For a run as the superuser: "" when every file the kernel and the loader open for the code at
// `path` (a real path, as a walk reached it; `fd` the file opened for reading) lies where no
// other user controls it, else why not, naming the file or folder.  "" for any other user.
// `opened` (when given, for any user) receives the files found that the kernel and the loader
// would open beside `path`, as the walks reached them, up to a refusal.
std::string suite_code_closure_refused(const std::string& path, int fd, SUITE_CODE_KIND kind,
                                       std::vector<std::string>* opened = nullptr);
