// The device catalogue built from real input files: the parts file, the user-device file,
// the JTAG server's devices, user devices added, edited and removed, and the no-POF answers.
#include "zur_uroice_catalogue_test.h"

#include "dstr_enums.h"
#include "jsrv.h"
#include "pgm_pcf_container.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Drives the device catalogue through text inputs and checks what comes out. A test typically
// hands parts-file text to catalogue(), then reads the device list, asks the lookups by name, die
// or IDCODE, and counts the captured messages. The store instance, the configuration overrides,
// the captured messages and the scripted JTAG server are shared state, so settings and input files
// are put in place before the catalogue is built, and loops clear messages before the step they
// check. Dropping the store instance makes the next question build a new catalogue. Server devices
// come in later, when get_user_device_list() is called.
const std::string GOOD = zur_uroice_record("DEV_A", 510);
// GOOD and GOOD_B differ in name and die, so both can stand in one file. GOOD carries the IDCODE
// 0x5100DD, which the name-record test uses as its key.
const std::string GOOD_B = zur_uroice_record("DEV_B", 21);

// Names come out in list order, so comparing the result checks the order of the catalogue as well
// as its contents. The strings are copies and outlive a rebuilt catalogue.
std::vector<std::string> names_of(const std::deque<const ZUR_UROICE*>& list)
{
    std::vector<std::string> names;
    for (const ZUR_UROICE* device : list)
        names.push_back(device->get_name());
    return names;
}
}  // namespace

// ---------------------------------------------------------------------------
// Parts file
// ---------------------------------------------------------------------------

TEST_F(ZurUroiceCatalogue, PartsRecordFillsEveryFieldOfTheDevice)
{
    // After the name the fields run: die 21, family 44, user family 8, package 3, pins 484,
    // constant sets, microprocessor 1, flags 3, IR length 10, allow none 1, then 2 IDCODE and mask
    // pairs, server flags 0x5, IR capture and mask, 2 SWIDs, and the information word.
    // Neighbouring numbers mostly differ, so a field read one place off shows up.
    const auto& list = catalogue(
        "# a comment line\n"
        "TK_FULL 21 44 8 3 484 TKPCF:TKFAM 1 3 10 1 2 0x020010DD 0x0FFFFFFF 0x020020dd FFFFFFFF 0x5 "
        "155/3fF 2 7 4294967295 0x0123456789ABCDEF0123\n");
    ASSERT_EQ(list.size(), 1u) << msg_test_get_messages().size();
    const ZUR_UROICE* d = list[0];
    EXPECT_EQ(d->get_name(), "TK_FULL");
    EXPECT_EQ(d->get_die_type(), 21);
    EXPECT_EQ(d->get_family_type(), 44);
    EXPECT_EQ(d->get_user_family_type(), 8);
    EXPECT_EQ(d->get_pkg_type(), 3);
    EXPECT_EQ(d->get_n_pins(), 484u);
    // The field TKPCF:TKFAM splits at the colon into the device's own constant set and that of its
    // family.
    EXPECT_EQ(d->get_pcf(), "TKPCF");
    EXPECT_EQ(d->get_family_pcf(), "TKFAM");
    EXPECT_TRUE(d->is_microprocessor());
    EXPECT_TRUE(d->is_dovrel_provided());
    EXPECT_TRUE(d->is_hidden());  // flag bit 0
    ASSERT_NE(d->get_info(), nullptr);
    ASSERT_NE(d->get_pcf_info(), nullptr);
    // Information word: byte 0 is the last digit pair.
    EXPECT_EQ(d->get_pof_id(), 0x0123);
    EXPECT_EQ(d->get_family_variant(), 0x0123);
    // The information word ends in the pairs EF 01 23, so byte 2 is 0xEF, binary 1110 1111, with
    // bit 0 set.
    EXPECT_TRUE(d->test_part_trait(DEV_PART_TRAIT_ENGINEERING_SAMPLE));   // 0xEF: bit 0
    EXPECT_TRUE(d->test_device_trait(DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR));  // 0x89ABCD: bit 0
    // The lowest byte of 0x89ABCD is 0xCD, binary 1100 1101: bit 0 is set and bit 1 is clear,
    // which gives one true and one false answer from the same byte.
    EXPECT_FALSE(d->test_device_trait(DEV_DEVICE_TRAIT_DISABLE_ERAM_PRELOAD));  // bit 1
    ASSERT_EQ(d->get_n_swids(), 2u);
    EXPECT_EQ(d->get_swid(0), 7u);
    // 4294967295 is 2^32 - 1, the top of the unsigned 32-bit range, and has to come through
    // unchanged.
    EXPECT_EQ(d->get_swid(1), 4294967295u);

    const PGM_JTAG_INFO* jtag = d->jtag_info();
    ASSERT_NE(jtag, nullptr);
    EXPECT_EQ(d->ir_length(), 10u);
    EXPECT_TRUE(jtag->allow_none());
    EXPECT_EQ(jtag->jsrv_flags(), 5u);
    // The record writes 155/3fF without 0x and in mixed case; both halves are still read as
    // hexadecimal.
    EXPECT_EQ(jtag->ir_capture(), 0x155u);
    EXPECT_EQ(jtag->ir_capture_mask(), 0x3FFu);
    ASSERT_EQ(jtag->n_idcodes(), 2u);
    EXPECT_EQ(jtag->idcode(1).m_idcode, 0x020020DDu);
    // This mask stands in the record as FFFFFFFF with no 0x. The prefix is optional here, while
    // the information word is refused without it.
    EXPECT_EQ(jtag->idcode(1).m_mask, 0xFFFFFFFFu);
    // The instruction slots follow the user family's table.
    EXPECT_EQ(jtag->m_instr[1], &pgmio_get_jtag_instr_table(DEV_FAMILY_ENUM(8))[1]);

    // The IDCODE lookup honours the mask; the die lookup takes the die.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x320010DD)), d);
    // Masked with 0x0FFFFFFF, 0x320010DD becomes 0x020010DD and matches the first pair. 0x020030DD
    // stays as it is under both masks and equals neither 0x020010DD nor 0x020020DD.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x020030DD)), nullptr);
    // The argument type picks the lookup: an int is taken as an IDCODE, a DEV_DEVICE_ENUM as a
    // die. The casts are therefore part of the question asked.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(DEV_DEVICE_ENUM(21)), d);
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(DEV_DEVICE_ENUM(22)), nullptr);
}

