// Feeds arbitrary bytes, lengths and indices to the byte-code reader.  Input: byte 0 the
// number of bytes cut from the end of the file, byte 1 a note or action index, bytes 2-3
// the output length of an expansion (little-endian), then the file.  Every call must answer
// one of the reader's codes and read nothing outside the exact-size copy it is given.
#include "pgmio_jbi_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
void expect_code(int rc)
{
    if (rc != 0 && rc != 1 && rc != 2 && rc != 4 && rc != 5 && rc != 9)
        std::abort();
}

void read_symbol(PGMIO_JBI_JTAG& jtag, const char* file, unsigned long length, const char* name)
{
    int is_integer = -1;
    unsigned long size = 0;
    unsigned long* values = nullptr;
    const int rc = jtag.jbi_get_data(file, length, nullptr, 0, name, &is_integer, &size, &values);
    expect_code(rc);
    if (rc == 0)
    {
        if (values == nullptr || (is_integer != 0 && is_integer != 1))
            std::abort();
        PGMIO_JBI_JTAG::jbi_free(values);
    }
    expect_code(jtag.jbi_get_data(file, length, "", 0, name, &is_integer, &size, &values));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t cut = data[0];
    const unsigned long start_index = data[1];
    const unsigned long out_length = data[2] | (static_cast<unsigned long>(data[3]) << 8);
    const std::size_t whole = size - 4;
    const std::size_t length = whole > cut ? whole - cut : 0;
    std::unique_ptr<char[]> file(new char[length == 0 ? 1 : length]);
    std::memcpy(file.get(), data + 4, length);
    PGMIO_JBI_JTAG jtag;

    unsigned short expected = 0, actual = 0;
    expect_code(jtag.jbi_check_crc(file.get(), length, &expected, &actual));

    // Notes and actions by index from the given start, then each name looked up again.
    std::vector<std::string> names = {"DEVICE", "A21", "key_data", "DO_PROGRAM"};
    char key[40], value[40];
    unsigned long index = start_index;
    int rc = 0;
    while ((rc = PGMIO_JBI_JTAG::jbi_get_note(file.get(), length, &index, key, value, sizeof(key))) == 0)
    {
        if (std::memchr(key, 0, sizeof(key)) == nullptr || std::memchr(value, 0, sizeof(value)) == nullptr)
            std::abort();
        names.push_back(key);
    }
    expect_code(rc);
    index = start_index;
    while ((rc = jtag.jbi_get_action(file.get(), length, &index, key, sizeof(key))) == 0)
        names.push_back(key);
    expect_code(rc);
    for (const std::string& name : names)
    {
        expect_code(PGMIO_JBI_JTAG::jbi_get_note(file.get(), length, nullptr, const_cast<char*>(name.c_str()), value,
                                                 sizeof(value)));
        expect_code(jtag.jbi_get_action(file.get(), length, nullptr, const_cast<char*>(name.c_str()), 0));
        read_symbol(jtag, file.get(), length, name.c_str());
    }

    // The bytes as a compressed stream.
    std::unique_ptr<char[]> out(new char[out_length == 0 ? 1 : out_length]);
    const unsigned long produced = jtag.jbi_uncompress(file.get(), length, out.get(), out_length, data[1] & 1 ? 2 : 1);
    if (produced != 0xFFFFFFFFul && produced > out_length)
        std::abort();

    // The device list reads the first 100 bytes only.
    std::unique_ptr<char[]> first(new char[100]());
    std::memcpy(first.get(), file.get(), length < 100 ? length : 100);
    std::string devices;
    PGMIO_JBI_DATA::get_device_list(first.get(), &devices);
    return 0;
}
