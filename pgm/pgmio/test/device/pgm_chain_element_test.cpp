/*
 * Exercises PGM_CHAIN_ELEMENT through its public calls, with test doubles in place of the device
 * catalogue, the file reader, the frame generator and the image writer. A test usually registers a
 * device in a world object, gives it a constant set, builds an element on that device, hands it an
 * image and a path, and then checks getters, return values and message counts. The file factory
 * tests share a fixture that scripts what the reader returns for a path. The boundary-scan tests
 * need a current device model, which a fixture installs and removes again. Messages, configuration
 * overrides and the current device are process-wide state, so the tests clear them between table
 * rows or on teardown.
 */
#include "pgm_chain_element.h"

#include "cfg.h"
#include "cfg_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "gen.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_pcf_tree.h"
#include "test_folder.h"
#include "zur_uroice_catalogue_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
// The caller gets a heap object. The tests hand it to an element with set_bitfield or return it
// from a reader script and do not delete it themselves. The size is in bits, so image_of(8) holds
// one byte.
PGMIO_BITFIELD* image_of(unsigned bits, const std::string& creator = "t")
{
    return new PGMIO_BITFIELD(creator, bits);
}

// An image with a secondary image of `bytes` bytes named `flash`.
PGMIO_BITFIELD* image_with_sec(unsigned bits, unsigned bytes, const std::string& flash, bool sfl)
{
    PGMIO_BITFIELD* image = image_of(bits);
    // The secondary image is sized in bits, so 16 bytes go in as 128. It is handed to the main
    // image and not deleted here.
    auto* sec = new PGMIO_SEC_BITFIELD(bytes * 8, false);
    sec->set_device_name(flash);
    sec->set_sfl(sfl);
    image->set_sec_bitfield(sec);
    return image;
}

// Needed because the expected helper file names are lower case while the package name comes from a
// user string table. The cast to unsigned char matters: std::tolower is undefined for negative
// values, which a plain char can hold.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `position` is the option's first bit in the option register and `size` its width in bits: size
// 16 at position 4 covers bits 4 to 19. The remaining constructor arguments are fixed because the
// tests here do not vary them.
PGMIO_PCF_OPTIONS* option(int id, std::uint16_t size, std::uint16_t position)
{
    auto* o = new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(id), 0, size, false, 0xFF, position);
    return o;
}
}  // namespace

// ---- Construction and destruction

TEST(PgmChainElement, NewElementsStartWithTheirDefaults)
{
    // The world is declared before the elements so that it is destroyed after them; an element
    // keeps the plain device pointer that world.add returned.
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT empty;
    EXPECT_EQ(empty.get_device(), nullptr);
    EXPECT_EQ(empty.get_user_display_name(), "");
    EXPECT_EQ(static_cast<int>(empty.get_bitstream_mode()), 23);
    EXPECT_EQ(empty.get_bv_list_crc_value(), 0xFFFFFFFFu);
    EXPECT_TRUE(empty.is_es_pof());
    EXPECT_TRUE(empty.allow_confdone_ignore());
    EXPECT_TRUE(empty.get_configure_volatile_security_key());
    EXPECT_TRUE(empty.get_skip_eram_if_necessary());
    EXPECT_EQ(empty.get_smh_type(), -1);
    EXPECT_NE(empty.get_pcf_info(), nullptr);
    // Walks the 256 child indexes to show that each one reads as absent with address 0, not as
    // leftover memory.
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_FALSE(empty.has_child_option_address(i));
        EXPECT_EQ(empty.get_option_address(i), 0u);
    }
    EXPECT_EQ(empty.get_bv_list(), nullptr);

    PGM_CHAIN_ELEMENT named(world.add("TK1ABC", 7));
    EXPECT_EQ(named.get_user_display_name(), "TK1ABC");
    // The explicit length 5 puts a null byte inside the string. The element is expected to give
    // back only the part before it, so "AB\0CD" reads as "AB".
    named.set_user_display_name(std::string("AB\0CD", 5));
    EXPECT_EQ(named.get_user_display_name(), "AB");
}

// Loads one element with an image, maps, a mask, a second image, clamp bytes and a frame list,
// then deletes it. The live-object counter of the map double shows whether the element released
// its map.
TEST(PgmChainElement, DestructionFreesWhatTheElementOwnsOnce)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    // Two scripted frames, so the generated list must have exactly two entries.
    f2p.frames = {{16, 0}, {8, 0}};
    CHAIN_TEST_DEVICE described;
    described.name = "TK1ABC";
    described.user_family = 7;
    described.fbgen = true;
    const ZUR_UROICE* device = world.add(described);
    world.give(device, 64);
    {
        // Allocated with new so that the moment of destruction is explicit: the counter is read as
        // 1 just before the delete and as 0 after it.
        auto* element = new PGM_CHAIN_ELEMENT(device);
        element->set_bitfield(image_of(64));
        element->set_sensitivity_map(new CHAIN_TEST_SENSITIVITY_MAP());
        element->set_pr_mask(new PGMIO_PR_MASK("pr"));
        element->set_pre_merged_bitfield(image_of(8));
        // This array lives on the stack, so the element may only free a copy of it, never this
        // memory.
        unsigned char clamp[3] = {1, 2, 3};
        element->set_isp_clamp_bsr_data(clamp, 3);
        element->generate_bv_list(false);
        ASSERT_EQ(element->get_bv_list()->size(), 2u);
        EXPECT_EQ(CHAIN_TEST_SENSITIVITY_MAP::alive(), 1);
        delete element;
    }
    EXPECT_EQ(CHAIN_TEST_SENSITIVITY_MAP::alive(), 0);
}

TEST(PgmChainElement, ClampDataIsCopiedAndResized)
{
    PGM_CHAIN_ELEMENT element;
    unsigned char a[4] = {1, 2, 3, 4};
    element.set_isp_clamp_bsr_data(a, 4);
    // Changing the source after the call tells a copy from a stored pointer: with a stored pointer
    // the next line would read 9 instead of 1.
    a[0] = 9;
    EXPECT_EQ(element.get_isp_clamp_bsr_data()[0], 1);
    unsigned char b[2] = {7, 8};
    // A second, shorter buffer replaces the first. The length must follow it from 4 down to 2, or
    // readers would run past the new data.
    element.set_isp_clamp_bsr_data(b, 2);
    EXPECT_EQ(element.get_isp_clamp_bsr_n_bytes(), 2u);
    EXPECT_EQ(element.get_isp_clamp_bsr_data()[1], 8);
    // A null pointer is an internal error even with a non-zero size.
    EXPECT_FATAL_INTERNAL_ERROR(element.set_isp_clamp_bsr_data(nullptr, 2), "data && size > 0", "PGMIO");
}

// ---- Factory from a device and an image

TEST(PgmChainElement, DeviceAndImageFactoryCopiesTheImage)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = world.add("TK1ABC", 7);
    world.give(device, 64);  // no on-chip compression
    // The source is a local object, so the element must not adopt it; the factory is expected to
    // attach a separate copy.
    PGMIO_BITFIELD source("src", 64);
    source.set_on_chip_cmp(true);
    PGM_CHAIN_ELEMENT element;
    EXPECT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(&element, device, &source, true));
    ASSERT_NE(element.get_bitfield(), nullptr);
    EXPECT_NE(element.get_bitfield(), &source);
    // The device's constants offer no on-chip compression, so the flag is dropped in the copy. The
    // source keeps its flag, which shows that the factory does not alter its input.
    EXPECT_FALSE(element.get_bitfield()->is_on_chip_cmp());
    EXPECT_TRUE(source.is_on_chip_cmp());
    EXPECT_EQ(element.get_device(), device);
    EXPECT_EQ(element.get_user_display_name(), "TK1ABC");

    // Both pointers are preconditions: a null device or a null image raises an internal error
    // instead of returning false.
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT::create_chain_element(&element, nullptr, &source, false),
                                "device != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT::create_chain_element(&element, device, nullptr, false),
                                "bitfield != NULL", "PGMIO");
}

// ---- File factory

namespace
{
// Common ground for the file factory tests: one device with 64-bit images, a scripted reader in
// place of real image files and one generated frame. `pcf` points at the device's constant set, so
// a test can change the set after SetUp and before the factory runs.
struct FILE_FACTORY : ::testing::Test
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    TEST_FOLDER folder{"chain_"};
    const ZUR_UROICE* device = nullptr;
    PGMIO_PCF_FILE_INFO* pcf = nullptr;

    void SetUp() override
    {
        // Points the device database at the temporary folder, because helper images are looked up
        // in its programmer subfolder.
        gen_set_device_db_fullpath(folder.path());
        CHAIN_TEST_DEVICE described;
        described.name = "TK1ABC";
        described.user_family = 7;
        described.fbgen = true;
        device = world.add(described);
        // The 64 here matches the 64-bit images that script() returns.
        pcf = world.give(device, 64);
        f2p.frames = {{8, 0}};
    }

    // Tells the reader double what to return for `path`. The image is supplied as a function, so
    // that each read makes a new object; an element takes over the image it is given, and one
    // shared pointer would end up with two owners.
    void script(const std::string& path, std::string name = "TK1ABC", bool maps = false)
    {
        CHAIN_TEST_READER::SCRIPT s;
        s.image = [] { return image_of(64); };
        s.device = device;
        s.device_name = std::move(name);
        s.with_maps = maps;
        reader.script(path, s);
    }

