// Per-frame PR instruction lists: care frames grouped into runs, reached by skips, loaded and
// written frame by frame, for the bitstream-generator flow and the frame-generator flow.
#include "pgmio_pr_bits.h"

#include "fbgen.h"
#include "pgmio_bit_vector.h"
#include "msg.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"

#include <iterator>
#include <memory>

#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

// The last care frame, scanning from `start` down to 0; false when there is none.
template <typename CARE>
bool find_last_care_frame(std::size_t start, CARE care, std::uint32_t* last)
{
    // `start` is an exclusive bound: with `start` 10 the frames tested are 9 down to 0, and with 0
    // none are. The test decrements after comparing, so the unsigned index never serves as a
    // wrapped value. On false `*last` keeps its old value.
    for (std::size_t i = start; i-- > 0;)
        if (care(static_cast<std::uint32_t>(i)))
        {
            *last = static_cast<std::uint32_t>(i);
            return true;
        }
    return false;
}

}  // namespace

// Repeats one cycle per run: scan to the next care frame while counting the skip, extend the run,
// write the skip, then load, data and write instructions. The end is fixed beforehand by the last
// care frame, so trailing frames that need no care add nothing. A list with no care frame returns
// before the address register setup and leaves no instructions.
void PGMIO_PR_BITS::build_f2p_inst_list(const std::deque<PGMIO_BIT_VECTOR*>& bv_list,
                                        const std::vector<DWORD>& frame_vec, int inst_type)
{
    PR_REQUIRE(!m_fbgen_flow, "!m_fbgen_flow");
    PGMIO_ASSERT(frame_vec.empty() || (inst_type == INST_SCRUB));
    const auto care = [&](std::uint32_t i) { return is_care_frame(bv_list[i], inst_type, frame_vec, i); };
    std::uint32_t last_care_frame = 0;
    if (!find_last_care_frame(bv_list.size(), care, &last_care_frame))
        return;
    add_address_register_setup();

    const int forward = m_fbgen_flow ? SKIP_DIR_DOWN : SKIP_DIR_RIGHT;
    const int backward = m_fbgen_flow ? SKIP_DIR_UP : SKIP_DIR_LEFT;
    const std::uint32_t n = static_cast<std::uint32_t>(bv_list.size());
    std::uint32_t current = 0, skip = 0;
    for (;;)
    {
        // A care frame still lies ahead on each pass, because the outer loop ends once a run
        // reaches `last_care_frame`; the assertion guards that rule.
        while (!care(current))
        {
            ++current;
            ++skip;
            SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, current < n, "bv_list_iter != bv_list.end()");
        }
        std::uint32_t start = current, sub_region_size = 0;
        for (std::uint32_t f = current; f < n; ++f)
        {
            if (!care(f))
            {
                PGMIO_ASSERT(sub_region_size != 0);
                // Unless skips within LUTRAMs are allowed, a run carries on over up to two frames
                // after a LUTRAM frame. With a lone care frame 10 that is LUTRAM and no LUTRAM
                // after it, 11 joins through `f - 1`, 12 joins through `f - 2`, and 13 ends the
                // run, giving 10 to 12.
                const bool joins = !m_pr_allow_skips_within_lutrams &&
                                   ((f >= 1 && is_lutram_frame(f - 1)) ||
                                    (sub_region_size >= 2 && f >= 2 && is_lutram_frame(f - 2)));
                if (!joins)
                    break;
            }
            ++sub_region_size;
        }
        if (skip != 0)
        {
            // A run must not begin in the middle of a LUTRAM stretch, so its start moves back
            // while the frame before is LUTRAM too. The end stays put: with start 20, skip 5 and
            // LUTRAM frames 18 and 19 before it, the result is start 18, skip 3 and two more
            // frames in the run.
            if (!m_pr_allow_skips_within_lutrams && is_lutram_frame(start))
                while (start > 0 && skip > 0 && is_lutram_frame(start - 1))
                {
                    --start;
                    --skip;
                    ++sub_region_size;
                }
            // When the back-off took the whole skip the address register already stands on
            // the run: no skip is written.
            if (skip != 0)
            {
                if (!m_pr_dont_apply_skip_ar_workaround && needs_skip_ar_workaround(start))
                {
                    const std::uint32_t extra = std::uint32_t(m_pr_skip_ar_workaround_additional_skip);
                    // The overshoot is taken back by the second skip, so the net movement is still
                    // `skip`. With skip 5 and an additional skip of 2, the pair is 7 forward and 2
                    // backward.
                    add_skip(skip + extra, forward);
                    add_skip(extra, backward);
                    pgmio_debug_print("Performed skip_ar workaround on target frame=%d", start);
                }
                else
                    add_skip(skip, forward);
            }
        }
        add_load_first();
        if (sub_region_size == 1)
            do_f2p_data_instruction(bv_list[start], SINGLE, inst_type, start);
        else
            for (std::uint32_t k = 0; k < sub_region_size; ++k)
                do_f2p_data_instruction(bv_list[start + k], k == 0 ? FIRST : (k + 1 == sub_region_size ? LAST : REG),
                                        inst_type, start + k);
        const std::uint32_t last_processed_frame = start + sub_region_size - 1;
        current = start + sub_region_size;
        // The next skip is measured from the last processed frame, not from `current`. After a run
        // ending at 12 with the next care frame at 15, the count starts at 1 for frame 13 and
        // reaches 3, which is 15 - 12.
        skip = 1;
        add_write_last();
        // The comparison is not an equality because frames joined after a LUTRAM frame can carry
        // the run beyond the last care frame.
        if (last_processed_frame >= last_care_frame)
            break;
    }
}

