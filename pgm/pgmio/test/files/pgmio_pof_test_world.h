// A small world for the POF-family file tests, fuzz target and benchmark: catalogue devices
// with constant sets whose packet-tag lists, bit counts, option bits, user-code length and
// MEAB RAM column tables a test chooses; and an independent builder and splitter of tagged
// files (bitwise CRC-16/X-25, no library code).
#pragma once

#include "gen.h"
#include "pgmio_image_doubles.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice_index_test.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct POF_TEST_DEVICE
{
    std::string name;
    int family = 20;
    std::uint32_t bits = 256;
    std::uint32_t option_bits = 32;
    std::uint32_t jtag_bytes = 4;
    PGMIO_PCF_FILE_INFO::PTAG_MAP tags;
    PGMIO_DEVICE_INFO info;
    std::uint32_t frame_bits = 0;                        // with a MEAB table
    std::vector<std::vector<std::uint16_t>> meab_entries;  // {D, E, G, NG, W, -, NL}
    std::string pcf = "test";                            // the device's constant-set name
    bool has_sets = true;                                // false: the installation lacks them
};

class POF_TEST_WORLD
{
public:
    POF_TEST_WORLD()
        : m_catalogue([this](const std::string& name, bool*) -> const ZUR_UROICE* {
              for (const ZUR_UROICE* device : m_devices)
                  if (gen_stricmp(device->get_name().c_str(), name.c_str()) == 0)
                      return device;
              return nullptr;
          })
    {
    }

    const ZUR_UROICE* add(const POF_TEST_DEVICE& d)
    {
        const ZUR_UROICE* device = m_pcf.device(d.name, d.family, 0, &d.info, d.pcf);
        m_devices.push_back(device);
        if (!d.has_sets)
            return device;
        auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
        auto* fields = new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(
            0, 0, static_cast<std::uint16_t>(d.bits & 0xFFFF), static_cast<std::uint16_t>(d.bits >> 16), 0xFFFFFFFFu,
            0, 0)};
        info->set_pcf_field_list(fields);
        info->set_n_fields(1);
        info->set_n_options_bits(d.option_bits);
        const PGMIO_JTAG_CONSTANTS jtag(d.jtag_bytes, 1, 0, nullptr, 0);
        info->set_jtag_constants(&jtag);
        info->set_ptag_list(d.tags);
        if (d.frame_bits != 0)
        {
            PGMIO_F2P_CONSTANTS f2p;
            f2p.m_frame_bits = d.frame_bits;
            info->set_f2p_constants(&f2p);
            std::vector<PGMIO_MEAB_RAM_COLUMN_INFO> entries(d.meab_entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                std::memset(entries[i], 0, sizeof entries[i]);
                for (std::size_t k = 0; k < d.meab_entries[i].size() && k < 14; ++k)
                    entries[i][k] = d.meab_entries[i][k];
            }
            info->set_meab_ram_column_info(static_cast<std::uint16_t>(entries.size()), entries.data());
        }
        m_pcf.give(device, std::move(info));
        return device;
    }

private:
    PGMIO_TEST_PCF_SOURCE m_pcf;
    std::vector<const ZUR_UROICE*> m_devices;
    ZUR_UROICE_INDEX_TEST m_catalogue;
};

// ---- Independent file builder

inline std::uint16_t pof_test_crc_register(const std::string& bytes, std::uint16_t crc = 0xFFFF)
{
    for (const unsigned char c : bytes)
        for (int i = 0; i < 8; ++i)
        {
            const unsigned bit = (c >> i) & 1u;
            crc = static_cast<std::uint16_t>(((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x8408 : crc >> 1);
        }
    return crc;
}

inline std::string pof_le(std::uint64_t value, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

struct POF_TEST_PACKET
{
    std::uint16_t tag;
    std::string payload;
};

inline POF_TEST_PACKET pof_text(std::uint16_t tag, const std::string& text)
{
    return {tag, text + std::string(1, '\0')};
}

inline POF_TEST_PACKET pof_block(std::uint16_t tag, std::uint32_t bits, const std::string& data, std::uint16_t word_a = 0,
                                 std::uint16_t word_b = 1, std::uint32_t start = 0)
{
    return {tag, pof_le(start, 4) + pof_le(word_a, 2) + pof_le(bits, 4) + pof_le(word_b, 2) + data};
}

// Header, packets and, unless `terminate` is false, a terminator with the right CRC; the
// packet count is the number of packets written plus `count_delta`.
inline std::string pof_test_file(const std::string& ext, std::uint16_t version, const std::vector<POF_TEST_PACKET>& packets,
                                 bool terminate = true, int count_delta = 0)
{
    std::string out = ext;
    out.resize(6, '\0');
    out += pof_le(version, 2);
    out += pof_le(packets.size() + (terminate ? 1 : 0) + count_delta, 4);
    for (const POF_TEST_PACKET& p : packets)
        out += pof_le(p.tag, 2) + pof_le(p.payload.size(), 4) + p.payload;
    if (terminate)
    {
        out += pof_le(8, 2) + pof_le(2, 4);
        out += pof_le(static_cast<std::uint16_t>(~pof_test_crc_register(out)), 2);
    }
    return out;
}

// The packets of a well-formed file (header skipped); empty on a malformed one.
inline std::vector<POF_TEST_PACKET> pof_test_packets(const std::string& file)
{
    std::vector<POF_TEST_PACKET> out;
    std::size_t at = 12;
    while (at + 6 <= file.size())
    {
        const auto u = [&](std::size_t i, int n) {
            std::uint64_t v = 0;
            for (int k = n - 1; k >= 0; --k)
                v = v << 8 | static_cast<unsigned char>(file[i + k]);
            return v;
        };
        const std::uint16_t tag = static_cast<std::uint16_t>(u(at, 2));
        const std::uint64_t length = u(at + 2, 4);
        if (at + 6 + length > file.size())
            return {};
        out.push_back({tag, file.substr(at + 6, length)});
        at += 6 + length;
    }
    return out;
}