TEST_F(ZurUroiceCatalogue, RecordThatDoesNotReadWholeEndsTheFileKeepingEarlierDevices)
{
    // The bad record starts on line 2; the message names that line and its first bad field, even
    // where the field looked for lies on a later line, and what follows is not read.
    const struct
    {
        const char* label;
        std::string record;
        // The field's name as the message gives it in parentheses.
        const char* field;
        // Empty for the rows in which the cut record has to be the end of the file, so that the
        // missing field meets the end of input instead of the next record's name.
        std::string after = GOOD_B;
        // The last row overrides this. There BAD is complete, and "extra" opens another record
        // whose die field finds the text DEV_B, so BAD stays and the error is about a die.
        std::vector<std::string> kept = {"DEV_A"};
    } cases[] = {
        {"text for a number", "BAD x 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000\n", "die"},
        {"negative number", "BAD 21 44 44 -1 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000\n", "package"},
        {"die 0", "BAD 0 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000\n", "die"},
        {"die past the enumeration", "BAD 732 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000\n", "die"},
        {"family past the enumeration", "BAD 21 63 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000\n",
         "family"},
        {"IR length 256", "BAD 21 44 44 0 0 NONE 0 0 256 0 0 0 1/3 0 0x00000000000000000000\n", "IR length"},
        {"IDCODE of nine digits", "BAD 21 44 44 0 0 NONE 0 0 10 0 1 0x123456789 0xF 0 1/3 0 0x00000000000000000000\n",
         "IDCODE"},
        {"mask of nine digits", "BAD 21 44 44 0 0 NONE 0 0 10 0 1 0x1 0x0FFFFFFFF 0 1/3 0 0x00000000000000000000\n",
         "IDCODE mask"},
        {"server flags not a number", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 zz 1/3 0 0x00000000000000000000\n",
         "server flags"},
        {"non-hexadecimal IR capture", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1G/3 0 0x00000000000000000000\n",
         "IR capture"},
        {"information of 18 digits", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x000000000000000000\n",
         "information"},
        {"information of 22 digits", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000000\n",
         "information"},
        {"information without 0x", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 00000000000000000000\n", "information"},
        {"IDCODE count beyond the line", "BAD 21 44 44 0 0 NONE 0 0 10 0 4000000000 0x1 0x1\n", "IDCODE"},
        {"SWID count beyond the line", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1/3 99 1 2\n", "SWID"},
        {"record cut short", "BAD 21 44\n", "user family"},
        {"line cut before the IR length", "BAD 21 44 44 0 0 NONE 0 0\n", "IR length"},
        {"last line cut short", "BAD 21 44 44 0 0 NONE 0 0\n", "IR length", ""},
        {"last line cut short without its line end", "BAD 21 44 44 0 0 NONE 0 0", "IR length", ""},
        // The extra token is the name of a record that starts on line 2; BAD itself is whole.
        {"field after the information", "BAD 21 44 44 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000 extra\n",
         "die", GOOD_B, {"DEV_A", "BAD"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        msg_test_clear_messages();
        const auto& list = catalogue(GOOD + c.record + c.after);
        EXPECT_EQ(names_of(list), c.kept);
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_CRC_ERROR"), 1u);
        EXPECT_EQ(count(MSG_TEST_ERROR, std::string(", line 2 (") + c.field + ") is corrupted"), 1u);
        // Bad input is reported as a file error; an internal error would blame the program for the
        // contents of a file.
        EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST_F(ZurUroiceCatalogue, CommentsOfAnyLengthAndMissingFiles)
{
    // A comment far over 1,023 characters is skipped whole; a file of comments is empty.
    const std::string long_comment = "# " + std::string(5000, 'c') + " DEV_X 21\n";
    // The long comment ends in "DEV_X 21". If just its first part were skipped, that tail would be
    // read as the start of a record and end the file before DEV_B.
    EXPECT_EQ(names_of(catalogue(GOOD + long_comment + GOOD_B)), (std::vector<std::string>{"DEV_A", "DEV_B"}));
    EXPECT_TRUE(catalogue("# only\n#comments\n").empty());
    // Empty lines, and a comment after a record's last field, are nothing.
    std::string commented = GOOD;
    // Inserting before the last character puts the note ahead of the record's line end, so it
    // shares the line with the information word.
    commented.insert(commented.size() - 1, "  # a note");
    // The record already ends its line, so the added "\r\n" makes a line holding a lone carriage
    // return, which has to count as blank too.
    EXPECT_EQ(names_of(catalogue("\n  \n" + commented + "\r\n" + GOOD_B)),
              (std::vector<std::string>{"DEV_A", "DEV_B"}));
    // A record may span lines; a later bad record is named by the line it starts on.
    std::string spanning = GOOD;
    spanning[spanning.find(" NONE ")] = '\n';
    EXPECT_EQ(names_of(catalogue(spanning + GOOD_B)), (std::vector<std::string>{"DEV_A", "DEV_B"}));
    EXPECT_EQ(count(MSG_TEST_ERROR), 0u);
    EXPECT_EQ(names_of(catalogue(spanning + "BAD 21\n44 x\n")), std::vector<std::string>{"DEV_A"});
    EXPECT_EQ(count(MSG_TEST_ERROR, ", line 3 (user family) is corrupted"), 1u);
    msg_test_clear_messages();

    // A parts file that is missing, or is not a regular file, leaves an empty catalogue behind
    // the one file error.
    const std::string parts = m_folder.file("pgm_parts.txt");
    const struct
    {
        const char* label;
        // Puts something unreadable at the path and tells whether that worked. The "missing" row
        // has nothing to do, because the loop has already removed the path.
        bool (*make)(const std::string&);
    } unread[] = {
        {"missing", [](const std::string&) { return true; }},
        {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
    };
    for (const auto& c : unread)
    {
        SCOPED_TRACE(c.label);
        // Clears what the previous step left: the parts file of the last catalogue() call at
        // first, later the FIFO. mkfifo() fails on a path that exists.
        std::filesystem::remove(parts);
        ASSERT_TRUE(c.make(parts));
        msg_test_clear_messages();
        // The store is dropped directly because catalogue() would supply a parts text of its own.
        // The next call to get_device_list() then builds from whatever stands at the path.
        ZUR_UROICE_INDEX_STORE::delete_instance();
        ::alarm(10);  // a reader that waits for a writer ends the test here
        // Opening a FIFO for reading normally blocks until a writer comes. If that happened here,
        // SIGALRM would end the process after 10 seconds instead of leaving the run hanging;
        // alarm(0) then cancels the timer.
        EXPECT_TRUE(ZUR_UROICE_INDEX::get_device_list().empty());
        ::alarm(0);
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_FILE_IO_ERROR"), 1u);
        // Together with the count above, this shows that the file error is the sole error posted.
        EXPECT_EQ(count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DEV_A"), nullptr);
    }
}

// The parts text is sound in each row, so an empty list can come from the device information
// database alone.
TEST_F(ZurUroiceCatalogue, MissingOrDamagedDeviceInformationLeavesAnEmptyCatalogue)
{
    const std::string database = m_folder.file("programmer/fandle_info.pcf");
    struct ROW
    {
        const char* name;
        bool damaged;  // else missing
        bool fifo;     // a FIFO nobody writes in its place
    };
    for (const ROW& row : {ROW{"missing", false, false}, ROW{"damaged", true, false}, ROW{"FIFO", false, true}})
    {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(database);
        if (row.damaged)
        {
            // A file that opens and reads normally but holds 64 identical letters, so the failure
            // comes from its contents and not from access to it.
            ASSERT_TRUE(test_write_file(database, std::string(64, 'x')));
        }
        if (row.fifo)
        {
            ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
        }
        msg_test_clear_messages();
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_TRUE(catalogue(GOOD + GOOD_B).empty());
        ::alarm(0);
        EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DEV_A"), nullptr);
        EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR), 0u);
        // Two parts records were offered and one error is expected: the failure is reported once
        // for the catalogue, not once per device.
        EXPECT_EQ(count(MSG_TEST_ERROR), 1u);
    }
}

// The flow is on when the part after the colon names a family constant set. "none" in either case,
// an empty part or no colon at all turns it off, and so does the F2P setting even with a family
// named.
TEST_F(ZurUroiceCatalogue, FrameGeneratorFlowFollowsTheFamilyPcfAndTheSettings)
{
    const struct
    {
        const char* pcf;
        // Null leaves the configuration without an override for that row.
        const char* f2p_setting;
        bool expected;
    } cases[] = {
        {"P:FAM", nullptr, true}, {"P:FAM", "PGM_FORCE_USE_F2P_FLOW", false}, {"P:none", nullptr, false},
        {"P:NONE", nullptr, false}, {"P:", nullptr, false}, {"P", nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcf) + (c.f2p_setting ? " with F2P forced" : ""));
        // Without this, the F2P setting of the second row would stay on for the rows after it and
        // could hide a wrong answer there.
        cfg_test_clear_overrides();
        if (c.f2p_setting != nullptr)
            cfg_set_on(c.f2p_setting);
        const auto& list = catalogue(
            zur_uroice_record("DEV_F", 21, std::string("44 44 0 0 ") + c.pcf + " 0 0 10 0 0 0 1/3 0 0x00000000000000000000"));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->get_fbgen_flow(), c.expected);
    }
}

// With the switch on, die 510 gets IDCODE 0x028140DD and SWID 20 in front of those in its record,
// so the record's own 0x5100DD and 9 move from index 0 to index 1.
TEST_F(ZurUroiceCatalogue, BooleanFivePutsItsIdcodeAndSwidFirstOnDie510)
{
    cfg_set_on(asherbyl_test_switch_name(ASHERBYL_SWITCH_BOOLEAN, 5).c_str());
    const auto& list = catalogue(zur_uroice_record("DEV_A", 510, "44 44 0 0 NONE 0 0 10 0 1 0x5100DD 0xFFFFFFFF 0 1/3 1 9 "
                                                                 "0x00000000000000000000") +
                                 GOOD_B);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->jtag_info()->idcode(0).m_idcode, 0x028140DDu);
    EXPECT_EQ(list[0]->jtag_info()->idcode(0).m_mask, 0xFFFFFFFFu);
    EXPECT_EQ(list[0]->jtag_info()->idcode(1).m_idcode, 0x5100DDu);
    ASSERT_EQ(list[0]->get_n_swids(), 2u);
    EXPECT_EQ(list[0]->get_swid(0), 20u);
    EXPECT_EQ(list[0]->get_swid(1), 9u);
    // DEV_B has another die, so the same switch leaves it with the one IDCODE of its record.
    EXPECT_EQ(list[1]->jtag_info()->n_idcodes(), 1u);
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x028140DD)), list[0]);
}