void PGMIO_PR_BITS::add_address_register_setup()
{
    // Only the first list of a plain bitstream carries the PR bitstream id.
    if (m_prpof_id != 0 && !m_use_compression && !m_use_encryption)
    {
        add_clear_ar_with_prpof_id();
        // Zeroing the id sends later calls to the other branch. A compressed or encrypted list
        // does not get here and leaves the id as it was.
        m_prpof_id = 0;
    }
    else
        add_clear_and_assert_ar();
}

// Turns the frame's byte count into 32-bit words and applies the adjustment, which may be
// negative. The sum is therefore done in `int`: 400 bytes with -4 gives 100 - 4 = 96 words.
std::uint32_t PGMIO_PR_BITS::fbgen_frame_words(std::uint32_t frame_number, int adjustment) const
{
    PGMIO_ASSERT(m_fbgen_cram_block != nullptr);
    return std::uint32_t(int(m_fbgen_cram_block->get_frame_bytes(frame_number) / 4) + adjustment);
}

// What the steps of one frame-generator instruction list share: the frames and the care test,
// the last care frame and the dummy care frames, and the run in progress with the skip that
// reaches it.
struct PGMIO_PR_BITS::FBGEN_INST_LIST
{
    // The lists are held by reference, so they must outlive this object. `last_care_frame`, `n`,
    // `n_w4` and `adjustment` are filled in by the caller before the steps that read them.
    FBGEN_INST_LIST(PGMIO_PR_BITS& b, const std::deque<PGMIO_BIT_VECTOR*>& list, const std::vector<DWORD>& frames,
                    int type, bool eram)
        : pr(b), bv_list(list), frame_vec(frames), inst_type(type), eram_block(eram)
    {
    }

    bool care(std::uint32_t i) const { return pr.is_care_frame(bv_list[i], inst_type, frame_vec, i); }
    // A dummy care frame counts as care when runs are formed, yet `last_care_frame` comes from
    // `care` alone. For embedded RAM the set stays empty and both tests agree.
    bool marked(std::uint32_t i) const { return care(i) || dummy_care_frame_set.count(i) != 0; }

