/*
 * Decides which output kinds a device supports, and produces the JTAG programming files and
 * compiled-bitstream files. Programming files start from a chain of elements loaded from POF or
 * SOF files; the first device determines which requested kinds are allowed, and post-compile
 * services write the allowed ones from the whole chain. The hexout file is different: it takes the
 * first element's image and goes through the HEX writer. Compiled bitstreams do not use the chain:
 * their frames are copied into a logical page that is handed to the conversion writer.
 */
#include "pgmio_jtag_outputs.h"

#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_conversion_writer.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_hex_writer.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_post_compile_services.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// `k` must be below 32, since a wider shift is undefined; is_supported tests this for the number
// it receives.
constexpr std::uint32_t bit(unsigned k) { return std::uint32_t(1) << k; }

std::uint32_t requested_kinds(const PGMIO_FILE_OPTIONS& o)
{
    std::uint32_t mask = 0;
    // Pairs each kind number with its option, so the mask uses the same bit numbers as
    // supported_kinds and the two can be intersected.
    const std::pair<unsigned, bool> kinds[] = {
        {PGMIO_KIND_JAM, o.create_jam_file()},         {PGMIO_KIND_JBC, o.create_jbc_file()},
        {PGMIO_KIND_ISC, o.create_isc_file()},         {PGMIO_KIND_RBF, o.create_rbf_file()},
        {PGMIO_KIND_DAT, o.create_dat_file()},         {PGMIO_KIND_TTF, o.create_ttf_file()},
        {PGMIO_KIND_HEX, o.create_hex_file()},         {PGMIO_KIND_SVF, o.create_svf_file()},
        {PGMIO_KIND_CFG_JAM, o.create_cfg_jam_file()}, {PGMIO_KIND_CFG_JBC, o.create_cfg_jbc_file()},
        {PGMIO_KIND_CFG_ISC, o.create_cfg_isc_file()}, {PGMIO_KIND_HEXPOF, o.create_hexpof_file()},
        {PGMIO_KIND_CFG_SVF, o.create_cfg_svf_file()}, {PGMIO_KIND_SOF, o.create_sof_file()},
        {PGMIO_KIND_POF, o.create_pof_file()},         {PGMIO_KIND_PLD_POF, o.create_pld_pof_file()},
    };
    for (const auto& [k, on] : kinds)
        if (on)
            mask |= bit(k);
    return mask;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Supported output kinds
// ---------------------------------------------------------------------------------------------

std::uint32_t PGMIO_SUPPORTED_FILE::supported_kinds(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    // The bit numbers below must agree with the PGMIO_KIND_ values, because the constructor ANDs
    // this mask with the requested kinds. A family with only bit 15 returns 0x8000, for example.
    const int family = static_cast<int>(device->get_user_family_type());
    switch (family)
    {
    case 10:
    case 21:
        return bit(15);
    case 22:
        return bit(9) | bit(10) | bit(13) | bit(15);
    case 29:
        return bit(4) | bit(6) | bit(7) | bit(14) | bit(15);
    case 34:
        return bit(9) | bit(10) | bit(12) | bit(13) | bit(15);
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 41:
    case 57:
        return bit(1) | bit(2) | bit(3) | bit(8) | bit(16);
    case 58:
        // One die type of this family supports an additional kind.
        return bit(9) | bit(10) | bit(13) | bit(15) | (static_cast<int>(device->get_die_type()) == 673 ? bit(12) : 0);
    default:
        // A family not listed above gets this set and is not refused.
        return bit(1) | bit(2) | bit(4) | bit(5) | bit(6) | bit(7) | bit(8) | bit(14) | bit(15);
    }
}

PGMIO_SUPPORTED_FILE::PGMIO_SUPPORTED_FILE(const ZUR_UROICE* device, PGMIO_FILE_OPTIONS* options)
{
    PGMIO_ASSERT(device != nullptr);
    PGMIO_ASSERT(options != nullptr);
    m_requested = requested_kinds(*options);
    // The requested mask is kept besides the intersection, so that is_supported can tell a kind
    // nobody asked for from one the device cannot have.
    m_supported = m_requested & supported_kinds(device);
    m_device_name = device->get_name();
}

// Gives one of three answers: true for a requested and supported kind, a silent false for one not
// requested, and false with a warning for one requested but unsupported. Asking again posts the
// warning again.
bool PGMIO_SUPPORTED_FILE::is_supported(unsigned k, std::string name) const
{
    if (k >= 32)
        return false;
    if ((m_supported & bit(k)) != 0)
        return true;
    if ((m_requested & bit(k)) != 0)
        pgmio_post_message(msg_WPGMIO_ILLEGAL_FILE_TYPE_REQUESTED(m_device_name, name));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Regression output
// ---------------------------------------------------------------------------------------------

bool is_regression_test_output(const FIO_PATH& path)
{
    // This setting wins whatever the path is; the regression setting below also needs a matching
    // directory.
    if (cfg_is_on("pgmio_chiptest", false))
        return true;
    if (!cfg_is_on("pgmio_regtest", false))
        return false;
    const int n = path.levels();
    // The length test comes first so that the index cannot be negative. With 6 levels, level 2
    // must be the regression directory and level 3 the family.
    if (n < 4 || path[n - 4] != "torvane_regtest")
        return false;
    static const char* const families[] = {"plov6k", "plov10k", "plov10ka", "plov10ke", "yurn20k",
                                           "yurn20ke", "qev7ka", "qev7kb", "qev7ks", "qev7kae"};
    // A std::string, so the comparison with the table entries is by text and not by pointer.
    const std::string level = path[n - 3];
    return std::any_of(std::begin(families), std::end(families), [&](const char* f) { return level == f; });
}

// ---------------------------------------------------------------------------------------------
// JTAG programming files
// ---------------------------------------------------------------------------------------------

namespace
{
// Owns its elements, so every return from the writer below, early ones included, frees them.
struct LOCAL_CHAIN
{
    std::vector<PGM_CHAIN_ELEMENT*> elements;
    ~LOCAL_CHAIN()
    {
        while (!elements.empty())
        {
            delete elements.back();
            elements.pop_back();
        }
    }
};

std::string replace_first(std::string text, const std::string& what, const std::string& with)
{
    // Text that does not contain `what` comes back unchanged; otherwise just the first match is
    // replaced, so XAEYAE with AE replaced by B becomes XBYAE.
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// Replaces the chain's last element by the sibling for `name`; nothing when the catalogue does
// not know the name or the sibling cannot be built from the element's trees.
void substitute(LOCAL_CHAIN& chain, const std::string& name, unsigned tree_index)
{
    // The name may come from a plain text replacement, so it need not be a real device; the chain
    // then stays as it is.
    if (ZUR_UROICE_INDEX::lookup_device(name) == nullptr)
    {
        pgmio_debug_print("No sibling device %s: no substitution", name.c_str());
        return;
    }
    PGM_CHAIN_ELEMENT* sibling = nullptr;
    // Must not be called on an empty chain.
    PGM_CHAIN_ELEMENT* last = chain.elements.back();
    if (!pgmio_create_sibling_chain_element(last, tree_index, name, &sibling) || sibling == nullptr)
    {
        // A failed call may still have set the pointer; deleting null does nothing.
        delete sibling;
        return;
    }
    // The new element takes the slot before the old one is deleted, so the chain does not hold a
    // dangling pointer.
    chain.elements.back() = sibling;
    delete last;
}

void substitute_regression_device(LOCAL_CHAIN& chain)
{
    // Works on the last element, so it has to run right after that element is loaded.
    PGM_CHAIN_ELEMENT* element = chain.elements.back();
    const ZUR_UROICE* device = element->get_device();
    if (device == nullptr)
        return;
    const int family = static_cast<int>(device->get_user_family_type());
    if (family == 37)
    {
        // A name without AE is passed on unchanged, so the sibling is then built for the device's
        // own name.
        substitute(chain, replace_first(device->get_name(), "AE", "B"), 1);
    }
    else if (family == 39)
    {
        if (device->get_name() == "TKQ7128WL84")
            substitute(chain, "TKQ7128WTC100", 0);
        // Fetched again because the substitution above may have deleted the old element; neither
        // the earlier `element` nor `device` may be used from here on.
        element = chain.elements.back();
        const PGMIO_PCF_INFO* pcf = element->get_pcf_info();
        // An element without PCF information counts as having no trees.
        const unsigned n_trees = pcf != nullptr ? static_cast<unsigned>(
                                                      const_cast<PGMIO_PCF_INFO*>(pcf)->get_mapped_tree()->size())
                                                : 0;
        if (n_trees <= 1)
            return;
        // Uses the last tree: with 3 mapped trees the index is 2. At least two are needed to get
        // here.
        substitute(chain, replace_first(element->get_device()->get_name(), "S", "B"), n_trees - 1);
    }
}

// One row per JTAG format: the kind numbers for the plain and the cfg variant, the name for the
// unsupported-kind warning, the file extension and the start of the receipt line.
struct JTAG_STEP
{
    unsigned plain_kind;
    unsigned cfg_kind;
    const char* name;
    const char* extension;
    const char* receipt;
};
}  // namespace

bool pgmio_write_programming_files(const FIO_PATH& base, PGMIO_FILE_OPTIONS* options, bool cfg_variant,
                                   bool from_pof, std::vector<std::string>* asm_receipt, std::string suffix)
{
    PGMIO_ASSERT(options != nullptr);
    // Asked before any input is loaded, so a call with nothing to write succeeds even when the POF
    // or SOF files are absent.
    const bool requested =
        cfg_variant ? (options->create_cfg_jam_file() || options->create_cfg_svf_file() ||
                       options->create_cfg_isc_file() || options->create_cfg_jbc_file() ||
                       options->create_hexpof_file())
                    : (options->create_jam_file() || options->create_svf_file() || options->create_isc_file() ||
                       options->create_jbc_file());
    if (!requested)
        return true;

    FIO_PATH output(base);
    // The cfg variant has a fixed ending and ignores `suffix`. Inputs are named from `base`, so
    // neither ending affects which files are read.
    output.set_base(base.base() + (cfg_variant ? std::string("_zpd") : suffix));

    LOCAL_CHAIN chain;
    const unsigned n_files = options->get_n_pof_files();
    const bool regression = is_regression_test_output(base);
    for (unsigned i = 0; i < n_files; ++i)
    {
        // Added to the chain before it is loaded, so that it is freed if loading fails.
        chain.elements.push_back(new PGM_CHAIN_ELEMENT(nullptr));
        FIO_PATH input(base);
        // With base name top and three files, the inputs are top, top_1 and top_2.
        if (i >= 1)
            input.set_base(base.base() + "_" + std::to_string(i));
        input.set_extension(from_pof ? "pof" : "sof");
        chain.elements.back()->set_path(input);
        // One input that cannot be loaded ends the call before any output is written.
        if (!PGM_CHAIN_ELEMENT::create_chain_element(chain.elements.back(), true, nullptr, false,
                                                     PGMIO_CONFIG_SCHEME(0), false, false))
            return false;
        if (regression)
            substitute_regression_device(chain);
    }
    // Protects the front() calls below when the options list no files.
    if (chain.elements.empty())
        return true;

    const PGMIO_POST_COMPILE_SERVICES& services = pgmio_post_compile_services();
    // Support is judged by the first device alone, after any regression substitution.
    const PGMIO_SUPPORTED_FILE supported(chain.elements.front()->get_device(), options);
    static const JTAG_STEP steps[] = {
        {PGMIO_KIND_JAM, PGMIO_KIND_CFG_JAM, "jam", "jam", "JEDEC STAPL ASCII file ; "},
        {PGMIO_KIND_JBC, PGMIO_KIND_CFG_JBC, "jbc", "jbc", "STAPL Byte Code file ; "},
        {PGMIO_KIND_ISC, PGMIO_KIND_CFG_ISC, "isc", "isc", "IEEE-1532 data file ; "},
        {PGMIO_KIND_SVF, PGMIO_KIND_CFG_SVF, "svf", "svf", "SVF file ; "},
    };
    // Every step that runs decides; one that fails keeps the result false, and the later
    // steps still run.
    bool result = true;
    for (const JTAG_STEP& step : steps)
    {
        // An unsupported kind is warned about and passed over; it does not make the result false.
        if (!supported.is_supported(cfg_variant ? step.cfg_kind : step.plain_kind, step.name))
            continue;
        output.set_extension(step.extension);
        // jam, jbc and isc share one service and receive the same chain; the extension of `output`
        // is what differs between those calls, so it must be set first.
        const bool ok = step.plain_kind == PGMIO_KIND_SVF ? services.write_svf_file(&chain.elements, output)
                                                          : services.write_jam_file(&chain.elements, output);
        if (ok && asm_receipt != nullptr)
            asm_receipt->push_back(std::string(step.receipt) + output.fullpath());
        result = result && ok;
    }
    if (cfg_variant && supported.is_supported(PGMIO_KIND_HEXPOF, "hexout"))
    {
        output.set_extension("hexout");
        const PGMIO_BITFIELD* image = chain.elements.front()->get_bitfield();
        bool ok = false;
        // A configuration-flash HEX patches a flag byte past the option area: a POF too short
        // to hold it is damaged.
        const std::uint32_t min_bytes = options->create_brannow_hex() ? 65538 : 0;
        if (image == nullptr || image->get_base_address() == nullptr || image->get_bit_size() / 8 < min_bytes)
            pgmio_post_message(msg_EPGMIO_CRC_ERROR(chain.elements.front()->get_path().fullpath()));
        else
        {
            // Whole bytes: a bit count read from a file need not be a multiple of 8.
            const std::uint64_t n_bits = std::min<std::uint64_t>((std::uint64_t(image->get_bit_size()) + 7) / 8 * 8,
                                                                 8ull * image->get_byte_size());
            // Starts a new file, ends it with the end-of-file record, and leaves `raw` off so that
            // the brannow flag is patched when that option is set.
            ok = pgmio_write_hex_file(output, image->get_base_address(), static_cast<unsigned>(n_bits), options, false,
                                      true, false);
        }
        if (ok && asm_receipt != nullptr)
            asm_receipt->push_back("Ulvek Hexadecimal file ; " + output.fullpath());
        result = result && ok;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Compiled bitstreams
// ---------------------------------------------------------------------------------------------

PGMIO_LOGICAL_PAGE* pgmio_compiled_bitstream_page(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lists,
                                                  unsigned width)
{
    auto page = std::make_unique<PGMIO_LOGICAL_PAGE>(width);
    // Lists beyond `width` are ignored, and lanes for which there is no list are left unset.
    for (unsigned i = 0; i < width && i < lists.size(); ++i)
    {
        std::deque<PGMIO_BIT_VECTOR*> lane;
        for (const PGMIO_BIT_VECTOR* frame : lists[i])
        {
            PGMIO_ASSERT(frame != nullptr);
            // A deep copy with the frame's padding, type and block type, so the page shares no
            // frame with the caller's lists.
            auto* copy = new PGMIO_BIT_VECTOR(frame->get_bit_size(), true, PGMIO_GENERAL_BV_FRAME);
            copy->set_padding(frame->get_padding());
            copy->set_type(frame->get_type());
            copy->set_fbgen_block_type(frame->get_fbgen_block_type());
            // The size is rounded up so that a partial last byte is copied: 13 bits take 2 bytes.
            // An empty frame is skipped, so its address is not passed to memcpy.
            if (frame->get_bit_size() > 0)
                std::memcpy(copy->get_base_address(), frame->get_base_address(), (frame->get_bit_size() + 7) / 8);
            lane.push_back(copy);
        }
        page->set_lane(lane, i);
    }
    // The caller becomes the owner of the page.
    return page.release();
}

bool pgmio_write_compiled_bitstream_files(std::vector<std::deque<PGMIO_BIT_VECTOR*>> lists, PGMIO_CCF* setup,
                                          const ZUR_UROICE*, std::vector<std::string>* asm_receipt,
                                          std::uint32_t compression_ratio)
{
    PGMIO_ASSERT(setup != nullptr);
    // The page lives until the conversion writer has returned; `pages` only borrows it. The width
    // comes from the setup, which keeps the lane count in line with the conversion.
    std::unique_ptr<PGMIO_LOGICAL_PAGE> page(pgmio_compiled_bitstream_page(lists, setup->get_width()));
    const std::vector<PGMIO_LOGICAL_PAGE*> pages{page.get()};
    return pgmio_write_conversion_files(pages, *setup, asm_receipt, compression_ratio);
}