    // Keeps the other factory arguments fixed, so that the tests vary only the element's path and
    // the configuration scheme.
    bool run(PGM_CHAIN_ELEMENT& element, int scheme = 0)
    {
        return PGM_CHAIN_ELEMENT::create_chain_element(&element, false, nullptr, true, PGMIO_CONFIG_SCHEME(scheme),
                                                       false, false);
    }
};
}  // namespace

// A device's programming mode mask decides which configuration schemes the factory accepts. A
// refusal must leave one message and no image.
TEST_F(FILE_FACTORY, SchemeMasksDecideAsATable)
{
    struct CASE
    {
        std::uint32_t mask;
        int scheme;
        bool ok;
    };
    // Bit n stands for scheme n: 1u << 3 accepts scheme 3 and refuses 4. A mask of 0 restricts
    // nothing. Schemes 6 and 10 accept each other's bit, and with only bit 7 set schemes 0 and 14
    // pass while 6 does not.
    const CASE cases[] = {
        {0, 5, true},           {1u << 3, 3, true},          {1u << 3, 4, false},
        {1u << 10, 6, true},    {1u << 6, 10, true},         {1u << 7, 6, false},
        {1u << 7, 0, true},     {1u << 7, 14, true},         {1u << 13, 13, true},
    };
    script("/d/a.sof");
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mask) + "/" + std::to_string(c.scheme));
        // The expected message count is per row, so messages of earlier rows must go first.
        msg_test_clear_messages();
        pcf->set_prog_mode_mask(c.mask, c.mask);
        PGM_CHAIN_ELEMENT element;
        element.set_path(FIO_PATH("/d/a.sof"));
        EXPECT_EQ(run(element, c.scheme), c.ok);
        EXPECT_EQ(chain_test_count("OPGMIO_DEVICE_DOES_NOT_SUPPORT_MODE"), c.ok ? 0u : 1u);
        EXPECT_EQ(element.get_bitfield() != nullptr, c.ok);
        // The bitstream mode is compared only on success, where the element is expected to have
        // taken over the requested scheme.
        if (c.ok)
        {
            EXPECT_EQ(static_cast<int>(element.get_bitstream_mode()), c.scheme);
        }
    }
}

// The element starts with an older device and image, so that a half-finished load would show up as
// a changed pointer.
TEST_F(FILE_FACTORY, FailuresKeepTheElementAndFreeWhatTheReaderMade)
{
    script("/d/a.sof", "TK1ABC", true);
    // Switched off only in the constant set, so the read itself succeeds and the refusal comes
    // afterwards. By then the reader has already made its maps, which the factory must free.
    pcf->set_enable_f2p(false);
    const ZUR_UROICE* before = world.add("TK0OLD", 7);
    world.give(before, 8);
    PGM_CHAIN_ELEMENT element(before);
    PGMIO_BITFIELD* old_image = image_of(8);
    element.set_bitfield(old_image);
    element.set_path(FIO_PATH("/d/a.sof"));
    EXPECT_FALSE(run(element));
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_DEVICE"), 1u);
    EXPECT_EQ(element.get_device(), before);
    // Compares the pointer and not the contents: the element must still hold the same image
    // object, not a rebuilt one.
    EXPECT_EQ(element.get_bitfield(), old_image);
    EXPECT_EQ(element.get_sensitivity_map(), nullptr);
    // The script was told to supply maps, so a count above 0 here would be a leak on the failure
    // path.
    EXPECT_EQ(CHAIN_TEST_SENSITIVITY_MAP::alive(), 0);

    // A file the reader cannot read: its message, false.
    element.set_path(FIO_PATH("/d/missing.sof"));
    EXPECT_FALSE(run(element));
    EXPECT_EQ(chain_test_count("EPGMIO_PARTIAL_MISSING_FILE"), 1u);
    EXPECT_EQ(element.get_bitfield(), old_image);
}

TEST_F(FILE_FACTORY, ImagesTooSmallForTheirUserCodeAreDamagedFiles)
{
    // The older CPLD families read their user code from the last 32 or 16 bits of the image.
    struct CASE
    {
        int family;
        unsigned bits;
        bool ok;
    };
    // The rows sit on both sides of each limit: family 35 needs 32 bits, so 31 fails and 32
    // passes; family 36 fails at 15 and family 39 passes at 16. Family 7 has no such limit and
    // loads even with 8 bits.
    const CASE cases[] = {{35, 31, false}, {35, 32, true}, {36, 15, false}, {39, 16, true}, {7, 8, true}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.bits));
        msg_test_clear_messages();
        // Family and size both go into the name, because family 35 occurs twice and each row needs
        // a device of its own.
        const ZUR_UROICE* cpld = world.add("TK1CPLD" + std::to_string(c.family) + "_" + std::to_string(c.bits),
                                           c.family);
        CHAIN_TEST_READER::SCRIPT s;
        // A local copy for the lambda to capture by value, which keeps the script independent of
        // the loop's reference `c`.
        const unsigned bits = c.bits;
        s.image = [bits] { return image_of(bits); };
        s.device = cpld;
        s.device_name = cpld->get_name();
        s.with_maps = true;
        reader.script("/d/cpld.pof", s);
        PGM_CHAIN_ELEMENT element;
        element.set_path(FIO_PATH("/d/cpld.pof"));
        EXPECT_EQ(PGM_CHAIN_ELEMENT::create_chain_element(&element, false, nullptr, true, PGMIO_CONFIG_SCHEME(0),
                                                          false, false),
                  c.ok);
        EXPECT_EQ(chain_test_count("EPGMIO_CRC_ERROR"), c.ok ? 0u : 1u);
        EXPECT_EQ(element.get_bitfield() != nullptr, c.ok);
        // After a good load the element still owns the map, so one is alive. After a damaged file
        // the map made by the reader must already be gone.
        EXPECT_EQ(CHAIN_TEST_SENSITIVITY_MAP::alive(), c.ok ? 1 : 0);

        // Handed over directly, such an image keeps the user code it has.
        PGM_CHAIN_ELEMENT direct(cpld);
        direct.set_path(FIO_PATH("/d/cpld.pof"));
        direct.set_bitfield(image_of(c.bits));
        // No expectation follows: for the rows with 31 and 15 bits the point is that the call
        // returns although the image is shorter than the user code.
        direct.get_usercode_from_pof();
    }
}

// A successful read must carry over the time, both masks, the sensitivity map and the generated
// frames, not just the image.
TEST_F(FILE_FACTORY, ReadFileIsAttachedWithItsMapsAndFrames)
{
    script("/d/a.sof", "TK1ABC", true);
    PGM_CHAIN_ELEMENT element;
    element.set_path(FIO_PATH("/d/a.sof"));
    ASSERT_TRUE(run(element, 3 /* no restriction */));
    EXPECT_EQ(element.get_device(), device);
    EXPECT_EQ(*element.get_filetime(), 42);
    EXPECT_NE(element.get_sensitivity_map(), nullptr);
    EXPECT_NE(element.get_pr_mask(), nullptr);
    EXPECT_NE(element.get_preservation_mask(), nullptr);
    ASSERT_NE(element.get_bv_list(), nullptr);
    EXPECT_EQ(element.get_bv_list()->size(), 1u);
    // Exactly one conversion is expected, and the scheme passed to the factory, 3, must reach the
    // frame generator as its mode.
    ASSERT_EQ(f2p.calls.size(), 1u);
    EXPECT_EQ(f2p.calls[0].mode, 3);
    EXPECT_TRUE(f2p.calls[0].create_pgm_bitstream);
    // The file was found under the path that was asked for, so the element must not be marked as
    // relocated. The second half of the test covers the opposite case.
    EXPECT_FALSE(element.get_auto_search_file());

    // Found beside the search path: the element takes that path.
    CHAIN_TEST_READER::SCRIPT s;
    s.image = [] { return image_of(64); };
    s.device = device;
    s.device_name = "TK1ABC";
    // The reader reports another place than the one requested. The element must then adopt
    // "/e/b.sof" and set its auto-search flag.
    s.found_at = "/e/b.sof";
    reader.script("/d/b.sof", s);
    PGM_CHAIN_ELEMENT moved;
    moved.set_path(FIO_PATH("/d/b.sof"));
    ASSERT_TRUE(run(moved));
    EXPECT_EQ(moved.get_path().fullpath(), "/e/b.sof");
    EXPECT_TRUE(moved.get_auto_search_file());
}