// Each die's first record carries the device's name (the one a lookup by die finds); its
// further records are its other programming names, with its IDCODE, which no other die has.
TEST_F(ZurUroiceCatalogue, CommittedPartsFileReadsWholeWithUniqueNamesAndIdcodesPerDie)
{
    const auto& list =
        catalogue(test_read_file(std::string(PGMIO_CATALOGUE_DIR) + "/pgm_parts.txt"));
    EXPECT_EQ(count(MSG_TEST_ERROR), 0u);
    EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR), 0u);
    // A lower bound on the size, since the checks in the loop below would pass without testing
    // anything on an empty list.
    ASSERT_GT(list.size(), 600u);
    std::set<std::string> names;
    std::map<DEV_DEVICE_ENUM, const ZUR_UROICE*> first_of_die;
    std::map<std::uint32_t, DEV_DEVICE_ENUM> die_of_idcode;
    for (const ZUR_UROICE* d : list)
    {
        // insert() gives false in second when the name is already in the set, which is how a
        // repeated name is caught.
        EXPECT_TRUE(names.insert(d->get_name()).second) << d->get_name();
        EXPECT_NE(d->get_info(), nullptr) << d->get_name();
        // emplace() leaves an existing entry alone, so first->second is the die's earliest record
        // in list order, whether it was added now or on an earlier turn.
        const auto [first, is_first] = first_of_die.emplace(d->get_die_type(), d);
        if (is_first)
        {
            EXPECT_STREQ(dstr_get_user_string(d->get_die_type()), d->get_name().c_str());
        }
        else
        {
            // Further names of a die have to share the constant set and user family of its first
            // record, because a lookup by die returns that first record.
            EXPECT_EQ(d->get_pcf(), first->second->get_pcf()) << d->get_name();
            EXPECT_EQ(d->get_user_family_type(), first->second->get_user_family_type()) << d->get_name();
        }
        for (unsigned i = 0; i < d->jtag_info()->n_idcodes(); ++i)
        {
            const auto [it, added] = die_of_idcode.emplace(d->jtag_info()->idcode(i).m_idcode, d->get_die_type());
            // The map keeps the die that first brought the IDCODE. The same IDCODE again under
            // that die passes; under a different die the comparison fails.
            EXPECT_EQ(it->second, d->get_die_type()) << d->get_name();
        }
    }
    EXPECT_NE(ZUR_UROICE_INDEX::lookup_device(DEV_DEVICE_ENUM(371)), nullptr);
}

