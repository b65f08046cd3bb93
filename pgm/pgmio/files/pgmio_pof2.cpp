// The packet container's factory, its bit-section descriptions and the data, mask, metadata
// and sensitivity objects.
#include "pgmio_pof2_internal.h"

#include "pgmio_bitfield.h"
#include "pgmio_image_memory.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <cstring>
#include <numeric>

// ---- Factory

namespace
{
// Keeps the sections of a packet container in memory and settles who frees their bytes. Callers
// record buffers with set_section or set_section_2D, which also fill in the bit description;
// create_bitfield() then moves the data object's sections into one PGMIO_BITFIELD, with separate
// buffers for ERAM and MCU, while the mask object makes its own copy of each recorded section from
// 2 up. The m_adopted, m_image_block and m_owned flags choose whether and how a buffer is freed,
// so they must stay in step with the data pointers. The listener callbacks defined here raise an
// internal error naming the item.
PGMIO_IPOF2_FACTORY* s_factory = nullptr;
}

PGMIO_IPOF2_FACTORY* pgmio_pof2_get_factory()
{
    // Created on first use and then shared; the test takes no lock and relies on one thread at a
    // time.
    if (s_factory == nullptr)
        s_factory = new PGMIO_POF2_FACTORY();
    return s_factory;
}

PGMIO_POF2_FACTORY::~PGMIO_POF2_FACTORY()
{
    // Only the registered object clears the pointer, so destroying another instance leaves the
    // shared one in place. After the shared one is destroyed, the next request builds a new
    // factory.
    if (s_factory == this)
        s_factory = nullptr;
}

// ---- The rejecting listener

#define PGMIO_POF2_REJECT(name) PGMIO_INTERNAL_ERROR("ERROR IN READING " name)