// Covers what the factory derives from the file extension and from the device name stored in the
// file, as opposed to the device object itself.
TEST_F(FILE_FACTORY, FileNamesSetLoaderFlagsDisplayNamesAndSamples)
{
    const ZUR_UROICE* shared = world.add("TK1JRZ60HM484", 7);
    world.give(shared, 64);
    struct CASE
    {
        const char* file;
        const ZUR_UROICE* device;
        const char* name_in_file;
        const char* display;
        bool es_pof;
        bool npfl;
    };
    // Only the .ekp row keeps the es_pof flag, which a new element has set. The NAND name turns on
    // the NAND child flag but leaves the display name alone. For the shared device the name in the
    // file is shown without its last two characters when it ends in "R4": "TK2WQZ60HM484R4" gives
    // "TK2WQZ60HM484". Without that ending the device's own name is used.
    const CASE cases[] = {
        {"/d/a.sof", device, "TK1ABC", "TK1ABC", false, false},
        {"/d/a.ekp", device, "TK1ABC", "TK1ABC", true, false},
        {"/d/a.sof", device, "CFI_NAND_1GB", "TK1ABC", false, true},
        {"/d/a.sof", shared, "TK2WQZ60HM484R4", "TK2WQZ60HM484", false, false},
        {"/d/a.sof", shared, "TK2WQZ60HM484", "TK1JRZ60HM484", false, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.name_in_file);
        CHAIN_TEST_READER::SCRIPT s;
        s.image = [] { return image_of(64); };
        s.device = c.device;
        s.device_name = c.name_in_file;
        reader.script(c.file, s);
        PGM_CHAIN_ELEMENT element;
        // The loader flags are set beforehand, so that the NAND row proves they are cleared and
        // not merely left at false.
        element.set_has_pfl_child(true);
        element.set_pfl_ip_present(true);
        element.set_qpfl_ip_present(true);
        element.set_npfl_ip_present(true);
        element.set_path(FIO_PATH(c.file));
        ASSERT_TRUE(run(element));
        EXPECT_EQ(element.get_user_display_name(), c.display);
        EXPECT_EQ(element.is_es_pof(), c.es_pof);
        EXPECT_EQ(element.has_npfl_child(), c.npfl);
        if (c.npfl)
        {
            EXPECT_FALSE(element.has_pfl_child());
            EXPECT_FALSE(element.get_pfl_ip_present());
            EXPECT_FALSE(element.get_qpfl_ip_present());
            EXPECT_FALSE(element.get_npfl_ip_present());
        }
    }

    // A known part names the element's full device name.
    const char* part_name = DEV_PART_MANAGER::get_user_string_name(1);
    // Part 1 must have a name, otherwise the comparison of full device names below would prove
    // nothing.
    ASSERT_NE(std::string(part_name), "");
    script("/d/part.sof", part_name);
    PGM_CHAIN_ELEMENT known;
    known.set_path(FIO_PATH("/d/part.sof"));
    ASSERT_TRUE(run(known));
    EXPECT_EQ(known.get_device_full_name(), part_name);
    // For a known part the flag follows the part's engineering-sample trait, whatever that is in
    // the part table, so the test asks the table and does not fix a value.
    EXPECT_EQ(known.is_es_pof(), DEV_PART_MANAGER::test_part_trait_of(1, DEV_PART_TRAIT_ENGINEERING_SAMPLE));
}

// Frames are generated by default. A .msf file suppresses them, and so does a .pof file when the
// device asks to skip the conversion.
TEST_F(FILE_FACTORY, MaskFilesAndSkippedPofsGetNoFrames)
{
    CHAIN_TEST_DEVICE described;
    described.name = "TK1SKIP";
    described.user_family = 7;
    described.fbgen = true;
    described.info.skip_pof_bitstream_conversion = true;
    const ZUR_UROICE* skipping = world.add(described);
    world.give(skipping, 64);
    struct CASE
    {
        const char* file;
        const ZUR_UROICE* device;
        bool frames;
    };
    // The skip switch needs both conditions: the same device still gets frames from a .sof file,
    // and a .pof file still gets them on a device without the switch.
    const CASE cases[] = {
        {"/d/a.msf", device, false},
        {"/d/a.pof", skipping, false},
        {"/d/a.sof", skipping, true},
        {"/d/b.pof", device, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.file);
        CHAIN_TEST_READER::SCRIPT s;
        s.image = [] { return image_of(64); };
        s.device = c.device;
        s.device_name = c.device->get_name();
        reader.script(c.file, s);
        PGM_CHAIN_ELEMENT element;
        element.set_path(FIO_PATH(c.file));
        ASSERT_TRUE(run(element));
        EXPECT_EQ(element.get_bv_list() != nullptr, c.frames);
    }
}

// For a .jic file the factory swaps in the helper image from the programmer folder and moves the
// comment and the flash data of the original over to it.
TEST_F(FILE_FACTORY, SerialFlashLoaderFilesTakeTheHelperImage)
{
    // The expected name is "sfl_" plus the device name in lower case, so TK1ABC gives
    // sfl_tk1abc.sof.
    const std::string helper = folder.path() + "/programmer/sfl_tk1abc.sof";
    std::filesystem::create_directories(folder.path() + "/programmer");
    // The file has to exist on disk, as its removal at the end of the test shows. Its content does
    // not matter here, because the scripted reader supplies the image for this path.
    ASSERT_TRUE(test_write_file(helper, std::string("x")));
    CHAIN_TEST_READER::SCRIPT jic;
    jic.image = [] {
        PGMIO_BITFIELD* image = image_with_sec(64, 16, "ZPDS16", true);
        image->set_comment("from the file");
        return image;
    };
    jic.device = device;
    jic.device_name = "TK1ABC";
    reader.script("/d/a.jic", jic);
    CHAIN_TEST_READER::SCRIPT factory;
    // The creator "helper" marks this image, which is how the checks below tell it from the image
    // of the .jic file.
    factory.image = [] { return image_of(64, "helper"); };
    factory.device = device;
    reader.script(helper, factory);

    PGM_CHAIN_ELEMENT element;
    element.set_path(FIO_PATH("/d/a.jic"));
    ASSERT_TRUE(run(element));
    ASSERT_NE(element.get_bitfield(), nullptr);
    EXPECT_EQ(element.get_bitfield()->get_creator(), "helper");
    EXPECT_EQ(element.get_bitfield()->get_comment(), "from the file");
    EXPECT_TRUE(element.get_bitfield()->get_sfl_flag());
    ASSERT_NE(element.get_bitfield()->get_sec_bitfield(), nullptr);
    EXPECT_EQ(element.get_bitfield()->get_sec_bitfield()->get_device_name(), "ZPDS16");

    // A helper image of another size, a JIC without flash data, or no helper at all.
    factory.image = [] { return image_of(32, "helper"); };
    // The helper now has 32 bits against the 64 of the file's image and of the device, and that
    // mismatch is reported as a damaged file.
    reader.script(helper, factory);
    PGM_CHAIN_ELEMENT other_size;
    other_size.set_path(FIO_PATH("/d/a.jic"));
    EXPECT_FALSE(run(other_size));
    EXPECT_EQ(other_size.get_bitfield(), nullptr);
    EXPECT_EQ(chain_test_count("EPGMIO_CRC_ERROR"), 1u);

    // The image has no secondary image, so there is no flash data for the helper to load.
    jic.image = [] { return image_of(64); };
    reader.script("/d/bare.jic", jic);
    PGM_CHAIN_ELEMENT bare;
    bare.set_path(FIO_PATH("/d/bare.jic"));
    EXPECT_FALSE(run(bare));
    // Messages are not cleared between these steps, so the count adds up: one for the helper's
    // size and one for the missing flash data.
    EXPECT_EQ(chain_test_count("EPGMIO_CRC_ERROR"), 2u);

    // Only the file on disk goes; the reader script for the path stays. The failure must therefore
    // come from looking for the file, not from reading it.
    std::filesystem::remove(helper);
    PGM_CHAIN_ELEMENT missing;
    missing.set_path(FIO_PATH("/d/a.jic"));
    EXPECT_FALSE(run(missing));
    EXPECT_EQ(chain_test_count("EPGMIO_CANNOT_LOCATE_SFL_IMAGE"), 1u);
}

// Without a path there is nothing to read, so the factory must succeed without touching the reader
// and still replace the constant tree.
TEST_F(FILE_FACTORY, AnEmptyPathOnlyBuildsTheConstantTree)
{
    CHAIN_TEST_DEVICE described;
    described.name = "TK1NONE";
    described.user_family = 7;
    // With the constant set name "NONE" the tree carries the device name but reports that no
    // constants are available.
    described.pcf = "NONE";
    const ZUR_UROICE* none = world.add(described);
    PGM_CHAIN_ELEMENT element(none);
    PGMIO_PCF_INFO* before = element.get_pcf_info();
    EXPECT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(&element, true, nullptr, false, PGMIO_CONFIG_SCHEME(0), false,
                                                        false));
    EXPECT_TRUE(reader.reads().empty());
    EXPECT_NE(element.get_pcf_info(), before);
    EXPECT_EQ(element.get_pcf_info()->get_jtag_device_name(), "TK1NONE");
    EXPECT_FALSE(element.get_pcf_info()->is_pcf_available());
}

// ---- Family traits and predicates