// ---------------------------------------------------------------------------
// User-device file and JTAG-server devices
// ---------------------------------------------------------------------------

TEST_F(ZurUroiceCatalogue, UserDeviceFileAddsGenericDevicesUntilABadRecord)
{
    ASSERT_TRUE(test_write_file(m_folder.file("user.txt"),
                                "my_dev 8 0 2 0x1234 0xFFFF 0x5678 0xFF00\n"
                                "nopair 6 1 0\n"
                                "bad 4 1 3 0x1 0x1\n"
                                "after 4 1 0\n"));
    cfg_set_value("user_defined_device_file", m_folder.file("user.txt").c_str());
    const auto& list = catalogue(GOOD);
    // User devices follow the parts file's devices, and their names are stored in upper case.
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"DEV_A", "MY_DEV", "NOPAIR"}));
    EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_CRC_ERROR"), 1u);
    EXPECT_EQ(count(MSG_TEST_ERROR, ", line 3 (IDCODE) is corrupted"), 1u);

    const ZUR_UROICE* mine = list[1];
    // The user record has no family, die or package field, so these answers are fixed values of
    // the generic device.
    EXPECT_EQ(mine->get_family_type(), DEV_FAMILY_GENERIC);
    EXPECT_EQ(mine->get_die_type(), DEV_DEVICE_GENERIC);
    EXPECT_EQ(mine->get_pkg_type(), 20);
    EXPECT_EQ(mine->get_pcf(), "");
    EXPECT_FALSE(mine->is_dovrel_provided());
    EXPECT_NE(mine->get_info(), nullptr);
    EXPECT_EQ(mine->ir_length(), 8u);
    EXPECT_FALSE(mine->jtag_info()->allow_none());
    // Under mask 0xFF00 both 0x00AA5634 and the pair's 0x5678 give 0x5600, so bits outside the
    // mask are ignored on both sides. The first pair does not match: 0x5634 is not 0x1234.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x00AA5634)), mine);  // second pair, mask 0xFF00
    const ZUR_UROICE* nopair = list[2];
    ASSERT_NE(nopair->jtag_info(), nullptr);
    EXPECT_EQ(nopair->jtag_info()->n_idcodes(), 0u);
    EXPECT_TRUE(nopair->jtag_info()->allow_none());
    // The device has no constant set to consult, and the question is answered with no instead of
    // an error.
    EXPECT_FALSE(nopair->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(0)));

    // A missing user file is silently nothing, and so is a FIFO nobody writes (refused at once).
    const std::string fifo = m_folder.file("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unread : {m_folder.file("none.txt"), fifo})
    {
        SCOPED_TRACE(unread);
        cfg_set_value("user_defined_device_file", unread.c_str());
        msg_test_clear_messages();
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_EQ(catalogue(GOOD).size(), 1u);
        ::alarm(0);
        // The user file is optional, so its absence is silent, whereas a missing parts file posts
        // an error.
        EXPECT_EQ(count(MSG_TEST_ERROR), 0u);
    }

    // The message names the line where the bad record starts, and the records before it stay;
    // a record may span lines.
    const struct
    {
        const char* label;
        const char* text;
        const char* where;    // null: no message
        std::size_t devices;  // DEV_A and the user devices before the bad record
    } bad_lines[] = {
        {"field after the pairs", "one 4 1 1 0x1 0xF extra\ntwo 4 1 0\n", ", line 1 (IR length)", 2},
        {"mask of nine digits", "one 4 1 0\n\ntwo 4 1 1 0x1 0x0FFFFFFFF\n", ", line 3 (IDCODE mask)", 2},
        {"last line cut short", "one 4 1 0\ntwo 4 1\n", ", line 2 (IDCODE count)", 2},
        {"last line cut short without its line end", "one 4 1 0\ntwo 4 1", ", line 2 (IDCODE count)", 2},
        {"records spanning lines", "one 4\n1 0 two\n4 1 1\n0x1\n0xF\n", nullptr, 3},
        {"bad record after one spanning lines", "one 4\n1 0\ntwo 4 1 1 0x1\nx\n", ", line 3 (IDCODE mask)", 2},
    };
    // The loop above left the setting on the FIFO; it has to point at the file that the rows below
    // rewrite.
    cfg_set_value("user_defined_device_file", m_folder.file("user.txt").c_str());
    for (const auto& c : bad_lines)
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(test_write_file(m_folder.file("user.txt"), c.text));
        msg_test_clear_messages();
        EXPECT_EQ(catalogue(GOOD).size(), c.devices);
        if (c.where == nullptr)
            EXPECT_EQ(count(MSG_TEST_ERROR), 0u);
        else
            EXPECT_EQ(count(MSG_TEST_ERROR, std::string(c.where) + " is corrupted"), 1u);
    }
}

