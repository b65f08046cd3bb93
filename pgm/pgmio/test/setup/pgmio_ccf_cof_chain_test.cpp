// XML setups with programming-file entries (read through the chain element's file-reader
// double), the writer's device-option and on-chip lines, and the reader's treatment of the
// entries: order, encrypted-entry lines, the update-image check, the old active-parallel layout
// and CvP marking.
#include "pgmio_ccf.h"

#include "asherbyl_test.h"
#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_options.h"
#include "test_folder.h"
#include "zur_uroice_index_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Hand-written setups passed to put() begin with this declaration. The writer's output is not
// checked against it; the tests look at blocks further down.
const char DECL[] = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n";
// Opening of the options block the writer produces when no device lines come first. The
// device-option tests append their rows to it and compare the whole block, so any new line written
// after map_file changes their expected text.
const char OPTIONS_HEAD[] = "\t<options>\n\t\t<map_file>0</map_file>\n";

// A catalogue device, a reader that knows /d/a.sof, /d/b.sof and /d/c.sof as its images, and a
// private folder.
struct COF_WORLD
{
    // Declared before the reader and so destroyed after it, because the scripts given to the
    // reader carry device pointers that came from this world.
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    TEST_FOLDER folder{"cofc_"};
    // Has no value until the constructor body runs. The struct does not delete it.
    const ZUR_UROICE* device;

    COF_WORLD()
    {
        device = world.add("TK1ABC", 7);
        // The three paths share one device and one image size, so an element can be told from its
        // neighbours by its path alone. The script takes a function rather than an image, so a
        // fresh object can be made for a read.
        for (const char* name : {"/d/a.sof", "/d/b.sof", "/d/c.sof"})
            reader.script(name, {[] { return new PGMIO_BITFIELD("SOF", 64); }, device, "TK1ABC", false, ""});
        // An image whose option register has option 106 (CvP) on.
        const ZUR_UROICE* cvp = world.add("TK1CVP", 7);
        world.give(cvp, 64, 0, true, {new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(106), 8, 1, false, 0xFF, 0)});
        reader.script("/d/cvp.sof", {[] {
                          auto* image = new PGMIO_BITFIELD("SOF", 64, false, 0, false, 0, false, 32);
                          // All 32 bits are set, so the option reads as on whichever of these bits
                          // it occupies.
                          image->set_option_reg(0xFFFFFFFFul);
                          return image;
                      },
                                     cvp, "TK1CVP", false, ""});
    }
    // Callers declare the options object ahead of the setup, so it is destroyed after it. Tests
    // that fill a setup from a file pass zero pages, leaving the pages to the file; tests that
    // call add_sof_file directly keep one page open for the entry.
    std::unique_ptr<PGMIO_CCF> setup(PGMIO_FILE_OPTIONS* options, unsigned width = 1, unsigned pages = 1)
    {
        return std::make_unique<PGMIO_CCF>(FIO_PATH("/o/out.pof"), "", options, width, pages);
    }
    // Saves the setup and returns the text of the saved file for comparison. The default name
    // differs from the one in put(), so a test that uses both does not overwrite its own input;
    // reading a saved setup back means asking the folder for the same name again.
    std::string write(PGMIO_CCF& ccf, const char* name = "w.cof")
    {
        const std::string file = folder.file(name);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so
        // compiles only in functions returning void. After a failed write the test is marked
        // failed and goes on to the read.
        EXPECT_TRUE(ccf.write_cof(FIO_PATH(file)));
        return test_read_file(file);
    }
    // Stores a hand-written setup in the private folder and returns its full path, ready to be
    // passed to read_cof.
    std::string put(const std::string& body, const char* name = "r.cof")
    {
        const std::string file = folder.file(name);
        EXPECT_TRUE(test_write_file(file, body));
        return file;
    }
};

// Reduces a chain to its paths in order, so one comparison covers membership, order and
// duplicates. An empty chain gives an empty vector.
std::vector<std::string> paths(const PGMIO_CCF& ccf, unsigned chain, unsigned page = 0)
{
    std::vector<std::string> out;
    for (const PGM_CHAIN_ELEMENT* e : ccf.get_device_chain(chain, page))
        out.push_back(e->get_path().fullpath());
    return out;
}