TEST(PgmChainElement, FileKindPredicatesAsATable)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* quill = world.add("TK9Q", 61);
    const ZUR_UROICE* other = world.add("TK7", 7);
    struct CASE
    {
        const char* path;
        const ZUR_UROICE* device;
        bool rbf, ekp_any, ekp, ekp_quill, sram_quill, quill, quill_pof;
    };
    // The extension tests differ in how they treat case: ".RBF" is recognised, but
    // is_quillstoke(true) accepts ".pof" and not ".POF". With an empty path is_quillstoke(false)
    // still holds, while .ekp and .sof files are left to their own predicates.
    const CASE cases[] = {
        {"/d/a.RBF", other, true, false, false, false, false, false, false},
        {"/d/a.POF", quill, false, false, false, false, false, true, false},
        {"/d/a.pof", quill, false, false, false, false, false, true, true},
        {"/d/a.ekp", quill, false, true, false, true, false, false, false},
        {"/d/a.ekp", other, false, true, true, false, false, false, false},
        {"/d/a.sof", quill, false, false, false, false, true, false, false},
        {"", quill, false, false, false, false, false, true, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + c.device->get_name());
        PGM_CHAIN_ELEMENT element(c.device);
        element.set_path(FIO_PATH(c.path));
        // This output depends on the device alone: it must be true for the family 61 device even
        // when the predicate itself returns false, for example for a .sof file.
        bool family = false;
        EXPECT_EQ(element.is_rbf(), c.rbf);
        EXPECT_EQ(element.is_ekp(true), c.ekp_any);
        EXPECT_EQ(element.is_ekp(false), c.ekp);
        EXPECT_EQ(element.is_ekp_quillstoke(&family), c.ekp_quill);
        EXPECT_EQ(family, c.device == quill);
        // The family output is optional here, so a null pointer must be accepted.
        EXPECT_EQ(element.is_sram_quillstoke(nullptr), c.sram_quill);
        EXPECT_EQ(element.is_quillstoke(false), c.quill);
        EXPECT_EQ(element.is_quillstoke(true), c.quill_pof);
    }
}

// Each treatment kind depends on the device and on configuration switches, some of which turn a
// kind on and others off.
TEST(PgmChainElement, SpecialTreatmentsFollowTheirSwitches)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_DEVICE es;
    es.name = "ES";
    es.user_family = 8;
    es.die = 35;
    const ZUR_UROICE* es_device = world.add(es);
    const ZUR_UROICE* plain = world.add("PLAIN", 7);
    const ZUR_UROICE* zv = world.add("ZV", 18);
    struct CASE
    {
        const char* setting;
        const ZUR_UROICE* device;
        unsigned kind;
        bool expected;
    };
    // Kind 0 is off unless one of two settings turns it on, and the first of them works even for
    // the plain device. Kinds 1 and 4 are on for the ES device until their NO_ENFORCE setting is
    // given. Kind 2 is off by default and kind 3 has no switch of its own here. The plain device
    // gets false even for the unsupported kind 5.
    const CASE jebro_cases[] = {
        {nullptr, es_device, 3, true},
        {nullptr, plain, 3, false},
        {nullptr, es_device, 0, false},
        {"PGM_ENABLE_IOCSR_RECONFIG", plain, 0, true},
        {"PGM_J5ES_IOCSR_RECONFIG", es_device, 0, true},
        {nullptr, es_device, 1, true},
        {"PGM_J5ES_NO_ENFORCE_EDCRC", es_device, 1, false},
        {nullptr, es_device, 2, false},
        {nullptr, es_device, 4, true},
        {"PGM_J5ES_NO_ENFORCE_EDCRC_DIV", es_device, 4, false},
        {nullptr, plain, 5, false},
    };
    for (const CASE& c : jebro_cases)
    {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " " + std::to_string(c.kind));
        // Overrides are process-wide, so a setting from the previous row would otherwise still be
        // active.
        cfg_test_clear_overrides();
        if (c.setting)
            cfg_set_on(c.setting);
        EXPECT_EQ(PGM_CHAIN_ELEMENT(c.device).jebroves_special_treat(c.kind), c.expected);
    }
    cfg_test_clear_overrides();
    // Kept out of the table because this switch acts when it is set to "off", while the table can
    // only turn settings on.
    cfg_set_value("PGM_J5ES_NO_HALT_EDCRC_CLK", "off");
    EXPECT_TRUE(PGM_CHAIN_ELEMENT(es_device).jebroves_special_treat(2));
    cfg_test_clear_overrides();
    // Unlike the plain device in the table, the ES device passes the device check and so reaches
    // the error for an unknown kind.
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT(es_device).jebroves_special_treat(5),
                                "Unsupported Jebro V ES special treatment", "PGMIO");
    // With the general switch off, kind 3 turns false although the device qualifies.
    cfg_set_value("PGM_J5ES_SPECIAL_TREAT", "off");
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(es_device).jebroves_special_treat(3));
    cfg_test_clear_overrides();

    EXPECT_TRUE(PGM_CHAIN_ELEMENT(zv).jv_zv_special_treat(1));
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(plain).jv_zv_special_treat(1));
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT(es_device).jv_zv_special_treat(2),
                                "Unsupported Jebro V / Zennock V special treatment", "PGMIO");
    cfg_set_on("PGM_JV_ZV_NO_ENFORCE_EDCRC");
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(zv).jv_zv_special_treat(1));
    cfg_set_value("PGM_JV_ZV_SPECIAL_TREAT", "off");
    // Kind 2 raised an internal error above. With the general switch off the call returns false
    // before it looks at the kind.
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(zv).jv_zv_special_treat(2));
    cfg_test_clear_overrides();

    const ZUR_UROICE* qev = world.add("QEV", 41);
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(qev).unobscure_qev_pof_compatible_ini());
    // Both conditions count: the family 41 device needs the setting, and the setting alone does
    // nothing for the plain device.
    cfg_set_on("PGMIO_ENABLE_QEV_POF_COMPATIBLE_JAM_DATA");
    EXPECT_TRUE(PGM_CHAIN_ELEMENT(qev).unobscure_qev_pof_compatible_ini());
    EXPECT_FALSE(PGM_CHAIN_ELEMENT(plain).unobscure_qev_pof_compatible_ini());
    cfg_test_clear_overrides();
}

TEST(PgmChainElement, FactoryImagePathsAreFormedInTheProgrammerFolder)
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder("chain_");
    gen_set_device_db_fullpath(folder.path());
    const ZUR_UROICE* named = world.add("TK1ABC", 7);
    CHAIN_TEST_DEVICE described;
    described.name = "TK2ID";
    described.user_family = 20;  // pof-id and JTAG-id based
    described.pof_id = 0xA;
    const ZUR_UROICE* by_id = world.add(described);
    // Built from a device name, this path would climb out of the programmer folder. The result
    // must be an empty path.
    described.name = "../../ESCAPE";
    described.user_family = 7;
    const ZUR_UROICE* escaping = world.add(described);

    FIO_PATH path;
    // Starts as true so that the first call, which expects false, shows that the output is really
    // written. The second call must turn it back to true.
    bool supported = true;
    PGM_CHAIN_ELEMENT::get_helper_filename(named, &path, true, &supported);
    EXPECT_EQ(path.fullpath(), folder.path() + "/programmer/pfl_tk1abc.sof");
    EXPECT_FALSE(supported);
    PGM_CHAIN_ELEMENT::get_helper_filename(named, &path, false, &supported);
    EXPECT_EQ(path.fullpath(), folder.path() + "/programmer/sfl_tk1abc.sof");
    EXPECT_TRUE(supported);
    // For this family the name is built from ids instead of the device name: 0xA is written with
    // two hex digits as "0a", followed by an eight-digit id that is zero here. The null argument
    // shows that the support flag is optional.
    PGM_CHAIN_ELEMENT::get_helper_filename(by_id, &path, false, nullptr);
    EXPECT_EQ(path.fullpath(), folder.path() + "/programmer/sfl_enhanced_0a_00000000.sof");
    PGM_CHAIN_ELEMENT::get_helper_filename(escaping, &path, true, nullptr);
    EXPECT_TRUE(path.fullpath().empty());
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT::get_helper_filename(nullptr, &path, true, nullptr),
                                "device != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT::get_helper_filename(named, nullptr, true, nullptr),
                                "path != NULL", "PGMIO");

    CHAIN_TEST_DEVICE speed;
    speed.name = "TK3";
    speed.user_family = 7;
    speed.pcf = "TK3PCF";
    speed.pof_id = 0x1F;
    speed.pkg = 8;
    speed.n_pins = 896;
    const ZUR_UROICE* speed_device = world.add(speed);
    std::string speed_path;
    // The files do not exist yet, so the call returns false but still fills in the short form of
    // the name, without package and pin count.
    EXPECT_FALSE(PGM_CHAIN_ELEMENT::get_pof_speedmode_image(speed_device, speed_path));
    EXPECT_EQ(speed_path, folder.path() + "/programmer/tk3pcf_1f_00000000_pof_speedmode.sof");
    // The more specific name adds the package in lower case and the pin count 896. Once this file
    // exists it must win over the short form, and the result becomes true.
    const std::string full = folder.path() + "/programmer/tk3pcf_1f_00000000_" +
                             lower(dstr_get_user_string(DEV_PKG_ENUM(8))) + "896_pof_speedmode.sof";
    std::filesystem::create_directories(folder.path() + "/programmer");
    ASSERT_TRUE(test_write_file(full, std::string("x")));
    EXPECT_TRUE(PGM_CHAIN_ELEMENT::get_pof_speedmode_image(speed_device, speed_path));
    EXPECT_EQ(speed_path, full);
}

