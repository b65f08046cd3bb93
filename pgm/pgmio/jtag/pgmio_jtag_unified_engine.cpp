// The unified programming engine's side of a JAM 2.0 program: API bookkeeping, the API
// template filter, the generated sections and the array literals.
#include "pgmio_jtag_unified_engine.h"

#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "fio.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmalgo.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jtag_info.h"
#include "pgmio_f2p.h"
#include "suite_file_read.h"
#include "zur_uroice.h"
#include "pgmio_jam.h"
#include "pgmio_msg.h"
#include "pgmio_jam_internal.h"
#include "pgmio_stapl_array.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <memory>

namespace {

// Pairs the long name of an API procedure with the short name that stands for it in the generated
// program.
struct API_NAME
{
    const char* name;
    const char* short_name;
};

// An API passed to add_apis needs a row here under its prefixed name. Without one, find_api_jstr
// reports the gap and gives an empty string, which jam2_gen_proc_list and jam2_gen_proc_sub would
// write into their lists as an empty entry.
const API_NAME API_NAMES[] = {
    {"DO_UNI_API_ACCESS_DR", "J32"},
    {"DO_UNI_API_ACCESS_IR", "J23"},
    {"DO_UNI_API_INIT_DR_BUFFER", "J24"},
    {"DO_UNI_API_SCAN_COMMAND", "J47"},
    {"DO_UNI_API_SCAN_PROGRESS_CHAIN", "J77"},
    {"DO_UNI_API_SCAN_RESPONSE", "J53"},
    {"DO_UNI_API_SDM2MM_READ", "J95"},
    {"DO_UNI_API_SDM2MM_WRITE", "J91"},
    {"DO_UNI_API_SEND_PACKET", "J46"},
    {"DO_UNI_API_SEND_W10_PROGRAM_DATA", "J79"},
    {"UNKNOWN", "UNKNOWN"},
};

// m_apis holds names without a prefix, such as SEND_PACKET. This prefix turns that into the
// procedure name DO_UNI_API_SEND_PACKET. The two prefixes below give the words match_api looks for
// in the template: USE_UNI_API_DATA_SEND_PACKET for declarations and USE_UNI_API_SEND_PACKET for
// procedures.
const char API_PREFIX[] = "DO_UNI_API_";
const char USE_API[] = "USE_UNI_API_";
const char USE_API_DATA[] = "USE_UNI_API_DATA_";
// These two are whole words with no API name after them. They select template text that is kept as
// soon as one API is in use.
const char USE_COMMON_API[] = "USE_UNI_COMMON_API";
const char USE_COMMON_API_DATA[] = "USE_UNI_COMMON_API_DATA";

std::string api_template_path()
{
    return pgmio_jam_template_dir() + "/jam2_api.jam";
}

// An action PROGRAM gets the procedure DO_UNI_ACT_PROGRAM, which raises the flag
// BOOL_DO_UNI_ACT_PROGRAM. The main procedure tests that flag before it calls the algorithm. The
// output carries the registered short names of both.
const char ACT_PREFIX[] = "DO_UNI_ACT_";
const char ACT_FLAG_PREFIX[] = "BOOL_DO_UNI_ACT_";

// Different sections ask for the same long name, jam2_gen_act and jam2_gen_proc_sub for instance,
// and rely on getting the same short name back. Otherwise an ACTION line would name a procedure
// that is not defined.
std::string short_name_of(const std::string& name)
{
    return PGMALGO_DYN_JSTR::get_instance().register_jstr(name, false, false);
}

}  // namespace

// m_out stays null until jam2_setup stores the stream, and the section writers depend on it. The
// SVF path takes its stream as an argument instead.
PGMIO_JTAG_UNI_ENGINE::PGMIO_JTAG_UNI_ENGINE()
    : m_out(nullptr), m_compress(true), m_conversion_mode(SVF_JAM_2), m_action_mask(0)
{
}

// The three lists own what they hold. An element's m_bitstream merely points into memory owned by
// one of the other two lists, so it must not be freed through the element.
PGMIO_JTAG_UNI_ENGINE::~PGMIO_JTAG_UNI_ENGINE()
{
    for (PGMALGO_ELEMENT* element : m_algo_elements)
        delete element;
    for (PGMIO_BIT_VECTOR* vector : m_bitstreams)
        delete vector;
    for (unsigned char* buffer : m_emulation_buffers)
        delete[] buffer;
}

