// Windows base types, error codes and handle calls of the suite's portable platform layer.
// Only what the libraries call is here.  A failing call answers its error code (registry)
// or a null / FALSE result with the code kept for GetLastError (handles and mappings).
#ifndef WINTYPES_H
#define WINTYPES_H

#include <cstddef>
#include <cstdint>

#define WINREG_EXPORT __attribute__((visibility("default")))

typedef unsigned long DWORD;
typedef DWORD* LPDWORD;
typedef long LONG;
typedef int BOOL;
typedef unsigned char BYTE;
typedef BYTE* LPBYTE;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef std::size_t SIZE_T;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* PFILETIME;

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

enum : LONG
{
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_WRITE_FAULT = 29,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_INVALID_ADDRESS = 487,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_KEY_DELETED = 1018,
};

// The error code of the calling thread's last failed handle or mapping call.
WINREG_EXPORT DWORD GetLastError();
WINREG_EXPORT void SetLastError(DWORD code);

// Closes a handle made by CreateFileMappingA.
WINREG_EXPORT BOOL CloseHandle(HANDLE handle);

#endif
