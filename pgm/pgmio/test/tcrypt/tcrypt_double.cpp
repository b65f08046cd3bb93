// Stand-in of the outside encryption tool for the converter's tests, installed as
// "bin/tcrypt" of a test installation folder.
//
//   tcrypt -e --keyfile=K --keyname=N [--lockto=F] [...] -b IN -b OUT
//
// Steered by the environment of the test, and by "tcrypt.steer" beside the program ("NAME=value"
// lines, which a run as the superuser needs: its environment is not the caller's):
//   TCRYPT_RECORD   file to which each run appends its arguments, one a line, then "--"
//   TCRYPT_STATUS   exit status of every run (default 0), or TCRYPT_FAIL_RUN=n: run n fails (1)
//   TCRYPT_TLK      "1": a ".tlk" file is written beside the output (its extension replaced)
//   TCRYPT_NO_OUTPUT "1": no output is written; TCRYPT_NO_OUTPUT_RUN=n: run n writes none
//   TCRYPT_LEAVE    "sub": a folder "sub" holding a file is made beside the output as well;
//                   "folder": a folder holding a file is made in place of the output
//   TCRYPT_SIGNAL   a signal number: the run ends by that signal
// Checks: the key file has mode 0600 and holds exactly one line "key1 <hex>"; the lock-to file,
// when given, exists.  A failed check exits with 3.  The output is the input XOR the key text
// repeated.
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
bool starts(const std::string& s, const char* p, std::string& rest)
{
    const std::string prefix(p);
    if (s.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = s.substr(prefix.size());
    return true;
}

int run_number()
{
    const char* record = std::getenv("TCRYPT_RECORD");
    if (record == nullptr)
        return 1;
    std::ifstream in(record);
    int n = 1;
    for (std::string line; std::getline(in, line);)
        if (line == "--")
            ++n;
    return n;
}

// The variables of "tcrypt.steer" in the folder of the program, as argv[0] names it.
void read_steering(const std::string& program)
{
    std::ifstream in(program.substr(0, program.rfind('/') + 1) + "tcrypt.steer");
    for (std::string line; std::getline(in, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
}
}  // namespace

int main(int argc, char** argv)
{
    read_steering(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    const int run = run_number();
    if (const char* record = std::getenv("TCRYPT_RECORD"))
    {
        std::ofstream out(record, std::ios::app);
        for (const std::string& a : args)
            out << a << "\n";
        out << "--\n";
    }
    std::string key_file, lockto, rest;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (starts(args[i], "--keyfile=", rest))
            key_file = rest;
        else if (starts(args[i], "--lockto=", rest))
            lockto = rest;
        else if (args[i] == "-b" && i + 1 < args.size())
            files.push_back(args[++i]);
    }
    struct stat st;
    if (key_file.empty() || ::stat(key_file.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600)
        return 3;
    std::ifstream key_in(key_file, std::ios::binary);
    const std::string key_text((std::istreambuf_iterator<char>(key_in)), std::istreambuf_iterator<char>());
    if (key_text.size() < 7 || key_text.compare(0, 5, "key1 ") != 0 || key_text.back() != '\n' ||
        key_text.find('\n') != key_text.size() - 1)
        return 3;
    const std::string key = key_text.substr(5, key_text.size() - 6);
    if (key.find_first_not_of("0123456789abcdef") != std::string::npos)
        return 3;
    if (!lockto.empty() && ::stat(lockto.c_str(), &st) != 0)
        return 3;
    if (files.size() != 2)
        return 3;
    if (const char* fail = std::getenv("TCRYPT_FAIL_RUN"))
        if (std::atoi(fail) == run)
            return 1;
    if (const char* status = std::getenv("TCRYPT_STATUS"))
        if (std::atoi(status) != 0)
            return std::atoi(status);
    if (const char* signal = std::getenv("TCRYPT_SIGNAL"))
        std::raise(std::atoi(signal));
    const std::string leave = std::getenv("TCRYPT_LEAVE") != nullptr ? std::getenv("TCRYPT_LEAVE") : "";
    if (leave == "folder")
    {
        ::mkdir(files[1].c_str(), 0755);
        std::ofstream(files[1] + "/inner") << "inner\n";
        return 0;
    }
    if (leave == "sub")
    {
        const std::string sub = files[1].substr(0, files[1].rfind('/') + 1) + "sub";
        ::mkdir(sub.c_str(), 0755);
        std::ofstream(sub + "/inner") << "inner\n";
    }
    if (const char* none = std::getenv("TCRYPT_NO_OUTPUT"))
        if (std::string(none) == "1")
            return 0;
    if (const char* none_run = std::getenv("TCRYPT_NO_OUTPUT_RUN"))
        if (std::atoi(none_run) == run)
            return 0;
    std::ifstream in(files[0], std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
    std::ofstream(files[1], std::ios::binary) << data;
    if (const char* tlk = std::getenv("TCRYPT_TLK"))
        if (std::string(tlk) == "1")
        {
            std::string path = files[1];
            const std::size_t dot = path.rfind('.');
            const std::size_t slash = path.rfind('/');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                path.erase(dot);
            std::ofstream(path + ".tlk") << "lock\n";
        }
    std::printf("tcrypt double: run %d\n", run);
    return 0;
}
