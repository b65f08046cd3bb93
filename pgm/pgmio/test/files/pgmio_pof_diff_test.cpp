// POF difference file: the page chosen from the two images, the difference image in POF and HEX
// form (also for a page that wraps round the flash), and the images that are refused.
#include "pgmio_pof_diff.h"

#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_pofio_services.h"
#include "pgmio_hex_test_parse.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A 1 KiB flash: option area at 0x40, page-select byte at its bit 0, page fields at bit 8,
// page table at bit 64 (byte 0x48).
constexpr std::uint32_t AREA = 0x40;
// Flash addresses run from 0 to TOP inclusive, hence the + 1. FLASH is also the modulus that takes
// a wrapping page back to address 0.
constexpr std::uint32_t TOP = 0x3FF;
constexpr std::uint32_t FLASH = TOP + 1;
constexpr std::uint32_t TABLE = AREA + 8;

const ZUR_UROICE* brannow_device(CHAIN_TEST_WORLD& world)
{
    const ZUR_UROICE* device = world.add("ZPDB1", 58);
    world.give(device, pgmio_test_make_paged_brannow_device(AREA, TOP));
    return device;
}

// Builder for a whole flash image that starts erased, with 0xFF everywhere. page() returns the
// object so that calls can be chained. Page data shares these 1024 bytes with the option area, so
// a page must keep clear of 0x40 to 0x7F.
struct IMAGE
{
    std::vector<unsigned char> bytes = std::vector<unsigned char>(FLASH, 0xFF);

    // Page i used, at byte `start` (even) for `length` bytes, data from `seed`.
    IMAGE& page(unsigned i, std::uint32_t start, std::uint32_t length, unsigned seed)
    {
        // A used page has its bit cleared, not set: pages 0 and 1 together turn 0xFF into 0xFC.
        bytes[AREA] &= static_cast<unsigned char>(~(1u << i));
        // The start goes in as a count of 16-bit words from bit 0, which is why it must be even,
        // and the length as a count of 4-bit units from bit 23. Start 0x200 with length 0x30 gives
        // 0x100 and 0x60, so the descriptor is 0x30000100 and its six bytes, lowest first, are 00
        // 01 00 30 00 00.
        const std::uint64_t descriptor = std::uint64_t(start / 2) | (std::uint64_t(2 * length) << 23);
        for (unsigned b = 0; b < 6; ++b)
            bytes[TABLE + 6 * i + b] = static_cast<unsigned char>(descriptor >> (8 * b));
        // Two pages share one byte, the even page in the low half. The mask puts 5 into the page's
        // own half and keeps the other: 0xFF becomes 0xF5 after page 0 and 0x55 after page 1.
        bytes[AREA + 1 + i / 2] &= static_cast<unsigned char>(i % 2 ? 0x5F : 0xF5);
        // The modulo lets a page run past the top: 48 bytes from 0x3F0 fill 0x3F0 to 0x3FF and
        // then 0x00 to 0x1F.
        for (std::uint32_t k = 0; k < length; ++k)
            bytes[(start + k) % FLASH] = static_cast<unsigned char>(seed + 13 * k);
        return *this;
    }
    std::unique_ptr<PGMIO_BITFIELD> bitfield() const
    {
        // The constructor takes bits, so the byte count is multiplied by 8.
        auto image = std::make_unique<PGMIO_BITFIELD>("t", 8 * FLASH);
        std::copy(bytes.begin(), bytes.end(), image->get_base_address());
        return image;
    }
};

// The POF writer double: what the difference image held.
class DIFF_POFIO final : public PGMIO_POFIO_ENGINE
{
public:
    // Registering returns the engine that was in place, and the destructor puts it back. Doubles
    // must therefore end in the reverse order of their creation, which scoping them to one loop
    // pass ensures.
    DIFF_POFIO() : m_replaced(pgmio_register_pofio_engine(this)) {}
    ~DIFF_POFIO() override { pgmio_register_pofio_engine(m_replaced); }
    bool write_pof_file(const ZUR_UROICE*, const std::string&, const FIO_PATH& target_path, const PGMIO_BITFIELD* image,
                        const std::string&, PGMIO_SENSITIVITY_MAP*, const PGMIO_PR_MASK*, const PGMIO_REGION_MASK*,
                        std::vector<std::string>*, std::uint32_t, bool, bool, std::uint32_t) override
    {
        // The results are copied out during the call, so that the checks do not depend on how long
        // the image lives. A target that is still empty shows that this writer was not reached.
        target = target_path.fullpath();
        bytes.assign(image->get_base_address(), image->get_base_address() + image->get_byte_size());
        option_reg = image->get_option_reg();
        update_only = image->is_upd_page_data_only();
        return true;
    }
    std::string target;
    std::vector<unsigned char> bytes;
    std::uint32_t option_reg = 0;
    bool update_only = false;

private:
    PGMIO_POFIO_ENGINE* m_replaced;
};