TEST_F(ZurUroiceCatalogue, JtagServerDevicesAreFetchedOnceWithRepeatedNamesMerged)
{
    // The server's mask marks the bits to ignore, the opposite of the catalogue's masks, which
    // mark the bits to compare. The ASSERT inside leaves the lambda, not the test.
    const auto define = [](std::uint32_t idcode, std::uint32_t ignored, std::uint8_t ir, const char* name) {
        JSRV_DEVICE d{};
        d.idcode = idcode;
        d.mask = ignored;
        d.ir_length = ir;
        d.name = name;
        ASSERT_EQ(jsrv_define_device(&d), 0);
    };
    define(0x11110000, 0x0000FFFF, 6, "SRV_ONE");
    define(0x22220000, 0x0000FFFF, 6, "SRV_ONE");
    define(0x33330000, 0, 7, "SRV_TWO");
    // Building the catalogue does not fetch from the server; the devices defined above stay out
    // until get_user_device_list() is called.
    catalogue(GOOD);

    // A failing server leaves the list as it was, and the fetch is not tried again.
    tarrocky_test_fail(TARROCKY_GET_DEFINED_DEVICES, JSRV_ERROR_NOT_FOUND);
    ZUR_UROICE_INDEX::get_user_device_list();
    // If this second call fetched again, it could bring in the SRV devices; the unchanged list
    // shows that one attempt is made per store, even when it fails.
    ZUR_UROICE_INDEX::get_user_device_list();
    EXPECT_EQ(names_of(ZUR_UROICE_INDEX::get_device_list()), std::vector<std::string>{"DEV_A"});

    // A fresh catalogue asks twice (the first answer is 47) and merges the repeated name.
    ZUR_UROICE_INDEX_STORE::delete_instance();
    // The record of having fetched goes with the old store instance, so the new one asks the
    // server again.
    ZUR_UROICE_INDEX::get_user_device_list();
    const auto& list = ZUR_UROICE_INDEX::get_device_list();
    ASSERT_EQ(names_of(list), (std::vector<std::string>{"DEV_A", "SRV_ONE", "SRV_TWO"}));
    const PGM_JTAG_INFO* one = list[1]->jtag_info();
    // Both definitions of SRV_ONE end up in one device, their pairs in the order they were
    // defined.
    ASSERT_EQ(one->n_idcodes(), 2u);
    EXPECT_EQ(one->idcode(1).m_idcode, 0x22220000u);
    EXPECT_EQ(one->idcode(1).m_mask, 0xFFFF0000u);  // the complement of the ignored bits
    EXPECT_EQ(one->ir_length(), 6u);
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x2222ABCD)), list[1]);
    // SRV_TWO ignores no bits, so its mask is all ones and one differing bit is enough to miss.
    // SRV_ONE's mask 0xFFFF0000 lets 0x2222ABCD match 0x22220000.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x33330001)), nullptr);
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x33330000)), list[2]);
}