// Cuts out the first block that starts with one marker and runs to the next occurrence of the
// other, both markers included. Comparing the result exactly shows extra, lost or reordered lines
// inside the block without fixing the rest of the file.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t a = text.find(from);
    // The end marker is searched from the start marker onwards, so an earlier occurrence cannot be
    // taken. If the start was not found the search runs from 0, but that result is not used, as
    // the next check returns first.
    const std::size_t b = text.find(to, a == std::string::npos ? 0 : a);
    // The substitute text equals none of the expected blocks, so an absent marker shows up as a
    // readable mismatch; substr would throw if given npos as its start.
    if (a == std::string::npos || b == std::string::npos)
        return "<missing>";
    // The length adds the end marker and subtracts the start. With "xxAByyCD" and the markers "AB"
    // and "CD", a is 2 and b is 6, so 6 + 2 - 2 = 6 characters give "AByyCD".
    return text.substr(a, b + to.size() - a);
}
}  // namespace

// Sets the encryption values of one entry, checks the written block character by character, then
// reads the file into a second setup and compares value by value. The two rows differ in whether a
// second key file is named, which decides where the second key id is written.
TEST(PgmioCcfCofChain, EncryptedEntryIsWrittenWithEveryLineAndReadBack)
{
    struct ROW
    {
        const char* name;
        bool second_file;
        // Tail of the expected block, the one part that changes between rows. With one key file
        // both ids are nested in key_file1; with two, the second id moves into key_file2.
        std::string key_lines;
    };
    const ROW rows[] = {
        {"one key file with both ids", false,
         "\t\t\t\t<key_file1>/k/1.key<keyid1>KeyOne</keyid1><keyid2>keyTWO</keyid2></key_file1> \n"},
        {"two key files", true,
         "\t\t\t\t<key_file1>/k/1.key<keyid1>KeyOne</keyid1></key_file1> \n"
         "\t\t\t\t<key_file2>/k/2.key<keyid2>keyTWO</keyid2></key_file2> \n"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        COF_WORLD w;
        PGMIO_FILE_OPTIONS options;
        auto ccf = w.setup(&options);
        FIO_PATH sof("/d/a.sof");
        // Fatal on failure, since front() on an empty chain below would be undefined behaviour.
        ASSERT_TRUE(ccf->add_sof_file(&sof, 0, 0, 0));
        PGM_CHAIN_ELEMENT* element = ccf->get_device_chain(0, 0).front();
        ASSERT_TRUE(element->init_key(PGM_AES_KEY_TYPE(0)));
        ccf->set_compress_bitstream(0, 0, 0);
        ccf->set_volatile_encryption(false, 0, 0, 0);
        ccf->set_decompression_pr_bitstream(0, 0, 0);
        ccf->set_decryption_pr_bitstream(0, 0, 0);
        // The three security options get different values, 1, 2 and 3, so a mix-up between their
        // lines or getters cannot pass.
        ccf->set_security_opt_no_pr(1, 0, 0, 0);
        ccf->set_security_opt_no_jtag_key(2, 0, 0, 0);
        ccf->set_security_opt_no_jtag_ext(3, 0, 0, 0);
        FIO_PATH tlk("/k/a.tlk"), ekp("/k/a.ekp"), key1("/k/1.key"), key2("/k/2.key");
        ccf->set_gen_tcrypt_lockto(true, 0, 0, 0);
        ccf->set_gen_tcrypt_lockto_path(tlk, 0, 0, 0);
        ccf->set_gen_kpf(true, 0, 0, 0);
        ccf->set_kpf_path(ekp, 0, 0, 0);
        ccf->set_keyf1_path(key1, 0, 0, 0);
        if (row.second_file)
            ccf->set_keyf2_path(key2, 0, 0, 0);
        ccf->set_key1_id("KeyOne", 0, 0, 0);
        ccf->set_key2_id("keyTWO", 0, 0, 0);

        const std::string text = w.write(*ccf);
        // Some of these lines end in a space before the newline and others, such as the two
        // _during_pr lines, do not. The comparison is exact, so tidying the writer's spacing fails
        // here.
        EXPECT_EQ(between(text, "\t\t<bit0>", "</bit0>\n"),
                  "\t\t<bit0>\n\t\t\t<sof_filename>/d/a.sof<compress_bitstream>1</compress_bitstream>"
                  "<encrypt_bitstream>1</encrypt_bitstream></sof_filename> \n"
                  "\t\t\t\t<volatile>0</volatile> \n"
                  "\t\t\t\t<compression_during_pr>1</compression_during_pr>\n"
                  "\t\t\t\t<decryption_during_pr>1</decryption_during_pr>\n"
                  "\t\t\t\t<security_opt_no_pr>1</security_opt_no_pr> \n"
                  "\t\t\t\t<security_opt_no_jtag_key>2</security_opt_no_jtag_key> \n"
                  "\t\t\t\t<security_opt_no_jtag_ext>3</security_opt_no_jtag_ext> \n"
                  "\t\t\t\t<tlk_file>/k/a.tlk</tlk_file> \n"
                  "\t\t\t\t<ekp_file>/k/a.ekp</ekp_file> \n" +
                      row.key_lines + "\t\t</bit0>\n");

        // Separate options and a separate setup, so the values checked below can have come only
        // from the file.
        PGMIO_FILE_OPTIONS options2;
        auto back = w.setup(&options2, 1, 0);
        ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(w.folder.file("w.cof")), back.get(), nullptr, false));
        ASSERT_EQ(paths(*back, 0), std::vector<std::string>{"/d/a.sof"});
        PGM_CHAIN_ELEMENT* read = back->get_device_chain(0, 0).front();
        EXPECT_TRUE(read->compress_bitstream());
        EXPECT_FALSE(read->get_configure_volatile_security_key());
        EXPECT_TRUE(back->is_decompression_pr_bitstream(0, 0, 0));
        EXPECT_TRUE(back->is_decryption_pr_bitstream(0, 0, 0));
        EXPECT_EQ(back->get_security_opt_no_pr(0, 0, 0), 1u);
        EXPECT_EQ(back->get_security_opt_no_jtag_key(0, 0, 0), 2u);
        EXPECT_EQ(back->get_security_opt_no_jtag_ext(0, 0, 0), 3u);
        EXPECT_TRUE(back->is_gen_tcrypt_lockto(0, 0, 0));
        EXPECT_EQ(back->get_gen_tcrypt_lockto_path(0, 0, 0)->fullpath(), "/k/a.tlk");
        EXPECT_TRUE(back->is_gen_kpf(0, 0, 0));
        EXPECT_EQ(back->get_kpf_path(0, 0, 0)->fullpath(), "/k/a.ekp");
        EXPECT_EQ(back->get_keyf1_path(0, 0, 0)->fullpath(), "/k/1.key");
        // With no second key file in the setup the getter still returns a path object, and its
        // text is empty.
        EXPECT_EQ(back->get_keyf2_path(0, 0, 0)->fullpath(), row.second_file ? "/k/2.key" : "");
        EXPECT_EQ(back->get_key1_id(0, 0, 0), "KeyOne");  // ids keep their case
        EXPECT_EQ(back->get_key2_id(0, 0, 0), "keyTWO");
        // The keyed element stays the caller's when the setup goes: clearing the chain deletes it.
        ccf->clear_chain(0, 0);
        back->clear_chain(0, 0);
    }
}

