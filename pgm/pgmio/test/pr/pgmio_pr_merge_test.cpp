// MSF and PMSF merges, PMSF generation and the invariance check, through a file double that
// writes and reads small real files.
#include "pgmio_pr_interface.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_pr_file_doubles.h"
#include "pgmio_pr_interface_test_access.h"
#include "pgmio_pr_mask.h"
#include "pgmio_pr_test_world.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace pr_files;
using pr_test::posted_names;

namespace
{
// Size in bytes of the images and change masks in the small files. The inputs of one merge must
// agree in it.
constexpr unsigned k_bytes = 8;

// The surroundings of one file test: a temporary folder, the double that stands for the file
// reader and writer, and the global settings, which it restores at its end. Declare it first in a
// test, so that it outlives what uses its files.
struct MERGE_WORLD
{
    TEST_FOLDER folder{"pr_merge_"};
    // Counts the writes the merge code makes and notes their compress flag. The inputs made by
    // put() are written directly and do not count.
    PR_FILE_DOUBLE files;
    // The bit-by-bit findings are posted as debug traces, so the level is raised for has_trace to
    // find them.
    MERGE_WORLD() { msg_test_set_debug_level(2); }
    // Doing this in the destructor covers a failed ASSERT too, which returns from the test early;
    // a switch left on would change the tests that follow.
    ~MERGE_WORLD()
    {
        msg_test_set_debug_level(0);
        cfg_test_clear_overrides();
    }

    std::string path(const std::string& name) const { return folder.file(name); }
    // A file whose required buffers (change, freeze, initialized block RAM) are zero unless given.
    std::string put(const std::string& name, const BYTES& change, const BYTES& image = BYTES(k_bytes, 0),
                    const std::string& device = "PRDEV")
    {
        PR_FILE_CONTENT c;
        c.device = device;
        c.image = image;
        // The slots used here are 0 for the change mask, 1 for the freeze mask and 3 for the
        // initialized block RAM. The freeze mask takes its length from the change mask, while slot
        // 3 has its own size of 4 bytes.
        c.masks[0] = std::make_unique<BYTES>(change);
        c.masks[1] = std::make_unique<BYTES>(change.size(), 0);
        c.masks[3] = std::make_unique<BYTES>(4, 0);
        return put(name, c);
    }
    std::string put(const std::string& name, const PR_FILE_CONTENT& c)
    {
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded and the test goes on. Writing a name again replaces the file, which several
        // tests use to change one input.
        EXPECT_TRUE(test_write_file(path(name), encode(c)));
        return path(name);
    }
};

// A mask with a single bit set: bit(3, 3) is 8 bytes with 0x08 in byte 3. The byte must lie below
// n and k below 8.
BYTES bit(unsigned byte, unsigned k, unsigned n = k_bytes)
{
    BYTES b(n, 0);
    b[byte] = static_cast<unsigned char>(1u << k);
    return b;
}

// Compares the whole text, not a part of it, so a trace for byte 70 does not pass as one for byte
// 7.
bool has_trace(const MSG_TEST_CAPTURE& capture, const std::string& text)
{
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.text == text)
            return true;
    return false;
}
}  // namespace