    void dummy_care_frames();
    bool skip_scan();
    void run_scan();
    bool add_skips();
    void grow_short_run();
    bool cram_run();
    void eram_run();

    PGMIO_PR_BITS& pr;
    const std::deque<PGMIO_BIT_VECTOR*>& bv_list;
    const std::vector<DWORD>& frame_vec;
    const int inst_type;
    const bool eram_block;
    std::uint32_t last_care_frame = 0;
    std::set<DWORD> dummy_care_frame_set;
    std::uint32_t n = 0, n_w4 = 0;
    // Words added to each frame size taken from the block: 0 or -4, chosen once per list.
    int adjustment = 0;
    // `current` is the scan position and `skip` the distance gathered on the way to the next run.
    // `skip` carries over from one run to the next, and its starting value is set when a run is
    // closed.
    std::uint32_t current = 0, skip = 0;
    std::uint32_t start = 0, sub_region_size = 0, last_processed_frame = 0;
};

// Step: the dummy care frames of configuration RAM.
void PGMIO_PR_BITS::FBGEN_INST_LIST::dummy_care_frames()
{
    if (!eram_block && pr.m_pr_insert_dummy_care_frames)
    {
        PGMIO_ASSERT(frame_vec.empty());
        PGMIO_ASSERT(inst_type != INST_SCRUB);
        pr.create_dummy_care_frame_set(dummy_care_frame_set, bv_list, frame_vec, inst_type, last_care_frame);
        // This case replaces the computed set with all frames below the last care frame. With the
        // last care frame at 5, frames 0 to 4 are inserted, so one run covers 0 to 5 and no skip
        // precedes it.
        if (pr.m_pr_exclude_skip_for_cram_set && pr.m_pr_pass == 4)
        {
            dummy_care_frame_set.clear();
            for (std::uint32_t i = 0; i < last_care_frame; ++i)
                dummy_care_frame_set.insert(i);
        }
        int k = 0;
        for (DWORD f : dummy_care_frame_set)
            pgmio_debug_print("dummy_care_frame_set[%d] = %d", k++, f);
    }
}

// Step: the skip scan to the next marked frame; false when it runs off the frame list.
bool PGMIO_PR_BITS::FBGEN_INST_LIST::skip_scan()
{
    // `current` must stay inside both the frame list and, for configuration RAM, the W4 list,
    // since the run is later written from the W4 frames by the same index.
    while (!marked(current) && (eram_block || !pr.m_pr_fail_to_write_last_frame || current <= last_care_frame))
    {
        ++current;
        ++skip;
        if (!SUITE_CHECK_TEXT(PGMIO_MODULE_TAG, current < n, "bv_list_iter != bv_list.end()"))
            return false;
        if (!eram_block)
            SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, current < n_w4, "w4_bv_list_iter != m_tmp_w4_bv_list.end()");
    }
    return true;
}

// Step: the run scan, marked frames from the current one.
void PGMIO_PR_BITS::FBGEN_INST_LIST::run_scan()
{
    start = current, sub_region_size = 0;
    for (std::uint32_t f = current; f < n; ++f)
    {
        // The cut also drops dummy care frames placed after the last care frame. If frame 0 is the
        // sole care frame, dummies 1 and 2 are left out and the run has one frame, which
        // `grow_short_run` then lengthens.
        if (!eram_block && pr.m_pr_fail_to_write_last_frame && f > last_care_frame)
        {
            if (sub_region_size == 0)
                skip = 0;
            break;
        }
        if (!marked(f))
        {
            PGMIO_ASSERT(sub_region_size != 0);
            // LUTRAM frames are not joined across a gap in this flow, so a run may end at a gap
            // only when skips within LUTRAMs are allowed.
            PGMIO_ASSERT(pr.m_pr_allow_skips_within_lutrams);
            break;
        }
        ++sub_region_size;
    }
    // Provisional: `grow_short_run` works this out again when it changes the run.
    last_processed_frame = start + sub_region_size - 1;
    pgmio_debug_print("skip = %d, sub_region_size = %d, frame_number = %d, last_processed_frame = %d", skip,
                      sub_region_size, start, last_processed_frame);
}