// The macro joins string literals, so this callback reports "ERROR IN READING header". Arguments
// are ignored throughout this group: a buffer passed in is neither read nor freed here.
void PGMIO_POF2_DEFAULT::header(std::string, std::uint16_t, std::uint32_t) { PGMIO_POF2_REJECT("header"); }
void PGMIO_POF2_DEFAULT::creator_id(std::string) { PGMIO_POF2_REJECT("creator_id"); }
void PGMIO_POF2_DEFAULT::device_name(std::string) { PGMIO_POF2_REJECT("device_name"); }
void PGMIO_POF2_DEFAULT::icd_device_name(std::string) { PGMIO_POF2_REJECT("icd_device_name"); }
void PGMIO_POF2_DEFAULT::icd_device_name2(std::string, std::string) { PGMIO_POF2_REJECT("icd_device_name2"); }
void PGMIO_POF2_DEFAULT::comment_text(std::string) { PGMIO_POF2_REJECT("comment_text"); }
void PGMIO_POF2_DEFAULT::pofid(std::uint32_t) { PGMIO_POF2_REJECT("pofid"); }
void PGMIO_POF2_DEFAULT::project_hash(std::string) { PGMIO_POF2_REJECT("project_hash"); }
void PGMIO_POF2_DEFAULT::options(std::uint8_t, std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("options"); }
void PGMIO_POF2_DEFAULT::cram_data(std::uint16_t, std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("cram_data"); }
void PGMIO_POF2_DEFAULT::cff_data(std::uint16_t, std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("cff_data"); }
void PGMIO_POF2_DEFAULT::eram_data(std::uint16_t, std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("eram_data"); }
void PGMIO_POF2_DEFAULT::mcu_data(std::uint16_t, std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("mcu_data"); }
void PGMIO_POF2_DEFAULT::terminator() { PGMIO_POF2_REJECT("terminator"); }
void PGMIO_POF2_DEFAULT::core_strings(std::string) { PGMIO_POF2_REJECT("core_strings"); }
void PGMIO_POF2_DEFAULT::pr_cram_mask_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_cram_mask_data");
}
void PGMIO_POF2_DEFAULT::pr_eram_mask_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_eram_mask_data");
}
void PGMIO_POF2_DEFAULT::pr_initialized_block_ram_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_initialized_block_ram_data");
}
void PGMIO_POF2_DEFAULT::pr_ram_powerdown_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_ram_powerdown_High_data");
}
void PGMIO_POF2_DEFAULT::pr_lutram_prev_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_lutram_prev_High_data");
}
void PGMIO_POF2_DEFAULT::pr_freeze_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_freeze_High_data");
}
void PGMIO_POF2_DEFAULT::pr_freeze_ram_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_freeze_ram_High_data");
}
void PGMIO_POF2_DEFAULT::pr_lutram_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_lutram_High_data");
}
void PGMIO_POF2_DEFAULT::pr_bidir_High_data(std::string, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("pr_bidir_High_data");
}
void PGMIO_POF2_DEFAULT::flash_device_name(std::string) { PGMIO_POF2_REJECT("flash_device_name"); }
void PGMIO_POF2_DEFAULT::security_bit(std::uint16_t) { PGMIO_POF2_REJECT("security_bit"); }
void PGMIO_POF2_DEFAULT::clamp_string(std::string) { PGMIO_POF2_REJECT("clamp_string"); }
void PGMIO_POF2_DEFAULT::flash_options(std::uint32_t, std::uint16_t, std::uint32_t, unsigned char*)
{
    PGMIO_POF2_REJECT("flash_options");
}
void PGMIO_POF2_DEFAULT::jic_scheme(std::uint32_t, std::uint32_t) { PGMIO_POF2_REJECT("jic_scheme"); }
void PGMIO_POF2_DEFAULT::unvm_data(std::uint32_t, std::string) { PGMIO_POF2_REJECT("unvm_data"); }
void PGMIO_POF2_DEFAULT::sld_data(std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("sld_data"); }
void PGMIO_POF2_DEFAULT::asc_mode_info(std::uint32_t) { PGMIO_POF2_REJECT("asc_mode_info"); }
void PGMIO_POF2_DEFAULT::jtag_user_1(std::uint32_t, std::uint8_t) { PGMIO_POF2_REJECT("jtag_user_1"); }
void PGMIO_POF2_DEFAULT::jtag_user_2(std::uint32_t, std::uint32_t) { PGMIO_POF2_REJECT("jtag_user_2"); }
void PGMIO_POF2_DEFAULT::debug_files(std::uint32_t, unsigned char*) { PGMIO_POF2_REJECT("debug_files"); }
void PGMIO_POF2_DEFAULT::flash_logical_addr_data() { PGMIO_POF2_REJECT("flash_logical_addr_data"); }
void PGMIO_POF2_DEFAULT::sensitivity_map() { PGMIO_POF2_REJECT("sensitivity_map"); }
void PGMIO_POF2_DEFAULT::unknown_tag(std::uint16_t tag, std::uint32_t)
{
    char text[64];
    // The tag is known only at run time, so the literal-joining macro cannot build this text. The
    // longest result, for tag 65535, has 34 characters and fits the array.
    std::snprintf(text, sizeof text, "ERROR IN READING unknown_tag %d", static_cast<int>(tag));
    PGMIO_INTERNAL_ERROR(text);
}

// ---- Bit-section descriptions

namespace
{
// Indexed directly by section number, so the position of each entry matters: inserting or
// reordering a name changes the text reported for the sections after it.
const char* const SECTION_NAMES[] = {"OPTIONS",
                                     "SHADOW_OPTIONS",
                                     "CRAM",
                                     "CFF",
                                     "ERAM",
                                     "MCU",
                                     "PR_MASK",
                                     "PR_FREEZE_HIGH",
                                     "PR_RAM_POWERDOWN_HIGH",
                                     "PR_INITIALIZED_BLOCK_RAM",
                                     "PR_ERAM_MASK",
                                     "PR_LUTRAM_HIGH",
                                     "PR_LUTRAM_PREV_HIGH",
                                     "PR_FREEZE_RAM_HIGH",
                                     "PR_RE_BIDIR_HIGH",
                                     "MAX_SECTION"};
constexpr std::int32_t N_SECTION_NAMES = static_cast<std::int32_t>(sizeof SECTION_NAMES / sizeof SECTION_NAMES[0]);

std::string section_name(std::int32_t section)
{
    // The table has 16 entries, so 0 to 15 are accepted; 15 is the end marker's own name.
    PGMIO_ASSERT(section >= 0 && section < N_SECTION_NAMES);
    return SECTION_NAMES[section];
}

void check_2D(std::uint32_t num_data_bits, std::uint32_t num_add_bits)
{
    // Either both dimensions are given or the section is empty. A shape such as 0 by 5 is refused,
    // since its product of 0 bits would pass for an empty section.
    PGMIO_ASSERT(((num_data_bits != 0) && (num_add_bits != 0)) || ((num_data_bits == 0) && (num_add_bits == 0)));
}

// A bit count that fits the description's 32 bits.
std::uint32_t bit_count(std::uint64_t n_bits)
{
    PGMIO_ASSERT(n_bits <= 0xFFFFFFFFull);
    return static_cast<std::uint32_t>(n_bits);
}
}  // namespace