// Builds the algorithm element for one device of the chain and appends it, so the order of calls
// fixes the device positions. The engine keeps ownership, and the returned pointer is valid as
// long as the engine lives.
PGMALGO_ELEMENT* PGMIO_JTAG_UNI_ENGINE::create_pgmalgo_element(PGM_CHAIN_ELEMENT* element, unsigned mask, bool no_keys)
{
    if (element == nullptr || element->get_device() == nullptr)
        PGMIO_INTERNAL_ERROR("element");
    const ZUR_UROICE* device = element->get_device();
    PGMALGO_JTAG_INFO info;
    if (const PGM_JTAG_INFO* jtag = device->jtag_info())
    {
        info.m_ir_length = jtag->ir_length();
        for (unsigned long i = 0; i < jtag->n_idcodes(); ++i)
        {
            const PGM_IDCODE id = jtag->idcode(static_cast<unsigned>(i));
            info.add_idcode(id.m_idcode, id.m_mask, false);
        }
    }
    // Owned here until appended, so that a fatal report on the way frees it.
    std::unique_ptr<PGMALGO_ELEMENT> owned(new PGMALGO_ELEMENT(device->get_user_family_type(), device->get_die_type(),
                                                               info, m_algo_elements.size(), 0, nullptr));
    PGMALGO_ELEMENT* algo_element = owned.get();
    if (!no_keys && cfg_is_on("pgm_xq_enable", false) && get_operation_keys(algo_element, element, mask))
    {
        for (const auto& [key, type] : algo_element->get_engine_key_to_type_map())
        {
            pgmio_debug_print("UNI_ENGINE: \t+ %s (%s)", key.c_str(),
                              PGMALGO_STRING::get_engine_type_name(type).c_str());
            const std::uint32_t flags = PGMALGO::get_algo_db_info(key).m_flags;
            // A bitstream is attached for an SDM key whose database flags have bit 31 clear and
            // bit 30 set: 0x40000001 qualifies, 0xC0000000 does not. If a second key qualifies,
            // the element points to the newer data and the earlier buffer stays in the engine's
            // list until destruction.
            if (!(flags & 0x80000000u) && (flags & 0x40000000u) && type == PGMALGO_ENGINE_SDM)
            {
                // A failure has already been reported by attach_bitstream. It ends the search for
                // data, but the element is still appended with its keys.
                if (!attach_bitstream(algo_element, element, flags))
                    break;
            }
        }
    }
    // The append comes before the release, so if push_back throws, the unique_ptr still frees the
    // element.
    m_algo_elements.push_back(algo_element);
    owned.release();
    return algo_element;
}

// Refills the element's key map from the kind of file and the devices attached to it. An element
// that meets none of the conditions ends with an empty map, which still counts as success and
// makes the later loops over keys pass it by.
bool PGMIO_JTAG_UNI_ENGINE::get_operation_keys(PGMALGO_ELEMENT* algo_element, PGM_CHAIN_ELEMENT* element,
                                               unsigned mask)
{
    auto* keys = &algo_element->get_engine_key_to_type_map();
    keys->clear();
    const int family = static_cast<int>(element->get_device()->get_user_family_type());
    // The range check keeps the cast to the enumeration within 1 to 61. Outside it, or when there
    // is no debug string, the keys are built for GENERIC.
    const char* debug = (family >= 1 && family <= 61) ? dstr_get_debug_string(static_cast<DEV_FAMILY_ENUM>(family))
                                                      : nullptr;
    const std::string word = debug != nullptr ? debug : "GENERIC";
    // The device at the configured position gets test keys and nothing else. The default of -1
    // matches no position in the chain.
    if (cfg_get_int_value("pgm_uni_engine_test_device_pos", -1) == static_cast<int>(algo_element->m_position))
    {
        PGMALGO::gen_operation_keys(1, "GENERIC:" + PGMALGO_STRING::get_engine_type_name(PGMALGO_ENGINE_TEST) + ":",
                                    PGMALGO_ENGINE_TEST, keys);
        return true;
    }
    const std::string sof = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT);
    const std::string path = element->get_path().fullpath();
    const std::size_t dot = path.rfind('.');
    // The dot must lie in the last path component: for "a.sof/data" a slash follows the dot, so
    // the path counts as having no extension. The comparison includes the dot itself.
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
        gen_stricmp(path.substr(dot).c_str(), sof.c_str()) == 0)
    {
        pgmio_debug_print("root mask = 0x%08x, file = %s", 1u, path.c_str());
        PGMALGO::gen_operation_keys(1, word + ":" + PGMALGO_STRING::get_engine_type_name(PGMALGO_ENGINE_SDM) + ":",
                                    PGMALGO_ENGINE_SDM, keys);
    }
    const ZUR_UROICE* secondary = element->get_sec_device(0);
    // The caller's mask matters here alone, as the SOF keys above use 1 whatever was passed. An
    // element can meet both conditions, and then both calls work on the same map.
    if (element->get_n_children(4) > 0 && secondary != nullptr &&
        static_cast<int>(secondary->get_user_family_type()) == 10)
    {
        pgmio_debug_print("qspi mask = 0x%08x, file = %s", mask, path.c_str());
        PGMALGO::gen_operation_keys(mask, word + ":" + PGMALGO_STRING::get_engine_type_name(PGMALGO_ENGINE_QSPI) + ":",
                                    PGMALGO_ENGINE_QSPI, keys);
    }
    return true;
}

