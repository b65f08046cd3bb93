// What the tests of every library share: a private folder that goes away with the test,
// and whole-file reads and writes for putting files in place and looking at what was written.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A folder of its own (mode 0700, made by mkdtemp under $TMPDIR, else /tmp), removed with
// everything in it when the object goes. A test that cannot get one cannot run: the process
// stops with the reason, which fails the test.
class TEST_FOLDER
{
public:
    explicit TEST_FOLDER(const std::string& prefix = "test_")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
        templ += "/" + prefix + "XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
        {
            std::fprintf(stderr, "TEST_FOLDER: cannot make %s: %s\n", templ.c_str(), std::strerror(errno));
            std::abort();
        }
        m_path = templ;
    }
    ~TEST_FOLDER()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TEST_FOLDER(const TEST_FOLDER&) = delete;
    TEST_FOLDER& operator=(const TEST_FOLDER&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // The names in the folder (not its subfolders), sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

// The whole file as bytes (std::string or std::vector<unsigned char>); empty when it cannot be read.
template <class BYTES = std::string>
BYTES test_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return BYTES(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes; false when any of it could not be written.
inline bool test_write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

inline bool test_write_file(const std::string& path, std::span<const unsigned char> bytes)
{
    return test_write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