std::string PGMIO_POF2_BITSDEF::get_section_name() const
{
    return section_name(m_section);
}

std::uint32_t PGMIO_POF2_BITSDEF::get_num_data_bits() const
{
    PGMIO_ASSERT(has_2D());
    return m_num_data_bits;
}

std::uint32_t PGMIO_POF2_BITSDEF::get_num_add_bits() const
{
    PGMIO_ASSERT(has_2D());
    return m_num_add_bits;
}

void PGMIO_POF2_BITSDEF::set_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits)
{
    // Widening one factor first makes the product 64 bits wide. 100000 by 50000 is 5000000000,
    // which bit_count() refuses; in 32 bits it would have wrapped to 705032704 and passed.
    m_n_bits = bit_count(std::uint64_t(num_data_bits) * num_add_bits);
    m_section = section;
    m_has_2D = true;
    m_num_data_bits = num_data_bits;
    m_num_add_bits = num_add_bits;
}

void PGMIO_POF2_BITSDEF::set_segment_sizes(std::int32_t section, const PGMIO_POF2_SEGMENTS& sizes)
{
    // std::accumulate sums in the type of its start value, so the 64-bit zero is what keeps two
    // segments of 3000000000 bits from wrapping before the range check.
    m_n_bits = bit_count(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t(0)));
    m_section = section;
    // The old dimensions stay in their fields but can no longer be read, because their getters
    // assert has_2D().
    m_has_2D = false;
    m_segment_sizes = sizes;
}

// Replaces the total and drops the 2D shape; segment lists and spare rows set earlier remain.
void PGMIO_POF2_BITSDEF::set_n_bits(std::int32_t section, std::uint32_t n_bits)
{
    m_section = section;
    m_has_2D = false;
    m_n_bits = n_bits;
}

// The order does not supply a size: m_n_bits keeps its value, so the count has to come from one of
// the other setters. A 2D shape set before is dropped.
void PGMIO_POF2_BITSDEF::set_segment_order(std::int32_t section, const PGMIO_POF2_SEGMENTS& order)
{
    m_section = section;
    m_has_2D = false;
    m_segment_order = order;
}

// Unlike the size and order setters, this one keeps a 2D shape, so it can follow set_2D().
void PGMIO_POF2_BITSDEF::set_spare_rows(std::int32_t section, const PGMIO_POF2_SPARE_ROWS& spare_rows)
{
    m_section = section;
    m_spare_rows = spare_rows;
}

// ---- Data object

PGMIO_POF2_DATA::PGMIO_POF2_DATA() : m_sections(PGMIO_IPOF2_BITSDESC::MAX_SECTION) {}

PGMIO_POF2_DATA::~PGMIO_POF2_DATA()
{
    // ERAM and MCU always; the other sections only while their adopted buffers were not moved
    // into the image.
    for (std::int32_t section = 0; section < PGMIO_IPOF2_BITSDESC::MAX_SECTION; ++section)
    {
        const std::size_t i = static_cast<std::size_t>(section);
        // An ERAM or MCU buffer is freed even when it was never adopted, so it must come from new
        // unsigned char[] unless it was adopted as an image block. Other buffers that were not
        // adopted are left alone.
        if (section == PGMIO_IPOF2_BITSDESC::ERAM || section == PGMIO_IPOF2_BITSDESC::MCU || m_adopted[i])
            release(i);
    }
}