// Each row is a sof_data body with the expected result and the chains expected afterwards. A
// refusal does not undo earlier work: entries accepted before the offending line stay in their
// chain, as the row with security option 4 shows by keeping /d/a.sof.
TEST(PgmioCcfCofChain, ReaderPlacesEntriesAndRefusesMisplacedLines)
{
    // Wraps the chains of a row in an otherwise valid setup, so a refusal can be put down to the
    // row. The file gives width 2 because the first row fills bit0 and bit1, although the setup
    // itself is opened with width 1.
    auto sof_data = [](const std::string& chains) {
        return std::string(DECL) + "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<n_pages>1</n_pages>\n\t<width>2</width>\n"
                                   "\t<sof_data>\n" + chains + "\t</sof_data>\n</cof>";
    };
    struct ROW
    {
        const char* name;
        std::string chains;
        bool ok;
        std::vector<std::string> chain0;
        std::vector<std::string> chain1;
    };
    // Small differences decide these rows. An entry on a new line after the bit0 tag is accepted,
    // while the same entry directly behind the tag is refused and not added. The out-of-order row
    // puts ekp_file before volatile, the reverse of what the writer does, and security option 4 is
    // one above the 3 that the encrypted-entry test reads back.
    const ROW rows[] = {
        {"entries in file order",
         "\t\t<bit0>\n\t\t\t<sof_filename>/d/b.sof</sof_filename> \n\t\t\t<sof_filename>/d/a.sof</sof_filename>\n"
         "\t\t</bit0>\n\t\t<bit1>\n\t\t\t<sof_filename>/d/c.sof</sof_filename>\n\t\t</bit1>\n",
         true, {"/d/b.sof", "/d/a.sof"}, {"/d/c.sof"}},
        {"security option 4",
         "\t\t<bit0>\n\t\t\t<sof_filename>/d/a.sof</sof_filename>\n"
         "\t\t\t\t<security_opt_no_pr>4</security_opt_no_pr>\n\t\t</bit0>\n",
         false, {"/d/a.sof"}, {}},
        {"entry straight after the chain's tag", "\t\t<bit0><sof_filename>/d/a.sof</sof_filename></bit0>\n", false,
         {}, {}},
        {"entry outside a chain", "\t\t<sof_filename>/d/a.sof</sof_filename>\n", false, {}, {}},
        {"encrypted line after the chain closed",
         "\t\t<bit0>\n\t\t\t<sof_filename>/d/a.sof</sof_filename>\n\t\t</bit0>\n\t\t<volatile>0</volatile>\n", false,
         {"/d/a.sof"}, {}},
        {"key id before its key file",
         "\t\t<bit0>\n\t\t\t<sof_filename>/d/a.sof</sof_filename>\n\t\t\t\t<keyid1>k</keyid1>\n\t\t</bit0>\n", false,
         {"/d/a.sof"}, {}},
        {"lines out of the writer's order",
         "\t\t<bit0>\n\t\t\t<sof_filename>/d/a.sof</sof_filename>\n\t\t\t\t<ekp_file>/k/e</ekp_file>\n"
         "\t\t\t\t<volatile>0</volatile>\n\t\t</bit0>\n",
         false, {"/d/a.sof"}, {}},
        {"file the reader does not know", "\t\t<bit0>\n\t\t\t<sof_filename>/d/none.sof</sof_filename>\n\t\t</bit0>\n",
         false, {}, {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        COF_WORLD w;
        PGMIO_FILE_OPTIONS options;
        auto ccf = w.setup(&options, 1, 0);
        // Not fatal, because the refused rows still have to reach the chain checks below.
        EXPECT_EQ(PGMIO_CCF::read_cof(FIO_PATH(w.put(sof_data(row.chains))), ccf.get(), nullptr, false), row.ok);
        EXPECT_EQ(paths(*ccf, 0), row.chain0);
        EXPECT_EQ(paths(*ccf, 1), row.chain1);
        // Holds for the refused rows too: bad input must end in a false result, not in an internal
        // error.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

// The setup asks for a remote update against an old file, but its single chain is an empty bit1,
// so chain zero holds nothing. The read must fail with one message, and the path of the old file
// is still stored by then.
TEST(PgmioCcfCofChain, UpdateImageNeedsTheOldFileInChainZero)
{
    COF_WORLD w;
    const std::string file = w.put(std::string(DECL) +
                                   "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<n_pages>1</n_pages>\n\t<sof_data>\n"
                                   "\t\t<bit1>\n\t\t</bit1>\n\t</sof_data>\n\t<options>\n\t\t<remote_update>1"
                                   "</remote_update>\n\t\t<diff_file_name>/d/old.pof</diff_file_name>\n"
                                   "\t</options>\n</cof>");
    PGMIO_FILE_OPTIONS options;
    auto ccf = w.setup(&options, 1, 0);
    EXPECT_FALSE(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false));
    EXPECT_EQ(chain_test_count("OPGMIO_NO_OLD_POF_FILE"), 1u);
    EXPECT_EQ(ccf->get_diff_path().fullpath(), "/d/old.pof");
}

// The older form lists all files under ap_conf_master with mode 8. After reading, the first entry
// stays in chain zero and the rest go to the low-byte chain in their original order, so a, b, c
// becomes a and then b, c, with chain 1 empty.
TEST(PgmioCcfCofChain, OldActiveParallelLayoutMovesTheElementsThemselves)
{
    COF_WORLD w;
    const std::string file =
        w.put(std::string(DECL) +
              "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<n_pages>1</n_pages>\n\t<width>1</width>\n\t<mode>8</mode>\n"
              "\t<sof_data>\n\t\t<ap_conf_master> \n\t\t\t<sof_filename>/d/a.sof</sof_filename> \n"
              "\t\t\t<sof_filename>/d/b.sof<compress_bitstream>1</compress_bitstream></sof_filename> \n"
              "\t\t\t<sof_filename>/d/c.sof</sof_filename> \n\t\t</ap_conf_master> \n\t</sof_data>\n</cof>");
    PGMIO_FILE_OPTIONS options;
    auto ccf = w.setup(&options, 1, 0);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false));
    // The file says width 1; the reader replaces it with the active-parallel width.
    EXPECT_EQ(ccf->get_width(), PGMIO_CCF::PGMIO_APF_WCAS_WIDTH);
    EXPECT_EQ(paths(*ccf, 0), std::vector<std::string>{"/d/a.sof"});
    EXPECT_TRUE(paths(*ccf, 1).empty());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(paths(*ccf, PGMIO_CCF::AP_LOW_BYTE), (std::vector<std::string>{"/d/b.sof", "/d/c.sof"}));
    // The compression flag was read for /d/b.sof while it was still listed under the first chain,
    // so finding it here shows that the entry's settings came along.
    EXPECT_TRUE(ccf->get_device_chain(PGMIO_CCF::AP_LOW_BYTE, 0).front()->compress_bitstream());
    // Each file was read once: the elements moved, none was made again.
    EXPECT_EQ(w.reader.reads().size(), 3u);

    // Written back in the three active-parallel chains.
    const std::string text = w.write(*ccf);
    // The page flags are taken from the setup and not written out, as their value is not what is
    // tested. Empty chains are still written, as the high-byte pair of tags shows.
    EXPECT_EQ(between(text, "\t<sof_data>", "</sof_data>\n"),
              "\t<sof_data>\n\t\t<page_flags>" + std::to_string(ccf->get_page_flags(0)) +
                  "</page_flags>\n\t\t<ap_conf_master> \n\t\t\t<sof_filename>/d/a.sof</sof_filename> \n"
                  "\t\t</ap_conf_master> \n\t\t<ap_high_byte> \n\t\t</ap_high_byte> \n\t\t<ap_low_byte> \n"
                  "\t\t\t<sof_filename>/d/b.sof<compress_bitstream>1</compress_bitstream></sof_filename> \n"
                  "\t\t\t<sof_filename>/d/c.sof</sof_filename> \n\t\t</ap_low_byte> \n\t</sof_data>\n");
}

// Width 4 is written unchanged, yet there are three chain blocks and not four. The searched text
// runs from the end of the page flags to the end of sof_data, so a fourth block anywhere between
// them would break the match.
TEST(PgmioCcfCofChain, ActiveParallelWidthFourOpensOnlyThreeChains)
{
    COF_WORLD w;
    PGMIO_FILE_OPTIONS options;
    auto ccf = w.setup(&options, 4, 1);
    ccf->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(8));
    FIO_PATH a("/d/a.sof");
    ASSERT_TRUE(ccf->add_sof_file(&a, 0, 0, 0));
    const std::string text = w.write(*ccf);
    EXPECT_NE(text.find("\t<width>4</width>\n\t<mode>8</mode>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("</page_flags>\n\t\t<ap_conf_master> \n\t\t\t<sof_filename>/d/a.sof</sof_filename> \n"
                        "\t\t</ap_conf_master> \n\t\t<ap_high_byte> \n\t\t</ap_high_byte> \n\t\t<ap_low_byte> \n"
                        "\t\t</ap_low_byte> \n\t</sof_data>\n"),
              std::string::npos)
        << text;
}

