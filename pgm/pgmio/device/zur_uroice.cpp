// Catalogue devices: construction, release and the trait tests.
#include "zur_uroice.h"

#include "dstr_enums.h"
#include "gen.h"
#include "pgm_pcf_container.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_enums.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice_index_store.h"

#include <cstddef>

namespace
{
// The trait that each bit of a trait word stands for.  A position whose value is at or
// above the enumeration's generic value stands for no trait.
constexpr DEV_PART_TRAIT_ENUM ZUR_UROICE_PART_TRAIT_BITS[8] = {
    DEV_PART_TRAIT_ENGINEERING_SAMPLE, DEV_PART_TRAIT_GENERIC, DEV_PART_TRAIT_GENERIC, DEV_PART_TRAIT_GENERIC,
    DEV_PART_TRAIT_GENERIC,            DEV_PART_TRAIT_GENERIC, DEV_PART_TRAIT_GENERIC, DEV_PART_TRAIT_GENERIC,
};

// The index in this table is the bit number in the trait word. A word of 5 (bits 0 and 2)
// therefore means a voltage regulator and disabled dual boot, and bits 3 to 23 are ignored.
// Reordering the entries would change the meaning of stored words.
constexpr DEV_DEVICE_TRAIT_ENUM ZUR_UROICE_DEVICE_TRAIT_BITS[24] = {
    DEV_DEVICE_TRAIT_HAS_VOLTAGE_REGULATOR,
    DEV_DEVICE_TRAIT_DISABLE_ERAM_PRELOAD,
    DEV_DEVICE_TRAIT_DISABLE_DUAL_BOOT,
    DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC,
    DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC,
    DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC,
    DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC,
    DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC, DEV_DEVICE_TRAIT_GENERIC,
    DEV_DEVICE_TRAIT_GENERIC,
};

// No family-trait bit stands for a trait yet.
constexpr DEV_FAMILY_TRAIT_ENUM ZUR_UROICE_FAMILY_TRAIT_BITS[16] = {
    DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC,
    DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC,
    DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC,
    DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC, DEV_FAMILY_TRAIT_GENERIC,
};

// The bit of the first position that stands for the trait; false when none does.
template <class E, std::size_t N>
bool zur_uroice_test_trait(const E (&bits)[N], E empty, std::uint32_t word, E trait)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        // Generic positions are skipped before the comparison, so asking for the generic value
        // itself gives false instead of reading an unassigned bit.
        if (bits[i] >= empty)
            continue;
        // The search ends at the first match even when its bit is clear. For the trait at position
        // 2, a word of 4 gives (4 >> 2) & 1 = 1, and a word of 3 gives 0.
        if (bits[i] == trait)
            return ((word >> i) & 1u) != 0;
    }
    return false;
}
}  // namespace

// The JTAG description and the constant container start out null and have to be attached before
// the methods that read them are called. The info record is kept as a pointer and deleted by the
// destructor, so it must not be shared between devices.
ZUR_UROICE::ZUR_UROICE(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM family,
                       DEV_FAMILY_ENUM user_family, DEV_PKG_ENUM pkg, std::uint32_t n_pins, const std::string& pcf,
                       const std::string& family_pcf, bool microprocessor, bool hidden, bool hidden_no_pof,
                       bool dovrel_provided, bool fbgen_flow, const PGMIO_DEVICE_INFO* info, std::uint16_t pof_id,
                       std::uint16_t family_variant, std::uint8_t part_traits, std::uint32_t device_traits,
                       std::uint16_t family_traits)
    : m_name(name),
      m_die(die),
      m_family(family),
      m_user_family(user_family),
      m_pkg(pkg),
      m_n_pins(n_pins),
      m_pcf(pcf),
      m_family_pcf(family_pcf),
      m_fbgen_flow(fbgen_flow),
      m_microprocessor(microprocessor),
      m_hidden(hidden),
      m_hidden_no_pof(hidden_no_pof),
      m_dovrel_provided(dovrel_provided),
      m_part_traits(part_traits),
      m_device_traits(device_traits),
      m_family_traits(family_traits),
      m_pof_id(pof_id),
      m_family_variant(family_variant),
      m_jtag_info(nullptr),
      m_pcf_info(nullptr),
      m_info(info)
{
    // A missing record is reported as non-fatal, since the members are already set and the
    // destructor can delete a null pointer.
    if (m_info == nullptr)
        PGMIO_INTERNAL_ERROR_NON_FATAL("m_info != NULL");
}

// The device owns its JTAG description, its constant container and its information record.
ZUR_UROICE::~ZUR_UROICE()
{
    delete m_jtag_info;
    delete m_pcf_info;
    delete m_info;
}