TEST(PgmioPrMerge, ABitOwnedByBothFailsUnlessEnforced)
{
    MERGE_WORLD w;
    const std::string a = w.put("a.msf", bit(7, 0)), b = w.put("b.msf", bit(7, 0) /* same bit */);
    {
        // The inner scope ends the capture before the next merge, so its messages are not mixed
        // with these.
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::merge_pr_files(a, b, w.path("out.msf"), FIO_MSF_EXT));
        EXPECT_EQ(posted_names(capture), std::vector<std::string>{"EPGMIO_FAIL_TO_MERGE_PR_FILES"});
        EXPECT_TRUE(has_trace(capture, "Found same bit set at byte 7"));
        // A refused merge must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(w.path("out.msf")));
    }
    cfg_set_on("pgm_enforce_merge_pr_masks");
    // This input owns the bit next to the first file's in the same byte, so the masks meet in byte
    // 7 without sharing a bit.
    const std::string c = w.put("c.msf", bit(7, 1));
    ASSERT_TRUE(PGMIO_PR_INTERFACE::merge_pr_files(a, c, w.path("out.msf"), FIO_MSF_EXT));
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> masks;
    std::string device;
    ASSERT_TRUE(read_back(w.path("out.msf"), image, masks, device));
    // The merged mask is the OR of the two: 0x01 and 0x02 give 3 in byte 7.
    EXPECT_EQ(*masks->get_mask_buffer_ptr(), (BYTES{0, 0, 0, 0, 0, 0, 0, 3}));
    // Absent optional buffers stay absent; the three required ones are always there.
    EXPECT_EQ(masks->get_eram_mask_buffer_ptr(), nullptr);
    EXPECT_NE(masks->get_initialized_block_ram_ptr(), nullptr);
    EXPECT_TRUE(w.files.last_compress);
}

TEST(PgmioPrMerge, PmsfImagesTakeTheSecondFilesOwnBits)
{
    MERGE_WORLD w;
    // Byte 0: bit 0 owned by the second only (value 1 there); bit 1 owned by neither
    // (first image 1, second 0).  Byte 1: bit 2 owned by both with equal values.
    BYTES m1(k_bytes, 0), m2(k_bytes, 0), i1(k_bytes, 0), i2(k_bytes, 0);
    // Ownership comes from the change masks and the values from the images, so the four buffers
    // have to be read together. Bit 0 of byte 0 is set in the second mask alone; bit 1 is set in
    // neither mask.
    m2[0] = 0x01;
    i1[0] = 0x02;
    i2[0] = 0x01;
    m1[1] = m2[1] = 0x04;
    i1[1] = i2[1] = 0x04;
    // Both masks own bit 2 of byte 1. Without this switch such an overlap ends the merge at the
    // masks, and the images would not be compared.
    cfg_set_on("pgm_enforce_merge_pr_masks");
    ASSERT_TRUE(PGMIO_PR_INTERFACE::merge_pr_files(w.put("a.pmsf", m1, i1), w.put("b.pmsf", m2, i2),
                                                   w.path("out.pmsf"), FIO_PMSF_EXT));
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> masks;
    std::string device;
    ASSERT_TRUE(read_back(w.path("out.pmsf"), image, masks, device));
    // Bit 0 comes from the second image, which alone owns it, and bit 1 from the first, which also
    // supplies the bits nobody owns: 0x01 and 0x02 make 0x03.
    EXPECT_EQ(image->get_base_address()[0], 0x03);
    EXPECT_EQ(image->get_base_address()[1], 0x04);

    // A bit both own with different values fails the image merge, unless images are not merged.
    i2[1] = 0x00;
    // The masks still overlap as before and the enforcing switch is still on, so what fails now is
    // the image merge: bit 2 of byte 1 is 1 in the first image and 0 in the second.
    const std::string b = w.put("b.pmsf", m2, i2);
    {
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::merge_pr_files(w.path("a.pmsf"), b, w.path("bad.pmsf"), FIO_PMSF_EXT));
        EXPECT_EQ(posted_names(capture), std::vector<std::string>{"EPGMIO_FAIL_TO_MERGE_PR_FILES"});
    }
    cfg_set_on("pgmio_merge_pr_bitfields", false);
    ASSERT_TRUE(PGMIO_PR_INTERFACE::merge_pr_files(w.path("a.pmsf"), b, w.path("out.pmsf"), FIO_PMSF_EXT));
    ASSERT_TRUE(read_back(w.path("out.pmsf"), image, masks, device));
    // With image merging off the first image is written whole. Byte 0 is 0x02 and not 0x03, so
    // even the bit that the second file alone owns is not taken over.
    EXPECT_EQ(BYTES(image->get_base_address(), image->get_base_address() + k_bytes), i1);
}

