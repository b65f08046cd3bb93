// The frame-generator bridge: generator and assembler paths, programmer bits, talkback,
// generator settings, data masks and INI overrides.
#include "pgmio_fbgen_proxy.h"

#include "asherbyl.h"
#include "bitasm.h"
#include "cfg.h"
#include "fbgen.h"
#include "gen.h"
#include "msg.h"
#include "npcf.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_fbgen_proxy_export.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_name_tables.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <memory>
#include <vector>

namespace
{
// Table lengths for the loops and index checks below. Each must not exceed the name table it
// walks, and k_n_blocks must also fit the per-block arrays in the generator settings, since the
// loops index from 0 up to the count.
constexpr unsigned k_n_blocks = 73;
constexpr unsigned k_n_dyn_data = 37;
constexpr unsigned k_n_ob_data = 357;
// Index of the option-bit group in PGMIO_DYN_DATA_NAMES. The same number is passed to NPCF_MANAGER
// as an enum value, so the table order and that enum have to agree.
constexpr unsigned k_dyn_data_option_bits = 10;
// Upper limit for a field width reported by a block before an override is converted for it. At
// 2^29 bits the byte form is 64 MiB, which bounds the buffer that override_bytes builds.
constexpr int k_max_field_bits = 1 << 29;

// Modes 15, 17 and 19 count, while 16 and 18 between them do not. The answer feeds the choice of
// ERAM frame skipping in apply_settings_after_initialize.
bool is_single_image_mode(const PGMIO_BITFIELD* image)
{
    const int mode = static_cast<int>(image->get_prog_mode());
    return mode == 15 || mode == 17 || mode == 19;
}

// Bytes of an override text for a field of `width` bits, zero-extended to the field; empty when
// the text does not convert or has a set bit at or past the field's width.
std::vector<unsigned char> override_bytes(const std::string& text, std::uint32_t width)
{
    std::vector<unsigned char> out;
    unsigned n_bytes = 0;
    bool ok = false;
    // The converter hands back a raw array. Holding it in a unique_ptr frees it on each of the
    // early returns below.
    std::unique_ptr<unsigned char[]> bytes(ASHERBYL::convert_hex_string_to_byte_array(text, width, &n_bytes, true, &ok));
    if (!bytes || !ok)
        return out;
    // Bits are numbered from the lowest bit of byte 0. For a width of 5, a text that converts to
    // 0x20 has bit 5 set and is refused, while 0x1F fits. Refusing the text keeps a value that is
    // too large from being silently cut down to its low bits.
    for (std::uint64_t k = width; k < std::uint64_t(n_bytes) * 8; ++k)
        if ((bytes[k / 8] >> (k % 8)) & 1u)
            return out;
    // The bit count is rounded up to whole bytes, so 5 bits take 1 byte and 9 bits take 2. Both
    // callers have already excluded a width of 0, so for them an empty result means only that the
    // override is to be skipped.
    out.assign(bytes.get(), bytes.get() + (std::uint64_t(width) + 7) / 8);
    return out;
}

// Entry 0 is left out because the fault message prints it as a separate number. An entry of {7, 3,
// 12} therefore gives "3, 12", and an entry holding just its first number gives an empty text.
std::string join_bits(const std::vector<std::uint32_t>& entry)
{
    std::string text;
    for (std::size_t i = 1; i < entry.size(); ++i)
    {
        if (i > 1)
            text += ", ";
        text += std::to_string(static_cast<std::int32_t>(entry[i]));
    }
    return text;
}

// Masks image data of one kind in place and loads it into the block; nothing without data.
void mask_and_load(FBGEN_IBLOCK* block, FBGEN_IMAGE_KIND kind, unsigned char* data, std::uint32_t bits,
                   const char* word)
{
    if (data == nullptr || bits == 0)
        return;
    // The masks must run before write_image, as the block is given the masked bits. They work on
    // the buffer of the element's own image, so the cleared bits stay cleared there afterwards.
    // Both masks can only clear bits, so the result does not depend on which of the two runs
    // first.
    PGMIO_FBGEN_PROXY::mask_block_ranges(data, bits, PGMIO_FBGEN_RANGE_MASK_PREFIX, word);
    PGMIO_FBGEN_PROXY::mask_block_rectangles(data, bits, PGMIO_FBGEN_RECT_MASK_PREFIX, word);
    block->write_image(kind, data, bits);
}

// Writes the image's option register (and, when asked, its shadow) into the generator's
// option-bit block, when both exist.
void load_option_register(FBGEN_IGEN* gen, const PGMIO_BITFIELD* bitfield, bool with_shadow)
{
    // Looks up the block by name and quietly does nothing if the block or the register is absent,
    // so a device without option bits can still be loaded. The main generator asks for the shadow
    // as well, the bit-access generator does not.
    FBGEN_IBLOCK* block = gen->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_OPTION_BITS]);
    const unsigned char* reg = bitfield->get_option_reg_base_address();
    const std::uint32_t bits = bitfield->get_option_reg_bit_size();
    if (block == nullptr || reg == nullptr || bits == 0)
        return;
    block->write_field("OPTION_BITS", reg, 0, bits);
    if (const unsigned char* shadow = bitfield->get_option_reg_shadow_base_address(); with_shadow && shadow != nullptr)
        block->write_shadow_field("OPTION_BITS", shadow, bits);
}

}  // namespace

