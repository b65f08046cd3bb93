// Child flash devices of a chain element: how a child index maps to a flash, a block and a
// slot, the per-child queries, the name conversions between CFI, QSPI and NAND flashes, and
// the validation of a flash loader's option-bit address.
#include "pgm_chain_element.h"

#include "gen.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_flash_mapping.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

namespace
{
constexpr int FAMILY_ULVEK_CFI = 34;
constexpr int ALL_KINDS = 4;

// A name the device index does not know counts as not CFI. The test goes by the family of the
// device found, not by the spelling of the name.
bool is_cfi_flash_name(const std::string& name)
{
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
    return device != nullptr && static_cast<int>(device->get_user_family_type()) == FAMILY_ULVEK_CFI;
}

// The list index of the kind a PGM_POF_BLOCK selects: 0 to 3, or all kinds.
int kind_of(PGM_POF_BLOCK kind)
{
    const int k = static_cast<int>(kind);
    return (k >= 0 && k <= 3) ? k : ALL_KINDS;
}

// The "B" of the first "MB", else of the first "GB", becomes "b".
void lower_unit(std::string& name)
{
    std::size_t pos = name.find("MB");
    if (pos == std::string::npos)
        pos = name.find("GB");
    if (pos != std::string::npos)
        name[pos + 1] = 'b';
}
}  // namespace

// ---- Flashes

namespace
{
// For an image with a single flash the flash number is ignored, so callers can pass 0 or whatever
// they have.
const PGMIO_SEC_BITFIELD* flash_sec(const PGMIO_BITFIELD* image, unsigned flash)
{
    if (image == nullptr)
        return nullptr;
    if (image->is_multiple_flash())
        return image->get_sec_bitfield_list_element(flash);
    return image->get_sec_bitfield();
}

// An image with a single flash, and even a missing image, counts as one flash. Loops over flashes
// rely on n_blocks to return 0 when there is nothing behind it.
unsigned n_flashes(const PGMIO_BITFIELD* image)
{
    if (image == nullptr || !image->is_multiple_flash())
        return 1;
    const std::vector<PGMIO_SEC_BITFIELD*>* list = image->get_sec_bitfield_list();
    return list != nullptr ? static_cast<unsigned>(list->size()) : 0;
}

// The mapping of a flash, or null.  Flash images come from files and may carry no mapping:
// such a flash has no children.
const PGMIO_FLASH_MAPPING* flash_mapping(const PGMIO_BITFIELD* image, unsigned flash)
{
    const PGMIO_SEC_BITFIELD* sec = flash_sec(image, flash);
    return sec != nullptr ? sec->get_flash_mapping() : nullptr;
}

unsigned n_blocks(const PGMIO_BITFIELD* image, unsigned flash, int kind)
{
    const PGMIO_FLASH_MAPPING* mapping = flash_mapping(image, flash);
    return mapping != nullptr ? mapping->get_n_blocks(kind) : 0;
}

// The flash that holds child `index` of a kind, and the child's index within that flash;
// false past the last flash.
bool locate_child(const PGMIO_BITFIELD* image, unsigned index, int kind, unsigned& flash, unsigned& local)
{
    if (!image->is_multiple_flash())
    {
        flash = 0;
        local = index;
        return true;
    }
    unsigned rest = index;
    const unsigned n = n_flashes(image);
    for (unsigned f = 0; f < n; ++f)
    {
        const unsigned count = n_blocks(image, f, kind);
        if (rest < count)
        {
            flash = f;
            local = rest;
            return true;
        }
        rest -= count;
    }
    return false;
}

// Gives the mapping to query and the child's index within it. On null the local index is not
// meaningful. Note that the image's current mapping must exist even when the child belongs to
// another flash.
const PGMIO_FLASH_MAPPING* child_mapping(const PGMIO_BITFIELD* image, unsigned index, int kind, unsigned& local)
{
    if (image == nullptr || image->get_flash_mapping() == nullptr)
        return nullptr;
    if (!image->is_multiple_flash())
    {
        local = index;
        return image->get_flash_mapping();
    }
    unsigned flash = 0;
    if (!locate_child(image, index, kind, flash, local))
        return nullptr;
    return flash_mapping(image, flash);
}
}  // namespace