// Only marks the section and takes no pointer: the flags apply to whatever buffer the section
// holds when it is released. With image_block the buffer goes back through pgmio_image_free,
// otherwise through delete[].
void PGMIO_POF2_DATA::adopt(std::int32_t section, bool image_block)
{
    checked(section);
    m_adopted[static_cast<std::size_t>(section)] = true;
    m_image_block[static_cast<std::size_t>(section)] = image_block;
}

unsigned char* PGMIO_POF2_DATA::cram_memory(std::uint32_t n_bits)
{
    // Null tells the caller to use a buffer of its own: the memory was already handed out, the
    // image already exists, or there is nothing to store.
    if (m_cram != nullptr || m_bitfield != nullptr || n_bits == 0)
        return nullptr;
    // The bytes start unfilled, so the reader has to write all of them. They belong to m_cram and
    // must not be adopted as well, or they would be freed twice.
    m_cram = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, "", n_bits, 0ul, 0ul);
    return m_cram->get_base_address();
}

bool PGMIO_POF2_DATA::is_cram_memory(const unsigned char* data) const
{
    // Compares addresses, not contents; only the exact start of the block handed out by
    // cram_memory() matches.
    return m_cram != nullptr && data != nullptr && data == m_cram->get_base_address();
}

// Leaves the section's data pointer as it was, so a caller other than the destructor must set a
// new one straight afterwards. The byte count has to be still that of the buffer, since
// pgmio_image_free is given it.
void PGMIO_POF2_DATA::release(std::size_t section)
{
    PGMIO_POF2_BITSREF& bitsref = m_sections[section];
    if (m_adopted[section] && m_image_block[section])
        pgmio_image_free(bitsref.data(), bitsref.get_n_bytes());
    else
        delete[] bitsref.data();
    m_image_block[section] = false;
}

PGMIO_POF2_BITSREF& PGMIO_POF2_DATA::checked(std::int32_t section)
{
    // The number is signed, so both ends are tested before it becomes an index.
    if (section < 0 || section >= PGMIO_IPOF2_BITSDESC::MAX_SECTION)
        PGMIO_INTERNAL_ERROR("section < MAX_SECTION");
    return m_sections[static_cast<std::size_t>(section)];
}

const PGMIO_IPOF2_BITSREF& PGMIO_POF2_DATA::get_bitsref(std::int32_t section) const
{
    const PGMIO_POF2_BITSREF& r = const_cast<PGMIO_POF2_DATA*>(this)->checked(section);
    // A section whose description still carries the end value as its number counts as not set,
    // even though its slot exists.
    PGMIO_ASSERT(r.get_section() != PGMIO_IPOF2_BITSREF::MAX_SECTION);
    return r;
}

void PGMIO_POF2_DATA::set_section(std::int32_t section, std::uint32_t n_bits, std::uint16_t flags, unsigned char* data)
{
    PGMIO_POF2_BITSREF& bitsref = checked(section);
    // A section takes one buffer; setting it again while it holds data is an error, so no earlier
    // pointer is lost.
    PGMIO_ASSERT(bitsref.get_data() == NULL);
    bitsref.def().set_n_bits(section, n_bits);
    const bool option = section == PGMIO_IPOF2_BITSDESC::OPTIONS || section == PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS;
    // The flags given for the two option sections are dropped and stored as 0; other sections keep
    // theirs.
    bitsref.set(option ? 0 : flags, data);
    m_section_set.insert(section);
}

void PGMIO_POF2_DATA::set_section_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                                     std::uint16_t flags, unsigned char* data)
{
    // Tested before the slot is touched; the product alone could not tell a half-empty shape from
    // an empty section.
    check_2D(num_data_bits, num_add_bits);
    PGMIO_POF2_BITSREF& bitsref = checked(section);
    PGMIO_ASSERT(bitsref.get_data() == NULL);
    bitsref.def().set_2D(section, num_data_bits, num_add_bits);
    const bool option = section == PGMIO_IPOF2_BITSDESC::OPTIONS || section == PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS;
    bitsref.set(option ? 0 : flags, data);
    m_section_set.insert(section);
}