// The image merge against its rule stated byte by byte, over sizes around the merge's block and
// with bits both masks own, equal in some bytes and different in others: every merged byte,
// the result, and the trace of each disagreeing byte (none from a block without one).  The form
// that takes the first image and merges in its memory answers the same image, with the fields
// of a copy (not those of the image it took), and the same traces.
TEST(PgmioPrMerge, BitfieldMergeFollowsThePlainRule)
{
    msg_test_set_debug_level(2);
    // A fixed seed, so a failure can be repeated with the same bytes.
    std::mt19937 random(98);
    const auto any_byte = [&random] { return static_cast<unsigned char>(random() & 0xFF); };
    // One byte, one below, at and one above the block of 4096, and three blocks with a tail of 123
    // bytes, so that both full blocks and remainders are merged.
    for (const std::size_t n : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                                std::size_t(3 * 4096 + 123)})
        for (const unsigned n_shared : {0u, 6u})
        {
            SCOPED_TRACE(std::to_string(n) + " bytes, " + std::to_string(n_shared) + " shared bytes");
            PGMIO_PR_MASK masks1("a", n, 4), masks2("b", n, 4);
            unsigned char* m1 = masks1.get_mask_buffer_ptr()->data();
            unsigned char* m2 = masks2.get_mask_buffer_ptr()->data();
            BYTES d1(n), d2(n);
            for (std::size_t i = 0; i < n; ++i)
            {
                m1[i] = any_byte();
                // Clearing the first mask's bits makes the masks disjoint to begin with. Any
                // shared bit therefore comes from the loop below, and with 0 shared bytes the
                // merge has to succeed.
                m2[i] = static_cast<unsigned char>(any_byte() & ~m1[i]);
                d1[i] = any_byte();
                d2[i] = any_byte();
            }
            // Bit 0 owned by both: equal values at even picks, different at odd ones.
            for (unsigned k = 0; k < n_shared; ++k)
            {
                // The picks may hit the same byte again, and then the last one decides. For n = 1
                // all six fall on byte 0 and the last, k = 5, leaves the images different there.
                const std::size_t i = random() % n;
                m1[i] |= 1;
                m2[i] |= 1;
                // Bit 0 of the second image is set to the first's bit XOR the lowest bit of k: k =
                // 2 copies it and k = 3 flips it. The other seven bits are kept.
                d2[i] = static_cast<unsigned char>((d2[i] & ~1u) | ((d1[i] ^ k) & 1u));
            }
            BYTES want(n);
            std::vector<std::string> want_traces;
            for (std::size_t i = 0; i < n; ++i)
            {
                for (unsigned b = 0; b < 8; ++b)
                {
                    // The second image is used for a bit that its mask alone owns. In all other
                    // cases, including a shared bit with different values, the first image
                    // supplies it, so the expected image is defined even where the merge reports
                    // failure.
                    const bool second_only = ((m2[i] >> b) & 1) != 0 && ((m1[i] >> b) & 1) == 0;
                    want[i] = static_cast<unsigned char>(want[i] | (((second_only ? d2[i] : d1[i]) >> b) & 1) << b);
                }
                // One trace for a byte, however many of its bits disagree, and in rising byte
                // order. The comparison with the found traces below checks that order too.
                if ((m1[i] & m2[i] & (d1[i] ^ d2[i])) != 0)
                    want_traces.push_back("Found different bit set at byte " + std::to_string(i));
            }
            // Builds a new image on each call, because the taking form consumes the one it is
            // given. The id, overlap flag and comment are set to values that show below which
            // fields the result keeps.
            const auto first_image = [&] {
                // Three bits short of whole bytes: n = 1 gives 5 bits, still held in one byte.
                // This shows that the bit size is carried over and not recomputed from the byte
                // count.
                auto f = std::make_unique<PGMIO_BITFIELD>("a", 8ul * n - 3);
                std::copy(d1.begin(), d1.end(), f->get_base_address());
                f->set_prpof_id(0x5EED);
                f->set_pr_regions_vertical_overlap(true);
                f->set_comment("first");
                return f;
            };
            PGMIO_BITFIELD f2("b", 8ul * n - 3);
            std::copy(d2.begin(), d2.end(), f2.get_base_address());
            // Set for odd sizes, so it is off for 4096, while the first image's flag is on
            // throughout. The result is expected to be off there, so the first image's flag does
            // not simply carry over.
            f2.set_pr_regions_vertical_overlap(n % 2 == 1);

            // Kept for the form that copies, and compared with its original bytes after both
            // merges.
            const std::unique_ptr<PGMIO_BITFIELD> f1 = first_image();
            // Both results outlive the loop so that their traces and dumps can be compared with
            // each other; index 0 is the new image and 1 the taken one.
            std::unique_ptr<PGMIO_BITFIELD> out[2];
            std::vector<std::string> traces[2];
            for (const bool take_first : {false, true})
            {
                SCOPED_TRACE(take_first ? "first image taken" : "new image");
                MSG_TEST_CAPTURE capture;
                PGMIO_BITFIELD* merged = nullptr;
                const bool ok =
                    take_first ? PGMIO_PR_INTERFACE_TEST_ACCESS::merge_pr_bitfields_taking_first(
                                     &masks1, &masks2, first_image(), &f2, &merged)
                               : PGMIO_PR_INTERFACE_TEST_ACCESS::merge_pr_bitfields(&masks1, &masks2, f1.get(), &f2,
                                                                                     &merged);
                std::unique_ptr<PGMIO_BITFIELD>& o = out[take_first];
                // The merge hands over a new object that the caller must delete, and it does so
                // even when it answers false because of differing bits. The checks below therefore
                // run in both cases.
                o.reset(merged);
                EXPECT_EQ(ok, want_traces.empty());
                ASSERT_NE(o, nullptr);
                ASSERT_EQ(o->get_byte_size(), n);
                EXPECT_EQ(BYTES(o->get_base_address(), o->get_base_address() + n), want);
                std::vector<std::string> found;
                for (const MSG_TEST_RECORD& r : capture.messages())
                {
                    // All texts go into the list that compares the two forms, while just those
                    // that start with the wording for a differing byte are held against the
                    // expected ones.
                    traces[take_first].push_back(r.text);
                    if (r.text.rfind("Found different bit set at byte ", 0) == 0)
                        found.push_back(r.text);
                }
                EXPECT_EQ(found, want_traces);
                EXPECT_EQ(o->get_bit_size(), 8ul * n - 3);
                EXPECT_EQ(o->get_prpof_id(), 0x5EEDu);
                EXPECT_EQ(o->get_pr_regions_vertical_overlap(), n % 2 == 1);
                // The first image had the comment "first". A result that shows it would have kept
                // the fields of the memory it reused instead of those of a fresh copy.
                EXPECT_EQ(o->get_comment(), "Untitled");
                EXPECT_EQ(o->get_creator(), "Programmer");
            }
            // The copy leaves the first image as it was; the closing bit counts match.
            EXPECT_EQ(BYTES(f1->get_base_address(), f1->get_base_address() + n), d1);
            EXPECT_EQ(traces[1], traces[0]);
            std::ostringstream dumps[2];
            // The dumps cover in one comparison what the separate checks above do not name, so the
            // two forms cannot drift apart unnoticed.
            out[0]->dump(dumps[0], nullptr, true);
            out[1]->dump(dumps[1], nullptr, true);
            EXPECT_EQ(dumps[1].str(), dumps[0].str());
        }
    msg_test_set_debug_level(0);
}