TEST_F(ZurUroiceCatalogue, JtagServerAnswersAreReadOnlyAsFarAsTheyHold)
{
    // One character over the limit. The records below hold a pointer into this string, so it has
    // to outlive the table of cases.
    const std::string long_name(JSRV_MAX_NAME_LENGTH + 1, 'L');
    const auto record = [](const char* name) { return JSRV_DEVICE{0x44440000, 0, 5, {}, name}; };
    const struct
    {
        const char* what;
        // One entry per request, as result code, count and records. The first request learns the
        // count through the too-small code, the second brings the records. In the third row one
        // record was asked for and 9 are claimed, so reading must stop after the one.
        std::vector<TARROCKY_DEFINED_ANSWER> answers;
        std::vector<std::string> expected;
    } cases[] = {
        {"success with a count but no records", {{0, 3, {}}}, {"DEV_A"}},
        {"a count above the server's table", {{JSRV_ERROR_BUFFER_TOO_SMALL, JSRV_MAX_DEFINED_DEVICES + 1, {}}},
         {"DEV_A"}},
        {"more records claimed than asked for",
         {{JSRV_ERROR_BUFFER_TOO_SMALL, 1, {}}, {0, 9, {record("ONLY")}}},
         {"DEV_A", "ONLY"}},
        {"null, empty and over-long names",
         {{JSRV_ERROR_BUFFER_TOO_SMALL, 4, {}},
          {0, 4, {record(nullptr), record(""), record(long_name.c_str()), record("KEPT")}}},
         {"DEV_A", "KEPT"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new catalogue for each row, because a store that has already fetched would not ask the
        // server again and the script would go unused.
        catalogue(GOOD);
        tarrocky_test_script_defined_devices(c.answers);
        ZUR_UROICE_INDEX::get_user_device_list();
        // An unusable name drops its own record and no other: KEPT comes last, behind a null, an
        // empty and an over-long name, and is still added.
        EXPECT_EQ(names_of(ZUR_UROICE_INDEX::get_device_list()), c.expected);
    }
}

TEST_F(ZurUroiceCatalogue, AddJtagDeviceDefinesEveryIdcodeOrNothing)
{
    catalogue(GOOD);
    std::string name = "new_dev";
    unsigned idcodes[] = {0x0A000001, 0x0B000001};
    unsigned masks[] = {0xFFFFFFFF, 0x0FFFFFFF};
    EXPECT_TRUE(ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&name, 9, 2, idcodes, masks));
    // The name is passed by pointer and rewritten in upper case, so the caller sees it as the
    // catalogue stores it.
    EXPECT_EQ(name, "NEW_DEV");
    const ZUR_UROICE* added = named("NEW_DEV");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->jtag_info()->n_idcodes(), 2u);
    // Under the second mask, 0x0FFFFFFF, 0xFB000001 becomes 0x0B000001, the second IDCODE.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0xFB000001)), added);
    // Goes in as the room in the array, 4, and comes back as the number of devices defined, 2: one
    // server definition for each IDCODE.
    unsigned n = 4;
    std::vector<JSRV_DEVICE> defined(n);
    ASSERT_EQ(jsrv_get_defined_devices(&n, defined.data()), 0);
    ASSERT_EQ(n, 2u);
    // The catalogue mask 0x0FFFFFFF is sent as its complement, because the server wants the bits
    // to ignore.
    EXPECT_EQ(defined[1].mask, 0xF0000000u);
    EXPECT_STREQ(defined[1].name, "NEW_DEV");

    // A name in the catalogue is a prompt, and counts as done.
    std::string again = "dev_a";
    // True means that a device of this name exists, not that one was made: the caller's IDCODEs
    // are not added to DEV_A. The comparison ignores case.
    EXPECT_TRUE(ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&again, 9, 1, idcodes, masks));
    EXPECT_EQ(count(MSG_TEST_PROMPT, "OPGMIO_DUPLICATE_DEVICE"), 1u);

    // A refused definition is a prompt with the server's code; nothing is added.
    tarrocky_test_fail(TARROCKY_DEFINE_DEVICE, 40);
    std::string refused = "refused";
    EXPECT_FALSE(ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&refused, 9, 1, idcodes, masks));
    EXPECT_EQ(named("REFUSED"), nullptr);
    const auto messages = msg_test_get_messages();
    ASSERT_FALSE(messages.empty());
    // The prompt about the duplicate name is still in the capture, so the refusal is looked for in
    // the last message.
    EXPECT_NE(messages.back().text.find("internal error code 40"), std::string::npos) << messages.back().text;

    // No IDCODE: allow none, no pair.
    std::string bare = "bare";
    // Null arrays are accepted with a count of 0. With a count of 1, as below, a null array is a
    // caller's error and fatal.
    EXPECT_TRUE(ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&bare, 4, 0, nullptr, nullptr));
    ASSERT_NE(named("BARE"), nullptr);
    EXPECT_TRUE(named("BARE")->jtag_info()->allow_none());
    std::string other = "other";
    EXPECT_FATAL_INTERNAL_ERROR(ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&other, 4, 1, nullptr, masks),
                                "idcodes != NULL", "PGMIO");
}

// ---------------------------------------------------------------------------
// User devices: add, edit, remove
// ---------------------------------------------------------------------------