// The writer is a double that records its arguments, so the test can check the names and targets
// that the element works out before it hands over the image.
TEST(PgmChainElement, WritePofNamesTheDeviceAndStoresTheClampList)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_POFIO pofio;
    // Registered so that the secondary image's device name can be found in the catalogue. The
    // pointer itself is not needed.
    const ZUR_UROICE* cfi = world.add("CFI_64MB", 34);
    const ZUR_UROICE* fpga = world.add("TK1ABC", 7);
    PGM_CHAIN_ELEMENT element(fpga);
    element.set_path(FIO_PATH("/d/out.pof"));
    element.set_bitfield(image_with_sec(64, 8, "CFI_64MB", false));
    EXPECT_TRUE(element.write_pof(false, FIO_PATH(), true));
    ASSERT_EQ(pofio.calls.size(), 1u);
    EXPECT_EQ(pofio.calls[0].device, "CFI_64MB");
    EXPECT_EQ(pofio.calls[0].kind, "pof");
    // The trailing "MB" of the flash name is written as "Mb". With a NAND child, checked below,
    // the prefix changes too and the name becomes "NAND_64Mb".
    EXPECT_EQ(pofio.calls[0].name, "CFI_64Mb");
    EXPECT_EQ(pofio.calls[0].target, "/d/out.pof");
    EXPECT_TRUE(pofio.calls[0].use_sec);

    element.set_has_npfl_child(true);
    // The writer's failure must come through as the return value. It stays set for the later
    // calls, which is why the next write also expects false.
    pofio.result = false;
    // An explicit path takes precedence over the element's own. The empty path of the first call
    // made the element fall back to "/d/out.pof".
    EXPECT_FALSE(element.write_pof(false, FIO_PATH("/d/other.pof"), true));
    EXPECT_EQ(pofio.calls[1].name, "NAND_64Mb");
    EXPECT_EQ(pofio.calls[1].target, "/d/other.pof");

    EXPECT_FALSE(element.write_pof(true, FIO_PATH(), false));
    EXPECT_EQ(pofio.calls[2].name, "TK1ABC");
    (void)cfi;
    PGM_CHAIN_ELEMENT empty(fpga);
    EXPECT_FATAL_INTERNAL_ERROR(empty.write_pof(false, FIO_PATH(), false), "m_bitfield != NULL", "PGMIO");

    // A flash the catalogue does not know is refused with a message.
    PGM_CHAIN_ELEMENT unknown(fpga);
    unknown.set_bitfield(image_with_sec(64, 8, "NOSUCH", false));
    EXPECT_FALSE(unknown.write_pof(false, FIO_PATH("/d/x.pof"), true));
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_DEVICE"), 1u);
    // Still three calls: the refusal comes before the writer is reached.
    EXPECT_EQ(pofio.calls.size(), 3u);
}

// ---- JTAG access

TEST(PgmChainElement, JtagDisabledOnlyForOlderCpldPofsWithTheBitClear)
{
    CHAIN_TEST_WORLD world;
    struct CASE
    {
        const char* path;
        int family;
        unsigned bits;
        int clear_bit;  // -1: none
        bool expected;
    };
    // The position counts back from the end of the image: 33 for families 35 and 38, 17 for family
    // 36. With 64 bits that is bit 31 or bit 47; with 33 bits it is bit 0. Clearing the same bit
    // has no effect for a .sof file or for families 39 and 7.
    const CASE cases[] = {
        {"/d/a.pof", 35, 64, 64 - 33, true},  {"/d/a.pof", 35, 64, -1, false},
        {"/d/a.pof", 36, 64, 64 - 17, true},  {"/d/a.pof", 39, 64, 64 - 33, false},
        {"/d/a.sof", 35, 64, 64 - 33, false}, {"/d/a.pof", 7, 64, 64 - 33, false},
        {"/d/a.pof", 37, 20, -1, false},      {"/d/a.pof", 38, 33, 0, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + " " + std::to_string(c.bits) + " " + std::to_string(c.clear_bit));
        PGM_CHAIN_ELEMENT element(world.add("CPLD", c.family));
        element.set_path(FIO_PATH(c.path));
        // A JAM-created image, whose user code is not read again.
        auto* image = new PGMIO_BITFIELD("JAM", c.bits, true);
        // Clears a single bit: for 64 - 33 = 31 that is byte 3, bit 7. A value of -1 leaves the
        // image as constructed, which must read as not disabled.
        if (c.clear_bit >= 0)
            image->get_base_address()[c.clear_bit / 8] &= static_cast<unsigned char>(~(1u << (c.clear_bit % 8)));
        element.set_bitfield(image);
        EXPECT_EQ(element.is_jtag_disabled(), c.expected);
    }
}

namespace
{
// A device of the first database part of a family, package and pin count, and a current
// device model whose pads carry raw boundary-scan indexes: pins A1 (raw 1, editable), B2
// (raw 3, boolean 66 set), C3 (raw index past the cells), D4 (two pads, skipped).
struct JTAG_FIXTURE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    bool one_based = false;
    bool reversed = false;
    static constexpr int CELLS = 8;

    // With the default family the device follows one fixed part. Otherwise the first part matching
    // family, package and pin count is taken, so the fixture does not depend on particular part
    // names.
    explicit JTAG_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_ENUM(0), int pkg = DEV_PKG_MBGA, unsigned pins = 896)
    {
        int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
        if (family != DEV_FAMILY_ENUM(0))
        {
            std::vector<int> parts;
            const std::string pin_text = std::to_string(pins);
            EXPECT_TRUE(DEV_PART_MANAGER::filter_part_list(dstr_get_user_string(family),
                                                           dstr_get_user_string(DEV_PKG_ENUM(pkg)), pin_text.c_str(),
                                                           "ANY", false, false, parts));
            // With an empty list the generic part stands in, so that front() is never called on
            // it. Tests that pass a family check it again on the resulting device.
            part = parts.empty() ? DEV_PART_GENERIC : parts.front();
        }
        const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
        family = DEV_PART_MANAGER::get_family_of(die);
        const int f = static_cast<int>(family);
        // Families with split I/O support count raw cell indexes from 1, except for 14, 41 and 55.
        // These two flags restate the rule independently, so that the tests can predict cell
        // numbers.
        one_based = DEV_FAMILY_MANAGER::test_trait_of(family, DEV_FAMILY_TRAIT_HAS_SPLIT_IO_SUPPORT) && f != 14 &&
                    f != 41 && f != 55;
        reversed = f == 41 || f == 57 || f == 61;
        CHAIN_TEST_DEVICE described;
        described.name = "TK4ZGX150";
        described.user_family = f;
        described.die = static_cast<int>(die);
        described.pkg = pkg;
        described.n_pins = pins;
        device = world.add(described);

        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        // Integer 5 of the pad information sets the number of boundary-scan cells, here 8. Further
        // down, integer 3 of a pad is its raw cell index.
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), CELLS);
        builder.create_pkg_info(DEV_PKG_ENUM(pkg));
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.set_pad_bool(1, DEV_PAD_BOOL_DATA_ENUM(66), true);
        // 40 lies well past the 8 cells, so building the register must report this pad and leave
        // pin C3 out.
        builder.set_pad_int(2, DEV_PAD_INT_DATA_ENUM(3), 40);
        // Pad 3 exists only to give D4 a second pad, since a pin with two pads gets no cell.
        builder.add_pad(3);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        builder.add_pin("C3", {2});
        builder.add_pin("D4", {0, 3});
        dmgr_test_set_current_device(builder.build());
    }
    // The current device model is global; without the reset the next test would see this one.
    ~JTAG_FIXTURE() { dmgr_test_reset(); }
    // Turns a raw index into the expected cell. Raw 3 becomes 2 when counting from 1, or stays 3.
    // In a reversed family these become 8 - 1 - 2 = 5 and 8 - 1 - 3 = 4.
    unsigned cell(int raw) const
    {
        const int index = one_based ? raw - 1 : raw;
        return static_cast<unsigned>(reversed ? CELLS - 1 - index : index);
    }
};
}  // namespace

TEST(PgmChainElement, BoundaryScanRegisterIsBuiltFromTheDeviceModel)
{
    JTAG_FIXTURE fixture;
    PGM_CHAIN_ELEMENT element(fixture.device);
    PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
    ASSERT_NE(bsr, nullptr);
    EXPECT_EQ(bsr->n_bsr_cells(), 8u);
    EXPECT_STREQ(bsr->get_pin_name(fixture.cell(1)), "A1");
    EXPECT_TRUE(bsr->get_is_editable(fixture.cell(1)));
    EXPECT_STREQ(bsr->get_pin_name(fixture.cell(3)), "B2");
    EXPECT_FALSE(bsr->get_is_editable(fixture.cell(3)));
    EXPECT_EQ(bsr->get_bsr_index("C3"), PGM_JTAG_BSR::ILLEGAL_INDEX);
    EXPECT_EQ(bsr->get_bsr_index("D4"), PGM_JTAG_BSR::ILLEGAL_INDEX);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);  // the pad past the cells
    // A second call must return the same register and not build another one, since callers may
    // hold the pointer.
    EXPECT_EQ(element.get_jtag_bsr(), bsr);

    // A device without package or pins gets none; an element without a device neither.
    CHAIN_TEST_DEVICE described;
    // Family and die are copied from the good device, so that the missing package and pins are the
    // only reason for getting no register.
    described.name = "NOPKG";
    described.user_family = static_cast<int>(fixture.device->get_user_family_type());
    described.die = static_cast<int>(fixture.device->get_die_type());
    EXPECT_EQ(PGM_CHAIN_ELEMENT(fixture.world.add(described)).get_jtag_bsr(), nullptr);
    EXPECT_EQ(PGM_CHAIN_ELEMENT().get_jtag_bsr(), nullptr);
}