TEST(PgmioPrMerge, InputsThatDoNotFitAreRefused)
{
    struct CASE
    {
        const char* what;
        // Changes one thing in an otherwise matching second input, so the message can be put down
        // to that change. A null pointer stands for the case where the file itself is cut short.
        void (*edit)(PR_FILE_CONTENT&);
        const char* message;
    } cases[] = {
        {"no mask set", [](PR_FILE_CONTENT& c) { c.has_masks = false; }, "EPGMIO_INVALID_FILE"},
        {"no image", [](PR_FILE_CONTENT& c) { c.has_image = false; }, "EPGMIO_INVALID_FILE"},
        {"no freeze mask", [](PR_FILE_CONTENT& c) { c.masks[1].reset(); }, "EPGMIO_INVALID_FILE"},
        {"change mask shorter than image", [](PR_FILE_CONTENT& c) { c.masks[0]->pop_back(); },
         "EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE"},
        {"buffer in one input only", [](PR_FILE_CONTENT& c) { c.masks[6] = std::make_unique<BYTES>(k_bytes, 0); },
         "EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE"},
        {"other buffer size", [](PR_FILE_CONTENT& c) { c.masks[3]->push_back(0); },
         "EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE"},
        {"device name differs in case", [](PR_FILE_CONTENT& c) { c.device = "prdev"; },
         "EPGMIO_MISMATCH_ON_INPUT_DEVICE_NAME"},
        {"unreadable", nullptr, "EPGMIO_INVALID_FILE"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        MERGE_WORLD w;
        const std::string a = w.put("a.msf", BYTES(k_bytes, 0));
        // Built in the same shape as the file that put() makes from a mask: 8-byte image, change
        // and freeze masks and a 4-byte slot 3. Unedited, it would fit the first input.
        PR_FILE_CONTENT second;
        second.image.assign(k_bytes, 0);
        second.masks[0] = std::make_unique<BYTES>(k_bytes, 0);
        second.masks[1] = std::make_unique<BYTES>(k_bytes, 0);
        second.masks[3] = std::make_unique<BYTES>(4, 0);
        std::string b;
        if (c.edit != nullptr)
        {
            c.edit(second);
            b = w.put("b.msf", second);
        }
        else
        {
            b = w.path("b.msf");
            // The first 20 characters of a valid encoding, so the file exists but cannot be read
            // to its end. A file that does not exist gives another message.
            ASSERT_TRUE(test_write_file(b, encode(second).substr(0, 20)));
        }
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::merge_pr_files(a, b, w.path("out.msf"), FIO_MSF_EXT));
        EXPECT_EQ(posted_names(capture), std::vector<std::string>{c.message});
        // Both inputs are checked before anything is written, so a refusal cannot leave a partial
        // output.
        EXPECT_EQ(w.files.writes, 0);
    }
}

