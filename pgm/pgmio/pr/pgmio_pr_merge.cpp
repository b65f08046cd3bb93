// PR mask and file merging: MSF and PMSF merges, PMSF generation and the invariance check.
// Every file read here is outside input and is checked (image, mask set, sizes, device names)
// before the bitwise work, whose own checks then guard this code's invariants only.
#include "pgmio_pr_interface.h"

#include "cfg.h"
#include "gen.h"
#include "pgmio_assembler_scribe.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_pofio.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_file_services.h"
#include "pgmio_pr_mask.h"
#include "pgmio_pr_util.h"
#include "pgmio_sensitivity_map.h"
#include "vessick_internal_error.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Combines two mask sets by OR, buffer by buffer, and two images by letting the change masks
// decide which bits come from the second, then writes the result as a file. Input goes through the
// current file services into a PR_FILE, which owns the image and mask set and lends plain pointers
// to the merges. The k_buffers table ties checks, merges and assembly of the merged set together
// by row number. Bad input ends in a false return, but a broken precondition inside the merges is
// an internal error, so the file checks have to run first.
typedef std::vector<unsigned char> PR_MERGE_BYTES;

// ---------------------------------------------------------------------------------------------
// File access: the library's provider and the registration
// ---------------------------------------------------------------------------------------------

namespace
{
// Default provider behind pgmio_pr_file_services(). It holds no state, so one shared instance can
// serve successive calls.
class POF_PR_FILE_SERVICES final : public PGMIO_PR_FILE_SERVICES
{
public:
    // The caller owns what comes back. read_pr_file wraps the image and mask set even when the
    // answer is false, so a failed read must leave each pointer null or deletable.
    bool read(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map, PGMIO_PR_MASK** pr_mask,
              std::string& device_name) override
    {
        return PGMIO_ASSEMBLER_SCRIBE::read_pof(path, image, map, pr_mask, nullptr, device_name);
    }
    bool write(const FIO_PATH& path, const std::string& kind, const PGMIO_BITFIELD* image,
               const std::string& device_name, PGMIO_SENSITIVITY_MAP* map, const PGMIO_PR_MASK* pr_mask,
               bool compress) override
    {
        const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
        // The name comes from an input file, so an unknown device is answered with a message and
        // false, before a writer is built on a null device.
        if (device == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(device_name));
            return false;
        }
        PGMIO_POFIO writer(device, kind);
        return writer.write_pof_file(path, image, device_name, map, pr_mask, nullptr, nullptr, 0, false, compress, 0);
    }
};

// Not owned here; null selects the built-in provider. A registered object must stay alive while
// registered, since the reads and writes below go through it.
PGMIO_PR_FILE_SERVICES* g_pr_file_services = nullptr;
}  // namespace

// Answers the former pointer so that a caller can put it back afterwards; passing null returns to
// the built-in provider.
PGMIO_PR_FILE_SERVICES* pgmio_register_pr_file_services(PGMIO_PR_FILE_SERVICES* services)
{
    PGMIO_PR_FILE_SERVICES* previous = g_pr_file_services;
    g_pr_file_services = services;
    return previous;
}

PGMIO_PR_FILE_SERVICES& pgmio_pr_file_services()
{
    // Built once, on the first call, even if a registered provider is answered. The registration
    // is looked at on each call, so a reference kept from an earlier call may name the wrong
    // provider.
    static POF_PR_FILE_SERVICES own;
    return g_pr_file_services != nullptr ? *g_pr_file_services : own;
}

// ---------------------------------------------------------------------------------------------
// The nine buffers of a mask set
// ---------------------------------------------------------------------------------------------

