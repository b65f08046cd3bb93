// The registry, as a file-backed key store.
//
// Keys form one tree under the predefined roots; names are compared without regard to
// ASCII case and keep the case they were created with.  Every value is (name, type,
// bytes); the default value has the empty name.  Subkeys are enumerated in the order of
// their upper-cased names.
//
// The store is one file: the path in the environment variable TORVANE_REGISTRY when it
// is set and not empty, else ".torvane/registry" in the user's home folder (the folder is
// created with mode 0700; without a home folder every call answers ERROR_ACCESS_DENIED).
// The store path is walked one step at a time from an opened folder, its symbolic links
// followed, and the lock, the read and the write work in the folder that walk opened.  A run as
// the superuser uses only a store that no other user controls the way to: every folder on the
// way belongs to the superuser and no one else may write it (a sticky one such as /tmp: each
// entry met belongs to the superuser), and every link followed is the superuser's.  Any other
// store (a user's HOME kept by a run as root, a user's link in it) is refused before anything is
// made, read or written: every call answers ERROR_ACCESS_DENIED and posts an error naming the
// place, whose it is, and that the run must be made as its owner or HOME (TORVANE_REGISTRY)
// pointed at a folder of the superuser's.  A run as any other user is bound by the file
// system's permissions alone.
// Each call reads the file under an exclusive lock, waiting while another process holds it;
// a call that has to wait first posts an info (294001) naming the store and its lock file.
// The lock guards the file the store path's symbolic links end at ("<that file>.lock", kept),
// so that every path to one store meets one lock; a change is refused with ERROR_WRITE_FAULT
// when the lock file was removed or replaced while the call held it (another process may then
// have changed the store).  A change is written to a temporary file beside the store (mode
// 0600), synced and renamed over it, and the folder is synced after the rename, so that a
// failed write never leaves a half-written store and a crash right after a change cannot lose
// it.  A store file that cannot be parsed is never overwritten: calls then answer
// ERROR_REGISTRY_CORRUPT.
//
// Threads: calls are serialised within the process; processes are serialised by the lock.
// Limits: key name components of at most 255 characters, value names of at most 16383,
// value data of at most 1 MiB, a store file of at most 64 MiB.
#ifndef WINREG_H
#define WINREG_H

#include "wintypes.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

enum : DWORD
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,

    REG_OPTION_NON_VOLATILE = 0,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,

    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// Opens an existing key below `key` (an empty or null subkey opens `key` itself).
WINREG_EXPORT LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD options, REGSAM access, PHKEY result);
// Opens a key below `key`, creating it and every missing key on its path.
WINREG_EXPORT LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD reserved, LPSTR key_class, DWORD options,
                                   REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                   LPDWORD disposition);
// Reads a value: its type into *type, its bytes into data (when given) and their count into
// *size; ERROR_MORE_DATA with the needed count when *size is too small.
WINREG_EXPORT LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD size);
// Writes a value of `size` bytes, replacing any value of that name.
WINREG_EXPORT LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Name of subkey `index` of `key`: *name_size holds the buffer's size in characters and
// receives the name's length (without terminator); ERROR_NO_MORE_ITEMS past the last one.
WINREG_EXPORT LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                 LPSTR key_class, LPDWORD class_size, PFILETIME last_write);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
WINREG_EXPORT LONG RegDeleteKeyA(HKEY key, LPCSTR subkey);
WINREG_EXPORT LONG RegDeleteValueA(HKEY key, LPCSTR name);
WINREG_EXPORT LONG RegCloseKey(HKEY key);

#endif
