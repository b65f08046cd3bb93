// A PR element on small synthetic devices, for the PR generator's tests and fuzz target: a
// frame-generator device (family 44) whose generator builds 12 CRAM frames of 32 bytes and 4 ERAM
// frames of 24 bytes (12 data bytes each), or a bitstream-generator device (families 8, 9, 18,
// 51) with the 32-bit geometry of the constant fixtures and one block-RAM location.  Masks are
// all zero and of the right sizes; the element has read count 2, write count 3 and non-W4 frame
// size 5.
#pragma once

#include "cfg.h"
#include "fulbecka_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_fixtures.h"
#include "msg_test.h"
#include "pgmio_pr_mask.h"
#include "zur_uroice_provider.h"

#include <memory>
#include <string>
#include <vector>

namespace pr_test
{
typedef std::vector<unsigned char> BYTES;

// ---- Synthetic frame-generator device (family 44): 12 CRAM frames of 32 bytes (12 data bytes
// each) and 4 ERAM frames of 24 bytes (12 data bytes each).
constexpr unsigned k_cram_frames = 12, k_cram_frame_bytes = 32, k_cram_data = 12;
constexpr unsigned k_eram_frames = 4, k_eram_frame_bytes = 24, k_eram_data = 12;
constexpr unsigned k_cram_bytes = k_cram_frames * k_cram_data, k_eram_bytes = k_eram_frames * k_eram_data;

// ---- Synthetic bitstream-generator device (family 8): the 32-bit geometry of the fixtures.
inline const PGMIO_TEST_F2P_SET& f2p_geometry()
{
    static const PGMIO_TEST_F2P_SET g = [] {
        PGMIO_TEST_F2P_SET s = pgmio_test_family_f2p_geometry(8, 32);
        // One block-RAM location: column frames 60..65, ERAM frames 62..63.
        s.eram.push_back(PGMIO_ERAM_LOCATIONS(60, 0, 1, 1, 6, 1, 0, 0, 2, 2, true, PGMIO_MEMORY_TYPE_ENUM(1)));
        return s;
    }();
    return g;
}
inline unsigned f2p_frame_bytes()
{
    return (1 + 6 + f2p_geometry().parallel_frame_size + 2) * 4;
}
inline unsigned f2p_data_bytes()
{
    return f2p_geometry().parallel_frame_size * 4;
}

// One PR element of a synthetic device with its setup.
struct PR_FIXTURE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element;
    PGMIO_PR_MASK* masks = nullptr;
    int family;

    explicit PR_FIXTURE(int family_) : family(family_)
    {
        CHAIN_TEST_DEVICE d;
        d.name = "PRDEV";
        d.user_family = family;
        d.fbgen = family == 44;
        device = world.add(d);
        if (family != 44)
        {
            world.give(device, pgmio_test_make_f2p_set(f2p_geometry()));
            ZUR_UROICE_FACTORY::add_swid(const_cast<ZUR_UROICE*>(device), f2p_geometry().device_id);
        }
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH("/tmp/out/pr.rbf"), "", &options, 1, 1);
        new_element();
    }
    // An element that carries a key stays its caller's when the setup goes: the caller
    // clears the chain, which deletes its elements, keys or not.
    ~PR_FIXTURE() { ccf->clear_chain(0, 0); }
    PR_FIXTURE(const PR_FIXTURE&) = delete;
    PR_FIXTURE& operator=(const PR_FIXTURE&) = delete;

    // Replaces the element by a new one of the same device (zero image and masks, the counts
    // above) and sets the frame generator's script up again.
    void new_element()
    {
        element = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        const unsigned cram = family == 44 ? k_cram_bytes : f2p_geometry().n_frames * f2p_data_bytes();
        auto* image = new PGMIO_BITFIELD("test", 8ul * cram);
        if (family == 44)
            image->set_eram_data(8 * k_eram_bytes, new unsigned char[k_eram_bytes]());
        element->set_bitfield(image);
        masks = new PGMIO_PR_MASK("pr", cram, family == 44 ? k_eram_bytes : cram);
        if (family == 44)
        {
            masks->set_eram_mask_buffer(new BYTES(k_eram_bytes, 0));
            masks->set_lutram_high_buffer(new BYTES(cram, 0));
            masks->set_lutram_prev_high_buffer(new BYTES(cram, 0));
        }
        element->set_pr_mask(masks);
        element->set_pr_read_count(2);
        element->set_pr_write_count(3);
        element->set_cram_non_w4_frame_size(5);
        if (family == 44)
        {
            FULBECKA_TEST_SCRIPT script;
            script.pr_layout.enabled = true;
            script.pr_layout.cram_frame_bytes.assign(k_cram_frames, k_cram_frame_bytes);
            script.pr_layout.eram_frame_bytes.assign(k_eram_frames, k_eram_frame_bytes);
            fulbecka_test_reset(script);
        }
    }
    unsigned char* sof() { return element->get_bitfield()->get_base_address(); }
    unsigned char* eram_sof() { return element->get_bitfield()->get_eram_base_address(); }
};

// The names of the messages a capture holds (debug traces and internal errors left out), in
// posting order.
inline std::vector<std::string> posted_names(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> out;
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.id != 0)
            out.push_back(r.name);
    return out;
}

}  // namespace pr_test
