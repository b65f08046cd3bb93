// Test interface of the registry store and the private mappings.  Not for library code.
#ifndef WINREG_TEST_H
#define WINREG_TEST_H

#include "wintypes.h"

#include <functional>
#include <string>

// Uses this store file from now on (empty: back to TORVANE_REGISTRY or the default), and frees
// the store kept as last read, so that the next call reads the file afresh.
WINREG_EXPORT void winreg_test_set_store_file(const std::string& path);
// The store file in use.
WINREG_EXPORT std::string winreg_test_get_store_file();
// While set, syncing the store's folder after a new store was renamed into place fails: the
// call that changed the store answers ERROR_WRITE_FAULT (with the new store in place).
WINREG_EXPORT void winreg_test_fail_folder_sync(bool fail);

// Runs `hook` (empty: none) in each call that changed the store, with the store locked, just
// before the change is written; the hook may not call the registry.
WINREG_EXPORT void winreg_test_before_save(std::function<void()> hook);

// Number of mappings whose memory is still held.
WINREG_EXPORT std::size_t winreg_test_live_mappings();
// Whether the memory of a live view is locked and left out of core dumps.
WINREG_EXPORT bool winreg_test_view_is_protected(LPCVOID view);

#endif