namespace
{
// A missing required buffer makes check_mask_file refuse the file. An optional one may be missing,
// but then from both sets of a merge.
enum BUFFER_NEED
{
    NEED_REQUIRED,
    NEED_OPTIONAL
};

// One row per buffer, with member pointers so that loops can treat the buffers alike. The row
// number is the buffer's identity: buffer_of, merge_buffer and the named merges all use literal
// row numbers, so reordering rows means changing those too.
struct BUFFER_DESC
{
    PR_MERGE_BYTES* (PGMIO_PR_MASK::*get)();
    // merge_pr_masks passes a released pointer here, so ownership moves to the set with the call.
    void (PGMIO_PR_MASK::*set)(PR_MERGE_BYTES*);
    const char* trace_name;
    BUFFER_NEED need;
    const char* absent_text;  // the invariant text when a required buffer is absent
};

// In merge order.
const BUFFER_DESC k_buffers[] = {
    {&PGMIO_PR_MASK::get_mask_buffer_ptr, &PGMIO_PR_MASK::set_mask_buffer, "Change", NEED_REQUIRED, "m_array != NULL"},
    {&PGMIO_PR_MASK::get_freeze_high_buffer_ptr, &PGMIO_PR_MASK::set_freeze_high_buffer, "Freeze", NEED_REQUIRED,
     "m_freeze_high_bits != NULL"},
    {&PGMIO_PR_MASK::get_freeze_ram_high_buffer_ptr, &PGMIO_PR_MASK::set_freeze_ram_high_buffer, "Freeze RAM",
     NEED_OPTIONAL, nullptr},
    {&PGMIO_PR_MASK::get_initialized_block_ram_ptr, &PGMIO_PR_MASK::set_initialized_block_ram, "Initialized ERAM",
     NEED_REQUIRED, "byte_array_f1 != 0"},
    {&PGMIO_PR_MASK::get_ram_powerdown_high_buffer_ptr, &PGMIO_PR_MASK::set_ram_powerdown_high_buffer,
     "RAM Powerdown", NEED_OPTIONAL, nullptr},
    {&PGMIO_PR_MASK::get_eram_mask_buffer_ptr, &PGMIO_PR_MASK::set_eram_mask_buffer, "ERAM", NEED_OPTIONAL, nullptr},
    {&PGMIO_PR_MASK::get_lutram_high_buffer_ptr, &PGMIO_PR_MASK::set_lutram_high_buffer, "LUTRAM", NEED_OPTIONAL,
     nullptr},
    {&PGMIO_PR_MASK::get_lutram_prev_high_buffer_ptr, &PGMIO_PR_MASK::set_lutram_prev_high_buffer, "LUTRAM PREV",
     NEED_OPTIONAL, nullptr},
    {&PGMIO_PR_MASK::get_bidir_high_buffer_ptr, &PGMIO_PR_MASK::set_bidir_high_buffer, "V27", NEED_OPTIONAL, nullptr},
};
// Also sizes the function array in merge_pr_masks. A new row needs a merge function at the same
// position there, or the loop would call a null pointer.
constexpr int k_n_buffers = sizeof(k_buffers) / sizeof(k_buffers[0]);

// Buffer `index` of a set, null when absent (the change and freeze getters insist on theirs).
PR_MERGE_BYTES* buffer_of(PGMIO_PR_MASK* set, int index)
{
    if ((index == 0 && !set->has_mask_buffer()) || (index == 1 && !set->has_freeze_high_buffer()))
        return nullptr;
    const auto get = k_buffers[index].get;
    return (set->*get)();
}

// What one read delivered; frees it all.
struct PR_FILE
{
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_PR_MASK> mask;
    std::string device_name;
};

// Reads `path`; `map` (may be null) receives the file's sensitivity map, replacing one held.
bool read_pr_file(const FIO_PATH& path, PR_FILE& file, std::unique_ptr<PGMIO_SENSITIVITY_MAP>* map)
{
    PGMIO_BITFIELD* image = nullptr;
    PGMIO_PR_MASK* mask = nullptr;
    PGMIO_SENSITIVITY_MAP* read_map = nullptr;
    // A caller that wants no map passes null on to the provider, and read_map then stays null.
    const bool ok = pgmio_pr_file_services().read(path, &image, map != nullptr ? &read_map : nullptr, &mask,
                                                  file.device_name);
    // Taken over before the result is looked at, so a read that fails halfway does not leak.
    file.image.reset(image);
    file.mask.reset(mask);
    // A file without a map leaves the one already held in place.
    if (map != nullptr && read_map != nullptr)
        map->reset(read_map);
    return ok;
}

// An MSF or PMSF must carry an image, a mask set with its required buffers, and a change mask
// of one byte per image byte.
bool check_mask_file(const FIO_PATH& path, const PR_FILE& file, const std::string& kind)
{
    // The loop condition tests `whole` first, so buffer_of is not reached with a null mask set,
    // and the search stops at the first missing required buffer.
    bool whole = file.image != nullptr && file.mask != nullptr;
    for (int i = 0; whole && i < k_n_buffers; ++i)
        whole = k_buffers[i].need != NEED_REQUIRED || buffer_of(file.mask.get(), i) != nullptr;
    if (!whole)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(path.fullpath(), kind));
        return false;
    }
    // Mask and image are walked with one index, one mask bit per image bit. Only the change mask
    // is tied to the image here; the other buffers are compared with their counterparts in
    // merge_pr_files.
    if (file.mask->get_mask_buffer_ptr()->size() != file.image->get_byte_size())
    {
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE(kind));
        return false;
    }
    return true;
}

// A SOF carries an image and no mask set.
bool check_sof_file(const FIO_PATH& path, const PR_FILE& file)
{
    // A mask set shows that the path names some other kind of file, so its presence is refused
    // just like a missing image.
    if (file.image == nullptr || file.mask != nullptr)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(path.fullpath(), "SOF"));
        return false;
    }
    return true;
}

// Anything but FIO_MSF_EXT comes out as PMSF, so callers must rule out other types first, as both
// forms of merge_pr_files do.
std::string kind_text(FIO_EXTENSION_TYPE kind)
{
    return kind == FIO_MSF_EXT ? "MSF" : "PMSF";
}