void PGMIO_JTAG_UNI_ENGINE::trace_bitstream(const PGMALGO_ELEMENT* algo_element) const
{
    pgmio_debug_print("UNI_ENGINE: JAM/SVF: element bv_list size %d", static_cast<int>(m_bitstreams.size()));
    pgmio_debug_print("UNI_ENGINE: JAM/SVF: element bv n_bytes   %d", static_cast<int>(algo_element->m_bitstream_bytes));
    // The address is cut to its low 32 bits, which serves the trace and must not be used to find
    // the data.
    pgmio_debug_print("UNI_ENGINE: JAM/SVF: element bv addr      0x%08x",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(algo_element->m_bitstream)));
}

// Gives the element its configuration data. An emulated bitstream takes precedence if one is
// delivered; otherwise the data are built from the chain element's own files. Either way the
// memory goes into a list of the engine before the element points to it.
bool PGMIO_JTAG_UNI_ENGINE::attach_bitstream(PGMALGO_ELEMENT* algo_element, PGM_CHAIN_ELEMENT* element,
                                             std::uint32_t flags)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    PGMALGO::create_emu_bitstream(&data, &length);
    // The upper limit is there because m_bitstream_bytes has 32 bits; a longer buffer would be
    // recorded with a truncated length.
    if (data != nullptr && length > 0 && length <= 0xFFFFFFFFul)
    {
        m_emulation_buffers.push_back(data);
        algo_element->m_bitstream = data;
        algo_element->m_bitstream_bytes = static_cast<std::uint32_t>(length);
        algo_element->m_db_flags = flags;
        trace_bitstream(algo_element);
        return true;
    }
    // This point is reached with a null, empty or oversized buffer, and delete[] accepts null.
    delete[] data;
    const PGMIO_DEVICE_INFO* info = element->get_device()->get_info();
    bool status = true;
    PGMIO_BIT_VECTOR* vector = PGMIO_F2P::create_concatenated_bitstream(
        element, &status, true, true, info != nullptr ? info->jtag_configuration_prepad_bits : 0,
        PGMIO_CONFIG_SCHEME(0));
    if (!status || vector == nullptr)
    {
        delete vector;
        PGMIO_INTERNAL_ERROR_NON_FATAL("status && bit_vector");
        return false;
    }
    // The element counts whole bytes, so a remainder would be lost in the division below: 20 bits
    // would become 2 bytes and drop the last 4 bits. The vector is not in the list yet, so it has
    // to be deleted before the fatal report.
    if (vector->get_bit_size() % 8)
    {
        delete vector;
        PGMIO_INTERNAL_ERROR("!(bit_vector->get_bit_size() % 8)");
    }
    m_bitstreams.push_back(vector);
    algo_element->m_bitstream = vector->get_base_address();
    algo_element->m_bitstream_bytes = vector->get_bit_size() / 8;
    algo_element->m_db_flags = flags;
    trace_bitstream(algo_element);
    return true;
}

// Records one algorithm run for jam2_setup. With has_parent set, the entry is a child: it stands
// for another device that uses an algorithm already generated, and the section writers skip it.
// Without has_parent, the parent index is ignored.
void PGMIO_JTAG_UNI_ENGINE::add_jam_element(std::size_t parent, bool has_parent, PGMALGO_ELEMENT* algo_element,
                                            const std::string& object_name, const std::string& short_name,
                                            const std::string& action, std::string algorithm_text)
{
    if (algo_element == nullptr)
        PGMIO_INTERNAL_ERROR("algo_element");
    PGMIO_JTAG_UNI_ENGINE_ELEMENT element(algo_element);
    element.m_object_name = object_name;
    element.m_object_short_name = short_name;
    element.m_action_name = action;
    element.m_algorithm_text = std::move(algorithm_text);
    element.m_child = has_parent;
    // The configure action is marked because it gets no ACTION line, flag or action procedure of
    // its own; jam2_gen_proc_main ties it to V101 instead.
    if (action == "CONFIGURE")
    {
        element.m_configure = 1;
        m_action_mask |= 1;
    }
    m_jam_elements.push_back(element);
    // The parent is addressed by index after the push_back, since growth of the vector may move
    // the elements and would invalidate a reference taken earlier.
    if (has_parent)
        m_jam_elements[parent].m_children.push_back(m_jam_elements.size() - 1);
}