TEST(PgmioPrMerge, FourFilesMergeThroughNewTemporariesBesideTheOutput)
{
    MERGE_WORLD w;
    std::vector<FIO_PATH> inputs;
    // Input i owns bit i of byte i, so no two overlap and each one can be recognised in the
    // result: 1, 2, 4 and 8 in the first four bytes.
    for (unsigned i = 0; i < 4; ++i)
        inputs.emplace_back(w.put("in" + std::to_string(i) + ".msf", bit(i, i)));
    // A file that is already there under a name like that of a temporary. The merge must choose
    // other names and neither overwrite nor delete it.
    ASSERT_TRUE(test_write_file(w.path("out__2.msf"), "keep"));
    const std::vector<std::string> before = w.folder.names();

    ASSERT_TRUE(PGMIO_PR_INTERFACE::merge_pr_files(inputs.data(), w.path("out.msf"), FIO_MSF_EXT, 4));
    // Merging goes two files at a time, so four inputs take three merges: two that write
    // temporaries and one that writes the output.
    EXPECT_EQ(w.files.writes, 3);
    EXPECT_EQ(test_read_file(w.path("out__2.msf")), "keep");
    std::vector<std::string> after = w.folder.names();
    // With the output taken out, the folder must list what it did before, which shows that the
    // temporaries were removed.
    after.erase(std::find(after.begin(), after.end(), "out.msf"));
    EXPECT_EQ(after, before);
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> masks;
    std::string device;
    ASSERT_TRUE(read_back(w.path("out.msf"), image, masks, device));
    EXPECT_EQ(*masks->get_mask_buffer_ptr(), (BYTES{1, 2, 4, 8, 0, 0, 0, 0}));

    // A missing input is the user's error, and nothing is written.
    inputs[2] = FIO_PATH(w.path("gone.msf"));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_PR_INTERFACE::merge_pr_files(inputs.data(), w.path("out2.msf"), FIO_MSF_EXT, 4));
    EXPECT_EQ(posted_names(capture), std::vector<std::string>{"EPGMIO_MISSING_INPUT_FILE"});
    EXPECT_EQ(w.files.writes, 3);
}