struct SCENARIO
{
    const char* name;
    IMAGE existing;
    IMAGE updated;
    bool remote;
    std::uint32_t start;   // page expected in the difference file
    std::uint32_t length;
    bool option_area;      // the option area goes with it
};

std::vector<SCENARIO> scenarios()
{
    std::vector<SCENARIO> out;
    out.push_back({"new page 1 beside page 0", IMAGE().page(0, 0x100, 0x40, 1),
                   IMAGE().page(0, 0x100, 0x40, 1).page(1, 0x200, 0x30, 7), false, 0x200, 0x30, false});
    // Without remote update page 1 beside page 0 is the one being replaced: it is not compared.
    out.push_back({"local update replacing page 1", IMAGE().page(0, 0x100, 0x40, 1).page(1, 0x200, 0x30, 3),
                   IMAGE().page(0, 0x100, 0x40, 1).page(1, 0x180, 0x50, 7), false, 0x180, 0x50, false});
    // With remote update the page may keep its number and place while its data differs (seed 9
    // against 1); the same page set is refused without remote update.
    out.push_back({"remote update with the same pages", IMAGE().page(0, 0x100, 0x40, 1),
                   IMAGE().page(0, 0x100, 0x40, 9), true, 0x100, 0x40, true});
    // Of the 48 bytes, 16 fit below the top and 32 go to 0x00 to 0x1F, which still ends below the
    // option area at 0x40.
    out.push_back({"page wrapping round the flash", IMAGE().page(0, 0x100, 0x40, 1),
                   IMAGE().page(0, 0x100, 0x40, 1).page(1, FLASH - 16, 48, 5), true, FLASH - 16, 48, true});
    return out;
}

// The bytes the difference image must hold, by address.
std::map<std::uint64_t, unsigned char> expected_bytes(const SCENARIO& s)
{
    // A map keyed by address gives the wrapped page and the option area one common order. The
    // wrapping scenario yields 48 + 64 = 112 entries.
    std::map<std::uint64_t, unsigned char> out;
    for (std::uint32_t k = 0; k < s.length; ++k)
        out[(s.start + k) % FLASH] = s.updated.bytes[(s.start + k) % FLASH];
    // The 64 bytes cover the page-select byte, the page fields and the whole page table, which
    // ends at 0x48 + 8 * 6 = 0x78 for eight pages.
    for (std::uint32_t k = 0; s.option_area && k < 64; ++k)
        out[AREA + k] = s.updated.bytes[AREA + k];
    return out;
}

bool create(const ZUR_UROICE* device, const IMAGE& existing, const IMAGE& updated, const std::string& diff,
            bool remote, const TEST_FOLDER& folder)
{
    // The writer gets plain pointers, so both images are declared before it and are destroyed
    // after it.
    const auto fir = existing.bitfield();
    const auto sec = updated.bitfield();
    PGMIO_POF_DIFF writer(fir.get(), sec.get(), device, FIO_PATH(diff), FIO_PATH(folder.file("new.pof")),
                          FIO_PATH(folder.file("old.pof")), remote, 0);
    return writer.create_file();
}
} // namespace

TEST(PgmioPofDiff, PofFormHoldsTheNewPageOnly)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = brannow_device(world);
    for (const SCENARIO& s : scenarios())
    {
        SCOPED_TRACE(s.name);
        TEST_FOLDER folder;
        DIFF_POFIO pofio;
        // The upper-case extension checks that the choice of the POF form ignores case.
        const std::string diff = folder.file("update.POF");
        ASSERT_TRUE(create(device, s.existing, s.updated, diff, s.remote, folder));
        EXPECT_EQ(pofio.target, diff);
        EXPECT_TRUE(pofio.update_only);
        // The difference image carries the byte address of its page in the option register.
        EXPECT_EQ(pofio.option_reg, s.start);
        ASSERT_EQ(pofio.bytes.size(), FLASH);
        const auto expected = expected_bytes(s);
        for (std::uint32_t a = 0; a < FLASH; ++a)
        {
            const auto it = expected.find(a);
            // Addresses outside the expected map must still be erased. The assertion stops at the
            // first wrong byte instead of reporting up to 1024 of them.
            ASSERT_EQ(pofio.bytes[a], it != expected.end() ? it->second : 0xFF) << "address " << a;
        }
    }
}