// Children are stored with an empty object name, so a key that is not empty finds the entry
// holding the generated text. The result is npos if there is none.
std::size_t PGMIO_JTAG_UNI_ENGINE::find_jam_element(const std::string& name) const
{
    for (std::size_t i = 0; i < m_jam_elements.size(); ++i)
    {
        if (m_jam_elements[i].m_object_name == name)
            return i;
    }
    return std::string::npos;
}

void PGMIO_JTAG_UNI_ENGINE::trace_element(std::size_t index) const
{
    pgmio_debug_print("UNI_ENGINE: element[%d] engine_key size %d", static_cast<int>(index),
                      static_cast<int>(m_algo_elements[index]->get_engine_key_to_type_map().size()));
}

// Runs each key of each device and lets the algorithm write straight to the stream. Unlike
// jam2_setup, it generates a key again for every device that has it. The first failure ends the
// run, and what was written before it stays in the stream.
bool PGMIO_JTAG_UNI_ENGINE::svf_create_vectors(std::ostream* out, long value)
{
    if (out == nullptr)
        PGMIO_INTERNAL_ERROR("outfp");
    pgmio_debug_print("UNI_ENGINE: create_vectors");
    for (std::size_t i = 0; i < m_algo_elements.size(); ++i)
    {
        trace_element(i);
        for (const auto& [key, type] : m_algo_elements[i]->get_engine_key_to_type_map())
        {
            pgmio_debug_print("UNI_ENGINE: \t+ %s (%s)", key.c_str(),
                              PGMALGO_STRING::get_engine_type_name(type).c_str());
            std::unique_ptr<PGMALGO> algo(PGMALGO::create_algo_object(key, &m_algo_elements, i, nullptr, type,
                                                                      PGMALGO_API_SVF, nullptr, nullptr, value, out));
            if (!algo)
            {
                // The library has no algorithm for a key it gave: its data are incomplete.
                PGMIO_INTERNAL_ERROR_NON_FATAL("algo");
                return false;
            }
            if (!algo->generate())
                return false;
        }
    }
    return true;
}

// Collects the APIs in use without duplicates and in order of arrival. They must be known before
// jam2_setup_files filters the template: an API added later would be listed as a procedure, but
// its text would be absent.
void PGMIO_JTAG_UNI_ENGINE::add_apis(const std::vector<std::string>* apis)
{
    if (apis == nullptr)
        return;
    for (const std::string& api : *apis)
    {
        if (std::find(m_apis.begin(), m_apis.end(), api) == m_apis.end())
            m_apis.push_back(api);
    }
}