// Used as the kind handed to the file services and as the extension of temporary files.
std::string kind_lower(FIO_EXTENSION_TYPE kind)
{
    return kind == FIO_MSF_EXT ? "msf" : "pmsf";
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------------------------

int PGMIO_PR_INTERFACE::get_mask_size(PR_MERGE_BYTES* mask)
{
    // An absent buffer counts as 0 bytes, so an optional buffer missing from both sets compares as
    // equal.
    return mask != nullptr ? static_cast<int>(mask->size()) : 0;
}

// An absent buffer and an empty one also compare as equal (0 == 0), which is why merge_pr_files
// tests for absence separately.
bool PGMIO_PR_INTERFACE::have_same_mask_size(PR_MERGE_BYTES* first, PR_MERGE_BYTES* second)
{
    return get_mask_size(first) == get_mask_size(second);
}

std::string PGMIO_PR_INTERFACE::string_to_lowercase(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, and a plain char of 0x80 or more can be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool PGMIO_PR_INTERFACE::have_same_part_name(std::string first, std::string second)
{
    return string_to_lowercase(std::move(first)) == string_to_lowercase(std::move(second));
}

// Looks at the text after the last dot of the base name, with case significant: "top.static"
// matches, while "top.Static", "top.static.v2" and ".static" (nothing before the dot) do not.
bool PGMIO_PR_INTERFACE::is_static_msf(const FIO_PATH& path)
{
    const std::string base = path.base();
    const std::string::size_type dot = base.rfind('.');
    // For a name ending in a dot, dot + 1 equals the length, which compare accepts as an empty
    // tail, so the test fails without an exception.
    return dot != std::string::npos && dot != 0 && base.compare(dot + 1, std::string::npos, "static") == 0;
}

// ---------------------------------------------------------------------------------------------
// Bitwise merges
// ---------------------------------------------------------------------------------------------

namespace
{
// Bytes per step of the merges; conflicts are first known per block. 10000 bytes make two whole
// blocks (8192 bytes) for the fast functions and a tail of 1808 bytes for a plain loop.
constexpr std::size_t k_merge_block = 4096;

// OR of one whole block; answers the OR of the common bits.  A fixed trip count over
// unaliased bytes lets the compiler use vector instructions.
unsigned char or_block(const unsigned char* __restrict a, const unsigned char* __restrict b,
                       unsigned char* __restrict o)
{
    unsigned char common = 0;
    for (std::size_t i = 0; i < k_merge_block; ++i)
    {
        // Conflicts are gathered rather than acted on, which keeps the loop free of branches: a =
        // 0x06 and b = 0x03 add 0x02 to common and store 0x07.
        common |= static_cast<unsigned char>(a[i] & b[i]);
        o[i] = static_cast<unsigned char>(a[i] | b[i]);
    }
    return common;
}

// The image merge of one byte: the bits only the second image owns (m2 and not m1) from d2,
// the others from d1.
inline unsigned char take_byte(unsigned char m1, unsigned char m2, unsigned char d1, unsigned char d2)
{
    // With m1 = 0x0F and m2 = 0x3C, take is 0x30. Then d1 = 0x05 and d2 = 0x24 give 0x05 | 0x20 =
    // 0x25; the shared bits 0x0C stay those of d1.
    const unsigned char take = static_cast<unsigned char>(m2 & ~m1);
    return static_cast<unsigned char>((d1 & ~take) | (d2 & take));
}

// The image merge of one whole block into `o`; answers the OR of the disagreeing common bits.
unsigned char take_block(const unsigned char* __restrict m1, const unsigned char* __restrict m2,
                         const unsigned char* __restrict d1, const unsigned char* __restrict d2,
                         unsigned char* __restrict o)
{
    unsigned char conflict = 0;
    for (std::size_t i = 0; i < k_merge_block; ++i)
    {
        // Sharing a bit is allowed for images as long as both agree on it: m1 = m2 = 0x0C with d1
        // = 0x04 and d2 = 0x08 gives 0x0C, but equal data gives 0.
        conflict |= static_cast<unsigned char>(m1[i] & m2[i] & (d1[i] ^ d2[i]));
        o[i] = take_byte(m1[i], m2[i], d1[i], d2[i]);
    }
    return conflict;
}
}  // namespace

// Answers false when some bit is set in both inputs, yet still completes the OR, so a caller that
// tolerates conflicts gets a full buffer. `*merged` must point to an existing vector that is
// neither input.
bool PGMIO_PR_INTERFACE::merge_byte_array(PR_MERGE_BYTES* first, PR_MERGE_BYTES* second, PR_MERGE_BYTES** merged)
{
    if (first == nullptr)
        PGMIO_INTERNAL_ERROR("byte_array_f1 != 0");
    if (second == nullptr)
        PGMIO_INTERNAL_ERROR("byte_array_f2 != 0");
    // The loops run over the first length alone, so a shorter second vector would be read past its
    // end.
    if (first->size() != second->size())
        PGMIO_INTERNAL_ERROR("byte_array_f1->size() == byte_array_f2->size()");
    PGMIO_ASSERT(merged != nullptr && *merged != nullptr);
    // When on, every block is walked bytewise and bytes that differ without sharing a bit are
    // traced; the result is the same either way.
    const bool debug_mismatch = cfg_is_on("pgmio_debug_pr_merge_bit_mismatch", false);
    PR_MERGE_BYTES& out = **merged;
    out.resize(first->size());  // every byte is written below
    bool result = true;
    const unsigned char* a = first->data();
    const unsigned char* b = second->data();
    unsigned char* o = out.data();
    // Blocks without a common bit (the usual case) are merged without looking at single
    // bytes; a block with one, or every block when mismatches are traced, is walked bytewise.
    for (std::size_t start = 0; start < out.size(); start += k_merge_block)
    {
        const std::size_t end = std::min(out.size(), start + k_merge_block);
        unsigned common = 0;
        if (end - start == k_merge_block)  // the merged vector is never one of the inputs
            common = or_block(a + start, b + start, o + start);
        else
            for (std::size_t i = start; i < end; ++i)
            {
                common |= static_cast<unsigned>(a[i] & b[i]);
                o[i] = static_cast<unsigned char>(a[i] | b[i]);
            }
        if (common == 0 && !debug_mismatch)
            continue;
        // The inputs are not changed by the merge, so the test can be repeated on them to find the
        // bytes behind a block's conflict.
        for (std::size_t i = start; i < end; ++i)
        {
            if ((a[i] & b[i]) != 0)
            {
                // Two owners are the conflict here even though both bits are 1, unlike the image
                // merge, where equal shared bits pass.
                result = false;
                if (!debug_mismatch)
                    pgmio_debug_print("Found same bit set at byte %zu", i);
            }
            else if (debug_mismatch && a[i] != b[i])
                pgmio_debug_print("Found bit mismatch at byte %zu", i);
        }
    }
    return result;
}

namespace
{
// The merge of buffer `index` of two sets, shared by the nine named merges.
bool merge_buffer(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, PR_MERGE_BYTES** merged, int index,
                  bool (*byte_merge)(PR_MERGE_BYTES*, PR_MERGE_BYTES*, PR_MERGE_BYTES**))
{
    if (first == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f1 != 0");
    if (second == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f2 != 0");
    const BUFFER_DESC& desc = k_buffers[index];
    PR_MERGE_BYTES* mask_f1 = buffer_of(first, index);
    PR_MERGE_BYTES* mask_f2 = buffer_of(second, index);
    // Absence has to be mutual. A buffer missing only from the second set falls through to
    // merge_byte_array, which raises the error for its null input.
    if (desc.need == NEED_OPTIONAL && mask_f1 == nullptr)
    {
        if (mask_f2 != nullptr)
            PGMIO_INTERNAL_ERROR("mask_f2 == 0");
        // Frees the empty vector the caller supplied. The null left behind tells merge_pr_masks
        // not to call the setter for this buffer.
        delete *merged;
        *merged = nullptr;
        return true;
    }
    // Row 3 is let through even when null, because merge_byte_array raises its own error and names
    // the input that is absent.
    if (desc.need == NEED_REQUIRED && index != 3 && (mask_f1 == nullptr || mask_f2 == nullptr))
        PGMIO_INTERNAL_ERROR(desc.absent_text);
    const bool result = byte_merge(mask_f1, mask_f2, merged);
    pgmio_debug_print("%s Mask 1 has total bits of 1s = %u", desc.trace_name, pgmio_pr_count_mask_ones(mask_f1));
    pgmio_debug_print("%s Mask 2 has total bits of 1s = %u", desc.trace_name, pgmio_pr_count_mask_ones(mask_f2));
    pgmio_debug_print("%s Mask (Merged) has total bits of 1s = %u", desc.trace_name,
                      pgmio_pr_count_mask_ones(*merged));
    pgmio_debug_print("%s Mask (Merged) has total bits = %zu", desc.trace_name, (*merged)->size() * 8);
    return result;
}
}  // namespace

// Each named merge becomes a thin wrapper with the same signature, so merge_pr_masks can keep them
// all in one array of function pointers.
#define PGMIO_PR_BUFFER_MERGE(function, index)                                                       \
    bool PGMIO_PR_INTERFACE::function(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, PR_MERGE_BYTES** merged) \
    {                                                                                                \
        return merge_buffer(first, second, merged, index, &PGMIO_PR_INTERFACE::merge_byte_array);   \
    }
// The second argument is the row in k_buffers and must fit the name, since it alone decides which
// buffer is merged.
PGMIO_PR_BUFFER_MERGE(merge_change_masks, 0)
PGMIO_PR_BUFFER_MERGE(merge_freeze_masks, 1)
PGMIO_PR_BUFFER_MERGE(merge_freeze_ram_masks, 2)
PGMIO_PR_BUFFER_MERGE(merge_initialized_eram_masks, 3)
PGMIO_PR_BUFFER_MERGE(merge_ram_powerdown_masks, 4)
PGMIO_PR_BUFFER_MERGE(merge_eram_masks, 5)
PGMIO_PR_BUFFER_MERGE(merge_lutram_masks, 6)
PGMIO_PR_BUFFER_MERGE(merge_lutram_prev_masks, 7)
PGMIO_PR_BUFFER_MERGE(merge_v27_masks, 8)
#undef PGMIO_PR_BUFFER_MERGE

bool PGMIO_PR_INTERFACE::merge_pr_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, PGMIO_PR_MASK** merged)
{
    pgmio_debug_print("Merging PR masks...");
    if (first == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f1 != 0");
    if (second == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f2 != 0");
    PGMIO_ASSERT(merged != nullptr);
    typedef bool (*MERGE)(PGMIO_PR_MASK*, PGMIO_PR_MASK*, PR_MERGE_BYTES**);
    // Entry i must merge row i of k_buffers, because the loop below uses the same i to choose the
    // setter.
    static const MERGE merges[k_n_buffers] = {
        &merge_change_masks,        &merge_freeze_masks, &merge_freeze_ram_masks,
        &merge_initialized_eram_masks, &merge_ram_powerdown_masks, &merge_eram_masks,
        &merge_lutram_masks,        &merge_lutram_prev_masks, &merge_v27_masks};
    // A bit owned by both inputs is a conflict; the switch lets a merge go on regardless.
    const bool enforce = cfg_is_on("pgm_enforce_merge_pr_masks", false);
    // Holds the merged buffers until the set takes them, so an early return frees those of earlier
    // rounds.
    std::unique_ptr<PR_MERGE_BYTES> buffers[k_n_buffers];
    for (int i = 0; i < k_n_buffers; ++i)
    {
        // The merge needs an existing vector to fill, and gets the address of the pointer because
        // it may delete the vector and answer null.
        PR_MERGE_BYTES* out = new PR_MERGE_BYTES();
        const bool ok = merges[i](first, second, &out);
        buffers[i].reset(out);
        // Without the switch the first conflict ends the merge and `*merged` is left as the caller
        // had it. With it on, the OR of the conflicting buffers is used.
        if (!ok && !enforce)
            return false;
    }
    // Built after the last merge has passed, so a half-filled set does not come into being.
    // Setters of absent optional buffers are not called.
    auto set = std::make_unique<PGMIO_PR_MASK>("merged");
    for (int i = 0; i < k_n_buffers; ++i)
        if (buffers[i] != nullptr || k_buffers[i].need == NEED_REQUIRED)
        {
            const auto give = k_buffers[i].set;
            (set.get()->*give)(buffers[i].release());
        }
    *merged = set.release();
    return true;
}

namespace
{
// The image merge of one whole block into d1 itself; answers as take_block.
unsigned char take_block_in_place(const unsigned char* __restrict m1, const unsigned char* __restrict m2,
                                  unsigned char* __restrict d1, const unsigned char* __restrict d2)
{
    // Separate from take_block because d1 is input and output at once: passing the same memory
    // through two __restrict pointers and writing to it would be undefined.
    unsigned char conflict = 0;
    for (std::size_t i = 0; i < k_merge_block; ++i)
    {
        conflict |= static_cast<unsigned char>(m1[i] & m2[i] & (d1[i] ^ d2[i]));
        d1[i] = take_byte(m1[i], m2[i], d1[i], d2[i]);
    }
    return conflict;
}

// The image merge of n bytes into `out`, which is either memory of its own or d1 itself; true
// when no bit both masks own differs.
bool merge_image_bytes(const unsigned char* m1, const unsigned char* m2, const unsigned char* d1,
                       const unsigned char* d2, unsigned char* out, std::size_t n)
{
    // Comparing start addresses is enough only because `out` is d1 or wholly separate memory; a
    // partial overlap would break the __restrict promise of the block functions.
    const bool in_place = out == d1;
    bool result = true;
    // The bits only the second file owns take its value; bits both own must agree.  Blocks are
    // merged without branches and walked bytewise only to trace a disagreement.
    for (std::size_t start = 0; start < n; start += k_merge_block)
    {
        const std::size_t end = std::min(n, start + k_merge_block);
        unsigned conflict = 0;
        if (end - start == k_merge_block)
            conflict = in_place ? take_block_in_place(m1 + start, m2 + start, out + start, d2 + start)
                                : take_block(m1 + start, m2 + start, d1 + start, d2 + start, out + start);
        else
            for (std::size_t i = start; i < end; ++i)
            {
                conflict |= static_cast<unsigned>(m1[i] & m2[i] & (d1[i] ^ d2[i]));
                out[i] = take_byte(m1[i], m2[i], d1[i], d2[i]);
            }
        if (conflict == 0)
            continue;
        // One disagreeing bit fails the merge, but the remaining blocks are still merged and
        // traced, so `out` is completely written.
        result = false;
        // Merged in place, d1 holds the merged bytes now; the bits both masks own are the
        // first image's in either, so the test reads the same.
        for (std::size_t i = start; i < end; ++i)
            if ((m1[i] & m2[i] & (d1[i] ^ d2[i])) != 0)
                pgmio_debug_print("Found different bit set at byte %zu", i);
    }
    return result;
}

// The image merge of both forms: the merged image is a copy of the first whose main bytes are
// written once from the inputs, in new memory, or in the first image's own when it is taken.
bool merge_images(PGMIO_PR_MASK* first_masks, PGMIO_PR_MASK* second_masks, PGMIO_BITFIELD* first,
                  PGMIO_BITFIELD* second, PGMIO_BITFIELD** merged, bool take_first)
{
    // The bit counts of the closing traces cost a pass each: made only when traces are shown.
    const bool tracing = pgmio_debug_print("Merging PR bitfields...");
    if (first_masks == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f1 != 0");
    if (second_masks == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask_f2 != 0");
    if (first == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield_f1 != 0");
    if (second == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield_f2 != 0");
    const PR_MERGE_BYTES* change_f1 = first_masks->get_mask_buffer_ptr();
    const PR_MERGE_BYTES* change_f2 = second_masks->get_mask_buffer_ptr();
    PGMIO_ASSERT(change_f1 != nullptr && change_f2 != nullptr);
    if (change_f1->size() != change_f2->size())
        PGMIO_INTERNAL_ERROR("change_f1->size() == change_f2->size()");
    if (first->get_byte_size() != second->get_byte_size())
        PGMIO_INTERNAL_ERROR("bitfield_f1->get_byte_size() == bitfield_f2->get_byte_size()");
    // Together with the two size tests above, this gives both masks and both images one length,
    // which the byte loop relies on.
    if (first->get_byte_size() != static_cast<std::uint32_t>(change_f1->size()))
        PGMIO_INTERNAL_ERROR("bitfield_f1->get_byte_size() == static_cast<DWORD> (change_f1->size())");
    PGMIO_ASSERT(merged != nullptr);
    const std::size_t n = change_f1->size();
    // Counted before the merge, because an in-place merge overwrites these bytes.
    const unsigned ones_f1 = tracing ? pgmio_pr_count_ones(first->get_base_address(), first->get_byte_size()) : 0;
    // Read before the first image may be moved from. The merged image carries the flag only if
    // both inputs do.
    const bool overlap = first->get_pr_regions_vertical_overlap() && second->get_pr_regions_vertical_overlap();
    std::unique_ptr<PGMIO_BITFIELD> out;
    const unsigned char* data_f1 = nullptr;
    if (take_first)
    {
        // `first` has given its main bytes away after this, so data_f1 must come from `out`. It
        // then equals data_m, which makes merge_image_bytes choose its in-place path.
        out = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::TAKE_MAIN, std::move(*first));
        data_f1 = out->get_base_address();
    }
    else
    {
        // The main bytes need no content yet, as merge_image_bytes writes all n of them from the
        // two inputs.
        out = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, *first);
        data_f1 = first->get_base_address();
    }
    out->set_pr_regions_vertical_overlap(overlap);
    // The merge writes n bytes through data_m without a further bound.
    PGMIO_ASSERT(out->get_byte_size() == n);
    unsigned char* data_m = out->get_base_address();
    const unsigned char* data_f2 = second->get_base_address();
    const bool result = merge_image_bytes(change_f1->data(), change_f2->data(), data_f1, data_f2, data_m, n);
    if (tracing)
    {
        pgmio_debug_print("Bitfield 1 has total bits of 1s = %u", ones_f1);
        pgmio_debug_print("Bitfield 2 has total bits of 1s = %u", pgmio_pr_count_ones(data_f2, second->get_byte_size()));
        pgmio_debug_print("Bitfield (Merged) has total bits of 1s = %u",
                          pgmio_pr_count_ones(data_m, out->get_byte_size()));
        pgmio_debug_print("Bitfield (Merged) has total bits = %u", out->get_bit_size());
    }
    *merged = out.release();
    // A false result still comes with an image in `*merged`, so the caller has to take it over in
    // both cases. merge_pr_masks, in contrast, delivers nothing on a conflict.
    return result;
}
}  // namespace

// Builds the merged image in new memory, so both input images remain usable by the caller.
bool PGMIO_PR_INTERFACE::merge_pr_bitfields(PGMIO_PR_MASK* first_masks, PGMIO_PR_MASK* second_masks,
                                            PGMIO_BITFIELD* first, PGMIO_BITFIELD* second, PGMIO_BITFIELD** merged)
{
    return merge_images(first_masks, second_masks, first, second, merged, false);
}

// Consumes the first image: its main bytes live on in `*merged`, and the rest is destroyed with
// the parameter. The mask sets and the second image are only borrowed.
bool PGMIO_PR_INTERFACE::merge_pr_bitfields_taking_first(PGMIO_PR_MASK* first_masks, PGMIO_PR_MASK* second_masks,
                                                         std::unique_ptr<PGMIO_BITFIELD> first,
                                                         PGMIO_BITFIELD* second, PGMIO_BITFIELD** merged)
{
    return merge_images(first_masks, second_masks, first.get(), second, merged, true);
}

// ---------------------------------------------------------------------------------------------
// File merges
// ---------------------------------------------------------------------------------------------

bool PGMIO_PR_INTERFACE::merge_pr_files(const FIO_PATH& first, const FIO_PATH& second, const FIO_PATH& output,
                                        FIO_EXTENSION_TYPE kind)
{
    if (kind != FIO_MSF_EXT && kind != FIO_PMSF_EXT)
        PGMIO_INTERNAL_ERROR("(ext_type == FIO_MSF_EXT) || (ext_type == FIO_PMSF_EXT)");
    // When switched off, the mask set of the first file is written unchanged.
    const bool merge_masks = cfg_is_on("pgmio_merge_pr_masks", true);
    // For an MSF the first file's image is written as it is. This flag hides the function of the
    // same name, so the image merge is reached through merge_pr_bitfields_taking_first.
    const bool merge_images = cfg_is_on("pgmio_merge_pr_bitfields", true) && kind == FIO_PMSF_EXT;
    const std::string kind_name = kind_text(kind);
    pgmio_debug_print("Merging PR files *%s* and *%s* into *%s*", first.fullpath().c_str(), second.fullpath().c_str(),
                      output.fullpath().c_str());
    // Kept in a flag instead of returning at once, so a wrong output name and missing inputs can
    // both be reported in one run.
    bool output_ok = true;
    if (fio_get_extension_type(output) != kind)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_OUTPUT_FILE(kind_name));
        output_ok = false;
    }
    if (!FIO_FILE_SYSTEM::exists(first.fullpath()) && !FIO_FILE_SYSTEM::exists(second.fullpath()) &&
        fio_get_extension_type(first) != kind && fio_get_extension_type(second) != kind)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE(kind_name));
        return false;
    }
    if (!output_ok)
        return false;

    // Both reads share this map, so if both files have one, the second file's is written; if only
    // one has a map, that one is.
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
    PR_FILE f1, f2;
    if (!read_pr_file(first, f1, &map) || !check_mask_file(first, f1, kind_name))
        return false;
    if (!read_pr_file(second, f2, &map) || !check_mask_file(second, f2, kind_name))
        return false;
    // Compared with case significant: "AB1" and "ab1" are refused here, although PMSF generation
    // accepts such a pair.
    if (f1.device_name != f2.device_name)
    {
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DEVICE_NAME(kind_name, f1.device_name, f2.device_name));
        return false;
    }
    // Every buffer must be in both sets or in neither, with one size.
    bool sizes_match = f1.image->get_bit_size() == f2.image->get_bit_size();
    for (int i = 0; sizes_match && i < k_n_buffers; ++i)
    {
        PR_MERGE_BYTES* a = buffer_of(f1.mask.get(), i);
        PR_MERGE_BYTES* b = buffer_of(f2.mask.get(), i);
        // This is what allows merge_buffer and merge_byte_array to treat one-sided absence and
        // unequal sizes as internal errors. Absence is compared first because null and empty both
        // count as size 0.
        sizes_match = (a == nullptr) == (b == nullptr) && have_same_mask_size(a, b);
    }
    if (!sizes_match)
    {
        pgmio_debug_print("Found mismatched data size on PR masks");
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE(kind_name));
        return false;
    }

    std::unique_ptr<PGMIO_PR_MASK> merged_mask;
    // Only borrowed, from f1 or later from merged_mask; both live until the write at the end has
    // returned.
    const PGMIO_PR_MASK* mask_to_write = f1.mask.get();
    if (merge_masks)
    {
        PGMIO_PR_MASK* out = nullptr;
        if (!merge_pr_masks(f1.mask.get(), f2.mask.get(), &out))
        {
            pgmio_post_message(msg_EPGMIO_FAIL_TO_MERGE_PR_FILES(kind_name));
            return false;
        }
        merged_mask.reset(out);
        mask_to_write = out;
    }
    std::unique_ptr<PGMIO_BITFIELD> merged_image;
    const PGMIO_BITFIELD* image_to_write = f1.image.get();
    if (merge_images)
    {
        PGMIO_BITFIELD* out = nullptr;
        // The first image is not needed after the merge: the merged one is made in its memory.
        const bool ok =
            merge_pr_bitfields_taking_first(f1.mask.get(), f2.mask.get(), std::move(f1.image), f2.image.get(), &out);
        // Taken over before the result is tested, because a failed image merge delivers an image
        // too.
        merged_image.reset(out);
        if (!ok)
        {
            pgmio_post_message(msg_EPGMIO_FAIL_TO_MERGE_PR_FILES(kind_name));
            return false;
        }
        // Has to be set anew: the image it pointed to was consumed by the merge and no longer
        // exists.
        image_to_write = out;
    }
    const bool compress = !cfg_is_on("pgmio_pr_disable_compression", false);
    return pgmio_pr_file_services().write(output, kind_lower(kind), image_to_write, f1.device_name, map.get(),
                                          mask_to_write, compress);
}

// Folds the inputs in one at a time, using count - 1 merges and count - 2 temporary files. For A,
// B, C, D the steps are A + B into t2, C + t2 into t3, and D + t3 into the output.
bool PGMIO_PR_INTERFACE::merge_pr_files(const FIO_PATH* inputs, const FIO_PATH& output, FIO_EXTENSION_TYPE kind,
                                        int count)
{
    if (kind != FIO_MSF_EXT && kind != FIO_PMSF_EXT)
        PGMIO_INTERNAL_ERROR("(ext_type == FIO_MSF_EXT) || (ext_type == FIO_PMSF_EXT)");
    if (inputs == nullptr)
        PGMIO_INTERNAL_ERROR("input_file != 0");
    if (count < 2)
        PGMIO_INTERNAL_ERROR("n_sum_input_files >= 2");
    // All inputs are looked for before the first merge, so a missing last file is found before any
    // work is done or any temporary is created.
    for (int i = 0; i < count; ++i)
        if (!FIO_FILE_SYSTEM::exists(inputs[i].fullpath()))
        {
            pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE(kind_text(kind)));
            return false;
        }

    // Intermediates are new files of their own beside the output: nothing there is replaced.
    const std::string folder = output.full_directory();
    std::vector<std::string> temporaries;
    bool result = true;
    FIO_PATH previous = inputs[0];
    for (int s = 1; s < count && result; ++s)
    {
        FIO_PATH step_output = output;
        if (s + 1 < count)
        {
            // The number says how many inputs the file combines: for the base name "top", step 1
            // gives the prefix "top__2", which holds the first two.
            const std::string prefix = output.base() + "__" + std::to_string(s + 1);
            const std::string name = gen_create_temp_file_with_extension(folder, prefix, kind_lower(kind));
            if (name.empty())
            {
                pgmio_post_message(
                    msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(folder + prefix, pgmio_folder_cause(folder, errno))));
                // Leaves the loop rather than the function, so the temporaries made so far still
                // reach the removal below.
                result = false;
                break;
            }
            // Noted before the merge runs, so the file is removed even if that merge fails.
            temporaries.push_back(name);
            step_output = FIO_PATH(name);
        }
        // From the second step on, the new input comes first. Image bits that neither mask owns
        // are taken from the first image, so when the images of A, B and C are merged, such bits
        // end up as C's.
        const FIO_PATH& step_first = s == 1 ? inputs[0] : inputs[s];
        const FIO_PATH& step_second = s == 1 ? inputs[1] : previous;
        pgmio_debug_print("About to merge *%s* and *%s* into *%s*", step_first.fullpath().c_str(),
                          step_second.fullpath().c_str(), step_output.fullpath().c_str());
        result = merge_pr_files(step_first, step_second, step_output, kind);
        previous = step_output;
    }
    // Runs after a failed step as well. Switched off, it leaves the intermediates beside the
    // output.
    if (cfg_is_on("PGM_REMOVE_TEMP_OUTPUT_MERGED_FILE", true))
        for (const std::string& name : temporaries)
            FIO_FILE_SYSTEM::remove_if_exists(name);
    return result;
}