void PGMIO_POF2_DATA::create_bitfield(bool free_old)
{
    // One image per data object.
    PGMIO_ASSERT(m_bitfield == nullptr);
    PGMIO_POF2_BITSREF& options = m_sections[PGMIO_IPOF2_BITSDESC::OPTIONS];
    // Only a shadow longer than the register is refused, with four bytes as the least limit:
    // beside a 2-byte register a shadow of 4 bytes passes and one of 5 does not.
    PGMIO_POF2_BITSREF& shadow = m_sections[PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS];
    // The register and its shadow have the same length in the image.
    if (shadow.get_data() != nullptr && shadow.get_n_bytes() > std::max<std::uint32_t>(options.get_n_bytes(), 4))
        PGMIO_INTERNAL_ERROR("num_option_bytes == num_shadow_option_bytes");
    // The CRAM section, when there is one, is every byte of the main image: copied below
    // into bytes that are not filled first.
    const PGMIO_POF2_BITSREF& cram = m_sections[PGMIO_IPOF2_BITSDESC::CRAM];
    const std::uint32_t cff_bits = m_sections[PGMIO_IPOF2_BITSDESC::CFF].get_n_bits();
    // CRAM bytes read into the image made for them become the main bytes as they are.
    const bool in_place = is_cram_memory(cram.data());
    if (in_place)
    {
        // The main size is 0 here because take_main() brings the main bytes along from m_cram. The
        // other two branches allocate them: unfilled when CRAM data will be copied over them,
        // filled when there are no such data.
        m_bitfield = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, "", 0ul, cff_bits, options.get_n_bits());
        m_bitfield->take_main(*m_cram);
        // Done after the bytes have moved; from here on is_cram_memory() answers false.
        m_cram.reset();
    }
    else if (cram.data() != nullptr)
        m_bitfield = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, "", cram.get_n_bits(), cff_bits,
                                                      options.get_n_bits());
    else
        m_bitfield = std::make_unique<PGMIO_BITFIELD>("", cram.get_n_bits(), false, cff_bits, false, 0, false,
                                                      options.get_n_bits(), false);
    // Points one section at its new place: copy, release the old buffer if it is ours to free,
    // then switch the pointer. An old pointer equal to the place, as with CRAM read in place, is
    // neither copied nor freed, because it already belongs to the image.
    const auto move = [this, free_old](std::int32_t index, unsigned char* place) {
        PGMIO_POF2_BITSREF& section = m_sections[static_cast<std::size_t>(index)];
        bool& adopted = m_adopted[static_cast<std::size_t>(index)];
        unsigned char* old = section.data();
        if (old != nullptr && old != place)
        {
            // The length is the section's own byte count, so the place must be at least that long.
            if (place != nullptr && section.get_n_bytes() != 0)
                std::memcpy(place, old, section.get_n_bytes());
            // An adopted buffer is released whatever the caller asked. With free_old the remaining
            // ones go too, by delete[], so they must have been allocated with new[].
            if (free_old || adopted)
                release(static_cast<std::size_t>(index));
        }
        // Cleared only after release(), which reads the flag to pick the matching way of freeing.
        // The destructor then leaves the bytes inside the image alone.
        adopted = false;
        section.set_data(place);
    };
    move(PGMIO_IPOF2_BITSDESC::CRAM, m_bitfield->get_base_address());
    move(PGMIO_IPOF2_BITSDESC::CFF, m_bitfield->get_cff_base_address());
    move(PGMIO_IPOF2_BITSDESC::OPTIONS, m_bitfield->get_option_reg_base_address());
    move(PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS, m_bitfield->get_option_reg_shadow_base_address());
    // These two have no region in the image, so each gets a separate buffer, which the destructor
    // frees with delete[].
    for (const std::int32_t own : {PGMIO_IPOF2_BITSDESC::ERAM, PGMIO_IPOF2_BITSDESC::MCU})
    {
        const std::uint32_t n = m_sections[static_cast<std::size_t>(own)].get_n_bytes();
        // The trailing parentheses zero the buffer, so a section without data reads as zeros. An
        // empty section still gets one byte, as a place of its own.
        move(own, new unsigned char[n == 0 ? 1 : n]());
    }
}

// ---- Mask object

PGMIO_POF2_MASK_DATA::PGMIO_POF2_MASK_DATA() : m_sections(PGMIO_IPOF2_BITSDESC::MAX_MASK_SECTION) {}