// Only stores the element. The generators are made later, in create_bitstream, so that
// create_bit_access can be called in between and decide whether a second one is needed.
PGMIO_FBGEN_PROXY::PGMIO_FBGEN_PROXY(PGM_CHAIN_ELEMENT* element) : m_element(element)
{
}

PGMIO_FBGEN_PROXY::~PGMIO_FBGEN_PROXY()
{
    // Only the main generator is deleted here. The bit-access object belongs to the element, so
    // deleting it as well would free it twice.
    delete m_generator;
}

void PGMIO_FBGEN_PROXY::create_bit_access()
{
    // A repeated call keeps the first object, so records already added to it are not lost and the
    // element's pointer stays valid.
    if (m_bit_access != nullptr)
        return;
    PGMIO_ASSERT(m_element != NULL);
    m_bit_access = new PGMIO_FBGEN_BIT_ACCESS();
    m_element->set_bit_access(m_bit_access);
}

PGMIO_FBGEN_PROGRAMMER_BITS* PGMIO_FBGEN_PROXY::create_programmer_bits(const std::string& block_name,
                                                                       const std::string& dyn_data_name,
                                                                       const std::string& ob_name,
                                                                       const unsigned char* data, std::uint32_t n_bits)
{
    // A record only ever goes to this proxy's bit-access object.
    PGMIO_ASSERT(m_bit_access != NULL);
    return new PGMIO_FBGEN_PROGRAMMER_BITS(block_name, dyn_data_name, ob_name, data, n_bits);
}

// ---------------------------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------------------------

void PGMIO_FBGEN_PROXY::create_bitstream()
{
    // Chooses between the assembler and the generator. On the generator path the images go in
    // first, generate() builds the blocks, the corrections are written into those blocks, and only
    // then are they copied out to the element. Moving a correction after collect_generator_blocks
    // would leave it out of the bitstream.
    PGMIO_ASSERT(m_element != NULL);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_ASSERT(device != NULL);
    const PGMIO_DEVICE_INFO* info = device->get_info();
    if (info != nullptr && info->support_ba_flow)
    {
        collect_bitasm_data();
        return;
    }
    initialize_generators();
    // Both loads run before either result is tested, so a failure of the first does not stop the
    // second. If one of them fails, the element gets neither bit vectors nor talkback values.
    const bool main_ok = load_generator_image();
    const bool access_ok = load_bit_access_image();
    if (!main_ok || !access_ok)
        return;
    if (!m_generator->generate())
        return;
    // The order decides who wins when several sources write the same option bit: programmer bits
    // first, then the generator's own updates, then the INI override, which has the last word. A
    // failed programmer bit does not stop these steps or the copying of the talkback values, it
    // only holds back the blocks.
    const bool programmer_bits_ok = apply_programmer_bits();
    apply_talkback_option_bits();
    apply_ini_option_bits();
    apply_ini_emode_data();
    copy_talkback_to_element();
    if (programmer_bits_ok)
        collect_generator_blocks();
}

bool PGMIO_FBGEN_PROXY::initialize_generators()
{
    pgmio_debug_print("Initialize fbgen generator\n");
    FBGEN_IGEN_FACTORY* f = fbgen_get_factory();
    PGMIO_ASSERT(f != NULL);
    m_generator = f->create_generator();
    PGMIO_ASSERT(m_generator != NULL);
    // A second generator is made only if create_bit_access ran earlier, which is why that call
    // must come before create_bitstream. The previous generator of the bit-access object is
    // deleted before its pointer is replaced, so it does not leak.
    if (m_bit_access != nullptr)
    {
        FBGEN_IGEN* gen = f->create_generator();
        PGMIO_ASSERT(gen != NULL);
        delete m_bit_access->m_generator;
        m_bit_access->m_generator = gen;
    }
    return true;
}

