// Shared setup of the device catalogue's fuzz targets: a private folder that holds the
// device-information database (generated once from the committed sources) beside a redirected
// module path, a constant server that hands every active-serial device a set of its own
// (flag word from the set's name), and messages captured rather than printed.
#pragma once

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_pcf_container_provider.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "tarrocky_test.h"
#include "test_folder.h"
#include "zur_uroice_index_store.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Every set answers an active-serial flag word: bit 14 for names that contain "HIDE", bit 18
// for names that contain "SECOND".
class ZUR_UROICE_FUZZ_PCF final : public PGM_PCF_SERVER_PROVIDER
{
public:
    std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const std::string& name, PGMIO_PCF_ENTRY** entry,
                                                         bool) const override
    {
        std::uint32_t flags = 0x1000;
        if (name.find("hide") != std::string::npos)
            flags |= 1u << 14;
        if (name.find("second") != std::string::npos)
            flags |= 1u << 18;
        auto* set = new PGMIO_PCF_FILE_INFO();
        const PGMIO_ASC_INFO asc(flags, 256, 64, 0x14, 0);
        set->set_asc_info(&asc);
        *entry = new PGMIO_PCF_ENTRY();
        (*entry)->insert_pcf_file_info(new std::vector<PGMIO_PCF_FILE_INFO*>{set});
        return (*entry)->m_file_info;
    }
};

// The folder (fuzz_scratch_folder), set up on first use and removed at exit.
inline const std::string& zur_uroice_fuzz_dir()
{
    static const std::string* const dir = [] {
        const std::string path = fuzz_scratch_folder("zur_uroice_fuzz");
        std::filesystem::create_directories(path + "/h");
        std::filesystem::create_directories(path + "/programmer");
        std::filesystem::copy_file(std::string(PGMIO_DATA_DIR) + "/pgm_parts.txt", path + "/h/pgm_parts.txt");
        ::setenv("TORVANE_ROOTDIR", path.c_str(), 1);
        gen_set_device_db_fullpath(path);
        gen_test_set_module_path(path);
        cfg_test_set_ini_file((path + "/none.ini").c_str());
        msg_test_start_capture();
        PGMIO_DEV_INFO_MANAGER generator(true);
        if (!generator.generate_device_database(FIO_PATH(std::string(PGMIO_DATA_DIR) + "/pgmio_dev_info.csv"),
                                                FIO_PATH(path + "/programmer/fandle_info.pcf")))
            std::abort();
        static ZUR_UROICE_FUZZ_PCF pcf;
        pgm_pcf_register_server_provider(&pcf);
        std::atexit([] { ZUR_UROICE_INDEX_STORE::delete_instance(); });
        return new std::string(path);
    }();
    return *dir;
}

// Ends an input: the catalogue, the JTAG server's definitions and the captured messages are
// freed before the input returns, so that libFuzzer sees no more allocations than frees and
// keeps its leak check for inputs that really keep memory.
inline void zur_uroice_fuzz_end_input()
{
    ZUR_UROICE_INDEX_STORE::delete_instance();
    tarrocky_test_reset();
    msg_test_clear_messages();
}

// A small catalogue of every kind the lookups convert to: CFI flashes, active-serial devices
// (one withheld, one with the second flag, one without constant set), cascades of other makers,
// die 371, an FPGA.
inline const char* zur_uroice_fuzz_parts()
{
    return "CFI_512MB 362 34 34 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "CFI_1GB 363 34 34 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "ZPDQ256 98 10 10 20 0 ZPDQ256 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "ZPDQ512 99 10 10 20 0 ZPDQ512 0 2 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "ZPDS_HIDE 100 10 10 20 0 ZPDS_HIDE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "ZPDQ_SECOND 101 10 10 0 0 ZPDQ_SECOND 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "ZPDQ1024 102 10 10 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "MT25QU01G 364 34 34 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "MX25L512 365 34 34 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "28F4G 371 34 34 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000\n"
           "IRV1K01 1 1 1 5 484 NONE 0 2 10 0 1 0x0A0010DD 0x0FFFFFFF 0 1/3 0 0x00000000000000000001\n";
}