// With several flashes the counts are added up, so a child index runs through the flashes in list
// order, as locate_child expects.
unsigned PGM_CHAIN_ELEMENT::get_n_children(PGM_POF_BLOCK kind) const
{
    if (m_bitfield == nullptr)
        return 0;
    const int k = kind_of(kind);
    if (m_bitfield->is_multiple_flash())
    {
        unsigned total = 0;
        for (unsigned f = 0; f < n_flashes(m_bitfield); ++f)
            total += n_blocks(m_bitfield, f, k);
        return total;
    }
    const PGMIO_FLASH_MAPPING* mapping = m_bitfield->get_flash_mapping();
    return mapping != nullptr ? mapping->get_n_blocks(k) : 0;
}

// This count is meant for images with several flashes; an image with a single flash answers 0, not
// its number of children.
unsigned PGM_CHAIN_ELEMENT::get_n_children_in_one_flash(unsigned flash) const
{
    if (m_bitfield == nullptr || !m_bitfield->is_multiple_flash())
        return 0;
    return n_blocks(m_bitfield, flash, ALL_KINDS);
}

unsigned PGM_CHAIN_ELEMENT::n_all_children() const
{
    return get_n_children(PGM_POF_BLOCK(ALL_KINDS));
}

// Each of the low four bits selects one kind: mask 5 adds kinds 0 and 2. A mask of 0, or of 15 and
// above, means all children.
unsigned PGM_CHAIN_ELEMENT::get_blocks_n_children(unsigned long kind_mask) const
{
    if (kind_mask == 0 || kind_mask >= 15)
        return n_all_children();
    unsigned total = 0;
    for (int k = 0; k < 4; ++k)
        if (kind_mask & (1ul << k))
            total += get_n_children(PGM_POF_BLOCK(k));
    return total;
}

// An index past the last child returns the number of flashes, one more than the last valid flash
// number, so callers can detect it. Images with a single flash answer 0.
unsigned PGM_CHAIN_ELEMENT::get_actual_flash_page_index(unsigned index) const
{
    if (m_bitfield == nullptr || !m_bitfield->is_multiple_flash())
        return 0;
    unsigned flash = 0;
    unsigned local = 0;
    if (!locate_child(m_bitfield, index, ALL_KINDS, flash, local))
        return n_flashes(m_bitfield);
    return flash;
}

// For a flash above 0 this is the number of children in the flashes before it: with counts 3, 2
// and 4, flash 2 gives 5. For flash 0 it is instead the position of the first CFI block among the
// blocks of kind 2, or 0 if there is none.
unsigned PGM_CHAIN_ELEMENT::get_n_page_before_flash_index(unsigned flash) const
{
    if (m_bitfield == nullptr)
        return 0;
    if (flash > 0)
    {
        unsigned total = 0;
        for (unsigned f = 0; f < flash && f < n_flashes(m_bitfield); ++f)
            total += n_blocks(m_bitfield, f, ALL_KINDS);
        return total;
    }
    const PGMIO_FLASH_MAPPING* mapping = flash_mapping(m_bitfield, 0);
    if (mapping == nullptr)
        return 0;
    for (unsigned i = 0; i < mapping->get_n_blocks(2); ++i)
        if (is_cfi_flash_name(mapping->get_block_name(2, i)))
            return i;
    return 0;
}

// Unlike the query above, this returns -1 when no CFI block exists, so position 0 is unambiguous.
// It also moves the image's current flash to 0 and leaves it there, which is why it is not const.
int PGM_CHAIN_ELEMENT::find_cfi_device_page()
{
    if (m_bitfield == nullptr)
        return -1;
    m_bitfield->set_flash_index(0);
    const PGMIO_FLASH_MAPPING* mapping = m_bitfield->get_flash_mapping();
    if (mapping == nullptr)
        return -1;
    for (unsigned i = 0; i < mapping->get_n_blocks(2); ++i)
        if (is_cfi_flash_name(mapping->get_block_name(2, i)))
            return static_cast<int>(i);
    return -1;
}

// Turns a running child index into a storage slot, or -1 when the child does not exist or has no
// slot. With several flashes each one owns a fixed range: for counts 3 and 2, index 4 is flash 1,
// local 1, and its slot is 16 + 1 = 17. Slots therefore have gaps, and the index must not be used
// as a slot directly.
int PGM_CHAIN_ELEMENT::child_slot(unsigned index) const
{
    if (m_bitfield == nullptr || m_bitfield->get_flash_mapping() == nullptr || index >= N_CHILD_SLOTS ||
        index >= n_all_children())
        return -1;
    if (!m_bitfield->is_multiple_flash())
        return static_cast<int>(index);
    unsigned flash = 0;
    unsigned local = 0;
    if (!locate_child(m_bitfield, index, ALL_KINDS, flash, local))
        return -1;
    // Each flash owns 16 slots: a child past them, or a flash past the 16th, has none.
    if (flash >= N_CHILD_SLOTS / SLOTS_PER_FLASH || local >= SLOTS_PER_FLASH)
        return -1;
    return static_cast<int>(SLOTS_PER_FLASH * flash + local);
}