TEST(PgmChainElement, ReversedFamiliesCountCellsFromTheOtherEnd)
{
    for (int family : {41, 57, 61})
    {
        SCOPED_TRACE(family);
        // Created inside the loop, so that its destructor removes the device model before the next
        // family installs its own.
        JTAG_FIXTURE fixture(DEV_FAMILY_ENUM(family), 5, 256);
        // Guards against the fixture having fallen back to the generic part, in which case the
        // wrong family would be tested.
        ASSERT_EQ(static_cast<int>(fixture.device->get_user_family_type()), family);
        PGM_CHAIN_ELEMENT element(fixture.device);
        PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
        ASSERT_NE(bsr, nullptr);
        // Works out the cell without the fixture's helper. Family 41 never counts from 1, so raw 1
        // gives 8 - 1 - 1 = 6. The others give 7 when they count from 1 and 6 when they do not.
        const unsigned a1 = family == 41 ? 8 - 1 - 1 : (fixture.one_based ? 8 - 1 : 8 - 1 - 1);
        EXPECT_EQ(fixture.cell(1), a1);
        EXPECT_STREQ(bsr->get_pin_name(a1), "A1");
        EXPECT_STREQ(bsr->get_pin_name(fixture.cell(3)), "B2");
        EXPECT_FALSE(bsr->get_is_editable(fixture.cell(3)));
    }
}

TEST(PgmChainElement, WithoutAModelTheDeviceIsCreatedFromInstalledDataOrTheUserWarnedOnce)
{
    JTAG_FIXTURE fixture;
    const DEV_FAMILY_ENUM family = fixture.device->get_user_family_type();
    ASSERT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(family, DEV_FAMILY_TRAIT_COMPILER_SUPPORT));
    // Takes away both sources of a model, the current device and the installed data, so that the
    // element has nothing to build a register from.
    dmgr_test_reset();
    dev_test_clear_device_data();
    PGM_CHAIN_ELEMENT bare(fixture.device);
    EXPECT_EQ(bare.get_jtag_bsr(), nullptr);
    // The repeated call is deliberate: it must fail again, but the warning may appear only once
    // for this element.
    EXPECT_EQ(bare.get_jtag_bsr(), nullptr);
    EXPECT_EQ(chain_test_count("WPGMIO_DEVICE_DATABASE_NOT_INSTALL"), 1u);

    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(family, fixture.device->get_die_type(), part);
    builder.create_pad_info();
    builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 4);
    builder.create_pkg_info(DEV_PKG_MBGA);
    builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 2);
    builder.add_pin("E5", {0});
    // E5 plus 895 empty pins make the 896 pins of the fixture's device.
    for (int pin = 1; pin < 896; ++pin)  // the package's pin count
        builder.add_pin(std::vector<int>{});
    builder.install();
    PGM_CHAIN_ELEMENT installed(fixture.device);
    PGM_JTAG_BSR* bsr = installed.get_jtag_bsr();
    ASSERT_NE(bsr, nullptr);
    EXPECT_EQ(bsr->n_bsr_cells(), 4u);
    // cell() uses the cell count, which is 8 in the fixture against 4 here, only for reversed
    // families. This expectation therefore relies on a family that counts forwards.
    EXPECT_STREQ(bsr->get_pin_name(fixture.cell(2)), "E5");
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);  // the made device is gone again
    // Creating the device must leave this global switch on, or later device creations would behave
    // differently.
    EXPECT_TRUE(DMGR_UTILITY::get_load_fdi_when_creating_device());
    dev_test_clear_device_data();
}

TEST(PgmChainElement, ClampListsApplyToTheRegister)
{
    JTAG_FIXTURE fixture;
    struct CASE
    {
        const char* clamp;
        bool ok;
    };
    // A list is a default setting followed by entries of pin, user name, setting and lock flag.
    // Surplus commas belong to the user name, so "A1,my,pin,S,1" is valid. Refused are an entry
    // with missing fields, the unknown pin Q9, the setting 7, nine entries for eight cells and the
    // default X. The default "ZZ" is accepted.
    const CASE cases[] = {
        {"Z;A1,my_pin,1,0", true},
        {"Z;A1,my,pin,S,1", true},
        {"Z;A1", false},
        {"Z;Q9,x,1,0", false},
        {"Z;A1,x,7,0", false},
        {"Z;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0;A1,x,1,0", false},
        {"ZZ;A1,x,1,0", true},
        {"X;A1,x,1,0", false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.clamp);
        PGM_CHAIN_ELEMENT element(fixture.device);
        auto* image = image_of(64);
        element.set_bitfield(image);
        // Set after the image was attached, so that init_jtag_bsr is the first call to see the
        // list and its result can be checked. Further down the order is reversed, and attaching
        // the image applies the list by itself.
        image->set_clamp_vector(std::string(c.clamp));
        EXPECT_EQ(element.init_jtag_bsr(), c.ok);
    }
    PGM_CHAIN_ELEMENT element(fixture.device);
    auto* image = image_of(64);
    image->set_clamp_vector(std::string("Z;A1,my,pin,1,0;B2,b,S,1"));
    element.set_bitfield(image);  // applies the list
    PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
    ASSERT_NE(bsr, nullptr);
    EXPECT_EQ(bsr->get_default_bsr_setting(), 'Z');
    const unsigned a1 = fixture.cell(1);
    EXPECT_EQ(bsr->get_bsr_setting(a1), '1');
    EXPECT_STREQ(bsr->get_user_name(a1), "my,pin");
    EXPECT_TRUE(bsr->get_is_editable(a1));
    EXPECT_FALSE(bsr->get_is_editable(fixture.cell(3)));  // flag 1: locked

    // Written back, the register reads the same.
    CHAIN_TEST_POFIO pofio;
    element.set_path(FIO_PATH("/d/a.pof"));
    element.write_pof(true, FIO_PATH(), false);
    ASSERT_EQ(pofio.calls.size(), 1u);
    // The user name with a comma and the lock flag of B2 must survive the round trip, so the
    // written entries equal the parsed ones.
    const std::vector<std::string> expected = {"Z", "A1,my,pin,1,0", "B2,b,S,1"};
    EXPECT_EQ(pofio.calls[0].clamp, expected);

}

// ---- Option data, checksums, constant tree

TEST(PgmChainElement, OptionDataOfRegisterAndOlderFamilies)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* reg_family = world.add("REG", 8);
    const ZUR_UROICE* older = world.add("OLD", 6);
    // The options are created anew in each pass, so the two devices do not share option objects.
    // Position 33 lies past a 32-bit register on purpose, to test the wrap to bit 1.
    for (const ZUR_UROICE* device : {reg_family, older})
        world.give(device, 64, 0, true, {option(63, 16, 4), option(54, 1, 33), option(106, 1, 2), option(70, 4, 0)});
    auto make = [](const ZUR_UROICE* device) {
        auto* element = new PGM_CHAIN_ELEMENT(device);
        // The last argument makes the option register 32 bits wide.
        auto* image = new PGMIO_BITFIELD("t", 64, false, 0, false, 0, false, 32);
        image->set_option_reg(0x000AB5F4ul);  // bits 2, 4.. and 33 % 32 = 1 clear
        image->set_pof_id(0x1C5);
        element->set_bitfield(image);
        return std::unique_ptr<PGM_CHAIN_ELEMENT>(element);
    };
    char buf[4];
    std::uint32_t bits = 0;
    auto reg = make(reg_family);
    ASSERT_TRUE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(63), buf, 4, &bits));
    EXPECT_EQ(bits, 16u);
    // Shifted right by 4 the register reads 0xAB5F, and the low byte comes first in the buffer.
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0x5Fu);  // bits 4 to 19 of 0x000AB5F4
    EXPECT_EQ(static_cast<unsigned char>(buf[1]), 0xABu);
    ASSERT_TRUE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(106), buf, 1, &bits));
    EXPECT_EQ(buf[0], 1);
    ASSERT_TRUE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(54), buf, 1, &bits));
    EXPECT_EQ(buf[0], 0);
    EXPECT_FALSE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(63), buf, 1, &bits));  // too small
    // The two failures differ in the reported size: an option at position 0 gives all ones, while
    // an option that the constant set does not contain gives 0.
    EXPECT_FALSE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(70), buf, 4, &bits));
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    EXPECT_FALSE(reg->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(99), buf, 4, &bits));
    EXPECT_EQ(bits, 0u);

    auto old = make(older);
    // For the older family the same option does not come from the register but from the POF id:
    // 0x1C5 has the low byte 0xC5.
    ASSERT_TRUE(old->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(63), buf, 4, &bits));
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xC5u);  // the id's low byte, in both bytes
    EXPECT_EQ(static_cast<unsigned char>(buf[1]), 0xC5u);
    EXPECT_FALSE(old->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(106), buf, 4, &bits));
}