// The file asks for a CvP file in both passes, and the scripted image has the option on. What
// differs is the last argument of read_cof, which decides whether the element is marked.
TEST(PgmioCcfCofChain, CvpFollowsTheSingleElementOfChainZero)
{
    const std::string body = std::string(DECL) +
                             "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<n_pages>1</n_pages>\n\t<width>1</width>\n"
                             "\t<sof_data>\n\t\t<bit0>\n\t\t\t<sof_filename>/d/cvp.sof</sof_filename>\n"
                             "\t\t</bit0>\n\t</sof_data>\n\t<create_cvp_file>1</create_cvp_file>\n</cof>";
    for (const bool allow : {false, true})
    {
        SCOPED_TRACE(allow ? "allowed" : "not allowed");
        COF_WORLD w;
        PGMIO_FILE_OPTIONS options;
        auto ccf = w.setup(&options, 1, 0);
        // The read succeeds in both passes: disallowing CvP leaves the element unmarked but does
        // not make the setup invalid.
        ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(w.put(body)), ccf.get(), nullptr, allow));
        EXPECT_EQ(ccf->get_device_chain(0, 0).front()->get_cvp_pcie_enabled_flag(), allow);
        // The writer takes the value from the element, not from the setup's flag.
        EXPECT_NE(w.write(*ccf).find(allow ? "<create_cvp_file>1<" : "<create_cvp_file>0<"), std::string::npos);
    }
}

