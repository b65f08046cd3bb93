// Helpers of the constant-database tests: a device-database folder of their own, the
// server's write mode for putting an entry in place, and byte patches of an archive file
// that keep its checksums right (so that the change, not the checksum, is what a read meets).
#pragma once

#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include "gen.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Stores `sets` (taken) as the database of `name` in the programmer folder of the current
// device database, through the server's write mode; the server is left in read mode.
inline void pcf_write_database(const std::string& name, std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets)
{
    PGMIO_PCF_DATA_SERVER::begin_write();
    auto* list = new std::vector<PGMIO_PCF_FILE_INFO*>();
    for (auto& set : sets)
        list->push_back(set.release());
    PGMIO_PCF_ENTRY* entry = nullptr;
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::insert_pcf_file_info(name, list, &entry));
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::end_write(entry));
    delete entry;
    PGMIO_PCF_DATA_SERVER::begin_read();
}

// A device database whose programmer folder is empty; the server is in read mode.
class PCF_DB_FOLDER
{
public:
    PCF_DB_FOLDER()
    {
        std::filesystem::create_directories(m_folder.path() + "/programmer");
        gen_set_device_db_fullpath(m_folder.path());
        PGMIO_PCF_DATA_SERVER::begin_read();
    }
    ~PCF_DB_FOLDER()
    {
        PGMIO_PCF_DATA_SERVER::end_read();
        PGMIO_PCF_DATA_SERVER::begin_read();
    }
    std::string programmer(const std::string& name) const { return m_folder.path() + "/programmer/" + name; }

    // Stores `sets` (taken) as the database of `name` through the server's write mode.
    void write(const std::string& name, std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets)
    {
        pcf_write_database(name, std::move(sets));
    }

private:
    TEST_FOLDER m_folder{"pcfdb"};
};

// Replaces the first occurrence of `from` by `to` (same length) in an archive file and
// puts its two checksums right.  False when `from` is not there.
inline bool pcf_patch_archive(const std::string& path, const std::vector<unsigned char>& from,
                              const std::vector<unsigned char>& to)
{
    std::vector<unsigned char> bytes = test_read_file<std::vector<unsigned char>>(path);
    constexpr std::size_t header = 40;
    if (bytes.size() < header)
        return false;
    const auto it = std::search(bytes.begin() + header, bytes.end(), from.begin(), from.end());
    if (it == bytes.end())
        return false;
    std::copy(to.begin(), to.end(), it);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(32, static_cast<std::uint32_t>(crc32(0, bytes.data() + header, static_cast<uInt>(bytes.size() - header))));
    put32(36, static_cast<std::uint32_t>(crc32(0, bytes.data(), 36)));
    return test_write_file(path, std::span<const unsigned char>(bytes));
}