// Copies n bits, counted from the lowest bit of each byte, and moves both positions on by n. With
// destination position 3, source position 0 and n 13, five single bits bring the positions to 8
// and 5; the remaining 8 bits form one byte from in[0] >> 5 and in[1] << 3. The ranges must not
// overlap, and destination bits outside the range keep their values.
unsigned long PGMIO_JTAG_UNI_ENGINE::copy_bits(char* destination, unsigned long* destination_position,
                                               const char* source, unsigned long* source_position, unsigned long n)
{
    auto* dst = reinterpret_cast<unsigned char*>(destination);
    const auto* src = reinterpret_cast<const unsigned char*>(source);
    unsigned long d = *destination_position;
    unsigned long s = *source_position;
    unsigned long left = n;
    // Bit by bit up to a destination byte boundary, then whole destination bytes.
    while (left > 0 && (d & 7) != 0)
    {
        const unsigned bit = (src[s >> 3] >> (s & 7)) & 1u;
        dst[d >> 3] = static_cast<unsigned char>((dst[d >> 3] & ~(1u << (d & 7))) | (bit << (d & 7)));
        ++d;
        ++s;
        --left;
    }
    const unsigned shift = s & 7;
    unsigned char* out = dst + (d >> 3);
    const unsigned char* in = src + (s >> 3);
    const unsigned long n_bytes = left >> 3;
    // Here the destination is at a byte boundary or no bits are left. If the source is aligned
    // too, a plain copy will do.
    if (shift == 0)
    {
        std::memcpy(out, in, n_bytes);
    }
    else
    {
        // Eight destination bytes at a time from nine source bytes.
        unsigned long i = 0;
        for (; i + 8 <= n_bytes; i += 8)
        {
            std::uint64_t word;
            // Going through memcpy avoids unaligned access. The shifts below take the first byte
            // in memory as the lowest of the word, which holds on a little-endian machine.
            std::memcpy(&word, in + i, 8);
            const std::uint64_t next = in[i + 8];
            // The shift is 1 to 7 here, so 64 - shift is a valid count. The ninth source byte
            // supplies the top bits of the word and is one the copy really needs, so nothing is
            // read past the source range.
            word = (word >> shift) | (next << (64 - shift));
            std::memcpy(out + i, &word, 8);
        }
        for (; i < n_bytes; ++i)
            out[i] = static_cast<unsigned char>((in[i] >> shift) | (in[i + 1] << (8 - shift)));
    }
    d += n_bytes * 8;
    s += n_bytes * 8;
    left -= n_bytes * 8;
    // At most 7 bits remain. They are merged singly so that the upper bits of the last destination
    // byte survive.
    while (left > 0)
    {
        const unsigned bit = (src[s >> 3] >> (s & 7)) & 1u;
        dst[d >> 3] = static_cast<unsigned char>((dst[d >> 3] & ~(1u << (d & 7))) | (bit << (d & 7)));
        ++d;
        ++s;
        --left;
    }
    *destination_position = d;
    *source_position = s;
    return n;
}

// Grows the buffer to the given size, keeping its content and zeroing the new part. It does not
// shrink, and a size of 0 leaves a null buffer null. If memory runs out, the old buffer and its
// length remain valid and still belong to the caller.
bool PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(char** buffer, unsigned* length, unsigned size)
{
    if (*length >= size)
        return true;
    char* grown = new (std::nothrow) char[size]();
    if (grown == nullptr)
        return false;
    if (*buffer != nullptr && *length > 0)
        std::memcpy(grown, *buffer, *length);
    delete[] *buffer;
    *buffer = grown;
    *length = size;
    return true;
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_apl_write_buffer(const std::string& name, const unsigned char* data,
                                                  std::uint32_t n_bits)
{
    PGMIO_ASSERT(m_out != nullptr);
    // The sum is taken in 64 bits because it would wrap in 32: for 0xFFFFFFFF bits the result is
    // 0x20000000 bytes, where 32-bit arithmetic would give 0.
    const std::uint32_t n_bytes = static_cast<std::uint32_t>((std::uint64_t(n_bits) + 7) / 8);
    if (m_compress && n_bytes < 128)
    {
        if (m_conversion_mode != SVF_JAM_2 && m_conversion_mode != SVF_JBC_2)
            PGMIO_INTERNAL_ERROR("(m_conversion_mode == SVF_JAM_2) || (m_conversion_mode == SVF_JBC_2)");
        if (data == nullptr)
            PGMIO_INTERNAL_ERROR("in_data != NULL");
    }
    return pgmio_stapl_write_array(*m_out, name, data, n_bits, m_compress, m_conversion_mode);
}

// First step of the JAM path: stores the output settings, generates each algorithm into memory and
// filters the API template. Nothing is written to the stream here. The section writers need the
// list this call builds, and calling it again would add to that list.
bool PGMIO_JTAG_UNI_ENGINE::jam2_setup(std::ostream* out, std::uint32_t mode, bool compress)
{
    if (out == nullptr)
        PGMIO_INTERNAL_ERROR("outfp");
    m_out = out;
    m_conversion_mode = mode;
    m_compress = compress;
    pgmio_debug_print("UNI_ENGINE: setup");
    for (std::size_t i = 0; i < m_algo_elements.size(); ++i)
    {
        trace_element(i);
        for (const auto& [key, type] : m_algo_elements[i]->get_engine_key_to_type_map())
        {
            pgmio_debug_print("UNI_ENGINE: \t+ %s (%s)", key.c_str(),
                              PGMALGO_STRING::get_engine_type_name(type).c_str());
            // An algorithm is generated once, for the first device that has its key. Later devices
            // with the same key are linked to it as children with empty names and text.
            const std::size_t existing = find_jam_element(key);
            if (existing != std::string::npos)
            {
                add_jam_element(existing, true, m_algo_elements[i], "", "", "", "");
                continue;
            }
            // The procedure's text is kept until the sections are written.
            std::ostringstream text;
            std::unique_ptr<PGMALGO> algo(PGMALGO::create_algo_object(key, &m_algo_elements, i, nullptr, type,
                                                                      PGMALGO_API_JAM, nullptr, nullptr, 0, &text));
            if (!algo)
            {
                PGMIO_INTERNAL_ERROR_NON_FATAL("algo");
                jam2_setup_files();
                return false;
            }
            const bool generated = algo->generate();
            pgmio_debug_print("Write algo %s", key.c_str());
            // The string stream is checked as well, so text cut short by a failed write is not
            // kept as a complete procedure.
            if (!generated || !text)
                return false;
            add_jam_element(0, false, m_algo_elements[i], algo->get_object_name(), algo->get_object_jstr(),
                            algo->get_action_name(), std::move(text).str());
        }
    }
    return jam2_setup_files();
}

// Splits the API template into the declarations and procedures of the APIs in use and keeps both
// until their sections are written. The strings are assigned after the whole template has passed
// the filter, so a failure leaves them empty instead of partly filled.
bool PGMIO_JTAG_UNI_ENGINE::jam2_setup_files()
{
    if (m_apis.empty())
        return true;
    m_api_data_text.clear();
    m_api_proc_text.clear();
    std::ostringstream data_out;
    std::ostringstream proc_out;
    const std::string path = api_template_path();
    SUITE_FILE_ISTREAM in(path);
    if (!in)
        return true;  // no API template: both files stay empty
    if (!jam2_filter_api(in, data_out, proc_out))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path));
        return false;
    }
    m_api_data_text = std::move(data_out).str();
    m_api_proc_text = std::move(proc_out).str();
    return true;
}