// Step: the skips that reach the run; false when an ERAM skip refuses the input.
bool PGMIO_PR_BITS::FBGEN_INST_LIST::add_skips()
{
    if (skip != 0)
    {
        PGMIO_ASSERT(pr.m_pr_dont_apply_skip_ar_workaround);
        if (!eram_block)
        {
            // A skip of 1 is never written by itself here; each pair below nets one frame down.
            if (skip == 1)
            {
                pgmio_debug_print("Performed workaround for skip = 1 to reach target frame = %d", start);
                // Too close to frame 0 to move up first: for target 2 the register is at 1, and
                // going up 2 would pass the first frame. Down 3 and up 2 goes 1, 4, 2 instead.
                if (start < 3)
                {
                    pr.add_skip(3, SKIP_DIR_DOWN);
                    pr.add_skip(2, SKIP_DIR_UP);
                }
                else if (start % 92 == 2)
                {
                    pgmio_debug_print("Performed workaround to avoid SKIP_UP to hit offset frame 91 - CASE:338996");
                    pr.add_skip(3, SKIP_DIR_UP);
                    pr.add_skip(4, SKIP_DIR_DOWN);
                }
                else
                {
                    pr.add_skip(2, SKIP_DIR_UP);
                    pr.add_skip(3, SKIP_DIR_DOWN);
                }
            }
            else
                pr.add_skip(skip, SKIP_DIR_DOWN);
        }
        else
        {
            // The address register moves over ERAM frames in groups of 512; care frames
            // elsewhere come from a mask that does not fit the device.
            if ((skip % 512) != 0)
            {
                std::unique_ptr<MSG_E> msg(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
                msg->post();
                pr.m_input_refused = true;
                return false;
            }
            // Converts frames to groups. For the first run `skip` equals `start` and the quotient
            // is exact. Later, `skip` counts just the frames between runs while the register is
            // still on the previous group, so one is added. After a run over 0 to 511, a run at
            // 1536 has skip 1024: 2 groups, but 1536 / 512 is 3, so 3 is written.
            std::uint32_t amount = skip / 512;
            if (amount != start / 512)
                amount += 1;
            // Amounts above 128 are split in two. 129 becomes 127 and 2, because 128 first would
            // leave a skip of 1; 200 becomes 128 and 72.
            if (amount == 129)
            {
                pr.add_skip(127, SKIP_DIR_DOWN);
                pr.add_skip(2, SKIP_DIR_DOWN);
            }
            else if (amount > 129)
            {
                pr.add_skip(128, SKIP_DIR_DOWN);
                pr.add_skip(amount - 128, SKIP_DIR_DOWN);
            }
            else
                pr.add_skip(amount, SKIP_DIR_DOWN);
        }
    }
    return true;
}

// Step: runs shorter than three frames grown (configuration RAM).
void PGMIO_PR_BITS::FBGEN_INST_LIST::grow_short_run()
{
    // Dummy care frames make every run three frames long, except where the run is cut at the
    // last care frame (fail-to-write-last-frame) or the pass writes only up to it (pass 4 with
    // the exclusion switch): such a run near the first frames grows like one without them.
    if (!eram_block && sub_region_size < 3)
    {
        pgmio_debug_print("Performed workaround for minimum 3 frames per PR REGION (Actual PR REGION size = %d) "
                          "on target frame = %d",
                          sub_region_size, start);
        // With the fail-to-write-last-frame switch one frame is enough, since `cram_run` writes
        // one frame more than the run holds. A run of 1 grows to 2 and still gives three writes.
        const std::uint32_t growth = pr.m_pr_fail_to_write_last_frame ? 1 : 2;
        sub_region_size += growth;
        // Growth goes backward when there is room, otherwise forward with `start` unchanged.
        // Without the switch, a run of 1 at frame 10 becomes 8 to 10, while one at frame 1 becomes
        // 1 to 3. The register has already been brought to the old start, so it must be moved up
        // as well.
        if (start > 2)
        {
            start -= growth;
            if (growth == 2)
                pr.add_skip(2, SKIP_DIR_UP);
            else
            {
                // Up 3 and down 2 nets one frame up, again without a skip of 1.
                pr.add_skip(3, SKIP_DIR_UP);
                pr.add_skip(2, SKIP_DIR_DOWN);
            }
        }
        last_processed_frame = start + sub_region_size - 1;
    }
}

// Step: a configuration-RAM run, read, written frame by frame from the W4 frames, and closed;
// false when the run grew past the last frame.
bool PGMIO_PR_BITS::FBGEN_INST_LIST::cram_run()
{
    // This check must come before any frame is read or written, because the code below indexes the
    // W4 list up to `frames_needed - 1`.
    const std::uint32_t frames_needed = start + sub_region_size + (pr.m_pr_fail_to_write_last_frame ? 1 : 0);
    // A run grown past the last frame comes from a mask that does not fit the device.
    if (frames_needed > n_w4)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
        msg->post();
        // The flag outlasts this list: further calls to `build_fbgen_inst_list` return at once
        // while it is set.
        pr.m_input_refused = true;
        return false;
    }
    const auto w4 = [&](std::uint32_t f) { return pr.m_tmp_w4_bv_list.m_bv_list[f]; };
    const std::uint32_t first_frame_size = pr.fbgen_frame_words(start, adjustment);
    pgmio_debug_print("READ_FRAME: first_frame_size=%08x", first_frame_size);
    pr.add_read_frame(first_frame_size);
    std::uint32_t f = start;
    // Each data instruction also takes the size of the frame that follows it, hence `f + 1`. The
    // last one has no successor in the run and takes `m_nonW4_frame_size`.
    std::uint32_t next = pr.fbgen_frame_words(f + 1, adjustment);
    pgmio_debug_print("FIRST_FRAME: next_frame_size for frame %d =%08x", f, next);
    pr.do_cram_data_instruction(w4(f), FIRST, inst_type, f, next);
    ++f;
    // Frames between the first and the last. A run of 3 at frame 8 writes 8, 9 and 10; with the
    // fail-to-write-last-frame switch it writes 8 to 11. The subtraction is unsigned and relies on
    // `grow_short_run` having lengthened short runs.
    const std::uint32_t middle = sub_region_size - 2 + (pr.m_pr_fail_to_write_last_frame ? 1 : 0);
    for (std::uint32_t k = 0; k < middle; ++k, ++f)
    {
        next = pr.fbgen_frame_words(f + 1, adjustment);
        pgmio_debug_print("REGULAR_FRAME: next_frame_size for frame %d =%08x", f, next);
        pr.do_cram_data_instruction(w4(f), REG, inst_type, f, next);
    }
    int last_type = inst_type;
    if (pr.m_pr_fail_to_write_last_frame && f + 1 == n_w4)
    {
        pgmio_debug_print("LAST_FRAME: writing dummy last frame");
        last_type = INST_OR;
    }
    pgmio_debug_print("LAST_FRAME: next_frame_size for frame %d =%08x", f, pr.m_nonW4_frame_size);
    pr.do_cram_data_instruction(w4(f), LAST, last_type, f, pr.m_nonW4_frame_size);
    // Sets where the next distance is counted from. For a run ending at 20 and the next at 30, the
    // skip is 9 from frame 21, or 10 from frame 20 with the switch on.
    skip = pr.m_pr_fail_to_write_last_frame ? 1 : 0;
    pr.add_write_last_value();
    return true;
}

