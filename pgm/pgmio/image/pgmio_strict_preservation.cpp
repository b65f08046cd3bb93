// Strict preservation: a device image masked down to the bits of one preserved region.
#include "pgmio_strict_preservation.h"

#include "dstr_translator_enums_auto.h"
#include "pgm_chain_element.h"
#include "pgmio_image_sources.h"
#include "pgmio_assembler_scribe.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_mask.h"
#include "pgmio_pr_util.h"
#include "pgmio_sensitivity_map.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Cuts a device image down to the bits a region mask keeps, by ANDing its core, periphery and
// option register sections with masks of equal length. create_partial_sof drives the work: it
// loads the SOF into the setup, reads the mask from the PSM, compares device names and gives the
// element a masked copy of its image. The constructors settle through initialize whether the
// device can be handled, and create_masked_bitfield relies on that. Bad input is posted as a
// message and answered with null or false, while broken call conditions are internal errors.
bool is_preservation_family(DEV_FAMILY_ENUM family)
{
    return family == DEV_FAMILY_ZENNOCKV || family == DEV_FAMILY_LARKSPUR || family == DEV_FAMILY_ZENNOCKIVE ||
           family == DEV_FAMILY_ZENNOCK10LP || family == DEV_FAMILY_QUILLSTOKE;
}

// A mask exactly `bytes` long (an absent mask fits an empty section).
bool mask_fits(const std::vector<unsigned char>* mask, unsigned long bytes)
{
    // The length has to match exactly. As null passes only for 0 bytes, a caller may use the
    // mask's data once it knows the section is not empty.
    return mask != nullptr ? mask->size() == bytes : bytes == 0;
}
}  // namespace

PGMIO_STRICT_PRESERVATION_BITS::PGMIO_STRICT_PRESERVATION_BITS(PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup)
    : m_element(element), m_ccf_options(setup)
{
    // Checked before the element is asked for its device.
    PGMIO_ASSERT(element != nullptr);
    initialize(element->get_device());
    if (setup != nullptr)
        m_output_file = setup->get_output_file();
}

// Enough for create_masked_bitfield, which uses neither the element nor the setup.
PGMIO_STRICT_PRESERVATION_BITS::PGMIO_STRICT_PRESERVATION_BITS(const ZUR_UROICE* device)
{
    initialize(device);
}

PGMIO_STRICT_PRESERVATION_BITS::PGMIO_STRICT_PRESERVATION_BITS(const PGMIO_STRICT_PRESERVATION_BITS& other) = default;
PGMIO_STRICT_PRESERVATION_BITS& PGMIO_STRICT_PRESERVATION_BITS::operator=(
    const PGMIO_STRICT_PRESERVATION_BITS& other) = default;
PGMIO_STRICT_PRESERVATION_BITS::~PGMIO_STRICT_PRESERVATION_BITS() = default;

void PGMIO_STRICT_PRESERVATION_BITS::initialize(const ZUR_UROICE* device)
{
    m_device = device;
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    // The device and its constants come from the device database: a device this code cannot
    // mask is refused with a message, once, and every masking then answers null.
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = nullptr;
    // The family is tested first, so constants are looked up only for the listed families;
    // otherwise `sets` stays null and the steps below lead to the message.
    if (is_preservation_family(m_device->get_user_family_type()) && pgmio_device_has_pcf_info(*m_device))
        sets = pgmio_device_pcf_file_info(*m_device);
    // Only the first set of the device is consulted.
    if (sets != nullptr && !sets->empty() && sets->front() != nullptr)
        m_pcf_preservation_info = sets->front()->get_preservation_info();
    // All refusals meet here as a null pointer: another family, no constants, an empty list, or a
    // first set without preservation info.
    if (m_pcf_preservation_info == nullptr)
    {
        m_unsupported = true;
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(m_device->get_name()));
    }
}