bool PGMIO_FBGEN_PROXY::load_generator_image()
{
    PGMIO_ASSERT(m_generator != NULL);
    PGMIO_ASSERT(m_element != NULL);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_ASSERT(device != NULL);
    // Taken as non-const because the mask switches change the CFF, MCU, CRAM and ERAM data in
    // place.
    PGMIO_BITFIELD* bitfield = m_element->get_bitfield();
    PGMIO_ASSERT(bitfield != NULL);

    m_generator->set_family_pcf(device->get_family_pcf());
    m_generator->set_pcf(device->get_pcf());
    // The settings have to be in place before initialize(), while the ERAM skipping and
    // phantom-bit switches are set after it by apply_settings_after_initialize. Keep each switch
    // on its side of the call.
    apply_generator_settings();
    // The result is kept and tested only at the end. A non-zero value does not stop the image from
    // being loaded, but it makes this method return false, and create_bitstream then never calls
    // generate().
    const int result = m_generator->initialize(true, false, true, nullptr);
    apply_settings_after_initialize();
    load_option_register(m_generator, bitfield, true);
    // One block takes two images: the CFF data and the MCU data both go into the IOCSR block and
    // are told apart by their image kind. A block the generator does not have is skipped without
    // an error.
    if (FBGEN_IBLOCK* block = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_IOCSR]))
    {
        mask_and_load(block, FBGEN_IMAGE_CFF, bitfield->get_cff_base_address(), bitfield->get_cff_bit_size(), "CFF");
        mask_and_load(block, FBGEN_IMAGE_MCU, bitfield->get_mcu_base_address(), bitfield->get_mcu_bit_size(), "MCU");
    }
    if (FBGEN_IBLOCK* block = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_CRAM]))
        mask_and_load(block, FBGEN_IMAGE_CRAM, bitfield->get_base_address(), bitfield->get_bit_size(), "CRAM");
    if (FBGEN_IBLOCK* block = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_ERAM]))
        mask_and_load(block, FBGEN_IMAGE_ERAM, bitfield->get_eram_base_address(), bitfield->get_eram_bit_size(), "ERAM");
    return result == 0;
}

bool PGMIO_FBGEN_PROXY::load_bit_access_image()
{
    // Without a bit-access object there is nothing to prepare. Returning true lets the main
    // generator carry on alone.
    if (m_bit_access == nullptr)
        return true;
    FBGEN_IGEN* gen = m_bit_access->m_generator;
    PGMIO_ASSERT(gen != NULL);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_ASSERT(device != NULL);
    const PGMIO_BITFIELD* bitfield = m_element->get_bitfield();
    PGMIO_ASSERT(bitfield != NULL);
    gen->set_family_pcf(device->get_family_pcf());
    gen->set_pcf(device->get_pcf());
    const int result = gen->initialize(true, true, true, nullptr);
    // This generator receives the option register but no CFF, MCU, CRAM or ERAM image. Its further
    // blocks are added one by one in apply_programmer_bits, as the records name them.
    load_option_register(gen, bitfield, false);
    return result == 0;
}

bool PGMIO_FBGEN_PROXY::apply_programmer_bits()
{
    if (m_bit_access == nullptr)
        return true;
    FBGEN_IGEN* gen = m_bit_access->m_generator;
    PGMIO_ASSERT(gen != NULL);
    // Copies the list of pointers, not the records, which stay with the bit-access object. Each
    // record is written twice, into the main generator's block and into the block of the same name
    // in the bit-access generator, so that both hold the same programmer bits.
    const std::vector<PGMIO_FBGEN_PROGRAMMER_BITS*> records = m_bit_access->m_programmer_bits;
    bool result = true;
    for (const PGMIO_FBGEN_PROGRAMMER_BITS* record : records)
    {
        // Stops before the next record once something has failed. A block missing from the main
        // generator still lets the current record reach the bit-access generator, whereas a failed
        // write to the main block leaves the loop at once.
        if (!result)
            break;
        FBGEN_IBLOCK* block = m_generator->get_block(record->m_block_name);
        if (block == nullptr)
            result = false;
        else
        {
            if (block->write_ob_field(record->m_ob_name, record->m_dyn_data_name, record->m_data, record->m_n_bits) != 0)
            {
                result = false;
                break;
            }
            block->update();
        }
        // Several records may name the same block. The map remembers the names already added, so
        // three records for one block lead to a single add_block call.
        if (m_bit_access->m_added_blocks.count(record->m_block_name) == 0)
        {
            gen->add_block(record->m_block_name);
            m_bit_access->m_added_blocks[record->m_block_name] = 1;
        }
        FBGEN_IBLOCK* dmyBlk = gen->get_block(record->m_block_name);
        if (dmyBlk == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("dmyBlk != NULL");
            return result;
        }
        if (dmyBlk->write_ob_field(record->m_ob_name, record->m_dyn_data_name, record->m_data, record->m_n_bits) != 0)
            result = false;
        dmyBlk->update();
    }
    return result;
}