// Step: an embedded-RAM run, written frame by frame and closed.
void PGMIO_PR_BITS::FBGEN_INST_LIST::eram_run()
{
    // A lone frame goes out as `FIRST` here, whereas `build_f2p_inst_list` uses `SINGLE`.
    if (sub_region_size == 1)
        pr.do_eram_data_instruction(bv_list[start], FIRST, inst_type, start);
    else
        for (std::uint32_t k = 0; k < sub_region_size; ++k)
            pr.do_eram_data_instruction(bv_list[start + k], k == 0 ? FIRST : (k + 1 == sub_region_size ? LAST : REG),
                                        inst_type, start + k);
    // Zero means that `skip` will hold just the frames between the two runs, which `add_skips`
    // needs for its multiple-of-512 test and its group correction.
    skip = 0;
    pr.add_eram_write_last();
}

// Finds the last care frame, sets up the address register, then drives the steps of
// `FBGEN_INST_LIST` run by run. Their order matters: skips are computed from the run as scanned,
// and growth afterwards adds its own skips. If a step refuses the input, instructions already
// added stay in the list.
void PGMIO_PR_BITS::build_fbgen_inst_list(const std::deque<PGMIO_BIT_VECTOR*>& bv_list, const std::vector<DWORD>& frame_vec,
                                          int inst_type, bool eram_block)
{
    PR_REQUIRE(m_fbgen_flow, "m_fbgen_flow");
    PGMIO_ASSERT(!bv_list.empty());
    if (m_input_refused)
        return;
    PGMIO_ASSERT(frame_vec.empty() || (inst_type == INST_SCRUB));
    if (!eram_block)
        PGMIO_ASSERT(!m_tmp_w4_bv_list.empty());
    FBGEN_INST_LIST build(*this, bv_list, frame_vec, inst_type, eram_block);
    // With the switch on, the final frame is left out of the search because `cram_run` needs one
    // frame after the run. In a list of 100 frames the search begins at 98, leaving 99 for the
    // extra write.
    std::size_t scan_from = bv_list.size();
    if (!eram_block && m_pr_fail_to_write_last_frame && scan_from > 0)
        --scan_from;
    if (!find_last_care_frame(scan_from, [&](std::uint32_t i) { return build.care(i); }, &build.last_care_frame))
        return;
    // Placed after the search so that a list with no care frame neither adds instructions nor uses
    // up the PR bitstream id.
    add_address_register_setup();
    build.dummy_care_frames();

    build.n = static_cast<std::uint32_t>(bv_list.size());
    build.n_w4 = static_cast<std::uint32_t>(m_tmp_w4_bv_list.size());
    build.adjustment = m_min_two_w4_segments_workaround ? 0 : -4;
    for (;;)
    {
        if (!build.skip_scan())
            return;
        build.run_scan();
        if (!build.add_skips())
            return;
        build.grow_short_run();
        if (!eram_block)
        {
            if (!build.cram_run())
                return;
        }
        else
            build.eram_run();
        // Computed from the grown run, so frames added forward are not scanned again.
        build.current = build.start + build.sub_region_size;
        if (build.last_processed_frame >= build.last_care_frame || build.current >= build.n)
            break;
    }
}