void PGMIO_STRICT_PRESERVATION_BITS::apply_and_mask(unsigned char* data, const unsigned char* mask,
                                                    unsigned long size, const char* name)
{
    if (data == nullptr || mask == nullptr)
        PGMIO_INTERNAL_ERROR("(base_address != 0) && (mask_base_address !=0 )");
    // The counts cost a pass each: made only when the traces are shown.
    const bool tracing = pgmio_debug_print("%s MASK has total bits: %lu", name, size * 8);
    // These counts have to come before the loops, which overwrite data; the count after them shows
    // what the mask left.
    if (tracing)
    {
        pgmio_debug_print("%s byte array has number of 1s found: %u", name,
                          pgmio_pr_count_ones(data, static_cast<unsigned>(size)));
        pgmio_debug_print("%s MASK has number of 1s found: %u", name,
                          pgmio_pr_count_ones(mask, static_cast<unsigned>(size)));
    }
    unsigned long i = 0;
    // Whole words first, then the last bytes one by one: a size of 20 takes two words and 4 bytes.
    // AND treats each bit alone, so the machine's byte order does not matter, and memcpy allows
    // buffers that are not aligned to 8.
    for (; i + 8 <= size; i += 8)
    {
        std::uint64_t d, m;
        std::memcpy(&d, data + i, 8);
        std::memcpy(&m, mask + i, 8);
        d &= m;
        std::memcpy(data + i, &d, 8);
    }
    for (; i < size; ++i)
        data[i] &= mask[i];
    if (tracing)
        pgmio_debug_print("%s masked byte array has number of 1s found: %u", name,
                          pgmio_pr_count_ones(data, static_cast<unsigned>(size)));
}

PGMIO_BITFIELD* PGMIO_STRICT_PRESERVATION_BITS::create_masked_bitfield(const PGMIO_BITFIELD* image,
                                                                        const PGMIO_REGION_MASK* region_mask) const
{
    // Null arguments are an internal error even for an unsupported device, as this comes first.
    if (image == nullptr || region_mask == nullptr)
        PGMIO_INTERNAL_ERROR("(bitfield != 0) && (region_mask !=0 )");
    // No message here: initialize has already posted one for this object.
    if (m_unsupported)
        return nullptr;

    // Every mask comes from a PSM file or the constants: check them all before copying.
    const std::vector<unsigned char>* cram_mask = region_mask->get_mask_ptr();
    const std::vector<unsigned char>* cff_mask = region_mask->get_cff_buffer_ptr();
    const std::vector<unsigned char>* option_mask = &m_pcf_preservation_info->m_option_reg_mask;
    // Bits are rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    const unsigned long cff_bytes = (static_cast<unsigned long>(image->get_cff_bit_size()) + 7) / 8;
    const unsigned long option_bytes = (static_cast<unsigned long>(image->get_option_reg_bit_size()) + 7) / 8;
    // A section that has bits but no buffer is reported as a size mismatch here, before
    // apply_and_mask would raise an internal error for the null pointer.
    const bool sections_present = (cff_bytes == 0 || image->get_cff_base_address() != nullptr) &&
                                  (option_bytes == 0 || image->get_option_reg_base_address() != nullptr);
    // apply_and_mask takes a single size for data and mask, so equal lengths are what keep it
    // inside both buffers.
    if (!mask_fits(cram_mask, image->get_byte_size()) || !mask_fits(cff_mask, cff_bytes) ||
        !mask_fits(option_mask, option_bytes) || !sections_present)
    {
        pgmio_post_message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PSM"));
        return nullptr;
    }

    // The masking is done on a copy, so the caller's image keeps all its bits.
    auto masked = std::make_unique<PGMIO_BITFIELD>(*image, 0);
    // Empty sections are skipped because their mask pointer may be null, which apply_and_mask
    // refuses.
    if (masked->get_byte_size() != 0)
        apply_and_mask(masked->get_base_address(), cram_mask->data(), masked->get_byte_size(), "Core");
    if (cff_bytes != 0)
        apply_and_mask(masked->get_cff_base_address(), cff_mask->data(), cff_bytes, "Periphery");
    if (option_bytes != 0)
        apply_and_mask(masked->get_option_reg_base_address(), option_mask->data(), option_bytes, "Option Register");
    // The caller owns the returned image.
    return masked.release();
}