// On devices with a frame generator the option fields are described by the generator double. Each
// one must fit the register and the caller's buffer before bits are copied.
TEST(PgmChainElement, FrameGeneratorFieldsAreCheckedBeforeTheyAreCopied)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    f2p.field(97, 1, 3);    // PR enable
    // The arguments are type, width and position. The two parts of type 51 are joined in order:
    // bits 8 to 19 hold 0xDEF and bits 20 to 31 hold 0xABC, which together give 0xABCDEF.
    f2p.field(51, 12, 8);   // POF length, two fields
    f2p.field(51, 12, 20);
    f2p.field(77, 4, 40);   // past the 32-bit register
    CHAIN_TEST_DEVICE described;
    described.name = "FB";
    described.user_family = 7;
    described.fbgen = true;
    PGM_CHAIN_ELEMENT element(world.add(described));
    auto* image = new PGMIO_BITFIELD("t", 64, false, 0, false, 0, false, 32);
    image->set_option_reg(0xABCDEF08ul);
    element.set_bitfield(image);

    char buf[4] = {9, 9, 9, 9};
    std::uint32_t bits = 0;
    // Type 97 is the single bit 3, which is set in the register's low byte 0x08.
    EXPECT_TRUE(element.is_pr_image());
    ASSERT_TRUE(element.get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE(51), buf, 3, &bits));
    EXPECT_EQ(bits, 24u);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xEFu);
    EXPECT_EQ(static_cast<unsigned char>(buf[1]), 0xCDu);
    EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0xABu);
    // 24 bits need three bytes. With a buffer of two the call must fail with an internal error
    // instead of writing past the end.
    EXPECT_FALSE(element.get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE(51), buf, 2, &bits));
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
    EXPECT_FALSE(element.get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE(77), buf, 4, &bits));
    EXPECT_FALSE(element.get_bitstream_fbgen_option_data(NPCF_OB_DATA_TYPE(1), buf, 4, &bits));
    EXPECT_FALSE(element.is_cvp_pcie_image());  // field 77 lies outside the register
    element.set_cvp_pcie_enabled_flag(true);
    // Even after an explicit request the getter must report false for this image.
    EXPECT_FALSE(element.get_cvp_pcie_enabled_flag());
    EXPECT_FATAL_INTERNAL_ERROR(element.get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(1), buf, 4, &bits),
                                "fbgen_option < UINT(NPCF_OB_DATA_MAX)", "PGMIO");

    // The option frame is changed in place, with a warning.
    f2p.frames = {{64, 0}, {64, 33}};
    element.generate_bv_list(true);
    // 0x5A and 0x0F hold the 12-bit value 0xF5A. The first part of the field starts at bit 8, so
    // its low byte lands in byte 1 of the second frame.
    unsigned char value[2] = {0x5A, 0x0F};
    std::uint32_t changed_bits = 0;
    EXPECT_TRUE(element.modify_option_bit(NPCF_OB_DATA_TYPE(51), value, 2, changed_bits));
    // The reported size is the 12 bits of one part, not the 24 of the whole field.
    EXPECT_EQ(changed_bits, 12u);
    EXPECT_EQ((*element.get_bv_list())[1]->get_base_address()[1], 0x5A);
    EXPECT_EQ(chain_test_count("WPGMIO_UPDATE_OPTION_BIT"), 1u);
    EXPECT_FALSE(element.modify_option_bit(NPCF_OB_DATA_TYPE(2), value, 2, changed_bits));
}

TEST(PgmChainElement, ChecksumsByFileKind)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = world.add("TK1ABC", 7);
    world.give(device, 64);
    struct CASE
    {
        const char* path;
        bool sec;
        std::uint32_t expected;  // 1: the image checksum
    };
    PGM_CHAIN_ELEMENT reference(device);
    // Built with the same arguments as the images in the loop, so its checksum is the one expected
    // for the .sof row.
    auto* ref_image = new PGMIO_BITFIELD("t", 64, true);
    reference.set_bitfield(ref_image);
    const std::uint32_t image_sum = ref_image->get_checksum(device, false, false);
    // The file kind selects the source: none for an empty path, the stored JAM value for .jam and
    // .JBC in either case, the flash image's own value for .jic, or 0 without one. The .sof row
    // uses the image itself.
    const CASE cases[] = {
        {"", false, 0}, {"/d/a.jam", false, 0x1234}, {"/d/a.JBC", false, 0x1234}, {"/d/a.jic", false, 0},
        {"/d/a.jic", true, 0x77}, {"/d/a.sof", false, image_sum},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.path);
        PGM_CHAIN_ELEMENT element(device);
        auto* image = new PGMIO_BITFIELD("t", 64, true);
        // Set for every row, so that the rows that expect another value also show that it is
        // ignored.
        image->set_jam_checksum(0x1234);
        if (c.sec)
        {
            auto* sec = new PGMIO_SEC_BITFIELD(8, false);
            sec->set_checksum(0x77);
            image->set_sec_bitfield(sec);
        }
        element.set_bitfield(image);
        element.set_path(FIO_PATH(c.path));
        EXPECT_EQ(element.get_checksum(false), c.expected);
    }
}

TEST(PgmChainElement, ActiveSerialDeviceAndCascadeSuffix)
{
    CHAIN_TEST_WORLD world;
    world.flash("ZPDS64", 10, 64 * 8);
    world.flash("ZPDS128", 10, 128 * 8);
    world.flash("ZPDS16", 10, 16 * 8);
    const ZUR_UROICE* fpga = world.add("TK1ABC", 7);
    struct CASE
    {
        const char* sec_name;
        const char* child_name;
        const char* expected;  // null: none
        std::uint32_t count;
    };
    // "ZPDS64*2" means two devices of size 64, which together match the ZPDS128: the result is
    // ZPDS64 with count 2. Factors 4 and 1 give 256 and 64, and 16 * 2 gives 32, so those are
    // refused. Unknown names and devices that are not flashes give none either.
    const CASE cases[] = {
        {"ZPDS128", "ZPDS64*2", "ZPDS64", 2},  {"ZPDS128", "ZPDS128", "ZPDS128", 1},
        {"ZPDS128", "ZPDS64*4", nullptr, 0},   {"ZPDS128", "ZPDS64*1", nullptr, 0},
        {"ZPDS128", "ZPDS16*2", nullptr, 0},   {"ZPDS128", "NOSUCH*2", nullptr, 0},
        {"TK1ABC", "TK1ABC", nullptr, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.child_name);
        PGM_CHAIN_ELEMENT element(fpga);
        auto* image = image_with_sec(64, 8, c.sec_name, true);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, c.child_name, 2, 0, false,
                                                          false, false));
        image->set_flash_mapping(mapping);
        element.set_bitfield(image);
        // Starts at 99 to show that the count is written in each case, and set to 0 when there is
        // no device.
        std::uint32_t count = 99;
        const ZUR_UROICE* asc = element.get_asc_dev_info(count);
        // A null device is shown as "-", so that null and non-null results can be compared as text
        // without following a null pointer.
        EXPECT_EQ(asc != nullptr ? asc->get_name() : std::string("-"), c.expected ? c.expected : "-");
        EXPECT_EQ(count, c.count);
    }
}

TEST(PgmChainElement, SecondaryDeviceNamesAndNandReservedBlock)
{
    CHAIN_TEST_WORLD world;
    world.flash("CFI_64MB", 34, 64);
    PGM_CHAIN_ELEMENT element(world.add("TK1ABC", 7));
    element.set_bitfield(image_of(64));
    EXPECT_EQ(element.get_sec_device(0), nullptr);
    EXPECT_FALSE(element.set_sec_device_name("NOSUCH"));
    // A refused name must not leave an empty secondary image behind. The accepted name below
    // creates one.
    EXPECT_EQ(element.get_bitfield()->get_sec_bitfield(), nullptr);
    EXPECT_TRUE(element.set_sec_device_name("CFI_64MB"));
    ASSERT_NE(element.get_sec_device(0), nullptr);
    EXPECT_EQ(element.get_sec_device(0)->get_name(), "CFI_64MB");

    std::uint32_t address = 0;
    // Neither start value is the expected result, so the checks below prove that a failed lookup
    // resets them to all ones and 0.
    std::uint32_t size = 7;
    EXPECT_FALSE(element.get_nrb_info(address, size, 0));  // no mapping
    element.get_bitfield()->set_flash_mapping(new PGMIO_FLASH_MAPPING());
    EXPECT_FALSE(element.get_nrb_info(address, size, 0));
    EXPECT_EQ(address, 0xFFFFFFFFu);
    EXPECT_EQ(size, 0u);
    unsigned char area[4] = {};
    // The mapping has no option block until option data is set; 32 is the size of the four-byte
    // area in bits.
    element.get_bitfield()->get_flash_mapping()->set_option_data(0, area, 32, "OPTION_BITS");
    PGMIO_LOGICAL_ADDR_DATA* option_block = element.get_bitfield()->get_flash_mapping()->get_option_data();
    option_block->set_nand_reserved_block_address(0x1000);
    option_block->set_nand_reserved_block_size(0x200);
    option_block->set_nand_reserved_block_in_use(true);
    EXPECT_TRUE(element.get_nrb_info(address, size, 0));
    EXPECT_EQ(address, 0x1000u);
    EXPECT_EQ(size, 0x200u);

    // Multiple flashes: a secondary device past the list is a broken caller.
    element.get_bitfield()->set_multiple_flash_true();
    // After the switch to multiple flashes the device is taken from a list, which is still empty
    // here, so even index 0 is out of range.
    EXPECT_FATAL_INTERNAL_ERROR(element.get_sec_device(0), "index < sec_bitfield_list->size()", "PGMIO");
}