namespace
{
// The first constant set of the device, fetched through its container under its
// constant-set name in lower case; null for a device without one (constant set "NONE").
const PGMIO_PCF_FILE_INFO* zur_uroice_first_pcf_set(PGM_PCF_CONTAINER* container, const std::string& pcf)
{
    // The container is required even when the constant-set name is "NONE". A caller that may have
    // no container must test the name first, as instr() does.
    if (container == nullptr)
        PGMIO_INTERNAL_ERROR("this->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = container->get_pcf_file_info(zur_uroice_lower(pcf));
    return list == nullptr || list->empty() ? nullptr : list->front();
}
}  // namespace

// Three sources are tried in order: the explicit list, the fbgen flow, then the constant set. The
// index counts only for the list; the other two give one value for any index.
std::uint32_t ZUR_UROICE::get_swid(std::size_t index) const
{
    if (!m_swids.empty())
    {
        PGMIO_ASSERT(index < m_swids.size());
        return m_swids[index];
    }
    // This comes before the constant set is fetched, so a device of this flow gets 0 without
    // needing a container.
    if (m_fbgen_flow)
        return 0;
    const PGMIO_PCF_FILE_INFO* set = zur_uroice_first_pcf_set(m_pcf_info, m_pcf);
    const PGMIO_F2P_CONSTANTS* f2p = set != nullptr ? set->get_f2p_constants() : nullptr;
    // A result of 0 also covers a device with no constant set and a set with no F2P constants.
    return f2p != nullptr ? f2p->m_device_id : 0;
}

unsigned ZUR_UROICE::ir_length() const
{
    // The instruction length comes from the attached JTAG description even when dovrel_provided is
    // set, unlike the instruction codes in instr().
    PGMIO_ASSERT(m_jtag_info != nullptr);
    return m_jtag_info->ir_length();
}

bool ZUR_UROICE::is_hidden() const
{
    // The second flag hides the device only while the index store reports it as having no POF, so
    // the answer can depend on the store and not just on this object.
    return m_hidden || (m_hidden_no_pof && is_dev_no_pof());
}

bool ZUR_UROICE::is_dev_no_pof() const
{
    return ZUR_UROICE_INDEX_STORE::instance()->is_dev_no_pof(this);
}

// Instruction codes come from the JTAG description for ordinary devices and from the JTAG
// constants of the first constant set when dovrel_provided is set. If those constants are absent,
// the JTAG description is used again, for one instruction only.
const PGM_BIT_ARRAY* ZUR_UROICE::instr(PGM_INSTR_NAME name) const
{
    if (!m_dovrel_provided)
    {
        PGMIO_ASSERT(m_jtag_info != nullptr);
        return m_jtag_info->instr(name);
    }
    // The name is compared before the fetch because zur_uroice_first_pcf_set raises an internal
    // error on a null container. A device without a constant set can thus still answer for BYPASS.
    const PGMIO_PCF_FILE_INFO* set =
        gen_stricmp(m_pcf.c_str(), "NONE") == 0 ? nullptr : zur_uroice_first_pcf_set(m_pcf_info, m_pcf);
    const PGMIO_JTAG_CONSTANTS* jtag = set != nullptr ? set->get_jtag_constants() : nullptr;
    if (jtag == nullptr)
    {
        // No JTAG constants (no constant set, or a set without them): BYPASS alone is known.
        if (name != PGM_INSTR_NAME(0))
            PGMIO_INTERNAL_ERROR("name == BYPASS");
        PGMIO_ASSERT(m_jtag_info != nullptr);
        return m_jtag_info->instr(name);
    }
    // The name is used directly as an array index below, so it has to lie from 0 to PGM_INSTR_MAX
    // - 1.
    PGMIO_ASSERT(name >= 0 && name < PGM_INSTR_MAX);
    return jtag->m_instr_set[name];
}

bool ZUR_UROICE::is_config_scheme_supported(PGMIO_CONFIG_SCHEME scheme) const
{
    if (!m_dovrel_provided)
        return false;
    const PGMIO_PCF_FILE_INFO* set = zur_uroice_first_pcf_set(m_pcf_info, m_pcf);
    const std::uint32_t mask = set != nullptr ? set->get_prog_mode_mask() : 0u;
    // The remainder keeps the shift below the 32 bits of the mask, where a larger shift would be
    // undefined. With a mask of 5, scheme 2 is supported and scheme 1 is not; without a constant
    // set the mask is 0 and no scheme is.
    return ((mask >> (static_cast<unsigned>(scheme) % 32u)) & 1u) != 0;
}

bool ZUR_UROICE::test_part_trait(DEV_PART_TRAIT_ENUM trait) const
{
    // The 8-bit trait word widens to 32 bits with zeros, so the shared test works on it unchanged.
    return zur_uroice_test_trait(ZUR_UROICE_PART_TRAIT_BITS, DEV_PART_TRAIT_GENERIC, m_part_traits, trait);
}

bool ZUR_UROICE::test_device_trait(DEV_DEVICE_TRAIT_ENUM trait) const
{
    return zur_uroice_test_trait(ZUR_UROICE_DEVICE_TRAIT_BITS, DEV_DEVICE_TRAIT_GENERIC, m_device_traits, trait);
}

bool ZUR_UROICE::test_family_trait(DEV_FAMILY_TRAIT_ENUM trait) const
{
    // Each entry of the family table is generic at present, so this gives false for any trait,
    // whatever m_family_traits holds. A trait starts to work once its bit position is filled in
    // the table.
    return zur_uroice_test_trait(ZUR_UROICE_FAMILY_TRAIT_BITS, DEV_FAMILY_TRAIT_GENERIC, m_family_traits, trait);
}