PGMIO_POF2_MASK_DATA::~PGMIO_POF2_MASK_DATA()
{
    // Frees the copies marked as owned; a buffer that was only recorded by a setter remains the
    // caller's.
    for (std::size_t section = 2; section < m_sections.size(); ++section)
        if (m_owned[section])
            delete[] m_sections[section].data();
}

PGMIO_POF2_BITSREF& PGMIO_POF2_MASK_DATA::checked(std::int32_t section)
{
    if (section < 0 || section >= PGMIO_IPOF2_BITSDESC::MAX_MASK_SECTION)
        PGMIO_INTERNAL_ERROR("section < MAX_MASK_SECTION");
    return m_sections[static_cast<std::size_t>(section)];
}

const PGMIO_IPOF2_BITSREF& PGMIO_POF2_MASK_DATA::get_bitsref(std::int32_t section) const
{
    const PGMIO_POF2_BITSREF& r = const_cast<PGMIO_POF2_MASK_DATA*>(this)->checked(section);
    PGMIO_ASSERT(r.get_section() != PGMIO_IPOF2_BITSREF::MAX_MASK_SECTION);
    return r;
}

void PGMIO_POF2_MASK_DATA::set_section(std::int32_t section, std::uint32_t n_bits, std::uint16_t flags,
                                       unsigned char* data)
{
    PGMIO_POF2_BITSREF& bitsref = checked(section);
    PGMIO_ASSERT(bitsref.get_data() == NULL);
    bitsref.def().set_n_bits(section, n_bits);
    // Flags are stored as given for every mask section, unlike in the data object, which drops
    // them for options.
    bitsref.set(flags, data);
    m_section_set.insert(section);
}

void PGMIO_POF2_MASK_DATA::set_section_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                                          std::uint16_t flags, unsigned char* data)
{
    check_2D(num_data_bits, num_add_bits);
    PGMIO_POF2_BITSREF& bitsref = checked(section);
    PGMIO_ASSERT(bitsref.get_data() == NULL);
    bitsref.def().set_2D(section, num_data_bits, num_add_bits);
    bitsref.set(flags, data);
    m_section_set.insert(section);
}

void PGMIO_POF2_MASK_DATA::take_ownership(std::int32_t section, bool free_old)
{
    PGMIO_POF2_BITSREF& bitsref = checked(section);
    // A section that was never set has nothing to copy and stays without a buffer.
    if (m_section_set.count(section) == 0)
        return;
    const std::uint32_t n = bitsref.get_n_bytes();
    // Zeroed, so a section described without data becomes an all-zero mask of its full length; at
    // least one byte is allocated for an empty one.
    auto* copy = new unsigned char[n == 0 ? 1 : n]();
    unsigned char* old = bitsref.data();
    if (old != nullptr)
    {
        std::memcpy(copy, old, n);
        // A copy made by an earlier call is freed in any case, so repeating the call does not
        // leak. free_old extends this to the caller's buffer, which must then come from new[].
        if (free_old || m_owned[static_cast<std::size_t>(section)])
            delete[] old;
    }
    m_owned[static_cast<std::size_t>(section)] = true;
    bitsref.set_data(copy);
}

void PGMIO_POF2_MASK_DATA::create_bitfield(bool)
{
    // The argument is ignored and false passed on, so the caller's buffers survive and stay the
    // caller's to free. Sections already owned are skipped, which makes a second call harmless.
    for (std::int32_t section = 2; section < PGMIO_IPOF2_BITSDESC::MAX_MASK_SECTION; ++section)
        if (!m_owned[static_cast<std::size_t>(section)])
            take_ownership(section, false);
}

// ---- Metadata

void PGMIO_POF2_METADATA::set_debug_data(const DEBUG_DATA& debug_data)
{
    // The argument may refer to m_debug_data itself, which the next line clears; without this copy
    // both pointers would be lost.
    const DEBUG_DATA given = debug_data;
    m_debug_data = {nullptr, nullptr};
    if (given.first != nullptr)
    {
        // When the pointer already leads to the member, only the pointer needs restoring.
        // Otherwise the contents are copied, so the caller's object may go away afterwards.
        if (given.first != &m_sld_data)
            m_sld_data = *given.first;
        m_debug_data.first = &m_sld_data;
    }
    if (given.second != nullptr)
    {
        if (given.second != &m_debug_files)
            m_debug_files = *given.second;
        m_debug_data.second = &m_debug_files;
    }
}