TEST(PgmioPofDiff, HexFormWritesTheWrappedRestFirstAndTheEndRecordLast)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = brannow_device(world);
    for (const SCENARIO& s : scenarios())
    for (const char* name : {"update.hex", "update.HEXOUT"})
    {
        SCOPED_TRACE(testing::Message() << s.name << " " << name);
        TEST_FOLDER folder;
        const std::string diff = folder.file(name);
        ASSERT_TRUE(create(device, s.existing, s.updated, diff, s.remote, folder));
        // The HEX form goes straight to disk, and the target must be the one file left in the
        // folder.
        EXPECT_EQ(folder.names(), std::vector<std::string>{name});
        const HEX_TEST_PARSED parsed = hex_test_parse(test_read_file<std::string>(diff));
        EXPECT_EQ(parsed.bytes, expected_bytes(s));
        EXPECT_EQ(parsed.end_records, 1);
        EXPECT_TRUE(parsed.ends_with_eof);
        if (s.start + s.length > FLASH)
        {
            // 32 bytes at 0, the option area, then the 16 bytes up to the end of the flash.
            const std::vector<std::uint64_t> order = {0, AREA, FLASH - 16};
            // The byte map says nothing about the order of the records, so the start addresses are
            // compared on their own.
            EXPECT_EQ(parsed.data_addresses, order);
        }
    }
}

TEST(PgmioPofDiff, RefusedImagesWriteNothing)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = brannow_device(world);
    IMAGE base = IMAGE().page(0, 0x100, 0x40, 1);
    IMAGE changed = IMAGE().page(0, 0x100, 0x40, 2).page(1, 0x200, 0x30, 7);
    IMAGE appended = IMAGE().page(0, 0x100, 0x40, 1).page(1, 0x200, 0x30, 7);
    IMAGE far_start = IMAGE().page(0, 0x100, 0x40, 1);
    // Byte 2 of the descriptor holds bits 16 to 22 of the start, so the start becomes word
    // 0x7F0080 in a flash of 512 words. The length begins at bit 23 and is untouched.
    far_start.bytes[TABLE + 2] |= 0x7F;  // start word beyond the flash
    IMAGE long_page = IMAGE().page(0, 0x100, 0x40, 1);
    // Byte 5 holds bits 17 to 24 of the length, which adds 0xFF << 17 units of 4 bits, far more
    // than the 2048 units of the flash.
    long_page.bytes[TABLE + 5] = 0xFF;  // length beyond the flash
    struct CASE
    {
        const char* name;
        IMAGE existing;
        IMAGE updated;
        const char* extension;
        bool remote;
        MSG_TEST_KIND kind;
        std::string text;
    };
    const std::string invalid = "Can't open programming file %s -- not valid POF file";
    // The images are given as existing, then updated. The three internal errors concern the pair
    // or the new image, while a bad existing image is reported as a user error that names the old
    // file.
    const CASE cases[] = {
        {"page 0 changed", base, changed, "pof", false, MSG_TEST_INTERNAL_ERROR, "data do not match"},
        {"same pages", base, base, "pof", false, MSG_TEST_INTERNAL_ERROR, "pages used are same"},
        {"new image without pages", base, IMAGE(), "hex", false, MSG_TEST_INTERNAL_ERROR, "sec_page_mask != 0xFF"},
        {"existing image without pages", IMAGE(), appended, "pof", false, MSG_TEST_ERROR, invalid},
        {"page start outside the flash", far_start, appended, "hex", false, MSG_TEST_ERROR, invalid},
        {"page length outside the flash", long_page, appended, "pof", false, MSG_TEST_ERROR, invalid},
        {"unsupported extension", base, appended, "bin", false, MSG_TEST_PROMPT,
         "Can't support remote update difference file with file extension .bin"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        TEST_FOLDER folder;
        DIFF_POFIO pofio;
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(create(device, c.existing, c.updated, folder.file(std::string("d.") + c.extension), c.remote,
                            folder));
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, c.kind);
        std::string text = c.text;
        // The path can be filled in only here, because each case has a folder of its own.
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, folder.file("old.pof"));
        EXPECT_EQ(messages[0].text, text);
        // These internal errors must return control to the caller, which then sees false.
        if (c.kind == MSG_TEST_INTERNAL_ERROR)
        {
            EXPECT_FALSE(messages[0].fatal);
        }
        // An empty folder rules out a HEX file or a leftover, and an empty target rules out a call
        // to the POF writer.
        EXPECT_TRUE(folder.names().empty());
        EXPECT_TRUE(pofio.target.empty());
    }
}