// The comparison is exact, and data chooses between the declaration words and the procedure words.
// The common word matches whenever at least one API is in use, whichever it is.
bool PGMIO_JTAG_UNI_ENGINE::match_api(const std::string& word, bool data) const
{
    if (m_apis.empty())
        return false;
    for (const std::string& api : m_apis)
    {
        if (word == (data ? USE_API_DATA : USE_API) + api)
            return true;
    }
    return word == (data ? USE_COMMON_API_DATA : USE_COMMON_API);
}

// Looks for the first word of the condition that names an API in use and ignores how the words are
// combined. The declaration form is tried first, so at most one of the two results is true. If no
// word matches, both are false and the block is dropped.
bool PGMIO_JTAG_UNI_ENGINE::jam2_process_api_if(const std::string& line, bool* data, bool* procedure) const
{
    *data = false;
    *procedure = false;
    for (const std::string& word : pgmio_jam_condition_words(line))
    {
        *data = match_api(word, true);
        if (!*data)
            *procedure = match_api(word, false);
        if (*data || *procedure)
            break;
    }
    return true;
}

// Sends the lines of each selected #IF block to one of the two streams and drops those outside.
// Blocks do not nest: a further #IF replaces the current choice, and an #ENDIF clears it.
bool PGMIO_JTAG_UNI_ENGINE::jam2_filter_api(std::istream& in, std::ostream& data_out, std::ostream& procedure_out)
{
    bool data = false;
    bool procedure = false;
    std::string line;
    while (std::getline(in, line))
    {
        // Without this, a template with CR LF line ends would fail, because "#ENDIF" followed by a
        // carriage return matches no statement.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string first_word = line.substr(0, line.find(' '));
        if (first_word == "#IF")
            jam2_process_api_if(line, &data, &procedure);
        else if (first_word == "#ENDIF")
            data = procedure = false;
        else if (first_word == "#JSTR")
            continue;
        else if (!first_word.empty() && first_word[0] == '#')
            return false;  // not a statement of the API template
        else if (data)
            data_out << line << '\n';
        else if (procedure)
            procedure_out << line << '\n';
    }
    // Reaching the end of the file sets the fail bit as a matter of course, so the bad bit is what
    // tells a read error apart.
    return !in.bad();
}

std::string PGMIO_JTAG_UNI_ENGINE::find_api_jstr(const std::string& api)
{
    const std::string name = API_PREFIX + api;
    for (const API_NAME& row : API_NAMES)
    {
        if (name == row.name)
            return row.short_name;
    }
    PGMIO_INTERNAL_ERROR_NON_FATAL("!str.empty()");
    return std::string();
}

