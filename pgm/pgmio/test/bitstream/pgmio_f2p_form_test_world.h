// Tiny devices and chain elements for the tests of the bitstream forms: a family's test
// geometry with few frames, an empty redundancy map, one embedded-memory location far from the
// frames, and images whose bytes follow a fixed pattern (the expected bitstreams under
// data/f2p_forms were computed from the same pattern).
#pragma once

#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p.h"
#include "pgmio_f2p_test_world.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct F2P_FORM_OPTION
{
    int option;
    std::int32_t addr;
    std::uint16_t size;
    std::uint16_t position;
    std::uint32_t value = 0;  // default bits
    std::uint8_t mask = 0xFF;
};

class F2P_FORM_WORLD
{
public:
    F2P_TEST_WORLD world;

    // defaults: (option, value) records of 8 bits at address 0 with no register position;
    // records: further option records.
    const ZUR_UROICE* add_tiny(int family, std::uint32_t width, std::uint32_t n_frames,
                               const std::vector<std::pair<int, std::uint32_t>>& defaults = {},
                               const std::vector<F2P_FORM_OPTION>& records = {}, F2P_TEST_DEVICE described = {})
    {
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(family, width);
        geometry.n_frames = n_frames;
        geometry.eram = {PGMIO_ERAM_LOCATIONS(60000, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(0))};
        return add_geometry(family, geometry, defaults, records, described);
    }
    const ZUR_UROICE* add_geometry(int family, const PGMIO_TEST_F2P_SET& geometry,
                                   const std::vector<std::pair<int, std::uint32_t>>& defaults = {},
                                   const std::vector<F2P_FORM_OPTION>& records = {}, F2P_TEST_DEVICE described = {})
    {
        std::unique_ptr<PGMIO_PCF_FILE_INFO> set = pgmio_test_make_f2p_set(geometry);
        set->set_redundancy_info(new PGMIO_ARM_REDUNDANCY());
        for (const auto& d : defaults)
            set->get_options_list()->push_back(new PGMIO_PCF_OPTIONS(
                PGMIO_PCF_OPTIONS_ENUM(d.first), 0, 8, true, new std::uint8_t[1]{std::uint8_t(d.second)}, 0xFF, 0xFFFF));
        for (const F2P_FORM_OPTION& r : records)
        {
            auto* bytes = new std::uint8_t[(r.size + 7) / 8 + 4]();
            for (unsigned i = 0; i < 4; ++i)
                bytes[i] = static_cast<std::uint8_t>(r.value >> (8 * i));
            set->get_options_list()->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(r.option), r.addr, r.size,
                                                                     true, bytes, r.mask, r.position));
        }
        described.family = family;
        return world.add(described, std::move(set));
    }
};

// A chain element of the device with an image of the pattern: F x M core bits (unless given),
// `cff_bits` of CFF section, 160 option-register bits holding `option_reg`.
struct F2P_FORM_ELEMENT
{
    F2P_FORM_ELEMENT(const ZUR_UROICE* device, std::uint32_t option_reg, std::uint64_t core_bits = 0,
                     std::uint32_t cff_bits = 1024, std::uint32_t option_reg_bits = 160)
        : element(device)
    {
        if (core_bits == 0)
        {
            const PGMIO_F2P f2p(device, "part");
            core_bits = std::uint64_t(f2p.get_frame_bits()) * f2p.get_n_frames();
        }
        auto* image = new PGMIO_BITFIELD("test", core_bits, false, cff_bits, false, 0, false, option_reg_bits);
        unsigned char* bytes = image->get_base_address();
        const std::uint32_t n_bytes = image->get_byte_size();
        for (std::uint32_t i = 0; i < n_bytes; ++i)
            bytes[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
        unsigned char* cff = image->get_cff_base_address();
        for (std::uint32_t i = 0; i < (cff_bits + 7) / 8; ++i)
            cff[i] = static_cast<unsigned char>((i * 53 + 7) & 0xFF);
        image->set_option_reg(static_cast<unsigned long>(option_reg));
        element.set_bitfield(image);
        element.set_path(FIO_PATH("tiny.sof"));
        element.init_bv_list();
    }
    const ZUR_UROICE* device() const { return element.get_device(); }
    PGM_CHAIN_ELEMENT element;
};

// Frames of the element's list of one kind, in list order.
inline std::vector<PGMIO_BIT_VECTOR*> f2p_form_frames(const PGM_CHAIN_ELEMENT& element, PGMIO_BIT_VECTOR_TYPE type)
{
    std::vector<PGMIO_BIT_VECTOR*> found;
    for (PGMIO_BIT_VECTOR* v : *element.get_bv_list())
        if (v->get_type() == type)
            found.push_back(v);
    return found;
}

// One line per frame: kind, bit count, bytes in hexadecimal.
inline std::string f2p_form_dump(const PGM_CHAIN_ELEMENT& element)
{
    std::string text;
    for (const PGMIO_BIT_VECTOR* v : *element.get_bv_list())
    {
        text += std::to_string(int(v->get_type())) + " " + std::to_string(v->get_bit_size()) + " ";
        char hex[3];
        for (std::uint32_t i = 0; i < (v->get_bit_size() + 7) / 8; ++i)
        {
            std::snprintf(hex, sizeof hex, "%02x", v->get_base_address()[i]);
            text += hex;
        }
        text += "\n";
    }
    return text;
}
