// The user's home folder, as the stand-ins find it for the files they keep for a user (the
// registry store, the state of boards named alone): HOME when it is set and not empty, else the
// home the password database gives the real user (a run with HOME unset, as a service starts
// one).  A HOME that is no absolute path names no one place (it would move with the folder the
// run starts in): `relative` is then set and the caller refuses it.  "" when there is none.
//
// Header-only; thread-safe as far as getenv is (getpwuid_r).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

inline std::string suite_home_folder(bool& relative)
{
    relative = false;
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0')
        home = env;
    else
    {
        const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
        struct passwd entry{};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    relative = !home.empty() && home[0] != '/';
    return home;
}
