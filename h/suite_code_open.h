// Programs run and modules loaded from what a walk opened.  The kernel opens a program handed to
// exec by name, and a module handed to dlopen by name, itself, following every link and checking
// nothing of whose the folders on the way are.  Here the file is opened once through a walk
// (suite_path_walk.h: a run as the superuser passes only folders and links no other user
// controls) and then run (execveat of the descriptor, platform/harnisk's thr_run) or loaded (the
// descriptor's /proc/self/fd path) from that descriptor, so nothing swapped under its name
// afterwards is what runs.
//
// For a run as the superuser the file itself must be one no other user controls too: owned by
// uid 0 and written by no group or other user.  Any other user keeps the kernel's rules.
//
// Internal to the libraries and their stand-ins (suite_common).  Thread-safe.
#pragma once

#include <string>
#include <sys/stat.h>

// Opens the regular file `path` (an absolute path: a relative one, "" or one holding a NUL is
// EINVAL) to run or load it: read-only, close-on-exec.  The descriptor, or -1 with errno (EACCES
// with *refused naming the place and why for a refusal of the superuser's rule).  `info`
// receives what was opened.
int suite_open_code(const std::string& path, std::string* refused = nullptr, struct stat* info = nullptr);

// Loads the module `path` (dlopen with `flags`) from the file suite_open_code opened: the handle,
// or null with *error telling why ("<path>: <reason>").
void* suite_load_module(const std::string& path, int flags, std::string* error = nullptr);
