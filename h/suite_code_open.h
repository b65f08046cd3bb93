// Programs run and modules loaded from what a walk opened.  The kernel opens a program handed to
// exec by name, and a module handed to dlopen by name, itself, following every link and checking
// nothing of whose the folders on the way are.  Here the file is opened once through a walk
// (suite_path_walk.h: a run as the superuser passes only folders and links no other user
// controls).  A program is then run from that descriptor (execveat, platform/harnisk's thr_run),
// so nothing swapped under its name afterwards is what runs.  A module is loaded by the path the
// walk reached it by, its links followed (SUITE_PATH_WALK::path()): the loader, its $ORIGIN,
// dladdr and whatever follows from the module's name see the real folders, and for the
// superuser no other user may change any of them.
//
// For a run as the superuser the file itself must be one no other user controls too
// (suite_path_walk_file: owned by uid 0 and written by no group or other user), and so must
// everything the kernel or the loader opens for it (a script's interpreters, an ELF program's
// interpreter, every library needed, and the folders searched for them: suite_code_closure.h),
// checked before any of it runs.  Any other user keeps the kernel's rules.
//
// Internal to the libraries and their stand-ins (suite_common).  Thread-safe.
#pragma once

#include <string>
#include <sys/stat.h>

// Opens the regular file `path` (an absolute path: a relative one, "" or one holding a NUL is
// EINVAL) to run it: only for that (O_PATH), close-on-exec, so that a program its user may
// execute but not read runs; for the superuser, what the kernel and the loader open to run it is
// walked first.  The descriptor, or -1 with errno (EACCES
// with *refused naming the place and why for a refusal of the superuser's rule).  `info`
// receives what was opened.
int suite_open_code(const std::string& path, std::string* refused = nullptr, struct stat* info = nullptr);

// Loads the module `path` (dlopen with `flags`) once suite_open_code has opened it (and, for the
// superuser, walked what the loader opens for it), by the real path it was reached by: the
// handle, or null with *error telling why ("<path>: <reason>").
void* suite_load_module(const std::string& path, int flags, std::string* error = nullptr);
