// Strict preservation: masking of core, periphery and option-register bits, refusals of
// devices and masks that do not fit, and the partial SOF's input checks.
#include "pgmio_strict_preservation.h"

#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pr_mask.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Checks that masking an image clears the bits its preservation masks leave out, and that input
// which does not fit is refused with a message and no result. SP_WORLD registers a device with its
// preservation information, and a PGMIO_STRICT_PRESERVATION_BITS built for that device combines a
// region mask with the option-register mask into a new image. The images start as all ones, so
// each cleared bit can be traced to a mask. The last tests run the same masking through the
// partial SOF, where a scripted reader supplies the images.
typedef std::vector<unsigned char> BYTES;

// Bit counts that are not whole bytes round up: 12 CFF bits need a mask of 2 bytes and 20 option
// bits one of 3.
constexpr unsigned k_core_bytes = 8, k_cff_bits = 12, k_opt_bits = 20;

// The device information is given the address of info, not a copy. A test can therefore change the
// option-register mask after construction, and info must live as long as the device is in use.
struct SP_WORLD
{
    CHAIN_TEST_WORLD world;
    PGMIO_PRESERVATION_INFO info{k_opt_bits};
    const ZUR_UROICE* device = nullptr;

    explicit SP_WORLD(int family, bool with_info = true)
    {
        CHAIN_TEST_DEVICE d;
        d.name = "SPDEV";
        d.user_family = family;
        device = world.add(d);
        PGMIO_PCF_FILE_INFO* set = world.give(device, 64);
        info.m_option_reg_mask = {0x0F, 0xF0, 0x05};
        if (with_info)
            set->set_preservation_info(&info);
    }
};

// Every section is filled with ones, so a masked result equals the mask itself and a section that
// was skipped shows up as 0xFF.
std::unique_ptr<PGMIO_BITFIELD> all_ones_image()
{
    return std::make_unique<PGMIO_BITFIELD>("test", 8ul * k_core_bytes, true, k_cff_bits, true, 0, false, k_opt_bits,
                                            true);
}

BYTES preserved_bytes(const unsigned char* p, unsigned n)
{
    return BYTES(p, p + n);
}

int count_posted(const MSG_TEST_CAPTURE& capture, unsigned id)
{
    int n = 0;
    for (const MSG_TEST_RECORD& r : capture.messages())
        n += r.id == id ? 1 : 0;
    return n;
}
}  // namespace

TEST(PgmioStrictPreservation, MasksEverySectionOfACopyOnly)
{
    SP_WORLD w(18);
    PGMIO_STRICT_PRESERVATION_BITS sp(w.device);
    auto image = all_ones_image();
    // Mixed patterns, with single bits at either end of a byte (0x01, 0x80) and their opposites,
    // would show a reversed bit order or a shifted byte.
    const BYTES core = {0x00, 0xFF, 0x81, 0x7E, 0x01, 0x80, 0xAA, 0x55};
    PGMIO_REGION_MASK region("r", core, BYTES{0x3C, 0x0A});

    MSG_TEST_CAPTURE capture;
    std::unique_ptr<PGMIO_BITFIELD> masked(sp.create_masked_bitfield(image.get(), &region));
    // Success must be silent. Posting the text of each message makes an unexpected one readable in
    // the test log.
    for (const MSG_TEST_RECORD& r : capture.messages())
        ADD_FAILURE() << r.text;
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(preserved_bytes(masked->get_base_address(), k_core_bytes), core);
    // The CFF section keeps its 12 bits as the mask says; the second byte's high nibble was
    // never part of the section.
    EXPECT_EQ(masked->get_cff_base_address()[0], 0x3C);
    EXPECT_EQ(masked->get_cff_base_address()[1] & 0x0F, 0x0A);
    EXPECT_EQ(preserved_bytes(masked->get_option_reg_base_address(), 3), (BYTES{0x0F, 0xF0, 0x05}));
    // The input image is never changed.
    EXPECT_EQ(preserved_bytes(image->get_base_address(), k_core_bytes), BYTES(k_core_bytes, 0xFF));
    EXPECT_EQ(image->get_cff_base_address()[0], 0xFF);
}

TEST(PgmioStrictPreservation, MasksThatDoNotFitAreRefused)
{
    SP_WORLD w(61);
    PGMIO_STRICT_PRESERVATION_BITS sp(w.device);
    auto image = all_ones_image();
    // The fitting lengths are 8 core, 2 CFF and 3 option bytes. Each case gets one of them wrong
    // by a single byte, so the refusal can only come from that length. A mask that is too long is
    // refused just like a short one.
    struct CASE
    {
        const char* what;
        BYTES core;
        BYTES cff;
        BYTES option;
    } cases[] = {
        {"core one byte short", BYTES(k_core_bytes - 1, 0xFF), BYTES(2, 0xFF), BYTES(3, 0xFF)},
        {"core one byte long", BYTES(k_core_bytes + 1, 0xFF), BYTES(2, 0xFF), BYTES(3, 0xFF)},
        {"cff short", BYTES(k_core_bytes, 0xFF), BYTES(1, 0xFF), BYTES(3, 0xFF)},
        {"option long", BYTES(k_core_bytes, 0xFF), BYTES(2, 0xFF), BYTES(4, 0xFF)},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Changes the mask behind the existing sp object, which still sees it because the
        // information is shared by address.
        w.info.m_option_reg_mask = c.option;
        PGMIO_REGION_MASK region("r", c.core, c.cff);
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(sp.create_masked_bitfield(image.get(), &region), nullptr);
        // One message per refusal, and it must point the user to the PSM.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_NE(capture.messages()[0].text.find("PSM"), std::string::npos);
    }
}