TEST(PgmioPrMerge, PmsfGeneration)
{
    MERGE_WORLD w;
    // The mask file gives the change mask, the id and the overlap flag, and its own image is all
    // zero so that it cannot be mistaken for the persona's 0x5A bytes in the result.
    PR_FILE_CONTENT msf;
    msf.device = "PRDEV";
    msf.image.assign(k_bytes, 0);
    msf.prpof_id = 0x1234;
    msf.overlap = true;
    msf.masks[0] = std::make_unique<BYTES>(bit(3, 3));
    msf.masks[1] = std::make_unique<BYTES>(k_bytes, 0);
    msf.masks[3] = std::make_unique<BYTES>(4, 0);
    PR_FILE_CONTENT sof;
    sof.device = "prdev";  // names equal but for case are accepted
    sof.image.assign(k_bytes, 0x5A);
    // A SOF brings an image and no masks; one with masks is refused in the second case below.
    sof.has_masks = false;
    const std::string msf_path = w.put("region.msf", msf), sof_path = w.put("persona.sof", sof);

    ASSERT_TRUE(PGMIO_PR_INTERFACE::pgmio_pr_generate_pmsf(msf_path, sof_path, w.path("persona.pmsf")));
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> masks;
    std::string device;
    ASSERT_TRUE(read_back(w.path("persona.pmsf"), image, masks, device));
    // The output takes the SOF's spelling of the device name, not the "PRDEV" of the mask file.
    EXPECT_EQ(device, "prdev");
    EXPECT_EQ(BYTES(image->get_base_address(), image->get_base_address() + k_bytes), sof.image);
    EXPECT_EQ(image->get_prpof_id(), 0x1234u);
    EXPECT_TRUE(image->get_pr_regions_vertical_overlap());
    EXPECT_EQ(*masks->get_mask_buffer_ptr(), bit(3, 3));

    // The first case expects both messages in this order: a missing SOF does not keep the static
    // name from being reported. The second shows that the name test minds case, since
    // "top.Static.msf" passes it and the call fails on the SOF instead.
    struct CASE
    {
        const char* msf;
        const char* sof;
        std::vector<std::string> messages;
    } cases[] = {
        {"top.static.msf", "missing.bin", {"EPGMIO_MISSING_INPUT_FILE", "EPGMIO_CANNOT_GENERATE_PMSF_WITH_STATIC_MSF"}},
        {"top.Static.msf", "region.msf", {"EPGMIO_INVALID_FILE"}},  // a SOF with masks
    };
    // Both names get the same valid content as the region file that worked above, so the refusal
    // in the first case comes from the file name.
    w.put("top.static.msf", msf);
    w.put("top.Static.msf", msf);
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.msf);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(
            PGMIO_PR_INTERFACE::pgmio_pr_generate_pmsf(w.path(c.msf), w.path(c.sof), w.path("other.pmsf")));
        EXPECT_EQ(posted_names(capture), c.messages);
        EXPECT_FALSE(std::filesystem::exists(w.path("other.pmsf")));
    }
}