// Writes the text and empties it to release the memory, so each stored text can be written once; a
// second call writes nothing. A last line without a newline gets one.
bool PGMIO_JTAG_UNI_ENGINE::copy_lines(std::string& text)
{
    std::istringstream in(std::move(text));
    text.clear();
    std::string line;
    while (std::getline(in, line))
        *m_out << line << '\n';
    return m_out->good();
}

// Ties each action to the procedure that raises its flag, which jam2_gen_proc_sub writes under the
// same short name. Children are skipped because their parent already stands for the action.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_act()
{
    PGMIO_ASSERT(m_out != nullptr);
    pgmio_debug_print("UNI_ENGINE: gen_act");
    for (const PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (element.m_child || element.m_configure != 0)
            continue;
        const std::string short_name = short_name_of(ACT_PREFIX + element.m_action_name);
        pgmio_debug_print("\t+ %s (%s)", element.m_action_name.c_str(), short_name.c_str());
        *m_out << "ACTION " << element.m_action_name << " = " << short_name << ", L27;\n";
    }
    return m_out->good();
}

// Writes the per-device arrays in chain order: J0 takes the device words and J1 the bitstream byte
// counts. The data array J2 follows only if some device has data.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_dev_data()
{
    PGMIO_ASSERT(m_out != nullptr);
    const std::size_t n = m_algo_elements.size();
    pgmio_debug_print("UNI_ENGINE: gen_dev_data chain_size = %d", static_cast<int>(n));
    *m_out << "BOOLEAN J3[" << n << "];\n";
    *m_out << "INTEGER J0[" << n << "] = \n";
    for (std::size_t i = 0; i < n; ++i)
        *m_out << (i ? ", " : "") << m_algo_elements[i]->m_device_word;
    *m_out << ";\n";
    *m_out << "INTEGER J1[" << n << "] = \n";
    // The counts have 32 bits each, so their sum is kept in 64 bits to let the size check in
    // jam2_gen_dev_config_data see the true total.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        *m_out << (i ? ", " : "") << m_algo_elements[i]->m_bitstream_bytes;
        total += m_algo_elements[i]->m_bitstream_bytes;
    }
    *m_out << ";\n";
    if (total > 0)
        return jam2_gen_dev_config_data(total);
    return m_out->good();
}

// Joins the devices' bitstreams without gaps into the one array J2. They follow the order of the
// counts in J1, so the start of a device's data is the sum of the counts before it.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_dev_config_data(std::uint64_t n_bytes)
{
    // A Boolean array holds at most 2^32 - 1 bits.
    if (n_bytes > 0x1FFFFFFFu)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(gen_get_temp_path()));
        return false;
    }
    char* buffer = nullptr;
    unsigned length = 0;
    if (!jam2_apl_alloc_buffer(&buffer, &length, static_cast<unsigned>(n_bytes)))
        return false;
    // The buffer came back through a plain pointer, so ownership is taken at once and covers every
    // later return.
    std::unique_ptr<char[]> owned(buffer);
    unsigned long position = 0;
    for (const PGMALGO_ELEMENT* element : m_algo_elements)
    {
        if (element->m_bitstream == nullptr || element->m_bitstream_bytes == 0)
            continue;
        unsigned long source_position = 0;
        copy_bits(owned.get(), &position, reinterpret_cast<const char*>(element->m_bitstream), &source_position,
                  std::uint64_t(element->m_bitstream_bytes) * 8);
    }
    return jam2_apl_write_buffer("J2", reinterpret_cast<const unsigned char*>(owned.get()),
                                 static_cast<std::uint32_t>(position)) &&
           m_out->good();
}

// Declares the action flags with the value 0, so an algorithm runs only after its action procedure
// has raised the flag. The working arrays and template declarations are written only if an API is
// in use.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_temp_data()
{
    PGMIO_ASSERT(m_out != nullptr);
    pgmio_debug_print("UNI_ENGINE: gen_temp_data");
    for (const PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (element.m_child || element.m_configure != 0)
            continue;
        *m_out << "BOOLEAN " << short_name_of(ACT_FLAG_PREFIX + element.m_action_name) << " = 0;\n";
    }
    if (m_apis.empty())
        return m_out->good();
    // The arrays grow with the chain: three devices give 48 bits each for J8 and J9 and 192 bits
    // each for J10 to J13.
    const std::size_t n = m_algo_elements.size();
    for (const char* name : {"J8", "J9"})
        *m_out << "BOOLEAN " << name << "[" << 16 * n << "];\n";
    for (const char* name : {"J10", "J11", "J12", "J13"})
        *m_out << "BOOLEAN " << name << "[" << 64 * n << "];\n";
    pgmio_debug_print("\t+ API data");
    return copy_lines(m_api_data_text);
}