// ---------------------------------------------------------------------------------------------
// PMSF generation and the invariance check
// ---------------------------------------------------------------------------------------------

bool PGMIO_PR_INTERFACE::pgmio_pr_generate_pmsf(const FIO_PATH& msf, const FIO_PATH& sof, const FIO_PATH& pmsf)
{
    pgmio_debug_print("Generating pmsf *%s* from *%s* and *%s*", pmsf.fullpath().c_str(), msf.fullpath().c_str(),
                      sof.fullpath().c_str());
    // Name problems are collected so that one call can report several; a static MSF returns at
    // once, after those messages have been posted.
    bool ok = true;
    if (fio_get_extension_type(pmsf) != FIO_PMSF_EXT)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_OUTPUT_FILE("PMSF"));
        ok = false;
    }
    if (!FIO_FILE_SYSTEM::exists(msf.fullpath()) && fio_get_extension_type(msf) != FIO_MSF_EXT)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE("MSF"));
        ok = false;
    }
    if (!FIO_FILE_SYSTEM::exists(sof.fullpath()) && fio_get_extension_type(sof) != FIO_SOF_EXT)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE("SOF"));
        ok = false;
    }
    if (is_static_msf(msf))
    {
        pgmio_post_message(msg_EPGMIO_CANNOT_GENERATE_PMSF_WITH_STATIC_MSF(msf.fullpath()));
        return false;
    }
    if (!ok)
        return false;

    // Read without a map, because the map that goes into the PMSF is the MSF's.
    PR_FILE s;
    if (!read_pr_file(sof, s, nullptr) || !check_sof_file(sof, s))
        return false;
    pgmio_debug_print("Just Read SOF *%s*", sof.fullpath().c_str());
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
    PR_FILE m;
    if (!read_pr_file(msf, m, &map) || !check_mask_file(msf, m, "MSF"))
        return false;
    // check_mask_file compared the change mask with the MSF's own image. The PMSF pairs that mask
    // with the SOF's image instead, so their sizes must agree as well.
    if (m.mask->get_mask_buffer_ptr()->size() != s.image->get_byte_size())
    {
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("MSF"));
        return false;
    }
    // The SOF supplies the image bits, but this flag and the ID have to be carried over from the
    // MSF's image, which is not written itself.
    s.image->set_pr_regions_vertical_overlap(m.image->get_pr_regions_vertical_overlap());
    s.image->set_prpof_id(m.image->get_prpof_id());
    pgmio_debug_print("MSF->PMSF...PRPOF ID is %u", m.image->get_prpof_id());
    pgmio_debug_print("Just Read MSF *%s*", msf.fullpath().c_str());
    // Case is ignored here, and the PMSF receives the SOF's spelling of the name.
    if (!have_same_part_name(m.device_name, s.device_name))
    {
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_DEVICE_NAME(m.device_name, s.device_name));
        return false;
    }
    const bool compress = !cfg_is_on("pgmio_pr_disable_compression", false);
    return pgmio_pr_file_services().write(pmsf, "pmsf", s.image.get(), s.device_name, map.get(), m.mask.get(),
                                          compress);
}

