// Whole-file writes of the stand-ins, through the suite's one whole-file writer
// (h/suite_file_replace.h): the text goes to an exclusive temporary file (mode 0600 while
// written) beside the target, is synced and renamed into place, and the folder is synced after
// the rename so that the new file survives a crash.  Any failure up to and including the rename
// removes the temporary file and leaves the target as it was.  The written file keeps the rwx
// bits of the file it replaces (0600 for a new one, less the umask) and belongs to the writer.
// A run as the superuser writes only where no other user controls the place (the writer's walk),
// and the rest is PLATFORM_WRITE_NOT_CREATED.
// It takes part in what steers that writer (its injected failures): a step that fails before
// the folder sync is PLATFORM_WRITE_NOT_WRITTEN (PLATFORM_WRITE_NOT_CREATED when no temporary
// could be made), a failed folder sync PLATFORM_WRITE_NOT_SYNCED.
// PLATFORM_WRITE_NOT_DURABLE marks a file its reader takes at once and deletes (a tool's output
// in a temporary folder); it is written the same way.
//
// Header-only, for the stand-ins' own use (target platform_support, which links the suite's
// helper); the deliverables write through h/suite_file_replace.h.
#pragma once

#include "suite_file_replace.h"

#include <cstddef>
#include <string>

enum PLATFORM_WRITE_RESULT : int
{
    PLATFORM_WRITE_OK = 0,
    PLATFORM_WRITE_NOT_CREATED,  // no temporary file could be made; nothing changed
    PLATFORM_WRITE_NOT_WRITTEN,  // a step up to the rename failed; the target is as it was
    PLATFORM_WRITE_NOT_SYNCED    // the new file is in place, but the folder sync failed
};

enum PLATFORM_WRITE_DURABILITY : int
{
    PLATFORM_WRITE_DURABLE = 0,  // file and folder synced
    PLATFORM_WRITE_NOT_DURABLE   // read at once and deleted by its reader (written the same way)
};

// `fail_folder_sync` makes the last step fail, for the tests of a stand-in's callers: the new
// file is in place, and PLATFORM_WRITE_NOT_SYNCED is answered.
// The bytes are `size` bytes at `data`, or the whole of `text`.
inline PLATFORM_WRITE_RESULT platform_replace_file(SUITE_FILE_REPLACE& file, const void* data, std::size_t size,
                                                   bool fail_folder_sync)
{
    if (!file.open())
        return PLATFORM_WRITE_NOT_CREATED;
    if (file.write(data, size) && file.commit())
        return fail_folder_sync ? PLATFORM_WRITE_NOT_SYNCED : PLATFORM_WRITE_OK;
    return file.failed_step() == SUITE_FILE_REPLACE::STEP_SYNC_FOLDER ? PLATFORM_WRITE_NOT_SYNCED
                                                                      : PLATFORM_WRITE_NOT_WRITTEN;
}
inline PLATFORM_WRITE_RESULT platform_replace_file(const std::string& path, const void* data, std::size_t size,
                                                   bool fail_folder_sync, PLATFORM_WRITE_DURABILITY)
{
    SUITE_FILE_REPLACE file(path, SUITE_FILE_PERMISSIONS{0600, true});
    return platform_replace_file(file, data, size, fail_folder_sync);
}
inline PLATFORM_WRITE_RESULT platform_replace_file(const std::string& path, const std::string& text,
                                                   bool fail_folder_sync = false,
                                                   PLATFORM_WRITE_DURABILITY durability = PLATFORM_WRITE_DURABLE)
{
    return platform_replace_file(path, text.data(), text.size(), fail_folder_sync, durability);
}
// The file `name` of the open folder `folder` (a lock's or a walk's folder(), `shown` its path),
// written there without a walk of its own; a link at `name` is refused (NOT_CREATED).
inline PLATFORM_WRITE_RESULT platform_replace_file(int folder, const std::string& name, const std::string& shown,
                                                   const std::string& text, bool fail_folder_sync = false)
{
    SUITE_FILE_REPLACE file(folder, name, shown, SUITE_FILE_PERMISSIONS{0600, true});
    return platform_replace_file(file, text.data(), text.size(), fail_folder_sync);
}
