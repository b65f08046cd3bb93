// Started by the child-process tests.
//   harnisk_test_child <status> [args...]  writes each arg followed by '|' to
//                                          stdout, "err" to stderr, exits with <status>
//   harnisk_test_child flood               writes 20 MiB to stdout and 1 MiB to stderr
//   harnisk_test_child stdin               exits with the number of bytes read from stdin
//   harnisk_test_child kill                ends itself with SIGTERM
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "flood") == 0)
    {
        const std::string block(1024 * 1024, 'x');
        for (int i = 0; i < 20; ++i)
            std::fwrite(block.data(), 1, block.size(), stdout);
        std::fwrite(block.data(), 1, block.size(), stderr);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "stdin") == 0)
    {
        int count = 0;
        while (std::getchar() != EOF && count < 100)
            ++count;
        return count;
    }
    if (argc >= 2 && std::strcmp(argv[1], "kill") == 0)
    {
        std::raise(SIGTERM);
        return 0;
    }
    for (int i = 2; i < argc; ++i)
        std::printf("%s|", argv[i]);
    std::fputs("err", stderr);
    return argc >= 2 ? std::atoi(argv[1]) : 0;
}
