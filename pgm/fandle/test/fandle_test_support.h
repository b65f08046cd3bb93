// Helpers of the catalogue tests: a private folder that stands in for the library's own
// folder (where pgm_flash.ini lives), and the encoding of flash records into sections.
#pragma once

#include "fandle_flash_ini.h"

#include "cfg_test.h"
#include "gen_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<unsigned char> BYTES;

class FANDLE_MODULE_DIR_TEST : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gen_test_set_module_path(m_folder.path());
        // No switch comes from an INI file of the environment.
        cfg_test_set_ini_file(m_folder.file("no_such.ini").c_str());
    }

    void TearDown() override { gen_test_reset(); }

    std::string ini_path() const { return m_folder.file("pgm_flash.ini"); }

    void put_file(const BYTES& bytes) const { ASSERT_TRUE(test_write_file(ini_path(), bytes)); }

    BYTES get_file() const { return test_read_file<BYTES>(ini_path()); }

    TEST_FOLDER m_folder{"fandle_test_"};
};

// A section read back as bytes; empty when absent.
inline BYTES read_section(FANDLE_FLASH_INI_ENUM section, bool* present = nullptr)
{
    std::uint32_t length = 12345;
    unsigned char* data = FANDLE_FLASH_INI::read_flash_ini_data(section, length);
    if (present != nullptr)
        *present = data != nullptr;
    BYTES bytes;
    if (data != nullptr)
        bytes.assign(data, data + length);
    else
        EXPECT_EQ(length, 0u);
    delete[] data;
    return bytes;
}

inline bool write_section(FANDLE_FLASH_INI_ENUM section, BYTES bytes)
{
    return FANDLE_FLASH_INI::write_flash_ini_data(section, bytes.empty() ? nullptr : bytes.data(),
                                                  static_cast<std::uint32_t>(bytes.size()));
}

inline void append_u32(BYTES& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A whole file: magic, count and table entries (offset, length), then the payload.
inline BYTES make_file(std::uint32_t count, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& table,
                       const BYTES& payload)
{
    BYTES bytes(FANDLE_FLASH_INI_MAGIC, FANDLE_FLASH_INI_MAGIC + 16);
    append_u32(bytes, count);
    for (const auto& entry : table)
    {
        append_u32(bytes, entry.first);
        append_u32(bytes, entry.second);
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// A section made as outside callers make one: tag, then every record's parameters.
template <class RECORD>
BYTES encode_section(const char* tag, const std::vector<RECORD>& records, std::uint32_t count,
                     const FANDLE_PARAM_TYPE* types)
{
    std::uint32_t size = 32;
    for (const RECORD& record : records)
        for (std::uint32_t i = 0; i < count; ++i)
            FANDLE_FLASH_INI::calculate_flash_ini_data_size(size, types[i], record.param_ptr[i]);
    BYTES bytes(size, 0);
    std::memcpy(bytes.data(), tag, 32);
    std::uint32_t position = 32;
    for (const RECORD& record : records)
        for (std::uint32_t i = 0; i < count; ++i)
            FANDLE_FLASH_INI::fillup_flash_ini_data(bytes.data(), position, types[i], record.param_ptr[i]);
    EXPECT_EQ(position, size);
    return bytes;
}