// Sets the same values for each row and changes the device, its NAND flag and the page count, so a
// line that appears or stays away does so because of those and not because a value was left unset.
TEST(PgmioCcfCofChain, DeviceOptionLinesFollowTheConfigurationDevice)
{
    struct ROW
    {
        const char* name;
        int family;
        int die;
        bool nand;
        unsigned pages;
        std::string lines;
    };
    const ROW rows[] = {
        {"low-voltage device", 21, 292, false, 0, "\t\t<low_voltage>1</low_voltage>\n"},
        {"ZPD2", 21, 294, false, 0,
         "\t\t<jtag_user_code>c5</jtag_user_code>\n\t\t<auto_inc>1</auto_inc>\n\t\t<disable_pullups>1"
         "</disable_pullups>\n\t\t<auto_usercode>0</auto_usercode>\n"},
        {"NAND flash with pages", 34, 1, true, 1,
         "\t\t<option_start_address>abc0</option_start_address>\n\t\t<nand_flash_reserved_block>1f"
         "</nand_flash_reserved_block>\n\t\t<dynamic_compression>0</dynamic_compression>\n"},
        {"CFI flash without pages", 34, 1, false, 0, "\t\t<dynamic_compression>0</dynamic_compression>\n"},
        {"family 58", 58, 1, false, 0,
         "\t\t<jtag_user_code>c5</jtag_user_code>\n\t\t<disable_pullups>1</disable_pullups>\n\t\t<auto_usercode>0"
         "</auto_usercode>\n\t\t<compression>1</compression>\n\t\t<use_internal_clock>0</use_internal_clock>\n"},
        {"family without lines", 7, 1, false, 0, ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        COF_WORLD w;
        // Declared before the catalogue that hands out its raw pointer, so it is destroyed after
        // it.
        std::unique_ptr<ZUR_UROICE> device(
            ZUR_UROICE_INDEX_TEST::create_device("CFGDEV", DEV_DEVICE_ENUM(row.die), DEV_FAMILY_ENUM(row.family)));
        // The flag is an optional output, so it is filled in only when the caller passed a
        // pointer. It is what separates the two family 34 rows, along with their page counts,
        // since family and die are the same.
        ZUR_UROICE_INDEX_TEST catalogue([&](const std::string& name, bool* nand) -> const ZUR_UROICE* {
            if (nand != nullptr)
                *nand = row.nand;
            return gen_stricmp(name.c_str(), "CFGDEV") == 0 ? device.get() : nullptr;
        });
        PGMIO_FILE_OPTIONS options;
        options.set_create_pof_file(true);
        options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(15), true);
        options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(2), true);
        options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(28), true);
        auto ccf = w.setup(&options, 1, row.pages);
        ccf->set_device("CFGDEV");
        // Numbers appear in the file as lower-case hexadecimal without a prefix: 0xC5 becomes c5,
        // and further down 0xABC0 becomes abc0 and 0x1F becomes 1f.
        ccf->set_user_code(0xC5);
        ccf->set_auto_inc_user_code(true);
        ccf->set_option_start_address(0xABC0);
        ccf->set_nrb_addr(0x1F);
        const std::string text = w.write(*ccf);
        const std::string options_block = between(text, "\t<options>", "</options>\n");
        // This family goes on with clock lines whose values are not fixed here. The known lines
        // are compared as a prefix, and the clock lines are checked just for their order. The
        // other rows must match to the closing tag.
        if (row.family == 58)
        {
            const std::string head = std::string(OPTIONS_HEAD) + row.lines + "\t\t<clock_frequency>";
            EXPECT_EQ(options_block.substr(0, head.size()), head);
            EXPECT_NE(options_block.find("</clock_frequency>\n\t\t<clock_divisor>"), std::string::npos) << options_block;
        }
        else
            EXPECT_EQ(options_block, std::string(OPTIONS_HEAD) + row.lines + "\t</options>\n");
    }
}