void PGMIO_POF2_METADATA::set_comment_strings(const std::string* strings)
{
    // Null keeps the present strings, and a pointer to the stored pair has nothing to copy.
    if (strings == nullptr || strings == &m_comment_strings.first)
        return;
    // Reads two consecutive strings, so the caller must pass an array of at least two.
    m_comment_strings.first = strings[0];
    m_comment_strings.second = strings[1];
}

// ---- Sensitivity data

namespace
{
void unsupported_section(std::int32_t section)
{
    // Falls back to the number for a section outside the table, where section_name() would assert
    // instead: 3 is reported as CFF, 99 as 99.
    const std::string name =
        section >= 0 && section < N_SECTION_NAMES ? SECTION_NAMES[section] : std::to_string(section);
    char text[160];
    std::snprintf(text, sizeof text, "Unsupported sensitivity section %s", name.c_str());
    PGMIO_INTERNAL_ERROR(text);
}
}  // namespace

PGMIO_POF2_SENSITIVITY_DATA::PGMIO_POF2_SENSITIVITY_DATA(std::uint32_t num_masks)
    : m_cram_masks(num_masks), m_mask_values(num_masks, 0)
{
}

std::uint32_t PGMIO_POF2_SENSITIVITY_DATA::get_mask_value(std::uint32_t mask) const
{
    // Checked against the masks added so far, not the capacity: with room for 4 and 2 added, mask
    // 2 is refused.
    PGMIO_ASSERT(mask < m_num_masks);
    return m_mask_values[mask];
}

const PGMIO_IPOF2_BITSREF& PGMIO_POF2_SENSITIVITY_DATA::get_mask(std::uint32_t mask, std::int32_t section) const
{
    PGMIO_ASSERT(mask < m_num_masks);
    // CRAM is the one kind of section that has sensitivity masks.
    if (section != PGMIO_IPOF2_BITSDESC::CRAM)
        unsupported_section(section);
    return m_cram_masks[mask];
}

void PGMIO_POF2_SENSITIVITY_DATA::add_section(std::int32_t section)
{
    // Refuses every section, CRAM included; masks come in through add_mask().
    unsupported_section(section);
}

std::uint32_t PGMIO_POF2_SENSITIVITY_DATA::add_mask(std::int32_t section, std::uint32_t num_data_bits,
                                                    std::uint32_t num_add_bits, std::uint32_t value,
                                                    unsigned char* data)
{
    if (section != PGMIO_IPOF2_BITSDESC::CRAM)
        unsupported_section(section);
    // The constructor fixes the capacity and the vectors do not grow here, so one mask more than
    // announced is an error.
    PGMIO_ASSERT(m_num_masks < m_cram_masks.size());
    check_2D(num_data_bits, num_add_bits);
    PGMIO_POF2_BITSREF& bitsref = m_cram_masks[m_num_masks];
    PGMIO_ASSERT(bitsref.get_data() == NULL);
    bitsref.def().set_2D(PGMIO_IPOF2_BITSDESC::CRAM, num_data_bits, num_add_bits);
    bitsref.set(0, data);
    m_mask_values[m_num_masks] = value;
    // Counted last, once description, data and value are in place. The first mask thus gets index
    // 0 and the second index 1, the indices get_mask() and get_mask_value() take.
    ++m_num_masks;
    return value;
}

PGMIO_IPOF2_SENSITIVITY_DATA* PGMIO_POF2_SENSITIVITY::create_sensitivity_data(std::uint32_t num_masks)
{
    // Nothing here keeps the pointer, so the object is the caller's to delete.
    return new PGMIO_POF2_SENSITIVITY_DATA(num_masks);
}

PGMIO_IPOF2_METADATA* PGMIO_POF2_SENSITIVITY::create_metadata()
{
    return new PGMIO_POF2_METADATA();
}

#undef PGMIO_POF2_REJECT
