// A fixture for tests of the real device catalogue: a private folder that holds the
// device-information database (generated from the committed sources) and the test's own parts
// file beside a redirected module path, the settings, the JTAG server and the constant server
// reset, and the catalogue deleted again after the test.
#pragma once

#include "asherbyl_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "gen.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_pcf_server_test.h"
#include "pgmio_dev_info_manager.h"
#include "tarrocky_test.h"
#include "test_folder.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ZurUroiceCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder.file("h"));
        std::filesystem::create_directories(m_folder.file("programmer"));
        ASSERT_TRUE(test_write_file(m_folder.file("h/pgm_parts.txt"),
                                    test_read_file(std::string(PGMIO_TEST_DATA_DIR) + "/pgm_parts.txt")));
        ::setenv("TORVANE_ROOTDIR", m_folder.path().c_str(), 1);
        gen_set_device_db_fullpath(m_folder.path());
        gen_test_set_module_path(m_folder.path());
        cfg_test_set_ini_file(m_folder.file("none.ini").c_str());
        cfg_test_clear_overrides();
        tarrocky_test_reset();
        msg_test_clear_prompt_answers();
        PGMIO_DEV_INFO_MANAGER generator(true);
        ASSERT_TRUE(generator.generate_device_database(FIO_PATH(std::string(PGMIO_TEST_DATA_DIR) + "/pgmio_dev_info.csv"),
                                                       FIO_PATH(m_folder.file("programmer/fandle_info.pcf"))));
        msg_test_clear_messages();
    }
    void TearDown() override
    {
        ZUR_UROICE_INDEX_STORE::delete_instance();
        gen_test_reset();
        cfg_test_clear_overrides();
        tarrocky_test_reset();
        ::unsetenv("TORVANE_ROOTDIR");
    }

    // Writes the parts file and builds the catalogue from it.
    const std::deque<const ZUR_UROICE*>& catalogue(const std::string& parts)
    {
        EXPECT_TRUE(test_write_file(m_folder.file("pgm_parts.txt"), parts));
        ZUR_UROICE_INDEX_STORE::delete_instance();
        return ZUR_UROICE_INDEX::get_device_list();
    }

    const ZUR_UROICE* named(const std::string& name)
    {
        for (const ZUR_UROICE* device : ZUR_UROICE_INDEX::get_device_list())
            if (device->get_name() == name)
                return device;
        return nullptr;
    }

    static std::size_t count(MSG_TEST_KIND kind, const std::string& name_part = "")
    {
        std::size_t n = 0;
        for (const MSG_TEST_RECORD& m : msg_test_get_messages())
            if (m.kind == kind && (name_part.empty() || m.name.find(name_part) != std::string::npos ||
                                   m.text.find(name_part) != std::string::npos))
                ++n;
        return n;
    }

    MSG_TEST_CAPTURE m_capture;
    TEST_FOLDER m_folder{"zur_uroice_"};
    PGM_PCF_SERVER_TEST m_pcf;
};

// One parts-file record with the given fields and everything else plain: an FPGA of family 44
// without constant set, IR length 10 and one IDCODE.
inline std::string zur_uroice_record(const std::string& name, int die, const std::string& rest = "")
{
    if (!rest.empty())
        return name + " " + std::to_string(die) + " " + rest + "\n";
    return name + " " + std::to_string(die) + " 44 44 0 0 NONE 0 0 10 0 1 0x" + std::to_string(die) +
           "0DD 0x0FFFFFFF 0 1/3 0 0x00000000000000000001\n";
}