// Creating the programming file is switched on as in the test above, so the unknown device name is
// what leaves the block with nothing but its opening and closing.
TEST(PgmioCcfCofChain, UnknownConfigurationDeviceGetsNoOptionLines)
{
    COF_WORLD w;
    PGMIO_FILE_OPTIONS options;
    options.set_create_pof_file(true);
    auto ccf = w.setup(&options, 1, 0);
    ccf->set_device("NOSUCHDEV");
    EXPECT_EQ(between(w.write(*ccf), "\t<options>", "</options>\n"), std::string(OPTIONS_HEAD) + "\t</options>\n");
}

// Runs the four combinations of switches on or off and record given or not. With the switches off,
// lines such as spi_io_pullup, secured_jtag, spi and fallback_address are left out even though the
// record sets some of them.
TEST(PgmioCcfCofChain, OnChipOptionsFollowTheSwitches)
{
    struct ROW
    {
        const char* name;
        bool switches;
        bool record;
        std::string block;
    };
    const ROW rows[] = {
        {"initial values, switches off", false, false,
         "\t<QEV10_device_options>\n\t\t<por>0</por>\n\t\t<io_pullup>1</io_pullup>\n\t\t<config_from_cfm0_only>0"
         "</config_from_cfm0_only>\n\t\t<isp_source>0</isp_source>\n\t\t<verify_protect>0</verify_protect>\n"
         "\t\t<epof>0</epof>\n\t\t<ufm_source>0</ufm_source>\n\t</QEV10_device_options>\n"},
        {"initial values, switches on", true, false,
         "\t<QEV10_device_options>\n\t\t<por>0</por>\n\t\t<io_pullup>1</io_pullup>\n\t\t<spi_io_pullup>1"
         "</spi_io_pullup>\n\t\t<config_from_cfm0_only>0</config_from_cfm0_only>\n\t\t<isp_source>0</isp_source>\n"
         "\t\t<secured_jtag>0</secured_jtag>\n\t\t<verify_protect>0</verify_protect>\n\t\t<epof>0</epof>\n"
         "\t\t<spi>0</spi>\n\t\t<use_ssmclk>1</use_ssmclk>\n\t\t<ufm_source>0</ufm_source>\n\t\t<enable_test>0"
         "</enable_test>\n\t\t<disable_test>1</disable_test>\n\t</QEV10_device_options>\n"},
        {"record, switches on", true, true,
         "\t<QEV10_device_options>\n\t\t<por>2</por>\n\t\t<io_pullup>0</io_pullup>\n\t\t<spi_io_pullup>1"
         "</spi_io_pullup>\n\t\t<config_from_cfm0_only>1</config_from_cfm0_only>\n\t\t<isp_source>1</isp_source>\n"
         "\t\t<secured_jtag>1</secured_jtag>\n\t\t<verify_protect>0</verify_protect>\n\t\t<epof>1</epof>\n"
         "\t\t<watchdog_value>abc</watchdog_value>\n\t\t<spi>1</spi>\n\t\t<use_ssmclk>0</use_ssmclk>\n"
         "\t\t<fallback_address>12345</fallback_address>\n\t\t<ufm_source>2</ufm_source>\n\t\t<ufm_filepath>/u/f.hex"
         "</ufm_filepath>\n\t\t<cfm1_filepath>/u/c1.hex</cfm1_filepath>\n\t\t<cfm1_file_start_addr>4096"
         "</cfm1_file_start_addr>\n\t\t<enable_test>1</enable_test>\n\t\t<disable_test>0</disable_test>\n"
         "\t</QEV10_device_options>\n"},
        {"record, switches off", false, true,
         "\t<QEV10_device_options>\n\t\t<por>2</por>\n\t\t<io_pullup>0</io_pullup>\n\t\t<config_from_cfm0_only>1"
         "</config_from_cfm0_only>\n\t\t<isp_source>1</isp_source>\n\t\t<verify_protect>0</verify_protect>\n"
         "\t\t<epof>1</epof>\n\t\t<watchdog_value>abc</watchdog_value>\n\t\t<ufm_source>2</ufm_source>\n"
         "\t\t<ufm_filepath>/u/f.hex</ufm_filepath>\n\t\t<cfm1_filepath>/u/c1.hex</cfm1_filepath>\n"
         "\t\t<cfm1_file_start_addr>4096</cfm1_file_start_addr>\n\t</QEV10_device_options>\n"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        COF_WORLD w;
        // All three switches are set in both directions for each row, because the setting outlives
        // a row and the next one would otherwise inherit it.
        cfg_set_on("ENABLE_QEV10_ACTIVE_SERIAL", row.switches);
        cfg_set_on(asherbyl_test_switch_name(ASHERBYL_SWITCH_BOOLEAN, 4).c_str(), row.switches);
        cfg_set_on(asherbyl_test_switch_name(ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE, 2).c_str(), row.switches);
        DSET_QX_DEV_OPTIONS_INFO record;
        record.m_por = 2;
        record.m_io_pullup = false;
        // The field holds the negated sense, so false here is written as config_from_cfm0_only 1.
        record.m_not_config_from_cfm0_only = false;
        record.m_isp_source = true;
        record.m_secured_jtag = true;
        record.m_epof = true;
        // Needed for the value below to be written; the rows that use initial values have no
        // watchdog_value line at all.
        record.m_watchdog_enabled = true;
        record.m_watchdog_value = 0xABC;
        record.m_spi = true;
        record.m_use_ssmclk = false;
        record.m_fallback_address_enabled = true;
        record.m_fallback_address = 0x12345;
        record.m_ufm_source = 2;
        record.m_ufm_filepath = "/u/f.hex";
        record.m_cfm1_filepath = "/u/c1.hex";
        // Written in decimal, as 4096, while the watchdog value and the fallback address above
        // come out in hexadecimal, as abc and 12345.
        record.m_cfm1_file_start_addr = 4096;
        record.m_enable_test = true;
        record.m_disable_test = false;
        PGMIO_FILE_OPTIONS options;
        auto ccf = w.setup(&options, 1, 0);
        ccf->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(14));
        if (row.record)
            ccf->set_internal_configuration_option(&record);
        const std::string text = w.write(*ccf);
        // The record is local to this pass, so the setup is made to let go of it once the text has
        // been taken.
        ccf->set_internal_configuration_option(nullptr);
        EXPECT_EQ(text.find("<eprom_name>"), std::string::npos);
        EXPECT_EQ(between(text, "\t<QEV10_device_options>", "</QEV10_device_options>\n"), row.block);
    }
    // One reload after the last row is enough, since the rows set the switches for themselves. It
    // keeps the last row's settings from reaching later tests.
    cfg_reload();
}