// ---- Per-child values

std::uint32_t PGM_CHAIN_ELEMENT::get_child_start_addr(unsigned index, PGM_POF_BLOCK kind) const
{
    unsigned local = 0;
    const PGMIO_FLASH_MAPPING* mapping = child_mapping(m_bitfield, index, kind_of(kind), local);
    return mapping != nullptr ? mapping->get_block_start_address(kind_of(kind), local) : 0;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_child_bitstream_size(unsigned index, PGM_POF_BLOCK kind) const
{
    unsigned local = 0;
    const PGMIO_FLASH_MAPPING* mapping = child_mapping(m_bitfield, index, kind_of(kind), local);
    return mapping != nullptr ? mapping->get_block_bit_size(kind_of(kind), local) : 0;
}

// The defaults differ between these queries: an unknown child has address 0 and size 0, but map
// type 1.
int PGM_CHAIN_ELEMENT::get_child_flash_map_type(unsigned index, PGM_POF_BLOCK kind) const
{
    unsigned local = 0;
    const PGMIO_FLASH_MAPPING* mapping = child_mapping(m_bitfield, index, kind_of(kind), local);
    return mapping != nullptr ? static_cast<int>(mapping->get_flash_map_type(kind_of(kind), local)) : 1;
}

// A child whose mapping cannot be found is reported as locked.
bool PGM_CHAIN_ELEMENT::is_child_locked(unsigned index) const
{
    unsigned local = 0;
    const PGMIO_FLASH_MAPPING* mapping = child_mapping(m_bitfield, index, ALL_KINDS, local);
    return mapping != nullptr ? mapping->is_block_locked(ALL_KINDS, local) : true;
}

namespace
{
// The kind and the index within it of child `index` among the kinds of a mask; false when
// the mask means all kinds.
bool select_kind(const PGM_CHAIN_ELEMENT& element, unsigned index, unsigned long kind_mask, int& kind,
                 unsigned& local)
{
    if (kind_mask == 0 || kind_mask >= 15)
        return false;
    unsigned before = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (!(kind_mask & (1ul << k)))
            continue;
        const unsigned count = element.get_n_children(PGM_POF_BLOCK(k));
        if (index < before + count)
        {
            kind = k;
            local = index - before;
            return true;
        }
        before += count;
    }
    PGMIO_INTERNAL_ERROR("total_child == DWORD(-1)");
}
}  // namespace

std::uint32_t PGM_CHAIN_ELEMENT::get_blocks_child_start_addr(unsigned index, unsigned long kind_mask) const
{
    // These starting values are the answer when the mask means all kinds: select_kind then returns
    // false without touching them, so its result need not be tested.
    int kind = ALL_KINDS;
    unsigned local = index;
    select_kind(*this, index, kind_mask, kind, local);
    return get_child_start_addr(local, PGM_POF_BLOCK(kind));
}

std::uint32_t PGM_CHAIN_ELEMENT::get_blocks_child_bitstream_size(unsigned index, unsigned long kind_mask) const
{
    int kind = ALL_KINDS;
    unsigned local = index;
    select_kind(*this, index, kind_mask, kind, local);
    return get_child_bitstream_size(local, PGM_POF_BLOCK(kind));
}

// ---- Slots

void PGM_CHAIN_ELEMENT::get_child_filename(unsigned index, FIO_PATH& out) const
{
    const int slot = child_slot(index);
    out = slot >= 0 ? pgmio_read_child_slot(m_children, unsigned(slot)).get_path() : FIO_PATH();
}

// A child without a slot is ignored silently. Callers that need to know must read the name back.
void PGM_CHAIN_ELEMENT::set_child_filename(unsigned index, FIO_PATH& path)
{
    const int slot = child_slot(index);
    if (slot >= 0)
        pgmio_write_child_slot(m_children, unsigned(slot)).set_path(path);
}

std::uint32_t PGM_CHAIN_ELEMENT::get_child_operation_mask(unsigned index) const
{
    const int slot = child_slot(index);
    return slot >= 0 ? pgmio_read_child_slot(m_children, unsigned(slot)).get_operation_mask() : 0;
}