void PGMIO_FBGEN_PROXY::apply_talkback_option_bits()
{
    // Handles what generate() reported back: injected CRAM faults and option bits the generator
    // wants changed. With neither present it returns before the lookup, so the option-bit block is
    // required only when there is something to do.
    FBGEN_MGR_TALKBACK* talkback = m_generator->get_mgr_talkback();
    if (talkback->cram_injected_faults.empty() && talkback->ob_updates.empty())
        return;
    FBGEN_IBLOCK* ob_block = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_OPTION_BITS]);
    PGMIO_ASSERT(ob_block != NULL);
    const std::string dyn_name = PGMIO_DYN_DATA_NAMES[k_dyn_data_option_bits];
    bool changed = false;
    if (!talkback->cram_injected_faults.empty())
    {
        // The three lists are walked in step by three iterators, and only the first one is tested
        // for its end. Unequal lengths would run the other two past theirs.
        PGMIO_ASSERT(m_generator->get_mgr_talkback()->cram_injected_faults.size() == m_generator->get_mgr_talkback()->cram_injected_bs_faults.size() && m_generator->get_mgr_talkback()->cram_injected_faults.size() == m_generator->get_mgr_talkback()->cram_injected_edcrc_faults.size());
        const std::string ob_name = PGMIO_OB_DATA_NAMES[70];
        // The switch is on unless configured otherwise, and then the one-bit field is set to 1.
        // When it is off nothing is written, and the message reports "default" instead.
        if (cfg_is_on("PGM_FI_UPDATE_COL_CRC_OB", true))
        {
            const std::uint32_t ob_size = ob_block->get_ob_field_bits(ob_name, dyn_name);
            PGMIO_ASSERT(ob_size == 1);
            const unsigned char one = 1;
            ob_block->write_ob_field(ob_name, dyn_name, &one, ob_size);
            pgmio_f2p_post(msg_WPGMIO_UPDATE_OPTION_BIT(ob_name, "1 (Disabled)"));
            changed = true;
        }
        else
            pgmio_f2p_post(msg_WPGMIO_UPDATE_OPTION_BIT(ob_name, "default"));
        auto bs_iter = talkback->cram_injected_bs_faults.begin();
        auto edcrc_iter = talkback->cram_injected_edcrc_faults.begin();
        for (auto iter = talkback->cram_injected_faults.begin(); iter != talkback->cram_injected_faults.end();
             ++iter, ++bs_iter, ++edcrc_iter)
        {
            // An entry needs its leading number and at least one bit after it. The matching
            // entries of the three lists must also be of equal length.
            PGMIO_ASSERT((*iter).size() > 1 && (*iter).size() == (*bs_iter).size() && (*iter).size() == (*edcrc_iter).size());
            pgmio_f2p_post(msg_WPGMIO_FAULT_INJECTION_INFO(static_cast<int>((*iter)[0]), join_bits(*iter),
                                                 static_cast<int>((*bs_iter)[0]), join_bits(*bs_iter),
                                                 static_cast<int>((*edcrc_iter)[0]), join_bits(*edcrc_iter)));
        }
        talkback->cram_injected_faults.clear();
    }
    while (!talkback->ob_updates.empty())
    {
        // Updates are applied from the front, so if two name the same option bit the later one
        // stands.
        const FBGEN_OB_UPDATE update = talkback->ob_updates.front();
        const std::string ob_name =
            static_cast<unsigned>(update.ob_type) < k_n_ob_data ? PGMIO_OB_DATA_NAMES[update.ob_type] : "";
        const std::uint32_t ob_size = ob_block->get_ob_field_bits(ob_name, dyn_name);
        if (ob_size != 0)
        {
            // An update carries 32 bits of value, spread over the four bytes below, so a wider
            // field could not be filled from it. The lowest byte goes first: 0x00000105 becomes 05
            // 01 00 00.
            PGMIO_ASSERT(ob_size <= 32);
            unsigned char value[4];
            for (int i = 0; i < 4; ++i)
                value[i] = static_cast<unsigned char>(update.value >> (8 * i));
            ob_block->write_ob_field(ob_name, dyn_name, value, ob_size);
            if (!update.quiet)
                pgmio_f2p_post(msg_WPGMIO_UPDATE_OPTION_BIT(ob_name, ASHERBYL::convert_dword_to_hex_string(update.value, 8, false)));
            changed = true;
        }
        // The entry is removed even if its field has no bits in this block. Otherwise the loop
        // would meet the same entry forever.
        talkback->ob_updates.pop_front();
    }
    // One update() covers all the writes above, and it is left out when no field was written. A
    // new write path in this method must set the changed flag too.
    if (changed)
        ob_block->update();
}

