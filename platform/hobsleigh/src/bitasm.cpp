// The bitstream assembler; the layout is described in bitasm.h.
#include "bitasm.h"
#include "hobsleigh_test.h"

#include "asherbyl.h"
#include "msg.h"
#include "suite_file_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// With this limit each half of the file, plus its CRC, fits the 32-bit block size.
constexpr std::uint64_t k_max_file_bytes = 256ull << 20;
constexpr std::uint32_t k_cmf_data_bytes = 4096;
constexpr std::uint32_t k_main_descriptor_bytes = 256;

// The mutex guards both the script and the recorded calls, so every access to them takes it first.
struct TEST_STATE
{
    std::mutex mutex;
    HOBSLEIGH_TEST_SCRIPT script;
    std::vector<std::vector<std::string>> calls;
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe.
TEST_STATE& state()
{
    static TEST_STATE s;
    return s;
}

// Shifts make the stored order independent of the host: 0x12345678 becomes 78 56 34 12.
void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Block CRCs, the data CRCs in the main descriptors and the pointer update share these parameters,
// so they stay comparable.
std::uint32_t crc32(const unsigned char* data, std::uint64_t n)
{
    return ASHERBYL::lsb_calculate_crc32(data, 0, n, 0xFFFFFFFFu, 0xEDB88320u, true, false);
}

// A block of `n` bytes plus its CRC; `fill` writes the first n bytes.
template <class FILL>
BITASM_DATA make_block(int type, std::uint32_t n, FILL fill)
{
    BITASM_DATA block;
    block.m_n_bytes = n + 4;
    // The parentheses zero the block, so `fill` may leave gaps; the descriptors rely on this for
    // their NULs and unused bytes.
    block.m_data = new unsigned char[block.m_n_bytes]();
    block.m_data_type = type;
    fill(block.m_data);
    // Must follow `fill`, because the CRC covers what it wrote.
    put32(block.m_data + n, crc32(block.m_data, n));
    return block;
}

// Finds the size by seeking to the end, so an oversized file is refused before memory is
// allocated. An empty file is a success with no bytes.
bool read_file(const std::string& path, std::vector<unsigned char>* bytes)
{
    SUITE_FILE_ISTREAM in(path);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is tested before the conversion to unsigned.
    if (size < 0 || std::uint64_t(size) > k_max_file_bytes)
        return false;
    in.seekg(0, std::ios::beg);
    bytes->resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size))
        return false;
    return true;
}

// Reads the bytes of `data`, so that block must be complete before its descriptor is made.
BITASM_DATA main_descriptor(int type, const char* magic, std::uint32_t idcode, const BITASM_DATA& data)
{
    return make_block(type, k_main_descriptor_bytes - 4, [&](unsigned char* p) {
        std::memcpy(p, magic, 4);
        put32(p + 4, idcode);
        // m_n_bytes includes the 4 CRC bytes, which the descriptor's count and CRC leave out.
        put32(p + 8, data.m_n_bytes - 4);
        put32(p + 12, crc32(data.m_data, data.m_n_bytes - 4));
    });
}

}  // namespace