TEST_F(ZurUroiceCatalogue, UserDevicesAddEditAndRemoveKeepHeldPointersValid)
{
    catalogue(GOOD);
    // On success the catalogue takes over the description passed to it, so the caller must not
    // delete it.
    ZUR_UROICE_INDEX::add_user_device("USER1", new PGM_JTAG_INFO(5, 0x100, 0xFFF, 0, 0, 0));
    ZUR_UROICE_INDEX::add_user_device("USER2", new PGM_JTAG_INFO(5, 0x200, 0xFFF, 0, 0, 0));
    const ZUR_UROICE* user1 = named("USER1");
    ASSERT_NE(user1, nullptr);

    // A taken name: a prompt (the caller keeps its description); "MULTIPLE" silently.
    std::unique_ptr<PGM_JTAG_INFO> kept(new PGM_JTAG_INFO(5, false, 0, 0, 0));
    // The name is refused whatever its case, and the description stays with the caller. Were it
    // taken over here, the unique_ptr would delete it a second time.
    ZUR_UROICE_INDEX::add_user_device("user1", kept.get());
    EXPECT_EQ(count(MSG_TEST_PROMPT, "OPGMIO_DUPLICATE_DEVICE"), 1u);
    ZUR_UROICE_INDEX::add_user_device("MULTIPLE", new PGM_JTAG_INFO(5, false, 0, 0, 0));
    ZUR_UROICE_INDEX::add_user_device("MULTIPLE", kept.get());
    EXPECT_EQ(count(MSG_TEST_PROMPT), 1u);

    // An edit moves the device to the end each time; the old pointer stays readable.
    ZUR_UROICE_INDEX::edit_user_device(user1, "USER1B", new PGM_JTAG_INFO(5, 0x101, 0xFFF, 0, 0, 0));
    EXPECT_EQ(names_of(ZUR_UROICE_INDEX::get_device_list()),
              (std::vector<std::string>{"DEV_A", "USER2", "MULTIPLE", "USER1B"}));
    // An edit puts a new device in the list and keeps the old object alive with its old name, so
    // pointers held elsewhere can still be read.
    EXPECT_EQ(user1->get_name(), "USER1");
    // The replaced device is out of the lookups although it is still readable, and its successor
    // answers to 0x101.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(0x100)), nullptr);
    ZUR_UROICE_INDEX::edit_user_device(named("USER2"), "USER2B", new PGM_JTAG_INFO(5, false, 0, 0, 0));
    ZUR_UROICE_INDEX::edit_user_device(named("USER1B"), "USER1C", new PGM_JTAG_INFO(5, false, 0, 0, 0));
    // USER2B is moved behind USER1B first, then USER1C behind USER2B, which leaves MULTIPLE in
    // front of both.
    EXPECT_EQ(names_of(ZUR_UROICE_INDEX::get_device_list()),
              (std::vector<std::string>{"DEV_A", "MULTIPLE", "USER2B", "USER1C"}));

    // Removing, and removing or editing a device no longer in the list (non-fatal).
    const ZUR_UROICE* multiple = named("MULTIPLE");
    ZUR_UROICE_INDEX::remove_user_device(multiple);
    EXPECT_EQ(named("MULTIPLE"), nullptr);
    msg_test_clear_messages();
    // The removed object has to remain readable, since the call takes the pointer before it finds
    // that the device is no longer listed.
    ZUR_UROICE_INDEX::remove_user_device(multiple);
    ZUR_UROICE_INDEX::edit_user_device(user1, "AGAIN", new PGM_JTAG_INFO(5, false, 0, 0, 0));
    EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR, "found_device"), 2u);
    EXPECT_EQ(named("AGAIN"), nullptr);

    // Maker devices cannot be edited or removed.
    EXPECT_FATAL_INTERNAL_ERROR(ZUR_UROICE_INDEX::remove_user_device(named("DEV_A")),
                                "device->get_family_type() == DEV_FAMILY_GENERIC", "PGMIO");
}

TEST_F(ZurUroiceCatalogue, UnknownDevicePlaceholderIsMadeOnceAndHasNoIdcode)
{
    catalogue(GOOD);
    // Starts as true so that the false expected after the first call proves that the argument is
    // written even when nothing is found.
    bool created = true;
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_unknown_device(0x12345678, created, false), nullptr);
    EXPECT_FALSE(created);
    // The last argument asks for the placeholder to be made when there is none; with false the
    // same question returned null.
    const ZUR_UROICE* unknown = ZUR_UROICE_INDEX::lookup_unknown_device(0x12345678, created, true);
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(unknown->get_name(), "UNKNOWN_12345678");
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_unknown_device(0x12345678, created, true), unknown);
    EXPECT_FALSE(created);
    // The placeholder is found by its generated name and not by IDCODE, so an ordinary lookup
    // still reports the device as unknown.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(0x12345678), nullptr);
    // The IDCODE is negative as an int, yet the name shows it as eight unsigned hexadecimal
    // digits.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_unknown_device(int(0xFFFFFFF0), created, true)->get_name(), "UNKNOWN_FFFFFFF0");
}

// ---------------------------------------------------------------------------
// No-POF answers and hidden devices
// ---------------------------------------------------------------------------