void PGMIO_FBGEN_PROXY::copy_talkback_to_element()
{
    // Must run after generate(), which fills these values. The talkback is reached through the
    // generator, which is deleted with this proxy, so the element needs its own copy of them.
    const FBGEN_MGR_TALKBACK* talkback = m_generator->get_mgr_talkback();
    m_element->set_pr_write_count(talkback->pr_write_count);
    m_element->set_pr_read_count(talkback->pr_read_count);
    m_element->set_cram_non_w4_frame_size(talkback->cram_non_w4_frame_size);
    m_element->set_cram_pr_fail_to_write_last_frame(talkback->fail_to_write_last_frame);
    m_element->set_bv_list_crc_value(talkback->bitstream_crc);
}

void PGMIO_FBGEN_PROXY::collect_generator_blocks()
{
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list = m_element->get_bv_list();
    PGMIO_ASSERT(bit_vector_list != NULL);
    const std::uint32_t n_blocks = m_generator->get_block_count();
    // The blocks are appended in the generator's order, and their frames in index order. A block
    // with three frames becomes three bit vectors, one without frames becomes a single vector
    // holding all its data, and each carries the block type it came from.
    for (std::uint32_t i = 0; i < n_blocks; ++i)
    {
        FBGEN_IBLOCK* block = m_generator->get_block_at(i);
        PGMIO_ASSERT(block != NULL);
        const int category = block->get_data_category();
        const PGMIO_BIT_VECTOR_TYPE type = category == 0                    ? PGMIO_CFF_FRAME
                                           : category == 1 || category == 2 ? PGMIO_CORE_FRAME
                                                                            : PGMIO_GENERAL_BV_FRAME;
        const std::uint32_t n_frames = block->get_frame_count();
        if (n_frames == 0)
        {
            // The byte count is widened before the multiplication. In 32 bits, 0x20000000 bytes
            // times 8 would wrap to 0 and give a vector far too small for the data copied into it.
            auto* vector = new PGMIO_BIT_VECTOR(std::uint64_t(block->get_data_bytes()) * 8, false, type);
            vector->set_fbgen_block_type(block->get_block_type());
            block->copy_data(vector->get_base_address());
            bit_vector_list->push_back(vector);
            continue;
        }
        for (std::uint32_t j = 0; j < n_frames; ++j)
        {
            auto* vector = new PGMIO_BIT_VECTOR(std::uint64_t(block->get_frame_bytes(j)) * 8, false, type);
            vector->set_fbgen_block_type(block->get_block_type());
            block->copy_frame(j, vector->get_base_address());
            bit_vector_list->push_back(vector);
        }
    }
}

void PGMIO_FBGEN_PROXY::collect_bitasm_data()
{
    const ZUR_UROICE* device = m_element->get_device();
    const PGM_JTAG_INFO* jtag = device->jtag_info();
    // A device without JTAG information is passed on with an ID code and mask of zero, so the
    // assembler call needs no case of its own.
    const PGM_IDCODE idcode = jtag != nullptr ? jtag->idcode(0) : PGM_IDCODE{0, 0};
    std::unique_ptr<std::vector<BITASM_DATA>> data(
        BITASM_MGR::create_bitstream(device->get_name(), device->get_pcf(), device->get_family_pcf(),
                                     m_element->get_path().fullpath(), idcode.m_idcode, idcode.m_mask));
    // Set before the result is looked at, so the mark stays on the element even if the assembler
    // delivers nothing.
    m_element->set_prevent_bitstream_recreation(true);
    if (!data)
        return;
    // The arrays are freed whatever happens below.
    std::vector<std::unique_ptr<unsigned char[]>> arrays;
    // Each array is taken over before the first vector is made. The copies below read through the
    // plain pointers in the entries, so the owning list must live until that loop has ended.
    for (const BITASM_DATA& entry : *data)
        arrays.emplace_back(entry.m_data);
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list = m_element->get_bv_list();
    PGMIO_ASSERT(bit_vector_list != NULL);
    // The position in this table is the assembler's data type, and the same number is added to
    // NPCF_BLOCK_CMF_DESCRIPTOR below. Type 2, for example, gives PGMIO_FPGA_MAIN_DESCRIPTOR and
    // the block type two places after the CMF descriptor. The four block types must stay
    // consecutive and in this order.
    static const PGMIO_BIT_VECTOR_TYPE k_types[4] = {PGMIO_CMF_DESCRIPTOR, PGMIO_IO_MAIN_DESCRIPTOR,
                                                     PGMIO_FPGA_MAIN_DESCRIPTOR, PGMIO_BITASM_DATA};
    for (const BITASM_DATA& entry : *data)
    {
        // Has to come before the table lookup, as the type is used directly as an index of a
        // four-entry array.
        if (entry.m_data_type < 0 || entry.m_data_type > 3)
            PGMIO_INTERNAL_ERROR("Unknown BITASM data type");
        auto* vector = new PGMIO_BIT_VECTOR(std::uint64_t(entry.m_n_bytes) * 8, false, k_types[entry.m_data_type]);
        vector->set_fbgen_block_type(NPCF_BLOCK_CMF_DESCRIPTOR + static_cast<unsigned>(entry.m_data_type));
        // An entry without bytes still produces an empty vector in the list, only the copy is
        // skipped.
        if (entry.m_n_bytes != 0)
            std::copy(entry.m_data, entry.m_data + entry.m_n_bytes, vector->get_base_address());
        bit_vector_list->push_back(vector);
    }
}

