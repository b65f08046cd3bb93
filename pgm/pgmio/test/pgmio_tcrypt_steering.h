// Steering of the encryption tool's stand-in (test/tcrypt/tcrypt_double.cpp) by its TCRYPT_*
// variables.  A tool run by the superuser gets none of the caller's environment, so each change
// is also written to "tcrypt.steer" beside the stand-in installed as bin/tcrypt of the test
// installation folder ($TORVANE_ROOTDIR), one "NAME=value" a line, which the stand-in reads.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

inline void tcrypt_write_steering()
{
    const char* root = std::getenv("TORVANE_ROOTDIR");
    if (root == nullptr)
        return;
    std::ofstream out(std::string(root) + "/bin/tcrypt.steer", std::ios::trunc);
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("TCRYPT_", 0) == 0)
            out << *entry << "\n";
}

inline void tcrypt_setenv(const char* name, const char* value)
{
    ::setenv(name, value, 1);
    tcrypt_write_steering();
}

inline void tcrypt_unsetenv(const char* name)
{
    ::unsetenv(name);
    tcrypt_write_steering();
}