TEST(PgmChainElement, ConstantTreeForms)
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder("chain_");
    gen_set_device_db_fullpath(folder.path());
    CHAIN_TEST_DEVICE user;
    user.name = "MYDEV";
    user.dovrel = false;
    PGM_CHAIN_ELEMENT user_element(world.add(user));
    // This device has no constants, yet the call succeeds with a tree that carries only the name.
    EXPECT_TRUE(user_element.create_pcf_tree(true));
    EXPECT_EQ(user_element.get_pcf_info()->get_jtag_device_name(), "MYDEV");
    EXPECT_FALSE(user_element.get_pcf_info()->is_pcf_available());
    EXPECT_FALSE(user_element.get_pcf_info()->is_obj_loaded());

    // A serial-loader element names its own file once the tree is built.
    CHAIN_TEST_DEVICE none;
    none.name = "TK1NONE";
    none.user_family = 7;
    // Written in lower case here and in upper case in the file factory test; both must mean that
    // there is no constant set.
    none.pcf = "none";
    PGM_CHAIN_ELEMENT sfl(world.add(none));
    auto* image = image_with_sec(64, 8, "ZPDS16", true);
    image->set_security(0x3);
    sfl.set_bitfield(image);
    sfl.set_path(FIO_PATH("/d/a.jic"));
    EXPECT_TRUE(sfl.is_sfl());
    EXPECT_TRUE(sfl.create_pcf_tree(false));
    EXPECT_EQ(sfl.get_pcf_info()->get_pof_filename().fullpath(), "/d/a.jic");
    EXPECT_TRUE(sfl.get_pcf_info()->is_obj_loaded());
    EXPECT_TRUE(sfl.get_pcf_info()->is_obj_security());

    // The test does not delete this object: the element takes the place of its owner and must
    // return exactly this pointer.
    auto* replacement = new PGMIO_PCF_INFO();
    sfl.set_pcf_info(replacement);
    EXPECT_EQ(sfl.get_pcf_info(), replacement);
}


// ---- Catalogue devices: a constant container behind the device, and device-database part data

namespace
{
// Runs on a real catalogue text instead of the world double, so that a device's constant set is
// found by the name in its record.
class CHAIN_CATALOGUE : public ZurUroiceCatalogue
{
protected:
    void TearDown() override
    {
        // The device model goes before the base class takes the catalogue down.
        dmgr_test_reset();
        ZurUroiceCatalogue::TearDown();
    }
    // A catalogue device of the die, families, package and pins whose constant sets are `pcf`.
    const ZUR_UROICE* device(const std::string& name, int die, int family, int pkg, unsigned pins,
                             const std::string& pcf)
    {
        // The family number is written twice into the record, so both family fields of the device
        // are the same.
        const std::string f = std::to_string(family);
        catalogue(zur_uroice_record(name, die,
                                    f + " " + f + " " + std::to_string(pkg) + " " + std::to_string(pins) + " " + pcf +
                                        " 0 0 10 1 0 0 1/3 0 0x00000000000000000000"));
        return named(name);
    }
};
}  // namespace

TEST_F(CHAIN_CATALOGUE, ConstantTreeOfAFileElementCarriesTheImageUnlessTakenFromTheDatabase)
{
    // One programmable set whose two columns of 8 rows take the first 16 image bits.
    m_pcf.add("treedev", {[] {
                  auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
                  set->set_pcf_field_list(
                      new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 2, 8, 1, 0, 0)});
                  set->set_n_fields(1);
                  // Two entries of eight bits each, which accounts for the 16 buffer bits expected
                  // below.
                  set->set_pcf_jedec_list(new std::vector<PGMIO_PCF_JEDEC*>{new PGMIO_PCF_JEDEC(0, 0, 1, 8, 1, 0),
                                                                            new PGMIO_PCF_JEDEC(1, 0, 1, 8, 1, 0)});
                  set->set_n_jedec_fields(2);
                  const PGMIO_DEVICE_CONSTANTS constants(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
                  set->set_device_constants(&constants);
                  return set;
              }});
    // The record says "TreeDev" while the set was added as "treedev", so the lookup must not
    // depend on case. The tree then reports the lower-case form.
    const ZUR_UROICE* tree_device = device("TREEDEV", 21, 44, 0, 0, "TreeDev");
    ASSERT_NE(tree_device, nullptr);
    ASSERT_NE(tree_device->get_pcf_info(), nullptr);

    // Built for the file, the tree's buffer holds the image bytes 0xA5 and 0x3C. Built from the
    // database it has the same size but stays zero, although an image is attached and reported as
    // loaded.
    for (const bool from_database : {false, true})
    {
        SCOPED_TRACE(from_database);
        PGM_CHAIN_ELEMENT element(tree_device);
        auto* image = new PGMIO_BITFIELD("JAM", 16, true);  // its user code is not read
        image->get_base_address()[0] = 0xA5;
        image->get_base_address()[1] = 0x3C;
        element.set_bitfield(image);
        element.set_path(FIO_PATH("/d/a.sof"));
        ASSERT_TRUE(element.create_pcf_tree(from_database));
        PGMIO_PCF_INFO* tree = element.get_pcf_info();
        EXPECT_TRUE(tree->is_pcf_available());
        EXPECT_TRUE(tree->is_obj_loaded());
        EXPECT_EQ(tree->get_pcf_name(), "treedev");
        ASSERT_EQ(tree->get_jed_bits_size(), 16u);
        ASSERT_NE(tree->get_jed_buf(), nullptr);
        EXPECT_EQ(tree->get_jed_buf()[0], from_database ? 0x00 : 0xA5);
        EXPECT_EQ(tree->get_jed_buf()[1], from_database ? 0x00 : 0x3C);
    }
}

TEST_F(CHAIN_CATALOGUE, InstructionSlotFiveBecomesSixOnlyForAClampedRequest)
{
    m_pcf.add("clampdev", {[] {
                  auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
                  set->set_jtag_constants(pgmio_test_make_jtag_constants().get());
                  return set;
              }});
    // A device of a database part, and a device model whose pin A1 has boundary-scan cell 1.
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
    // Die and family come from a real part, because the boundary-scan register is built from a
    // device that must match the part data.
    const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
    const int family = static_cast<int>(DEV_PART_MANAGER::get_family_of(die));
    const ZUR_UROICE* clamped = device("CLAMPDEV", static_cast<int>(die), family, DEV_PKG_MBGA, 896, "CLAMPDEV");
    ASSERT_NE(clamped, nullptr);
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_pad_info();
    builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 4);
    builder.create_pkg_info(DEV_PKG_MBGA);
    builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
    builder.add_pin("A1", {0});
    dmgr_test_set_current_device(builder.build());

    const PGM_BIT_ARRAY* five = clamped->instr(PGM_INSTR_NAME(5));
    const PGM_BIT_ARRAY* six = clamped->instr(PGM_INSTR_NAME(6));
    ASSERT_NE(five, nullptr);
    // The two instructions must differ, or the table could not tell a replaced slot from an
    // untouched one.
    ASSERT_NE(five, six);
    struct CASE
    {
        const char* clamp;  // null: no register built
        std::uint32_t mask;
        int slot;
        bool six;
    };
    // Slot 5 turns into 6 only when two things meet: the operation mask has bit 0x40, and the
    // clamp list has a pin entry. 0x3F lacks the bit, "Z" names no pin, and without a list there
    // is no register. Slot 4 is returned unchanged.
    const CASE cases[] = {
        {"Z;A1,x,1,0", 0x40, 5, true}, {"Z;A1,x,S,0", 0x41, 5, true}, {"Z;A1,x,0,0", 0x3F, 5, false},
        {"Z", 0x40, 5, false},         {nullptr, 0x40, 5, false},     {"Z;A1,x,1,0", 0x40, 4, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.clamp != nullptr ? c.clamp : "-") + " " + std::to_string(c.mask));
        PGM_CHAIN_ELEMENT element(clamped);
        element.set_operation_mask(c.mask);
        if (c.clamp != nullptr)
        {
            auto* image = new PGMIO_BITFIELD("JAM", 64, true);
            // Must come before set_bitfield, which is the call that applies the list to the
            // register.
            image->set_clamp_vector(std::string(c.clamp));
            element.set_bitfield(image);  // builds the register and applies the list
            ASSERT_NE(element.get_jtag_bsr(), nullptr);
        }
        const PGM_BIT_ARRAY* expected = c.six ? six : clamped->instr(PGM_INSTR_NAME(c.slot));
        EXPECT_EQ(element.instr(PGM_INSTR_NAME(c.slot)), expected);
    }
}
