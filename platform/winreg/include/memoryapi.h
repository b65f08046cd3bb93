// Private page-file mappings, for secrets such as encryption keys.
//
// CreateFileMappingA supports what the suite uses: no file (INVALID_HANDLE_VALUE), no
// name, PAGE_READWRITE (SEC_COMMIT allowed), at most 1 MiB.  The memory is zeroed, locked
// in RAM (mlock: a mapping that cannot be locked is refused with ERROR_NOT_ENOUGH_MEMORY),
// left out of core dumps (MADV_DONTDUMP) and of child processes (MADV_DONTFORK).  Views
// are the mapping's memory itself (offset 0 only).  When the mapping's handle is closed
// and its last view unmapped, the memory is wiped (explicit_bzero), unlocked and released.
#ifndef MEMORYAPI_H
#define MEMORYAPI_H

#include "wintypes.h"

enum : DWORD
{
    PAGE_READONLY = 0x02,
    PAGE_READWRITE = 0x04,
    SEC_COMMIT = 0x8000000,

    FILE_MAP_WRITE = 0x0002,
    FILE_MAP_READ = 0x0004,
    FILE_MAP_ALL_ACCESS = 0xF001F,
};

// A new mapping, or null (GetLastError tells why).
WINREG_EXPORT HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                        DWORD size_high, DWORD size_low, LPCSTR name);
// A view of `bytes` bytes (0: the whole mapping) at `offset`; null on failure.
WINREG_EXPORT LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                                   SIZE_T bytes);
WINREG_EXPORT BOOL UnmapViewOfFile(LPCVOID view);
// The memory is not backed by a file: succeeds for any address inside a live view.
WINREG_EXPORT BOOL FlushViewOfFile(LPCVOID address, SIZE_T bytes);

#endif