bool PGMIO_STRICT_PRESERVATION_BITS::create_partial_sof(PGMIO_CCF* setup, const FIO_PATH& sof, const FIO_PATH& psm)
{
    pgmio_debug_print("Generating partial SOF from *%s* and *%s*", sof.fullpath().c_str(), psm.fullpath().c_str());
    bool inputs_ok = true;
    if (!FIO_FILE_SYSTEM::exists(psm.fullpath()) && fio_get_extension_type(psm) != FIO_PSM_EXT)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE("PSM"));
        // Only noted for now, so that a problem with the SOF is reported in the same call.
        inputs_ok = false;
    }
    if (!FIO_FILE_SYSTEM::exists(sof.fullpath()) && fio_get_extension_type(sof) != FIO_SOF_EXT)
    {
        pgmio_post_message(msg_EPGMIO_MISSING_INPUT_FILE("SOF"));
        return false;
    }
    if (!inputs_ok)
        return false;

    if (setup == nullptr)
        PGMIO_INTERNAL_ERROR("ccf_options");
    // add_sof_file is given a pointer to a path that is not const, so it gets a copy.
    FIO_PATH sof_copy = sof;
    if (!setup->add_sof_file(&sof_copy, 0, 0, 0))
        return false;
    pgmio_debug_print("Just Read SOF *%s*", sof.fullpath().c_str());

    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
    // Only the first element of the chain is masked; an empty chain ends in the assertion.
    PGM_CHAIN_ELEMENT* element = chain.empty() ? nullptr : chain.front();
    PGMIO_ASSERT(element != nullptr);
    if (element->get_preservation_mask() != nullptr)
        PGMIO_INTERNAL_ERROR("element->get_preservation_mask() == NULL");
    if (element->get_bitfield() == nullptr)
        PGMIO_INTERNAL_ERROR("base_bitfield");

    PGMIO_BITFIELD* psm_image = nullptr;
    PGMIO_REGION_MASK* region_mask = nullptr;
    std::string psm_device_name;
    const bool read_ok =
        PGMIO_ASSEMBLER_SCRIBE::read_pof(psm, &psm_image, nullptr, nullptr, &region_mask, psm_device_name);
    // The owners take the raw results before read_ok is looked at, so whatever the reader handed
    // out is freed on each return below.
    std::unique_ptr<PGMIO_BITFIELD> psm_image_owner(psm_image);
    std::unique_ptr<PGMIO_REGION_MASK> region_mask_owner(region_mask);
    if (!read_ok)
        return false;
    // A PSM without its region mask or image is not a PSM.
    if (region_mask == nullptr || psm_image == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(psm.fullpath(), "PSM"));
        return false;
    }
    pgmio_debug_print("Just Read PSM *%s*", psm.fullpath().c_str());

    // The names must be equal to the letter. Matching sizes alone would not show that the mask was
    // made for another device.
    if (psm_device_name != element->get_device_full_name())
    {
        pgmio_post_message(msg_EPGMIO_SP_MISMATCH_ON_DEVICE_NAME(psm_device_name, element->get_device_full_name()));
        return false;
    }
    PGMIO_STRICT_PRESERVATION_BITS sp_bits(element, setup);
    // The region mask is only lent here; region_mask_owner frees it on return.
    PGMIO_BITFIELD* masked = sp_bits.create_masked_bitfield(element->get_bitfield(), region_mask);
    if (masked == nullptr)
        return false;
    // The element is changed only after the masking has succeeded, so a failure above leaves it
    // with the image read from the SOF.
    element->clear_bv_list();
    element->set_bitfield(masked);
    return true;
}