TEST(PgmioStrictPreservation, UnsupportedDevicesAnswerNull)
{
    struct CASE
    {
        const char* what;
        int family;
        bool with_info;
    } cases[] = {{"JEBROV", 8, true}, {"WOLMERKV", 51, true}, {"no preservation info", 47, false}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        SP_WORLD w(c.family, c.with_info);
        // The capture has to start before the constructor runs, because the constructor itself
        // reports the unsupported device.
        MSG_TEST_CAPTURE capture;
        PGMIO_STRICT_PRESERVATION_BITS sp(w.device);
        EXPECT_EQ(count_posted(capture, 210009), 1);
        // A copy must stay refused as well: it answers null and does not work with state that was
        // never set up.
        PGMIO_STRICT_PRESERVATION_BITS copy = sp;
        auto image = all_ones_image();
        PGMIO_REGION_MASK region("r", BYTES(k_core_bytes, 0xFF), BYTES(2, 0xFF));
        EXPECT_EQ(copy.create_masked_bitfield(image.get(), &region), nullptr);
    }
    // A missing device is a programming error, so it ends in an internal error and not in a user
    // message. The cast gives the null pointer the device type.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_STRICT_PRESERVATION_BITS(static_cast<const ZUR_UROICE*>(nullptr)),
                                "m_device != NULL", "PGMIO");
}

TEST(PgmioStrictPreservation, PartialSofChecksItsInputsBeforeReading)
{
    SP_WORLD w(18);
    PGMIO_FILE_OPTIONS options;
    PGMIO_CCF ccf(FIO_PATH("/tmp/out/part.sof"), "", &options, 1, 1);
    MSG_TEST_CAPTURE capture;
    // Both missing and neither named by its kind: the PSM message comes first.
    EXPECT_FALSE(PGMIO_STRICT_PRESERVATION_BITS::create_partial_sof(&ccf, FIO_PATH("/nonexistent/a.bin"),
                                                                    FIO_PATH("/nonexistent/b.bin")));
    // The first missing file does not end the checks, so the user learns of both in one run.
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_NE(capture.messages()[0].text.find("No PSM input file"), std::string::npos);
    EXPECT_NE(capture.messages()[1].text.find("No SOF input file"), std::string::npos);
}

TEST(PgmioStrictPreservation, PartialSofTakesTheMaskedImage)
{
    SP_WORLD w(18);
    // The images below are built from 32 core bits alone, so the 20-bit option-register mask of
    // the fixture is taken away.
    w.info.m_option_reg_mask.clear();
    CHAIN_TEST_READER reader;
    TEST_FOLDER folder("partial_sof_");
    const std::string sof = folder.file("top.sof"), psm = folder.file("region.psm");
    // The files only have to exist, since missing inputs are refused early. Their text does not
    // matter, as the scripted reader supplies the images.
    ASSERT_TRUE(test_write_file(sof, "sof"));
    ASSERT_TRUE(test_write_file(psm, "psm"));
    // Returns a maker and not an image, so each call creates a new one. The fill byte is captured
    // by value because the outer parameter is gone by the time the maker runs.
    auto image_of = [](unsigned char fill) {
        return [fill] {
            auto* image = new PGMIO_BITFIELD("test", 32);
            std::memset(image->get_base_address(), fill, 4);
            return image;
        };
    };
    // The reader's region mask is four zero core bytes: every core bit is cleared.
    // A part name the part table knows, so that the element carries it as its full name.
    const std::string part = "TK4ZGX150HM31R7BD";
    reader.script(sof, {image_of(0xFF), w.device, part, false, ""});
    reader.script(psm, {image_of(0x00), w.device, part, true, ""});
    PGMIO_FILE_OPTIONS options;
    {
        PGMIO_CCF ccf(FIO_PATH(folder.file("part.sof")), "", &options, 1, 1);
        MSG_TEST_CAPTURE why;
        const bool made = PGMIO_STRICT_PRESERVATION_BITS::create_partial_sof(&ccf, FIO_PATH(sof), FIO_PATH(psm));
        // Messages are reported only when the call failed, to explain the assertion that follows.
        for (const MSG_TEST_RECORD& r : why.messages())
            if (!made)
                ADD_FAILURE() << r.text;
        ASSERT_TRUE(made);
        const PGMIO_BITFIELD* result = ccf.get_device_chain(0, 0).front()->get_bitfield();
        EXPECT_EQ(preserved_bytes(result->get_base_address(), 4), BYTES(4, 0));
    }
    // Names that differ in case are a mismatch; the element keeps its image.
    reader.script(psm, {image_of(0x00), w.device, "tk4zgx150hm31r7bd", true, ""});
    PGMIO_CCF ccf(FIO_PATH(folder.file("part.sof")), "", &options, 1, 1);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_STRICT_PRESERVATION_BITS::create_partial_sof(&ccf, FIO_PATH(sof), FIO_PATH(psm)));
    int mismatches = 0;
    for (const MSG_TEST_RECORD& r : capture.messages())
        mismatches += r.name == "EPGMIO_SP_MISMATCH_ON_DEVICE_NAME" ? 1 : 0;
    EXPECT_EQ(mismatches, 1);
    // The element was already in the chain when the names were compared, so it remains after the
    // refusal with the unmasked 0xFF bytes.
    const PGMIO_BITFIELD* kept = ccf.get_device_chain(0, 0).front()->get_bitfield();
    EXPECT_EQ(preserved_bytes(kept->get_base_address(), 4), BYTES(4, 0xFF));
}
