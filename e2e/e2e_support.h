// What the end-to-end tests share: a fresh folder per case under E2E_OUTPUT_DIR, whole files
// read, outside programs run with an argument vector (no shell), the captured messages as text,
// and a design's compiled image sized by its device's constant set.  Only exported headers.
#pragma once

#include "e2e_process.h"
#include "msg_test.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_pcf_info_export.h"
#include "test_outside_tool_skip.h"
#include "zur_uroice.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A fresh folder of its own for one case.
inline std::string case_folder(const std::string& name)
{
    return e2e::fresh_folder((std::filesystem::path(E2E_OUTPUT_DIR) / name).string());
}

using e2e::read_bytes;
using e2e::run;

inline std::string joined(const std::vector<MSG_TEST_RECORD>& messages)
{
    std::string text;
    for (const MSG_TEST_RECORD& m : messages)
        text += m.text + "\n";
    return text;
}

// The device's constant sets, or null when it has none.
inline const std::vector<PGMIO_PCF_FILE_INFO*>* constant_sets(const ZUR_UROICE& device)
{
    if (device.get_pcf_info() == nullptr)
        return nullptr;
    std::string name = device.get_pcf();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = device.get_pcf_info()->get_pcf_file_info(name);
    return sets == nullptr || sets->empty() ? nullptr : sets;
}

// The device's first constant set, or null.
inline const PGMIO_PCF_FILE_INFO* constant_set(const ZUR_UROICE& device)
{
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = constant_sets(device);
    return sets == nullptr ? nullptr : sets->front();
}

// Fills `n` bytes with a fixed pseudo-random sequence of `seed`.
inline void pseudo_random_fill(unsigned char* data, std::size_t n, std::uint32_t seed)
{
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<unsigned char>(x >> 24);
    }
}

// A deterministic compiled image of the device, as its constant set sizes it (frame bits x
// frames, the option register): a fixed pseudo-random sequence, the user code and an option
// register with CRC error detection off (bit 8 set, bit 9 for the forms that keep the flag
// there).
inline std::unique_ptr<PGMIO_BITFIELD> compiled_image(const PGMIO_PCF_FILE_INFO& set, std::uint32_t seed)
{
    const PGMIO_F2P_CONSTANTS& f2p = *set.get_f2p_constants();
    const std::uint32_t bits = f2p.m_frame_bits * f2p.m_n_frames;
    auto image = std::make_unique<PGMIO_BITFIELD>("e2e", bits, false, 0, false, 0, false, set.get_n_options_bits());
    unsigned char* data = image->get_base_address();
    pseudo_random_fill(data, image->get_byte_size(), seed);
    if (bits % 8 != 0)
        data[bits / 8] &= static_cast<unsigned char>((1u << (bits % 8)) - 1);
    image->set_jtag_user_code(seed);
    image->set_option_reg(0x300u);
    return image;
}