// Writes the advanced options, reads them into a fresh object and writes them again, expecting
// identical text. The second half tries a clock value out of range, with and without an object to
// receive it.
TEST(PgmioCcfCofChain, DummyClocksAndAdvancedOptionsRoundTrip)
{
    COF_WORLD w;
    PGMIO_FILE_OPTIONS options;
    PGMIO_CPF_ADVANCED_OPTIONS advanced;
    advanced.set_asc_asx1_dummy_clk(0xC5);
    advanced.set_asc_asx4_dummy_clk(0xC5);
    advanced.set_plc_adjustment(3);
    auto ccf = w.setup(&options, 1, 0);
    ccf->set_cpf_advanced_options(&advanced);
    const std::string first = w.write(*ccf, "a.cof");
    ccf->set_cpf_advanced_options(nullptr);
    // The file carries the low four bits of each clock: 0xC5 & 0x0F is 5. Reading that 5 gives
    // 0xC5 again below, so the upper bits do not come from these lines.
    EXPECT_NE(first.find("\t\t<QSPI_ASx1_dummy_clk>5</QSPI_ASx1_dummy_clk>\n\t\t<QSPI_ASx4_dummy_clk>5"
                         "</QSPI_ASx4_dummy_clk>\n\t</advanced_options>\n</cof>"),
              std::string::npos)
        << first;

    PGMIO_FILE_OPTIONS options2;
    PGMIO_CPF_ADVANCED_OPTIONS read;
    auto back = w.setup(&options2, 1, 0);
    // Must be attached before the read, because read_cof fills the object it finds on the setup.
    back->set_cpf_advanced_options(&read);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(w.folder.file("a.cof")), back.get(), nullptr, false));
    EXPECT_EQ(read.get_asc_asx1_dummy_clk(), 0xC5u);
    EXPECT_EQ(read.get_asc_asx4_dummy_clk(), 0xC5u);
    EXPECT_EQ(read.get_plc_adjustment(), 3);
    EXPECT_EQ(w.write(*back, "b.cof"), first);
    back->set_cpf_advanced_options(nullptr);

    // Clocks past 15 are refused; without the object the elements are ignored.
    const std::string over = w.put(std::string(DECL) + "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<advanced_options>\n"
                                   "\t\t<QSPI_ASx1_dummy_clk>16</QSPI_ASx1_dummy_clk>\n\t</advanced_options>\n</cof>");
    PGMIO_FILE_OPTIONS options3;
    auto refused = w.setup(&options3, 1, 0);
    PGMIO_CPF_ADVANCED_OPTIONS third;
    refused->set_cpf_advanced_options(&third);
    EXPECT_FALSE(PGMIO_CCF::read_cof(FIO_PATH(over), refused.get(), nullptr, false));
    refused->set_cpf_advanced_options(nullptr);
    // The same file is accepted once no object is attached, which shows that the refusal above
    // came from the value 16, the first that does not fit in four bits, and not from the rest of
    // the setup.
    auto without = w.setup(&options3, 1, 0);
    EXPECT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(over), without.get(), nullptr, false));
}
