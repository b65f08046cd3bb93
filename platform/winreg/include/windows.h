// The Windows calls of the suite's portable platform layer.
#ifndef WINDOWS_H
#define WINDOWS_H

#include "memoryapi.h"
#include "winreg.h"
#include "wintypes.h"

#endif