// ---------------------------------------------------------------------------------------------
// Generator settings
// ---------------------------------------------------------------------------------------------

void PGMIO_FBGEN_PROXY::apply_generator_settings()
{
    PGMIO_ASSERT(m_generator != NULL);
    FBGEN_MGR_SETTINGS* settings = m_generator->get_mgr_settings();
    settings->set_cram_to_zero = cfg_is_on("PGM_FBGEN_SET_CRAM_TO_ZERO", false);
    settings->clear_addr_reg = cfg_is_on("PGM_FBGEN_CLEAR_ADDR_REG", false);
    for (unsigned b = 0; b < k_n_blocks; ++b)
    {
        const std::string name = PGMIO_BLOCK_NAMES[b];
        // The names are built from the block table, so a new block gets its switches without
        // further code as long as k_n_blocks grows with the table. An index that is not configured
        // is passed on as -1.
        settings->start_frame_index[b] = cfg_get_int_value("PGM_FBGEN_" + name + "_START_FRAME_INDEX", -1);
        settings->end_frame_index[b] = cfg_get_int_value("PGM_FBGEN_" + name + "_END_FRAME_INDEX", -1);
    }
    for (unsigned b = 0; b < k_n_blocks; ++b)
        settings->skip_block[b] = cfg_is_on("PGM_FBGEN_SKIP_" + std::string(PGMIO_BLOCK_NAMES[b]) + "_BLOCK", false);
    settings->enforce_w4_segments = cfg_get_int_value("PGM_FBGEN_ENFORCE_W4_SEGMENTS", 0);
    settings->random_filler = cfg_get_int_value("PGM_FBGEN_RANDOM_FILLER", 0);
    settings->error_injection_location_format =
        static_cast<std::uint8_t>(cfg_get_int_value("FBGEN_ERROR_INJECTION_LOCATION_FORMAT", 0));
    // A malformed list comes back empty from parse_number_list, so one bad number drops all the
    // locations, not just that one.
    settings->fault_injection_locations = parse_number_list(cfg_get_value("PGM_FBGEN_FAULT_INJECTION_LOCATIONS"));
    settings->calculate_column_edcrc = cfg_is_on("FBGEN_CALCULATE_COLUMN_EDCRC", false);
    settings->error_correction_pattern =
        static_cast<std::uint8_t>(cfg_get_int_value("FBGEN_CALCULATE_ERROR_CORRECTION_PATTERN", 0));
    // Empties the update queue before the run, so that apply_talkback_option_bits sees only what
    // is reported from here on.
    m_generator->get_mgr_talkback()->ob_updates.clear();
}

void PGMIO_FBGEN_PROXY::apply_settings_after_initialize()
{
    FBGEN_MGR_SETTINGS* settings = m_generator->get_mgr_settings();
    const PGMIO_BITFIELD* bitfield = m_element->get_bitfield();
    // Skipping is turned on by itself when the image is in one of the single-image modes, the
    // element allows it and the disable switch is off. In all other cases the enable switch alone
    // decides, so it still turns skipping on when the disable switch is set.
    if (is_single_image_mode(bitfield) && m_element->get_skip_eram_if_necessary() &&
        !cfg_is_on("PGM_DISABLE_ERAM_FRAME_SKIPPING", false))
        settings->eram_frame_skipping = true;
    else
        settings->eram_frame_skipping = cfg_is_on("PGM_ENABLE_ERAM_FRAME_SKIPPING", false);
    settings->cram_skip_phantombit_edcec_check = cfg_is_on("PGM_FBGEN_CRAM_SKIP_PHANTOMBIT_EDCEC_CHECK", false);
}

