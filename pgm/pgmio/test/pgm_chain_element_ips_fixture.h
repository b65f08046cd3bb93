// A chain-element fixture for I/O pin state files: a catalogue device of a database part whose
// current device model has a boundary-scan register, and a private folder for the files.
#pragma once

#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "pgm_chain_element_doubles.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>

// A device of a database part with a current device model of 8 cells and two named pins: A1
// (editable) and B2 (locked); the other cells are "NC".
struct IPS_FIXTURE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    const ZUR_UROICE* other = nullptr;
    TEST_FOLDER folder{"ips_"};

    IPS_FIXTURE()
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
        const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
        CHAIN_TEST_DEVICE described;
        described.name = "TK4ZGX150";
        described.user_family = static_cast<int>(DEV_PART_MANAGER::get_family_of(die));
        described.die = static_cast<int>(die);
        described.pkg = DEV_PKG_MBGA;
        described.n_pins = 896;
        device = world.add(described);
        other = world.add("TK4OTHER", described.user_family);

        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 8);
        builder.create_pkg_info(DEV_PKG_ENUM(described.pkg));
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.set_pad_bool(1, DEV_PAD_BOOL_DATA_ENUM(66), true);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        dmgr_test_set_current_device(builder.build());
    }
    ~IPS_FIXTURE() { dmgr_test_reset(); }

    FIO_PATH write(const std::string& name, const std::string& text) const
    {
        EXPECT_TRUE(test_write_file(folder.file(name), text));
        return FIO_PATH(folder.file(name));
    }
};
