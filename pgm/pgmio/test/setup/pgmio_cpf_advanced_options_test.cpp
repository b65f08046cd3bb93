// Advanced conversion options: what commit puts into the switch set (and never into the INI
// file), what init loads back, and what destruction drops.
#include "pgmio_cpf_advanced_options.h"

#include "cfg_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A test INI file with the given lines, read from now on; put back when the object goes.
class TEST_INI
{
public:
    explicit TEST_INI(const std::string& text) : m_path(m_folder.file("torvane.ini"))
    {
        EXPECT_TRUE(test_write_file(m_path, text));
        cfg_test_set_ini_file(m_path.c_str());
    }
    ~TEST_INI()
    {
        cfg_test_clear_overrides();
        cfg_test_set_ini_file(nullptr);
    }
    std::string contents() const { return test_read_file(m_path); }

private:
    TEST_FOLDER m_folder{"cpf_adv_"};
    std::string m_path;
};

TEST(PgmioCpfAdvancedOptions, CommitSetsChosenValuesInTheSwitchSetOnly)
{
    const std::string ini_text = "PGMIO_PLC_FINE_TUNING_KNOB=3\n";
    TEST_INI ini(ini_text);
    PGMIO_CPF_ADVANCED_OPTIONS options;
    EXPECT_EQ(cfg_get_value("PGMW_USING_CPF_ADVANCED_OPTIONS"), "0");
    options.commit();
    EXPECT_EQ(cfg_get_value("PGMIO_IGNORE_ZPDS_ID_CHECK"), "1");  // the default state is 1
    EXPECT_EQ(cfg_get_value("PGMIO_IGNORE_CONDONE_CHECKS"), "");   // state 2: left alone
    EXPECT_EQ(cfg_get_value("PGMIO_PLC_FINE_TUNING_KNOB"), "3");   // 0: left alone
    EXPECT_EQ(cfg_get_value("PGMIO_USING_CPF_ADVANCED_OPTIONS"), "1");

    options.set_ignore_zpds_id_check_state(2);
    options.commit();
    EXPECT_EQ(cfg_get_value("PGMIO_IGNORE_ZPDS_ID_CHECK"), "");  // the re-read dropped the earlier one
    EXPECT_EQ(cfg_get_value("PGMIO_USING_CPF_ADVANCED_OPTIONS"), "0");

    options.set_ignore_condone_checks_state(0);
    options.set_plc_adjustment(-4);
    options.set_n_post_chain_bitstream_pad_bytes(0);
    options.set_n_post_device_bitstream_pad_bytes(12);
    options.set_bitslice_pre_padding(0);
    options.set_asc_asx1_dummy_clk(0x05);  // bit 7 clear: not chosen
    options.set_asc_asx4_dummy_clk(0x85);
    options.commit();
    EXPECT_EQ(cfg_get_value("PGMIO_IGNORE_CONDONE_CHECKS"), "0");
    EXPECT_EQ(cfg_get_value("PGMIO_PLC_FINE_TUNING_KNOB"), "-4");
    EXPECT_EQ(cfg_get_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES"), "0");
    EXPECT_EQ(cfg_get_value("PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES"), "12");
    EXPECT_EQ(cfg_get_value("PGMIO_BITSLICE_PRE_PADDING"), "0");
    EXPECT_EQ(cfg_get_value("PGMIO_ASx1_DUMMY_CLK"), "");
    EXPECT_EQ(cfg_get_value("PGMIO_ASx4_DUMMY_CLK"), "133");
    EXPECT_EQ(cfg_get_value("PGMIO_USING_CPF_ADVANCED_OPTIONS"), "1");
    EXPECT_EQ(ini.contents(), ini_text);

    // A second init loads the switches back.
    PGMIO_CPF_ADVANCED_OPTIONS reader;  // its first init re-reads the file...
    options.commit();                   // ...so commit again before the second init
    reader.init();
    EXPECT_EQ(reader.get_ignore_zpds_id_check_state(), 0);  // unset on/off switch: off
    EXPECT_EQ(reader.get_ignore_condone_checks_state(), 0);
    EXPECT_EQ(reader.get_plc_adjustment(), -4);
    EXPECT_EQ(reader.get_n_post_chain_bitstream_pad_bytes(), 0);
    EXPECT_EQ(reader.get_n_post_device_bitstream_pad_bytes(), 12);
    EXPECT_EQ(reader.get_bitslice_pre_padding(), 0);
    EXPECT_EQ(reader.get_asc_asx1_dummy_clk(), 0);
    EXPECT_EQ(reader.get_asc_asx4_dummy_clk(), 5);
}

TEST(PgmioCpfAdvancedOptions, InitReadsSwitchesOnlyWhenInUseAndBoundsIntegers)
{
    TEST_INI ini("PGMIO_USING_CPF_ADVANCED_OPTIONS=on\n"
                 "PGMIO_IGNORE_ZPDS_ID_CHECK=yes\n"
                 "PGMIO_BITSLICE_PRE_PADDING=7\n"
                 "PGMIO_PLC_FINE_TUNING_KNOB=99999999999\n"
                 "PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES=12abc\n"
                 "PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES=0x10\n"
                 "PGMIO_ASx1_DUMMY_CLK=0x1F3\n");
    PGMIO_CPF_ADVANCED_OPTIONS options;
    // The first init keeps the defaults.
    EXPECT_EQ(options.get_ignore_zpds_id_check_state(), 1);
    EXPECT_EQ(options.get_ignore_condone_checks_state(), 2);
    EXPECT_EQ(options.get_n_post_chain_bitstream_pad_bytes(), -1);
    options.init();
    EXPECT_EQ(options.get_ignore_zpds_id_check_state(), 1);
    EXPECT_EQ(options.get_ignore_condone_checks_state(), 0);
    EXPECT_EQ(options.get_bitslice_pre_padding(), 1);
    EXPECT_EQ(options.get_plc_adjustment(), 0);                  // out of range: the default
    EXPECT_EQ(options.get_n_post_chain_bitstream_pad_bytes(), -1);  // malformed: the default
    EXPECT_EQ(options.get_n_post_device_bitstream_pad_bytes(), 16);
    EXPECT_EQ(options.get_asc_asx1_dummy_clk(), 3);

    TEST_INI off("PGMIO_BITSLICE_PRE_PADDING=0\n");
    PGMIO_CPF_ADVANCED_OPTIONS unused;
    unused.init();
    EXPECT_EQ(unused.get_bitslice_pre_padding(), 1);
}

TEST(PgmioCpfAdvancedOptions, DestructionDropsSwitchesUnlessInUse)
{
    TEST_INI ini("");
    {
        PGMIO_CPF_ADVANCED_OPTIONS options;
        options.set_ignore_zpds_id_check_state(2);
        options.commit();  // nothing chosen: not in use
        cfg_set_value("PGMIO_SOME_OVERRIDE", "1");
    }
    EXPECT_EQ(cfg_get_value("PGMIO_SOME_OVERRIDE"), "");
    {
        PGMIO_CPF_ADVANCED_OPTIONS options;
        options.set_plc_adjustment(5);
        options.commit();
    }
    EXPECT_EQ(cfg_get_value("PGMIO_PLC_FINE_TUNING_KNOB"), "5");
}
}  // namespace