std::vector<std::uint32_t> PGMIO_FBGEN_PROXY::parse_number_list(const std::string& text)
{
    std::vector<std::uint32_t> list;
    // Each number needs a sign on both sides. "@3@7@" gives 3 and 7, "@3@7" gives only 3 because
    // the last field is not closed, and text before the first sign is ignored.
    std::size_t a = text.find('@');
    if (a == std::string::npos)
        return list;
    for (;;)
    {
        const std::size_t b = text.find('@', a + 1);
        if (b == std::string::npos)
            return list;
        const std::string field = gen_remove_leading_and_trailing_white_spaces(text.substr(a + 1, b - a - 1));
        bool ok = false;
        const std::uint32_t value = field.empty() ? 0 : ASHERBYL::convert_string_to_dword(field, false, &ok);
        if (field.empty() || !ok)
        {
            // Numbers already read are dropped as well: "@3@x@" gives an empty list, not one
            // holding 3. The mask methods treat an empty list as no mask, so a typing error cannot
            // apply half of one.
            list.clear();
            return list;
        }
        list.push_back(value);
        // The closing sign of this field is the opening sign of the next, so neighbouring numbers
        // share a single one.
        a = b;
    }
}

namespace
{
// Clears the bits of `data` that are (mask-off) or are not (keep) inside.
template <class INSIDE>
void clear_bits(unsigned char* data, std::uint32_t width, bool mask_off, INSIDE inside)
{
    for (std::uint32_t k = 0; k < width; ++k)
        if (inside(k) == mask_off)
            data[k / 8] = static_cast<unsigned char>(data[k / 8] & ~(1u << (k % 8)));
}
}  // namespace

void PGMIO_FBGEN_PROXY::mask_block_ranges(unsigned char* data, std::uint32_t width, const std::string& prefix,
                                          const std::string& word)
{
    const std::string key = prefix + "_" + word;
    if (data == nullptr || width == 0)
        return;
    // The configured size must equal the real one, which keeps a mask written for another device
    // from being applied. A missing size reads as 0 and never matches, as width is not 0 here.
    // Comparing in 64 bits keeps -1 from matching 0xFFFFFFFF.
    if (static_cast<std::int64_t>(cfg_get_int_value(key + "_DATA_SIZE", 0)) != static_cast<std::int64_t>(width))
        return;
    const std::vector<std::uint32_t> list = parse_number_list(cfg_get_value(key + "_DATA"));
    if (list.empty() || list.size() % 2 != 0)
        return;
    // All pairs are checked before the first bit is cleared, so a bad pair leaves the data
    // untouched. Both ends are inclusive: with a width of 16, "@0@3@8@9@" covers bits 0 to 3 and 8
    // to 9, so mask-off clears 6 bits and keep mode clears the other 10.
    for (std::size_t i = 0; i < list.size(); i += 2)
        if (!(list[i] <= list[i + 1] && list[i + 1] < width))
            return;
    const bool mask_off = cfg_is_on(key + "_MASKOFF", false);
    clear_bits(data, width, mask_off, [&](std::uint32_t k) {
        for (std::size_t i = 0; i < list.size(); i += 2)
            if (list[i] <= k && k <= list[i + 1])
                return true;
        return false;
    });
}

void PGMIO_FBGEN_PROXY::mask_block_rectangles(unsigned char* data, std::uint32_t width, const std::string& prefix,
                                              const std::string& word)
{
    const std::string key = prefix + "_" + word;
    if (data == nullptr || width == 0)
        return;
    const int c = cfg_get_int_value(key + "_DATA_COL_SIZE", 0);
    const int r = cfg_get_int_value(key + "_DATA_ROW_SIZE", 0);
    // The product is formed in 64 bits because it could wrap in 32: 65537 times 65536 would come
    // out as 65536 and match a far smaller image. The sign test comes first, as a negative size
    // would turn into a huge unsigned one.
    if (c <= 0 || r <= 0 || std::uint64_t(c) * std::uint64_t(r) != width)
        return;
    const std::uint32_t cols = static_cast<std::uint32_t>(c), rows = static_cast<std::uint32_t>(r);
    const std::vector<std::uint32_t> list = parse_number_list(cfg_get_value(key + "_DATA"));
    if (list.empty() || list.size() % 4 != 0)
        return;
    // Four numbers make a rectangle: first column, first row, last column, last row, with both
    // corners included. Columns are checked against cols and rows against rows, so swapping a pair
    // can switch off the whole mask.
    for (std::size_t i = 0; i < list.size(); i += 4)
        if (!(list[i] <= list[i + 2] && list[i + 2] < cols && list[i + 1] <= list[i + 3] && list[i + 3] < rows))
            return;
    const bool col_addressing = cfg_is_on("PGM_SOF_" + word + "_DATA_IN_COL_ADDRESSING", false);
    const bool mask_off = cfg_is_on(key + "_MASKOFF", false);
    clear_bits(data, width, mask_off, [&](std::uint32_t k) {
        // Turns the bit number into a position. With 4 columns and 3 rows, bit 7 is column 3, row
        // 1 when the bits run along the rows, but column 2, row 1 when they run down the columns.
        const std::uint32_t column = col_addressing ? k / rows : k % cols;
        const std::uint32_t row = col_addressing ? k % rows : k / cols;
        for (std::size_t i = 0; i < list.size(); i += 4)
            if (list[i] <= column && column <= list[i + 2] && list[i + 1] <= row && row <= list[i + 3])
                return true;
        return false;
    });
}