TEST(PgmioPrMerge, InvarianceReportsEveryMaskedDifference)
{
    MERGE_WORLD w;
    // The mask decides which differences count: the low four bits of byte 1 and the whole of byte
    // 5.
    BYTES mask(k_bytes, 0);
    mask[1] = 0x0F;
    mask[5] = 0xFF;
    const std::string msf = w.put("region.msf", mask);
    PR_FILE_CONTENT base, pr;
    base.has_masks = pr.has_masks = false;
    base.image.assign(k_bytes, 0);
    pr.image.assign(k_bytes, 0);
    pr.image[0] = 0xFF;  // outside the mask
    pr.image[1] = 0xF0;  // outside the mask's bits of byte 1
    const std::string base_path = w.put("base.sof", base);
    // The images differ in bytes 0 and 1, but 0xF0 AND the mask's 0x0F is 0, so nothing under the
    // mask differs and the check passes.
    EXPECT_TRUE(PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(msf, base_path, w.put("pr.sof", pr)));

    // Now one difference lies under each masked byte: 0x01 AND 0x0F is 0x01, and 0x80 AND 0xFF is
    // 0x80. Both must be traced, so the check may not stop at the first.
    pr.image[1] = 0x01;
    pr.image[5] = 0x80;
    {
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(msf, base_path, w.put("pr.sof", pr)));
        EXPECT_TRUE(has_trace(capture, "Invariant check found diff=0x01 at byte=0x00000001"));
        EXPECT_TRUE(has_trace(capture, "Invariant check found diff=0x80 at byte=0x00000005"));
    }
    // A PR image for another device is refused with an error of its own, apart from any differing
    // bits.
    pr.device = "OTHER";
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(msf, base_path, w.put("pr.sof", pr)));
    EXPECT_EQ(posted_names(capture), std::vector<std::string>{"EPGMIO_MISMATCH_ON_DEVICE_NAME"});
}

TEST(PgmioPrMerge, InvarianceRefusesAMaskFileWithoutChangeMask)
{
    MERGE_WORLD w;
    PR_FILE_CONTENT no_change, sof;
    no_change.image.assign(k_bytes, 0);
    // Slot 1 alone is filled and the change mask in slot 0 is absent. Without it there is nothing
    // to say which bits to compare, so the file is refused and does not pass as having no
    // differences.
    no_change.masks[1] = std::make_unique<BYTES>(k_bytes, 0);
    sof.has_masks = false;
    sof.image.assign(k_bytes, 0);
    const std::string sof_path = w.put("base.sof", sof);
    MSG_TEST_CAPTURE capture;
    // The same SOF serves as base and PR image, so no difference between them could be the cause
    // of the failure.
    EXPECT_FALSE(PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(w.put("region.msf", no_change), sof_path, sof_path));
    EXPECT_EQ(posted_names(capture), std::vector<std::string>{"EPGMIO_INVALID_FILE"});
}

TEST(PgmioPrMerge, DebugAndMaskSwitches)
{
    MERGE_WORLD w;
    // Byte 7 shares bit 0; byte 2 differs without a common bit.
    BYTES m1 = bit(7, 0), m2 = bit(7, 0);
    m2[2] = 0x10;
    const std::string a = w.put("a.msf", m1), b = w.put("b.msf", m2);
    // With this switch the trace lists the bytes where the masks differ in place of those where
    // they share a bit. Byte 7 is 0x01 in both and is not listed; byte 2 is 0x00 against 0x10 and
    // is. The merge still fails on the shared bit.
    cfg_set_on("pgmio_debug_pr_merge_bit_mismatch");
    {
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::merge_pr_files(a, b, w.path("out.msf"), FIO_MSF_EXT));
        EXPECT_FALSE(has_trace(capture, "Found same bit set at byte 7"));
        EXPECT_TRUE(has_trace(capture, "Found bit mismatch at byte 2"));
    }
    // Without mask merging the first file's masks are written as they are.
    cfg_set_on("pgmio_merge_pr_masks", false);
    ASSERT_TRUE(PGMIO_PR_INTERFACE::merge_pr_files(a, b, w.path("out.msf"), FIO_MSF_EXT));
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> masks;
    std::string device;
    ASSERT_TRUE(read_back(w.path("out.msf"), image, masks, device));
    // The 0x10 that the second file has in byte 2 is missing from the output, which shows that its
    // mask was not used.
    EXPECT_EQ(*masks->get_mask_buffer_ptr(), m1);
}