bool PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(const FIO_PATH& mask_file, const FIO_PATH& base_sof,
                                                    const FIO_PATH& pr_sof)
{
    PR_FILE mask;
    if (!read_pr_file(mask_file, mask, nullptr))
        return false;
    // Looser than check_mask_file: only the change mask is used below, so a file without an image
    // or without the other buffers is accepted.
    if (mask.mask == nullptr || !mask.mask->has_mask_buffer())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(mask_file.fullpath(), "MSF"));
        return false;
    }
    PR_FILE files[2];
    const FIO_PATH* paths[2] = {&base_sof, &pr_sof};
    const PR_MERGE_BYTES& change = *mask.mask->get_mask_buffer_ptr();
    for (int k = 0; k < 2; ++k)
    {
        if (!read_pr_file(*paths[k], files[k], nullptr) || !check_sof_file(*paths[k], files[k]))
            return false;
        if (mask.device_name.compare(files[k].device_name) != 0)
        {
            pgmio_post_message(msg_EPGMIO_MISMATCH_ON_DEVICE_NAME(mask.device_name, files[k].device_name));
            return false;
        }
        // The comparison indexes both images by the length of the change mask, so a shorter image
        // would be read past its end.
        if (files[k].image->get_byte_size() != change.size())
        {
            pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("SOF"));
            return false;
        }
    }
    const unsigned char* base = files[0].image->get_base_address();
    const unsigned char* pr = files[1].image->get_base_address();
    // False also stands for input that could not be used. A real difference posts no message and
    // shows only in the trace.
    bool result = true;
    for (std::size_t i = 0; i < change.size(); ++i)
    {
        // Only bits set in the change mask are compared: pr = 0x5A and base = 0x58 differ in 0x02,
        // which counts with a mask byte of 0x02 but gives 0 with 0x01.
        const unsigned diff = static_cast<unsigned>((pr[i] ^ base[i]) & change[i]);
        if (diff != 0)
        {
            pgmio_debug_print("Invariant check found diff=0x%02X at byte=0x%08zX", diff, i);
            // The loop goes on after a hit, so every differing byte is traced and not just the
            // first.
            result = false;
        }
    }
    return result;
}