TEST_F(ZurUroiceCatalogue, HiddenWithoutPofFollowsTheDeviceDatabase)
{
    // DEV_A: die 21 of its own family 6, which has listed parts; DEV_N: user family 0.
    const auto& list = catalogue(
        zur_uroice_record("DEV_A", 21, "6 6 5 484 NONE 0 2 10 0 0 0 1/3 0 0x00000000000000000000") +
        zur_uroice_record("DEV_N", 21, "44 0 0 0 NONE 0 2 10 0 0 0 1/3 0 0x00000000000000000000") +
        zur_uroice_record("DEV_V", 21, "44 0 0 0 NONE 0 0 10 0 0 0 1/3 0 0x00000000000000000000") +
        zur_uroice_record("DEV_P", 21, "6 6 0 0 NONE 0 2 10 0 0 0 1/3 0 0x00000000000000000000"));
    // The flags field is 2 for DEV_A, DEV_N and DEV_P and 0 for DEV_V. A device is hidden on this
    // ground when it has that flag and also lacks a POF: DEV_A fails the second condition, DEV_V
    // the first.
    ASSERT_EQ(list.size(), 4u);
    // Without package and pin count (as in the committed parts file) any listed part counts.
    EXPECT_FALSE(list[3]->is_dev_no_pof());
    EXPECT_FALSE(list[0]->is_dev_no_pof());
    EXPECT_FALSE(list[0]->is_hidden());
    EXPECT_TRUE(list[1]->is_dev_no_pof());
    EXPECT_TRUE(list[1]->is_hidden());
    EXPECT_FALSE(list[2]->is_hidden());  // no POF, but not hidden for it
    EXPECT_TRUE(list[1]->is_hidden());   // answered from the cache
}

// ---------------------------------------------------------------------------
// Chain naming records
// ---------------------------------------------------------------------------

TEST(ZurUroiceNameRecord, SortsThreeOrMoreByTheirLastNumberLargestFirst)
{
    // This test runs without the catalogue fixture, so it sets up its own message capture.
    MSG_TEST_CAPTURE capture;
    const struct
    {
        std::vector<std::string> names;
        std::string expected;
        // Internal errors expected over both display_name() calls of the row; a name without
        // digits is reported and sorted last.
        std::size_t reports;
    } cases[] = {
        {{"DEV40", "DEV120", "DEV80"}, "DEV120/DEV80/DEV40", 0},
        {{"DEV40", "DEV120"}, "DEV40/DEV120", 0},
        {{"A7", "B7", "C9", "D7"}, "C9/A7/B7/D7", 0},  // equal numbers keep their order
        {{"X1Y2", "Z10", "W3"}, "Z10/W3/X1Y2", 0},
        {{"NODIGIT", "N5", "N4"}, "N5/N4/NODIGIT", 1},
        {{"99999999999999999999999", "N18446744073709551615", "N5"}, "99999999999999999999999/N18446744073709551615/N5", 0},
        {{"123", "45", "6789"}, "6789/123/45", 0},
    };
    // The sort uses the last run of digits: X1Y2 counts as 2 and falls behind W3. Two names keep
    // the order they were added in. A number too large for 64 bits must not wrap to a small one
    // and sink below 18446744073709551615.
    for (const auto& c : cases)
    {
        msg_test_clear_messages();
        ZUR_UROICE_NAME_RECORD record;
        for (const std::string& name : c.names)
            record.add(name);
        EXPECT_EQ(record.display_name(), c.expected);
        // Asked again on purpose: the text must be the same, and the row with NODIGIT still
        // expects a single report.
        EXPECT_EQ(record.display_name(), c.expected);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), c.reports) << c.expected;
    }

    ZUR_UROICE_NAME_RECORD record;
    record.add("SAME");
    record.add("SAME");
    // A name added twice is shown once.
    EXPECT_EQ(record.display_name(), "SAME");
    ZUR_UROICE_NAME_RECORD long_record;
    for (int i = 0; i < 40; ++i)
        long_record.add("LONGDEVICENAME" + std::to_string(i));
    const std::string long_name = long_record.display_name();
    // The 40 names with their separators would take 669 characters, so the text is cut to 255.
    EXPECT_EQ(long_name.size(), 255u);
    // Sorting comes before the cut, so the names with the largest numbers are the ones that
    // remain. rfind() with position 0 tests for a prefix.
    EXPECT_EQ(long_name.rfind("LONGDEVICENAME39/LONGDEVICENAME38", 0), 0u);
}

TEST_F(ZurUroiceCatalogue, NameRecordsGroupDevicesByTheirFirstIdcode)
{
    const auto& list = catalogue(zur_uroice_record("TK40", 21, "44 44 0 0 NONE 0 0 10 0 1 0xAB 0xFF 0 1/3 0 0x00000000000000000000") +
                                 zur_uroice_record("TK120", 22, "44 44 0 0 NONE 0 0 10 0 1 0xAB 0xFF 0 1/3 0 0x00000000000000000000") +
                                 zur_uroice_record("TK80", 23, "44 44 0 0 NONE 0 0 10 0 1 0xAB 0xFF 0 1/3 0 0x00000000000000000000") +
                                 GOOD);
    auto records = zur_uroice_name_records(list);
    // The three TK devices have different dies but share IDCODE 0xAB and fall into one record. The
    // size is checked first because operator[] on a map would add a missing key.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0xAB].display_name(), "TK120/TK80/TK40");
    EXPECT_EQ(records[0x5100DD].display_name(), "DEV_A");
    // Chains without a named element need no element.
    const unsigned long idcodes[] = {0, 0x12345};
    std::vector<PGM_CHAIN_ELEMENT*> chain(2, nullptr);
    // The elements are null on purpose: neither IDCODE yields a name to store, so the call has to
    // succeed without touching them.
    EXPECT_TRUE(ZUR_UROICE_INDEX::lookup_device_name(&chain, idcodes));
}