// Lists the algorithm procedures and then the API procedures. Each name is followed by a comma,
// the last one included, so the list is left open and whatever is written next has to continue it.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_list()
{
    PGMIO_ASSERT(m_out != nullptr);
    pgmio_debug_print("UNI_ENGINE: gen_proc_list");
    std::string line;
    for (const PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (!element.m_child)
        {
            pgmio_debug_print("\t+ %s", element.m_object_short_name.c_str());
            line += element.m_object_short_name + ", ";
        }
    }
    for (const std::string& api : m_apis)
    {
        const std::string short_name = find_api_jstr(api);
        pgmio_debug_print("\t+ %s", short_name.c_str());
        line += short_name + ", ";
    }
    *m_out << line << "\n";
    return m_out->good();
}

// Writes the calls in the order in which the algorithms were generated. Before each one, J3 is
// reloaded from A29, and the device's bit is set around the call. Each of these steps tests V42
// again, so once it is nonzero no further algorithm is called.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_main()
{
    PGMIO_ASSERT(m_out != nullptr);
    pgmio_debug_print("UNI_ENGINE: gen_proc_main");
    const std::size_t n = m_algo_elements.size();
    for (const PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (element.m_object_name.empty() || element.m_child)
            continue;
        std::string flag;
        if (element.m_configure == 1)
        {
            if (element.m_action_name != "CONFIGURE")
                PGMIO_INTERNAL_ERROR("Missing action in gen_proc_main");
            flag = "V101";
        }
        else
        {
            // This looks the name up instead of registering it. The registration happens in
            // jam2_gen_temp_data and jam2_gen_proc_sub.
            flag = PGMALGO_DYN_JSTR::get_instance().find_jstr(ACT_FLAG_PREFIX + element.m_action_name, true);
        }
        const std::size_t p = element.m_algo_element->m_position;
        // Bits run opposite to chain positions: in a chain of three, position 0 has bit 2 and
        // position 2 has bit 0.
        const std::size_t bit = n - p - 1;
        *m_out << "J3[" << n - 1 << "..0] = A29[" << n - 1 << "..0];\n"
               << "IF ((V42 == 0) && " << flag << ") THEN J3[" << bit << "] = 1;\n"
               << "IF ((V42 == 0) && " << flag << ") THEN CALL " << element.m_object_short_name << ";\n"
               << "IF ((V42 == 0) && " << flag << ") THEN J3[" << bit << "] = 0;\n";
    }
    return m_out->good();
}

// Writes the action procedures, the algorithm procedures and last the API procedures. It uses up
// the stored texts, so it can run once after each jam2_setup.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_sub()
{
    PGMIO_ASSERT(m_out != nullptr);
    pgmio_debug_print("UNI_ENGINE: gen_proc_sub");
    bool result = true;
    for (const PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (element.m_object_name.empty() || element.m_child || element.m_configure != 0)
            continue;
        pgmio_debug_print("\t+ %s (%s%s)", short_name_of(ACT_PREFIX + element.m_action_name).c_str(), ACT_PREFIX,
                          element.m_action_name.c_str());
        *m_out << "PROCEDURE " << short_name_of(ACT_PREFIX + element.m_action_name) << " USES TEMP_DATA;\n"
               << short_name_of(ACT_FLAG_PREFIX + element.m_action_name) << " = 1;\n"
               << "ENDPROC;\n";
    }
    for (PGMIO_JTAG_UNI_ENGINE_ELEMENT& element : m_jam_elements)
    {
        if (element.m_object_name.empty() || element.m_child)
            continue;
        pgmio_debug_print("\t+ %s", element.m_object_short_name.c_str());
        pgmio_debug_print("\t\t+ %zu bytes", element.m_algorithm_text.size());
        *m_out << "PROCEDURE " << element.m_object_short_name << " USES DEVICE_DATA, TEMP_DATA";
        // The USES clause names every API in use for each algorithm, whether or not that algorithm
        // calls it.
        for (const std::string& api : m_apis)
            *m_out << ", " << find_api_jstr(api);
        *m_out << ";\n";
        result = copy_lines(element.m_algorithm_text);
        *m_out << "ENDPROC;\n";
        // The test comes after ENDPROC, so the procedure is closed even when its text could not be
        // written in full.
        if (!result)
            return false;
    }
    if (!m_apis.empty())
    {
        pgmio_debug_print("\t+ API procedures");
        result = copy_lines(m_api_proc_text);
    }
    return result && m_out->good();
}
