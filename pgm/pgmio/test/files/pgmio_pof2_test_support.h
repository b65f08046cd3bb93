// Shared by the packet-container tests, fuzz target and benchmark: a sample SOF content
// (metadata and data with every section), a legacy double, and the packets of a file as an
// independent builder writes them.
#pragma once

#include "pgmio_pof2_sys.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_ptags.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct POF2_TEST_LEGACY final : PGMIO_IPOF2_LEGACY
{
    std::uint32_t code = 0x5EED5EEDu;
    bool use_checksum = false;
    std::uint32_t received = 0;
    std::uint32_t get_jtag_user_code() override { return code; }
    void set_jtag_user_code(std::uint32_t value) override { received = value; }
    bool use_checksum_as_user_code() override { return use_checksum; }
};

inline unsigned char* pof2_test_bytes(std::uint32_t n, unsigned seed)
{
    auto* out = new unsigned char[n == 0 ? 1 : n];
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i * 31 + seed);
    return out;
}

// A data object with all six sections (CRAM of `cram_bits` bits) and its image built.
inline PGMIO_IPOF2_DATA* pof2_test_data(PGMIO_IPOF2_IO& io, std::uint32_t cram_bits = 256)
{
    PGMIO_IPOF2_DATA* data = io.create_data();
    data->set_section(PGMIO_IPOF2_BITSDESC::OPTIONS, 32, 0, pof2_test_bytes(4, 1));
    data->set_section(PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS, 32, 0, pof2_test_bytes(4, 2));
    data->set_section(PGMIO_IPOF2_BITSDESC::CRAM, cram_bits, 0x0001, pof2_test_bytes((cram_bits + 7) / 8, 3));
    data->set_section(PGMIO_IPOF2_BITSDESC::CFF, 20, 0x0001, pof2_test_bytes(3, 4));
    data->set_section(PGMIO_IPOF2_BITSDESC::ERAM, 12, 0x0001, pof2_test_bytes(2, 5));
    data->set_section(PGMIO_IPOF2_BITSDESC::MCU, 8, 0x0001, pof2_test_bytes(1, 6));
    data->create_bitfield(true);
    return data;
}

// Metadata for device `device`; with `all_optional` the five optional SOF items too.
inline PGMIO_IPOF2_METADATA* pof2_test_metadata(PGMIO_IPOF2_IO& io, const std::string& device, bool all_optional)
{
    PGMIO_IPOF2_METADATA* metadata = io.create_metadata();
    metadata->set_creator_id("Assembler 1.0");
    metadata->set_device_name(device);
    metadata->set_icd_device_name("icd_zq");
    metadata->set_icd_version("2.1");
    metadata->set_comment("a comment");
    if (all_optional)
    {
        metadata->set_pofid(7);
        const std::string sld("sld\0data", 8);
        const std::string debug("debug files");
        metadata->set_debug_data({&sld, &debug});
        const std::string strings[2] = {"", "core_a;core_b"};
        metadata->set_comment_strings(strings);
        metadata->set_project_hash("0123abcd");
    }
    return metadata;
}

inline std::vector<std::uint16_t> pof2_test_tags(const std::string& file)
{
    std::vector<std::uint16_t> tags;
    for (const POF_TEST_PACKET& p : pof_test_packets(file))
        tags.push_back(p.tag);
    return tags;
}

inline std::uint32_t pof2_test_count(const std::string& file)
{
    std::uint32_t count = 0;
    for (int i = 3; i >= 0 && file.size() >= 12; --i)
        count = count << 8 | static_cast<unsigned char>(file[8 + i]);
    return count;
}
