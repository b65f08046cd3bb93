// Places of another user for tests run as the superuser: a folder of the test's own (0755)
// holding a folder of another user (`user`, uid and gid 65534), a folder only the superuser may
// enter (`system`, 0700) and the other user's symbolic link to it (`link`).  A run as the
// superuser must make, read and write nothing through `user` or `link`.
#pragma once

#include "test_folder.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

struct TEST_SUPERUSER_PLACES
{
    explicit TEST_SUPERUSER_PLACES(const std::string& prefix) : folder(prefix) {}

    // False (with errno) when a place could not be made as described.
    bool make()
    {
        return ::chmod(folder.path().c_str(), 0755) == 0 && ::mkdir(user.c_str(), 0755) == 0 &&
               ::chown(user.c_str(), 65534, 65534) == 0 && ::mkdir(system.c_str(), 0700) == 0 &&
               ::symlink(system.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), 65534, 65534) == 0;
    }

    TEST_FOLDER folder;
    const std::string user = folder.file("user");
    const std::string system = folder.file("system");
    const std::string link = folder.file("link");
};