std::vector<BITASM_DATA>* BITASM_MGR::create_bitstream(const std::string& device_name, const std::string& pcf,
                                                       const std::string& family_pcf, const std::string& sof_path,
                                                       std::uint32_t idcode, std::uint32_t idcode_mask)
{
    HOBSLEIGH_TEST_SCRIPT script;
    {
        // The call is recorded before anything can fail, and the script is copied so that the lock
        // is not held during file reading.
        std::lock_guard<std::mutex> lock(state().mutex);
        char hex[2][16];
        std::snprintf(hex[0], sizeof hex[0], "%08X", idcode);
        std::snprintf(hex[1], sizeof hex[1], "%08X", idcode_mask);
        state().calls.push_back({device_name, pcf, family_pcf, sof_path, hex[0], hex[1]});
        script = state().script;
    }
    auto list = std::make_unique<std::vector<BITASM_DATA>>();
    if (script.empty_result)
        return list.release();
    std::vector<unsigned char> sof;
    if (!read_file(sof_path, &sof))
    {
        MSG_E msg;
        msg.fill_args("Can't read SRAM object file %1!s!/EHOBSLEIGH_READ_ERROR", sof_path);
        msg.post();
        return list.release();
    }
    list->push_back(make_block(0, BITASM_CMF_DESCRIPTOR_BYTES - 4, [&](unsigned char* p) {
        std::memcpy(p, "CMFD", 4);
        put32(p + 4, idcode);
        put32(p + 8, idcode_mask);
        std::size_t at = 16;
        for (const std::string* text : {&device_name, &pcf, &family_pcf})
        {
            // Leaves room for a NUL before byte 4096. "DEV" fills bytes 16 to 18, byte 19 stays
            // zero and the next text starts at 20.
            const std::size_t n = std::min<std::size_t>(text->size(), BITASM_CMF_POINTER_OFFSET - 1 - at);
            std::memcpy(p + at, text->data(), n);
            at += n + 1;
            // A text that fills the area moves `at` to 4096; without this stop the next
            // subtraction would wrap and the copy would run into the pointer area.
            if (at >= BITASM_CMF_POINTER_OFFSET - 1)
                break;
        }
    }));
    list->push_back(make_block(3, k_cmf_data_bytes - 4, [](unsigned char* p) {
        for (std::uint32_t i = 0; i < k_cmf_data_bytes - 4; ++i)
            p[i] = static_cast<unsigned char>(i % 251);
    }));
    // An odd byte goes to the FPGA half: 5 bytes split into 2 and 3.
    const std::size_t half = sof.size() / 2;
    BITASM_DATA io = make_block(3, static_cast<std::uint32_t>(half),
                                [&](unsigned char* p) { std::memcpy(p, sof.data(), half); });
    BITASM_DATA fpga = make_block(3, static_cast<std::uint32_t>(sof.size() - half),
                                  [&](unsigned char* p) { std::memcpy(p, sof.data() + half, sof.size() - half); });
    // The data blocks are made first but listed after their descriptors. Copying a BITASM_DATA
    // copies only the pointer, so the list entry is the one that the receiver frees.
    list->push_back(main_descriptor(1, "IOMD", idcode, io));
    list->push_back(io);
    list->push_back(main_descriptor(2, "FPMD", idcode, fpga));
    list->push_back(fpga);
    // Twelve zero bytes and their CRC make the 16-byte block.
    if (script.extra_data_type >= 0)
        list->push_back(make_block(script.extra_data_type, 12, [](unsigned char*) {}));
    return list.release();
}

bool BITASM_MGR::update_cmf_main_image_pointers(unsigned char* descriptor, const std::vector<std::uint64_t>& addresses)
{
    // One count and the CRC take 4 bytes each, leaving 4088 / 8 = 511 pointers; the last one ends
    // at byte 8188, where the CRC starts.
    const std::uint64_t room = (BITASM_CMF_DESCRIPTOR_BYTES - 4 - BITASM_CMF_POINTER_OFFSET - 4) / 8;
    if (descriptor == nullptr || addresses.size() > room)
        return false;
    unsigned char* p = descriptor + BITASM_CMF_POINTER_OFFSET;
    put32(p, static_cast<std::uint32_t>(addresses.size()));
    // Each pointer is stored low word first, so pointer 0 takes bytes 4 to 11 after the start of
    // the pointer area.
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        put32(p + 4 + 8 * i, static_cast<std::uint32_t>(addresses[i]));
        put32(p + 8 + 8 * i, static_cast<std::uint32_t>(addresses[i] >> 32));
    }
    // Comes last because the CRC also covers the count and the pointers.
    put32(descriptor + BITASM_CMF_DESCRIPTOR_BYTES - 4, crc32(descriptor, BITASM_CMF_DESCRIPTOR_BYTES - 4));
    return true;
}

// Replaces the script and forgets earlier calls together under one lock.
void hobsleigh_test_reset(const HOBSLEIGH_TEST_SCRIPT& script)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().script = script;
    state().calls.clear();
}

std::vector<std::vector<std::string>> hobsleigh_test_calls()
{
    // The lock is held while the returned copy is made, so the caller can read it without locking.
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}