void PGM_CHAIN_ELEMENT::set_child_operation_mask(unsigned mask, unsigned index)
{
    const int slot = child_slot(index);
    if (slot >= 0)
        pgmio_write_child_slot(m_children, unsigned(slot)).set_operation_mask(mask);
}

// Here the slot is given directly and does not pass through child_slot. The other index is only
// tested against the number of children and does not choose what is written.
void PGM_CHAIN_ELEMENT::set_last_child_operation_mask(unsigned mask, unsigned index_checked, unsigned slot)
{
    if (m_bitfield == nullptr || m_bitfield->get_last_flash_mapping_from_list() == nullptr)
        return;
    if (index_checked < N_CHILD_SLOTS && index_checked < n_all_children() && slot < N_CHILD_SLOTS)
        pgmio_write_child_slot(m_children, slot).set_operation_mask(mask);
}

void PGM_CHAIN_ELEMENT::set_child_user_display_name(std::string, unsigned, bool) {}

// ---- Names

std::string PGM_CHAIN_ELEMENT::convert_cfi_name_to_nand(std::string name)
{
    if (name.find("CFI_") == std::string::npos)
        return name;
    return "NAND" + name.substr(3);
}

std::string PGM_CHAIN_ELEMENT::convert_cfi_name_to_qspi(std::string name)
{
    if (name.find("CFI_") == std::string::npos)
        return name;
    std::string result = "QSPI" + name.substr(3);
    lower_unit(result);
    return result;
}

// Takes the name from the child's mapping, or from the flash data when there is no mapping but
// loader IP is present, and then adapts it to the kind of loader in use. An unknown child in an
// image with several flashes gives an empty name.
std::string PGM_CHAIN_ELEMENT::get_child_user_display_name(unsigned index) const
{
    if (m_bitfield == nullptr)
        return std::string();
    std::string name;
    if (m_bitfield->get_flash_mapping() != nullptr)
    {
        if (m_bitfield->is_multiple_flash())
        {
            unsigned flash = 0;
            unsigned local = 0;
            const PGMIO_FLASH_MAPPING* mapping = nullptr;
            if (locate_child(m_bitfield, index, ALL_KINDS, flash, local) &&
                (mapping = flash_mapping(m_bitfield, flash)) != nullptr)
                name = mapping->get_block_name(ALL_KINDS, local);
        }
        else
        {
            name = m_bitfield->get_flash_mapping()->get_block_name(ALL_KINDS, index);
            const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
            // With a single flash, a CFI block takes the name stored with the flash data in place
            // of the one in the mapping.
            if (sec != nullptr && is_cfi_flash_name(name))
                name = sec->get_device_name();
            if (gen_stricmp(name.c_str(), "ZPDS256") == 0)
                name = "ZPDQ256";
        }
    }
    else if (m_pfl_ip_present && m_bitfield->get_sec_bitfield() != nullptr)
        name = m_bitfield->get_sec_bitfield()->get_device_name();

    if (pgmio_contains(name, "CFI"))
    {
        // QSPI is tested first and wins if flags for both kinds are set. It returns at once
        // because its conversion has already lowered the unit; the NAND path goes on to the step
        // below.
        if (m_has_qpfl_child || m_qpfl_ip_present)
            return convert_cfi_name_to_qspi(name);
        if (m_has_npfl_child || m_npfl_ip_present)
            name = convert_cfi_name_to_nand(name);
        // The last character is overwritten whatever it was, which suits names ending in their
        // unit: "CFI_256MB" becomes "CFI_256Mb".
        if (!name.empty())
            name.back() = 'b';
    }
    else if (pgmio_contains(name, "QSPI") || pgmio_contains(name, "NAND"))
        lower_unit(name);
    return name;
}

// ---- Checksums

std::uint32_t PGM_CHAIN_ELEMENT::get_child_checksum(unsigned index, bool flag, bool per_flash) const
{
    FIO_PATH file;
    get_child_filename(index, file);
    if (file.fullpath().empty())
        return 0;
    if (is_kind(FIO_JAM_EXT) || is_kind(FIO_JBC_EXT) || is_kind(FIO_EKP_EXT))
        return m_bitfield != nullptr ? m_bitfield->get_jam_checksum() : 0;
    if (m_bitfield == nullptr)
        return 0;
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    if (m_has_pfl_child || is_pfl())
    {
        // The checksum of one flash needs the flash number, so the child index is translated
        // first. Otherwise the image computes the value and is told whether the child is number 1.
        if (per_flash)
            return m_bitfield->get_sec_checksum(get_actual_flash_page_index(index));
        return m_bitfield->get_checksum(m_device, flag, index == 1);
    }
    if (m_has_sfl_child || is_sfl())
        return m_bitfield->get_sec_checksum(0);
    return m_bitfield->get_checksum(m_device, flag, false);
}

