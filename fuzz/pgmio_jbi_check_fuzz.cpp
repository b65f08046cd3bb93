// Feeds arbitrary bytes as a byte-code file to the load, check and precheck of a file added
// to a JTAG chain, behind the fuzz catalogue.  Whatever the file, the load answers, a failed
// check leaves the image without capability flags, and no internal error is reported.  A CRC
// mismatch is answered yes, so that changed bytes reach the rest of the check.
//
// A symbol's size field alone declares its bits, and the reader allocates for what it declares
// up to its limit of 64 MiB of words (2^29 bits; a compressed array announces the bytes it
// expands to): a file of a few hundred bytes may make the check build and pack 2^29 bits for
// each of its data arrays, over a second and some hundred MB each.  Files with a symbol between
// 2^24 bits and that limit are left out; a larger one is refused before anything is allocated
// and stays in.  The reader's own tests hold its limit.
#include "zur_uroice_fuzz_catalogue.h"

#include "pgmio_bitfield.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_jbi_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
std::uint32_t jbi_fuzz_be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Declared bits above this cost too much to fuzz; above JBI_FUZZ_READER_LIMIT_BITS the reader
// refuses the symbol before it allocates.
constexpr std::uint64_t JBI_FUZZ_MAX_SYMBOL_BITS = std::uint64_t(1) << 24;
constexpr std::uint64_t JBI_FUZZ_READER_LIMIT_BITS = std::uint64_t(64) << 20 << 3;

// True when a symbol of the byte-code file declares more than JBI_FUZZ_MAX_SYMBOL_BITS bits that
// the reader would allocate, as the reader finds its symbols: the header of either format,
// records of 11 or 13 bytes, each one's size field and, for a compressed array, the length its
// stream announces.  False when there is no table to read.
bool jbi_fuzz_declares_costly_symbol(const std::uint8_t* data, std::size_t size)
{
    if (size <= 52)
        return false;
    const std::uint32_t magic = jbi_fuzz_be32(data);
    if (magic != 0x4A414D00u && magic != 0x4A414D01u)
        return false;
    const unsigned format = magic & 1u;
    const std::size_t d = 8 * format;
    if (48 + 2 * d + 4 > size)
        return false;
    const std::uint64_t table = jbi_fuzz_be32(data + 16 + d);
    const std::uint64_t data_section = jbi_fuzz_be32(data + 20 + d);
    const std::uint64_t count = jbi_fuzz_be32(data + 48 + 2 * d);
    const std::uint64_t record = format == 1 ? 13 : 11;
    const std::uint64_t fields = format == 1 ? 5 : 3;
    const auto costly = [](std::uint64_t bits) {
        return bits > JBI_FUZZ_MAX_SYMBOL_BITS && bits <= JBI_FUZZ_READER_LIMIT_BITS;
    };
    for (std::uint64_t i = 0; i < count && table + record * (i + 1) <= size; ++i)
    {
        const std::uint8_t* at = data + table + record * i;
        const std::uint64_t value = jbi_fuzz_be32(at + fields);
        if (costly(jbi_fuzz_be32(at + fields + 4)))
            return true;
        const std::uint64_t stream = data_section + value;
        if ((at[0] & 0x1E) == 0x0E && stream + 4 <= size &&
            costly(8ull * jbi_get_dword(reinterpret_cast<const char*>(data + stream))))
            return true;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (jbi_fuzz_declares_costly_symbol(data, size))
        return 0;
    static const std::string path = zur_uroice_fuzz_dir() + "/input.jbc";
    pgmio_fuzz_write_file(path, data, size);
    msg_test_clear_messages();
    gen_set_is_ui_process(true);
    msg_test_clear_prompt_answers();
    msg_test_push_prompt_answer(MSG_PROMPT::MSG_YES);
    PGMIO_JBI_DATA reader;
    PGMIO_BITFIELD* loaded = nullptr;
    long long time = 0;
    const bool ok = reader.load_jam_file(path, &time, &loaded);
    std::unique_ptr<PGMIO_BITFIELD> image(loaded);
    if (ok != (image != nullptr))
        std::abort();
    if (ok)
    {
        if (!reader.is_checked() && image->get_jam_device_type() != 0)
            std::abort();
        std::string name;
        reader.precheck_jam_file(&name);
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
