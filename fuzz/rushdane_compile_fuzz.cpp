// Feeds arbitrary text to the STAPL compiler.  A refused text yields no byte code; an
// accepted one yields byte code whose CRC, notes and actions the reader takes.
#include "jbc2_test.h"
#include "pgmio_jbi_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> bytes;
    std::string message;
    const int rc = jbc2_test_compile_text(text, &bytes, &message);
    if (rc == 2)
    {
        if (!bytes.empty() || message.rfind("ERROR,", 0) != 0)
            std::abort();
        return 0;
    }
    if ((rc != 0 && rc != 1) || bytes.empty() || (rc == 0) != message.empty())
        std::abort();
    const std::vector<char> file(bytes.begin(), bytes.end());
    PGMIO_JBI_JTAG jtag;
    if (jtag.jbi_check_crc(file.data(), file.size(), nullptr, nullptr) != 0)
        std::abort();
    unsigned long index = 0;
    char key[64], value[64];
    int note_rc = 0;
    while ((note_rc = PGMIO_JBI_JTAG::jbi_get_note(file.data(), file.size(), &index, key, value, 64)) == 0)
    {
    }
    if (note_rc != 4)
        std::abort();
    index = 0;
    int action_rc = 0;
    while ((action_rc = jtag.jbi_get_action(file.data(), file.size(), &index, key, 64)) == 0)
    {
    }
    if (action_rc != 5)
        std::abort();
    return 0;
}