// Gives the checksum of the image itself even for an element with a serial loader, where
// get_child_checksum would return that of the flash data.
std::uint32_t PGM_CHAIN_ELEMENT::get_sfl_image_checksum(bool flag) const
{
    if (m_bitfield == nullptr)
        return 0;
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    return m_bitfield->get_checksum(m_device, flag, false);
}

// ---- Option-bit address

int PGM_CHAIN_ELEMENT::set_child_option_address(int slot, unsigned address, bool check, unsigned flash_index)
{
    if (slot < 0 || slot >= static_cast<int>(N_CHILD_SLOTS) || m_bitfield == nullptr)
        return 1;
    const PGMIO_SEC_BITFIELD* sec = flash_sec(m_bitfield, m_bitfield->is_multiple_flash() ? flash_index : 0);
    const std::uint64_t size = sec != nullptr ? sec->get_byte_size() : 0;
    const std::uint64_t last = size > 0 ? size - 1 : 0;
    // The option area takes 129 bytes: a table of up to 128 and the version byte after it. The
    // size is tested first because the unsigned subtraction would wrap for a smaller flash. It
    // also covers a missing flash, whose size is 0, so sec is not null once this holds.
    const bool in_range = size >= 129 && std::uint64_t(address) < size - 129;
    if (!check)
    {
        m_option_address[slot] = address;
        m_has_child_option_address[slot] = true;
        return in_range ? 0 : 1;
    }
    if (!in_range)
        return 1;
    const unsigned char* area = sec->get_base_address() + address;
    const unsigned version = area[128];
    std::uint64_t starts[8] = {};
    std::uint64_t ends[8] = {};
    bool used[8] = {};
    bool any = false;
    const bool long_table = version >= 2 && version <= 4;
    // Version 0xFF has eight 16-bit entries that carry a start only. A set low bit marks an unused
    // page. The other bits count units of 8192 bytes: 0x0010 gives 8 units, or address 0x10000.
    // The end is set equal to the start so that later code can treat both layouts alike.
    if (version == 0xFF)
    {
        for (int p = 0; p < 8; ++p)
        {
            const std::uint16_t entry = pgmio_le16(area + 2 * p);
            if (entry & 1)
                continue;
            used[p] = any = true;
            starts[p] = std::uint64_t((entry >> 1) & 0x7FFF) << 13;
            ends[p] = starts[p];
            if (starts[p] >= last)
                return 1;
        }
    }
    else if (long_table)
    {
        for (int p = 0; p < 8; ++p)
        {
            const std::uint32_t entry = pgmio_le32(area + 4 * p);
            if (entry & 1)
                continue;
            used[p] = any = true;
            // Bits 1 to 16 hold the start and bits 17 to 31 the end, again in units of 8192 bytes.
            // The entry 0xC0008 gives start 4 and end 6, that is 0x8000 and 0xC000. The start must
            // lie below the end, and the end below the last byte of the flash.
            starts[p] = std::uint64_t((entry >> 1) & 0xFFFF) << 13;
            ends[p] = std::uint64_t((entry >> 17) & 0x7FFF) << 13;
            if (!(starts[p] < ends[p] && ends[p] < last))
                return 1;
        }
    }
    else
        return 1;
    // A table in which each page is marked unused is refused, as it describes no image.
    if (!any)
        return 1;
    if (long_table && (m_has_npfl_child || m_npfl_ip_present))
    {
        const std::uint64_t max = m_pgme_max_nrb_addr;
        const std::uint64_t start = m_pgme_nrb_start_addr;
        const std::uint64_t end = m_pgme_nrb_end_addr;
        // The reserved block comes from the setup: limits that do not hold refuse the address.
        if (!(last <= max && start < max && end <= max && start < end))
            return 1;
        // Both limits of the reserved block count as inside it. The option address is tested at
        // its start and 512 bytes further on, and the page limits only for pages in use, since the
        // zeros of unused ones mean nothing.
        auto inside = [&](std::uint64_t a) { return a >= start && a <= end; };
        if (inside(address) || inside(std::uint64_t(address) + 512))
            return 2;
        for (int p = 0; p < 8; ++p)
            if (used[p] && (inside(starts[p]) || inside(ends[p])))
                return 2;
    }
    m_option_address[slot] = address;
    m_has_child_option_address[slot] = true;
    return 0;
}