// Picks frames next to short care regions so that each region reaches three frames or merges with
// its neighbour. It first records regions as pairs of inclusive bounds, then walks the gaps from
// left to right. The caller must pass an empty set and a last care frame that really is one.
void PGMIO_PR_BITS::create_dummy_care_frame_set(std::set<DWORD>& dummy_care_frame_set,
                                                const std::deque<PGMIO_BIT_VECTOR*>& bv_list,
                                                const std::vector<DWORD>& frame_vec, int inst_type,
                                                std::uint32_t last_care_frame)
{
    PGMIO_ASSERT(dummy_care_frame_set.empty());
    PGMIO_ASSERT(last_care_frame < bv_list.size());
    std::vector<DWORD> active_region_frame_vec;
    bool found_start = false;
    // Care frames 3, 4 and 9 give the bounds 3, 4, 9, 9. The last care frame always closes its
    // region, so the count of bounds is even.
    for (std::uint32_t i = 0; i <= last_care_frame; ++i)
    {
        const bool care_frame = is_care_frame(bv_list[i], inst_type, frame_vec, i);
        if (care_frame && !found_start)
        {
            active_region_frame_vec.push_back(i);
            found_start = true;
        }
        else if (!care_frame && found_start)
        {
            PGMIO_ASSERT(i > 0);
            active_region_frame_vec.push_back(i - 1);
            found_start = false;
        }
        if (i == last_care_frame)
        {
            PGMIO_ASSERT(found_start && care_frame);
            active_region_frame_vec.push_back(i);
        }
    }
    PGMIO_ASSERT(!active_region_frame_vec.empty());
    PGMIO_ASSERT(active_region_frame_vec.size() % 2 == 0);
    // The parameter is signed so that a position below frame 0 shows up as negative and is dropped
    // instead of wrapping.
    const auto add = [&](long f) {
        pgmio_debug_print("Inserted dummy care frame = %d", int(f));
        if (f >= 0)
            dummy_care_frame_set.insert(DWORD(f));
    };
    if (active_region_frame_vec.size() == 2)
    {
        const long a = active_region_frame_vec[0], b = active_region_frame_vec[1];
        const long size = b - a + 1;
        pgmio_debug_print("Only one active region detected.");
        pgmio_debug_print("start = %d, end = %d, size = %d", int(a), int(b), int(size));
        if (size <= 2)
        {
            // A region starting at 0 or 1 grows forward, others backward: 0 to 1 gains 2, and a
            // lone 7 gains 6 and 5.
            if (a < 2)
            {
                add(b + 1);
                if (size == 1)
                    add(b + 2);
            }
            else
            {
                add(a - 1);
                if (size == 1)
                    add(a - 2);
            }
        }
        return;
    }
    long a = active_region_frame_vec[0], b = active_region_frame_vec[1];
    for (std::size_t k = 2; k + 1 < active_region_frame_vec.size(); k += 2)
    {
        long c = active_region_frame_vec[k], d = active_region_frame_vec[k + 1];
        const long skip_region_size = c - b - 1;
        PGMIO_ASSERT(skip_region_size > 0);
        // `g` is what remains of the gap as both neighbours take frames from it. Regions 3 to 4
        // and 9 to 9 have a gap of 4: the left takes 5, the right takes 8 and 7, and frame 6
        // remains.
        long g = skip_region_size;
        pgmio_debug_print("current = [%d, %d], next = [%d, %d], skip region = %d, sizes %d, %d", int(a), int(b),
                          int(c), int(d), int(g), int(b - a + 1), int(d - c + 1));
        // Applies to the first region alone: by the next pass the left region has either been
        // extended to three frames or merged.
        if (b - a + 1 <= 2)
        {
            add(b + 1);
            --g;
            if (b == a && g != 0)
            {
                add(b + 2);
                --g;
            }
        }
        if (d - c + 1 <= 2 && g != 0)
        {
            add(c - 1);
            if (d == c && g >= 2)
            {
                add(c - 2);
                // Moving `c` along with the added frames makes the region count as three long when
                // it becomes the left one.
                c -= 2;
                g -= 2;
            }
            else
            {
                c -= 1;
                g -= 1;
            }
        }
        // With the switch on, a remaining gap of one frame is filled too and the regions merge. In
        // the example above frame 6 is added and the run is 3 to 9.
        if (m_pr_fail_to_write_last_frame && g == 1)
        {
            add(c - 1);
            pgmio_debug_print("No more skip region in between these two PR regions.");
            b = d;
        }
        else if (g == 0)
        {
            pgmio_debug_print("No more skip region in between these two PR regions.");
            // `a` is kept on a merge, so the next pass measures the joined region as a whole.
            b = d;
        }
        else
        {
            a = c;
            b = d;
        }
    }
}

#undef PR_REQUIRE