// ---------------------------------------------------------------------------------------------
// INI overrides
// ---------------------------------------------------------------------------------------------

void PGMIO_FBGEN_PROXY::apply_ini_option_bits()
{
    // The two calls differ in their fourth argument, and either one being on is enough. If both
    // are off, no override key is read at all.
    if (!ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, false, nullptr, nullptr) &&
        !ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, true, nullptr, nullptr))
        return;
    FBGEN_IBLOCK* ob_block = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_OPTION_BITS]);
    PGMIO_ASSERT(ob_block != NULL);
    std::string dyn_name;
    if (!NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_DYN_DATA, k_dyn_data_option_bits, &dyn_name))
        PGMIO_INTERNAL_ERROR("NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_DYN_DATA, NPCF_DYN_DATA_OPTION_BITS, &dyn_name)");
    bool changed = false;
    for (unsigned i = 0; i < k_n_ob_data; ++i)
    {
        const std::string key = std::string(PGMIO_FBGEN_OB_PREFIX) + "_" + PGMIO_OB_DATA_NAMES[i] + "_OB";
        const std::string text = ASHERBYL_INI::get_general_ini(key, false, false);
        if (text.empty())
            continue;
        // The key is built from the local name table, but the block is addressed by the name
        // NPCF_MANAGER returns for the same index. Both must therefore list the option bits in the
        // same order.
        std::string ob_name;
        if (!NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_OB_DATA, i, &ob_name))
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_OB_DATA, i, &ob_name)");
            // Ends the search but does not return, so fields already written still get their
            // update() below.
            break;
        }
        const std::uint32_t width = ob_block->get_ob_field_bits(ob_name, dyn_name);
        // A field this block does not have, or one of unreasonable size, is passed over, and the
        // remaining keys are still read.
        if (width == 0 || width > k_max_field_bits)
            continue;
        const std::vector<unsigned char> bytes = override_bytes(text, width);
        if (bytes.empty())
            continue;
        ob_block->write_ob_field(ob_name, dyn_name, bytes.data(), width);
        pgmio_f2p_post(msg_WPGMIO_UPDATE_OPTION_BIT(ob_name, text));
        changed = true;
    }
    if (changed)
        ob_block->update();
}

void PGMIO_FBGEN_PROXY::apply_ini_emode_data()
{
    FBGEN_IBLOCK* emode1 = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_EMODE1]);
    FBGEN_IBLOCK* emode2 = m_generator->get_block(PGMIO_BLOCK_NAMES[NPCF_BLOCK_EMODE2]);
    // Both blocks must exist. With only one of them present neither is changed, so the two cannot
    // end up with different overrides.
    if (emode1 == nullptr || emode2 == nullptr)
        return;
    for (unsigned i = 0; i < k_n_dyn_data; ++i)
    {
        const std::string text = cfg_get_value("WRITE_" + std::string(PGMIO_DYN_DATA_NAMES[i]));
        if (text.empty())
            continue;
        std::string dyn_name;
        if (!NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_DYN_DATA, i, &dyn_name))
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_DYN_DATA, i, &dyn_name)");
            break;
        }
        // The width is taken from the first block and used for both writes, so a group must be
        // equally wide in the two blocks. One key changes both, there is none for a single block.
        const std::uint32_t width = emode1->get_field_bits(dyn_name);
        if (width == 0 || width > k_max_field_bits)
            continue;
        const std::vector<unsigned char> bytes = override_bytes(text, width);
        if (bytes.empty())
            continue;
        emode1->write_field(dyn_name, bytes.data(), 0, width);
        emode2->write_field(dyn_name, bytes.data(), 0, width);
    }
}
