// The chain element's I/O files: the I/O pin state (IPS) file of its boundary-scan register,
// and the HPS I/O configuration file (periphery stream or segment file) of its image.
//
// IPS files are outside input: they are read with the library's SAX2 reader (no DTD, no
// external entity) and every fault becomes a message.  Text written into an IPS file is escaped
// so that no name can change the document's structure.  Both writers write the whole file to a
// temporary beside the target and rename it into place.  The device's segment table is checked
// as a whole before any bit is copied.
#include "pgm_chain_element.h"

#include "cfg.h"
#include "msg.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_bsr_doc.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
// Exclusive upper bound for the die type. segment_table() refuses anything outside 0 to 730 before
// it asks the device for its table.
constexpr int CHAIN_ELEMENT_IPS_DEV_DEVICE_MAX = 731;
// Block type of the frame whose copy in the periphery stream receives the length and release
// fields.
constexpr std::uint32_t CHAIN_ELEMENT_IPS_BLOCK_OPTION_BITS = 33;
// Option fields set by write_periphery_stream(), which insists that the first is 32 bits wide and
// the second 1 bit wide.
constexpr unsigned OB_POF_LENGTH = 51;
constexpr unsigned OB_HPS_IO_RELEASE_EN = 128;
// Padding words of a periphery stream taken from the setting at most (4 MiB).
constexpr int MAX_PADDING_WORDS = 0x100000;

// The message object is owned here and freed after post(). `refused` carries the text that
// pgmio_replace_file() hands back; callers with no such text leave it empty.
void post_file_error(const FIO_PATH& path, const std::string& refused = std::string())
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
    msg->post();
}

// Appends one code point as a character reference.
void append_reference(std::string& out, std::uint32_t code)
{
    // The longest reference, &#x10FFFF;, needs 10 characters and the terminator, so 16 bytes are
    // enough for any code point that escape_xml() accepts.
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#x%X;", code);
    out += buf;
}

// XML attribute text for a US-ASCII document: markup characters as entities, other characters
// beyond ASCII (read as UTF-8) as character references; control characters and bytes that are
// not UTF-8 become '?'.
std::string escape_xml(const char* text)
{
    // A null text gives an empty string, so callers can pass a missing name without a test of
    // their own.
    std::string out;
    if (text == nullptr)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            switch (c)
            {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c); break;
            }
            ++p;
            continue;
        }
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a multi-byte sequence. For the bytes C3 A9, extra is 1, code starts as 3 and
        // becomes (3 << 6) | 0x29 = 0xE9, written as &#xE9;.
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        std::uint32_t code = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        int i = 1;
        for (; extra > 0 && i <= extra; ++i)
        {
            // The terminating zero is not a continuation byte, so a sequence cut off by the end of
            // the text stops here and nothing beyond the terminator is read.
            if ((p[i] & 0xC0) != 0x80)
                break;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Besides a complete sequence this demands the shortest encoding: C0 80 would decode to 0
        // and is refused by the 0x80 limit, and the last two tests do the same for three and four
        // bytes. Surrogates, FFFE and FFFF are not XML characters, so a reference to them would
        // make the document malformed.
        const bool valid = extra > 0 && i == extra + 1 && code >= 0x80 && code <= 0x10FFFF &&
                           !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF &&
                           !(extra == 2 && code < 0x800) && !(extra == 3 && code < 0x10000);
        if (valid)
        {
            append_reference(out, code);
            p += extra + 1;
        }
        else
        {
            out += '?';
            ++p;
        }
    }
    return out;
}

// The device's segment table, or null when the device has none or it is inconsistent.
const std::vector<PGMIO_SOC_IOCSR_INFO*>* segment_table(const ZUR_UROICE* device)
{
    // Both bounds of the die type are tested before the device's table is requested. Every failed
    // test in this function gives null, which support_hps_iocsr() reports as unsupported and
    // write_segment_file() treats as an invalid table.
    if (device == nullptr || static_cast<int>(device->get_die_type()) >= CHAIN_ELEMENT_IPS_DEV_DEVICE_MAX ||
        static_cast<int>(device->get_die_type()) < 0 || !pgmio_device_has_pcf_info(*device))
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    if (list == nullptr || list->empty() || list->front() == nullptr)
        return nullptr;
    const PGMIO_PCF_FILE_INFO* pcf = list->front();
    const std::vector<PGMIO_SOC_IOCSR_INFO*>* table = pcf->get_soc_iocsr_start_index();
    // The stored count must agree with the vector's size, and no entry may be null, because the
    // callers walk the table by its size and dereference entries without testing them.
    if (pcf->get_soc_iocsr_segment_count() == 0 || table == nullptr ||
        pcf->get_soc_iocsr_segment_count() != table->size())
        return nullptr;
    for (const PGMIO_SOC_IOCSR_INFO* segment : *table)
        if (segment == nullptr)
            return nullptr;
    return table;
}

// Bits are numbered from the least significant bit of byte 0, so bit 11 is bit 3 of data[1]. There
// is no bounds check: callers must keep `bit` below the size of the data.
std::uint32_t get_bit(const unsigned char* data, std::uint64_t bit)
{
    return (data[bit / 8] >> (bit % 8)) & 1u;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Failures are reported here, so callers pass the result on without posting a second message for
// the same file.
bool write_whole_file(const FIO_PATH& path, const void* data, std::size_t size)
{
    std::string refused;
    if (!pgmio_replace_file(path.fullpath(), data, size, {}, &refused))
    {
        post_file_error(path, refused);
        return false;
    }
    return true;
}
}  // namespace

// ---- IPS files

bool PGM_CHAIN_ELEMENT::write_ips_file(const FIO_PATH& path)
{
    // A device without a boundary-scan register has no pin states to write.
    if (get_jtag_bsr() == nullptr)
    {
        post_file_error(path);
        return false;
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n";
    // A setting is a single character, so it is given a terminator to pass through escape_xml() as
    // a string.
    const char default_setting[2] = {m_jtag_bsr->get_default_bsr_setting(), 0};
    text += "<ips version=\"2.0\" default_value=\"" + escape_xml(default_setting) + "\">\n";
    text += "\t<device name=\"" + escape_xml(m_device != nullptr ? m_device->get_name().c_str() : "") + "\"/>\n";
    // get_jtag_bsr() has built m_jtag_bsr by now. Cells without a pin name, or named NC, are left
    // out, so the file can hold fewer entries than the register has cells. The locked attribute is
    // the inverse of the editable flag.
    for (unsigned i = 0; i < m_jtag_bsr->n_bsr_cells(); ++i)
    {
        const char* pin = m_jtag_bsr->get_pin_name(i);
        if (pin == nullptr || std::string(pin) == "NC")
            continue;
        const char setting[2] = {m_jtag_bsr->get_bsr_setting(i), 0};
        text += "\t<bsr_cell pin_name=\"" + escape_xml(pin) + "\" user_name=\"" +
                escape_xml(m_jtag_bsr->get_user_name(i)) + "\" value=\"" + escape_xml(setting) + "\" locked=\"" +
                (m_jtag_bsr->get_is_editable(i) ? "0" : "1") + "\"/>\n";
    }
    text += "</ips>\n";
    return write_whole_file(path, text.data(), text.size());
}

bool PGM_CHAIN_ELEMENT::read_ips_file(const FIO_PATH& path)
{
    // The device must be set beforehand: its absence is an internal error, not a message about the
    // file.
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    // A device without a boundary-scan register takes no pin states, but its file is still read
    // and refused as any other when it is unreadable, malformed or made for another device.
    PGM_JTAG_BSR* bsr = get_jtag_bsr();
    // What is not a readable regular file (a FIFO nobody writes, too) is refused at once, as a
    // missing file is; the parse opens it the same way.
    const int fd = path.fullpath().empty() ? -1 : suite_file_open_read(path.fullpath().c_str());
    if (fd >= 0)
        ::close(fd);
    else
    {
        post_file_error(path);
        return false;
    }
    std::string error;
    // A failed initialization returns without pgmio_xml_terminate(). Once it has succeeded, the
    // outcomes below only set `result`, so that control reaches the matching terminate call.
    if (!pgmio_xml_initialize(&error))
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_BSR_INIT_ERROR(error));
        msg->post();
        return false;
    }
    bool result = false;
    {
        // The reader and the document live in this inner block so that both are destroyed before
        // pgmio_xml_terminate() shuts the library down. Moving them out would run their
        // destructors after the shutdown.
        PGMIO_SAX2_READER reader;
        if (!reader.valid())
            PGMIO_INTERNAL_ERROR("parser");
        PGMIO_BSR_DOC doc(bsr, path);
        // The order of the tests matters: a parse failure comes first, then an error recorded by
        // the document while parsing, and only then are the device and version consulted. One
        // branch is taken, so one fault gives one report.
        if (!reader.parse(path.fullpath(), doc, &error))
        {
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_BSR_INIT_ERROR(error));
            msg->post();
        }
        else if (doc.get_error_state() != 0)
        {
            doc.report_error();
        }
        else if (doc.get_device() != nullptr)
        {
            // This compares object identity, not names: the device found by the document must be
            // the very object this element points to.
            result = doc.get_device() == m_device;
            if (!result)
            {
                std::unique_ptr<MSG_E> msg(
                    msg_EPGMIO_IPS_DEVICE_MISMATCH(m_device->get_name(), doc.get_device()->get_name()));
                msg->post();
            }
        }
        else if (doc.get_version() == 1)
        {
            result = true;
        }
        else
        {
            // Without a known device only version 1 is accepted.
            doc.set_error_state(doc.get_version() == 0 ? 1 : 8);
            doc.report_error();
        }
    }
    // A failed shutdown turns even a successful read into false.
    if (!pgmio_xml_terminate(&error))
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_BSR_INIT_ERROR(error));
        msg->post();
        result = false;
    }
    return result;
}

// ---- HPS I/O files

bool PGM_CHAIN_ELEMENT::support_hps_iocsr(bool report, bool* single_segment, bool require_segments)
{
    // The result says only whether a consistent table exists. `single_segment` and
    // `require_segments` affect the output value and the message, so a caller can see true
    // although a message was posted.
    const std::vector<PGMIO_SOC_IOCSR_INFO*>* table = segment_table(m_device);
    const bool result = table != nullptr;
    bool single = false;
    // One segment from 0 to 0xFFFFFFFF stands for the whole range; it selects the periphery stream
    // in write_hps_iocsr_file() instead of the segment file.
    if (result)
        single = table->size() == 1 && table->front()->m_start_index == 0 &&
                 table->front()->m_end_index == 0xFFFFFFFFu;
    if (single_segment != nullptr)
        *single_segment = single;
    if (report && (!result || (require_segments && single_segment != nullptr && !single)))
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_HPS_IOCSR(m_device != nullptr ? m_device->get_name() : ""));
        msg->post();
    }
    return result;
}

void PGM_CHAIN_ELEMENT::set_hps_iocsr_file(std::string path)
{
    // An unsupported device clears the path without a message. write_hps_iocsr_file() then stops
    // at its empty-path test, so the device has to be set before this call.
    m_hps_iocsr_file = support_hps_iocsr(false, nullptr, false) ? FIO_PATH(path) : FIO_PATH();
}

bool PGM_CHAIN_ELEMENT::write_hps_iocsr_file()
{
    bool single = false;
    if (m_hps_iocsr_file.fullpath().empty() || !support_hps_iocsr(true, &single, false))
        return false;
    // The required name depends on the kind of file: a single-segment device needs the tail
    // .periph.rbf, any other the HIOF extension. A wrong name returns false without a message.
    const std::string lower = pgmio_lower(m_hps_iocsr_file.fullpath());
    if (single ? !ends_with(lower, ".periph.rbf")
               : "." + pgmio_lower(m_hps_iocsr_file.extension()) !=
                     FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT))
        return false;
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    if (m_bv_list == nullptr)
        return false;
    if (single)
    {
        const PGMIO_DEVICE_INFO* info = m_device->get_info();
        std::uint32_t padding = info != nullptr ? info->cvp_post_iocsr_padding_cbws : 0;
        const int setting = cfg_get_int_value("CVP_POST_IOCSR_IOCSR_PADDING_CBWS", static_cast<int>(padding));
        // A setting outside 0 to MAX_PADDING_WORDS is ignored and the device's own value, or 0
        // without device info, stays in force.
        if (setting >= 0 && setting <= MAX_PADDING_WORDS)
            padding = static_cast<std::uint32_t>(setting);
        bool attempted = false;
        const bool written = write_periphery_stream(padding, attempted);
        // `attempted` separates a write that failed, whose result is final, from frames that do
        // not fit the stream layout. Only the latter goes on past this point.
        if (attempted)
            return written;
        PGMIO_INTERNAL_ERROR_NON_FATAL("fbgen_type == npcf_core_start_block && total_size > 0 && option_bit_index > 0");
    }
    return write_segment_file();
}

// The frames up to the core, the padding, and the length and release fields set in the option
// block.  `attempted` false when the frames hold no option block before the core.
bool PGM_CHAIN_ELEMENT::write_periphery_stream(std::uint32_t padding_words, bool& attempted)
{
    if (!m_device->get_fbgen_flow())
        PGMIO_INTERNAL_ERROR("m_device->get_fbgen_flow()");
    const PGMIO_DEVICE_INFO* info = m_device->get_info();
    const std::uint32_t core_block = info != nullptr ? info->fbgen_cvp_core_start_block : 0;
    std::uint64_t total_size = 0;
    std::uint64_t option_bit_index = 0;
    bool option_found = false;
    bool core_found = false;
    std::vector<const PGMIO_BIT_VECTOR*> frames;
    for (const PGMIO_BIT_VECTOR* frame : *m_bv_list)
    {
        if (frame == nullptr)
            continue;
        // The core test comes before the size is added, so the first core frame and all that
        // follow stay out of the stream.
        if (frame->get_fbgen_block_type() == core_block)
        {
            core_found = true;
            break;
        }
        if (!option_found && frame->get_fbgen_block_type() == CHAIN_ELEMENT_IPS_BLOCK_OPTION_BITS)
        {
            option_found = true;
            // total_size still excludes this frame, so it is the bit offset at which the option
            // block starts in the joined stream. Only the first such frame counts.
            option_bit_index = total_size;
        }
        total_size += frame->get_bit_size();
        // Each frame must end on a byte boundary, because the copy below works in bytes and the
        // option offset is divided by 8.
        if (total_size % 8 != 0)
            PGMIO_INTERNAL_ERROR("(total_size % 8) == 0");
        frames.push_back(frame);
    }
    attempted = core_found && option_found && total_size > 0 && option_bit_index > 0;
    if (!attempted)
        return false;
    // Each padding word adds 4 bytes. With 8192 bits of frames and 16 words the length is 1024 +
    // 64 = 1088 bytes.
    const std::uint64_t length = total_size / 8 + 4 * std::uint64_t(padding_words);
    // The length field holds a count of bits in 32 bits, so a longer stream could not be described
    // and is refused before the buffer is allocated.
    if (8 * length > 0xFFFFFFFFu)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_HPS_IOCSR(m_device->get_name()));
        msg->post();
        return false;
    }
    // Filling with 0xFF first makes the padding: the frames overwrite the front and the tail keeps
    // the fill.
    std::vector<unsigned char> buffer(length, 0xFF);
    std::size_t at = 0;
    for (const PGMIO_BIT_VECTOR* frame : frames)
    {
        const std::size_t n = frame->get_bit_size() / 8;
        if (n != 0)
            std::copy(frame->get_base_address(), frame->get_base_address() + n, buffer.begin() + at);
        at += n;
    }
    PGMIO_F2P f2p(m_device, m_user_display_name);
    // The address lies in the buffer's copy, not in the image's frames, so the frames must have
    // been copied before the fields are set.
    unsigned char* option_block = buffer.data() + option_bit_index / 8;
    std::uint32_t bits = 0;
    unsigned char pof_length[4];
    const std::uint32_t length_bits = static_cast<std::uint32_t>(8 * length);
    // The length is stored lowest byte first: 1088 bytes are 8704 bits, 0x2200, giving 00 22 00
    // 00.
    for (int i = 0; i < 4; ++i)
        pof_length[i] = static_cast<unsigned char>(length_bits >> (8 * i));
    if (!f2p.modify_fbgen_option_frame(nullptr, OB_POF_LENGTH, pof_length, 4, &bits, option_block))
        PGMIO_INTERNAL_ERROR("POF_LENGTH");
    // The width reported back is checked, since a field of another size would not match the four
    // bytes supplied.
    if (bits != 32)
        PGMIO_INTERNAL_ERROR("option_n_bits == 32");
    unsigned char release = 1;
    if (!f2p.modify_fbgen_option_frame(nullptr, OB_HPS_IO_RELEASE_EN, &release, 1, &bits, option_block))
        PGMIO_INTERNAL_ERROR("HPS_IO_RELEASE_EN");
    if (bits != 1)
        PGMIO_INTERNAL_ERROR("option_n_bits == 1");
    return write_whole_file(m_hps_iocsr_file, buffer.data(), buffer.size());
}

bool PGM_CHAIN_ELEMENT::write_segment_file()
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    const std::uint32_t iocsr_bits = m_bitfield->get_cff_bit_size();
    const unsigned char* cff_raw_data = m_bitfield->get_cff_base_address();
    if (iocsr_bits == 0 || cff_raw_data == nullptr)
    {
        // An image without its I/O configuration bits.
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(m_path.fullpath()));
        msg->post();
        return false;
    }
    const PGMIO_PCF_FILE_INFO* pcf = pgmio_first_pcf_file_info(m_device, "m_device->get_pcf_info() != NULL");
    const std::vector<PGMIO_SOC_IOCSR_INFO*>* hps_info = segment_table(m_device);
    const PGMIO_F2P_CONSTANTS* f2p_constants = pcf != nullptr ? pcf->get_f2p_constants() : nullptr;
    if (f2p_constants == nullptr)
        PGMIO_INTERNAL_ERROR("f2p_constants != NULL");
    const std::uint32_t width = f2p_constants->get_cb_data_width();
    // The data width in bits gives the byte alignment of the blocks. Widths that are not whole
    // bytes are refused below.
    const std::uint32_t alignment = width / 8;

    // The whole table is checked before any bit is copied: every segment inside the I/O
    // configuration bits with its end above its start, every group under 4 Gbit, an alignment of
    // 1 to 15 bytes and 1 to 255 groups.
    bool valid = hps_info != nullptr && width % 8 == 0 && alignment > 0 && alignment < 16;
    std::uint32_t n_groups = 0;
    // A group is a run of segments joined by m_continuity; the last entry closes its group
    // whatever its flag says. Testing `valid` first also keeps a null table from being
    // dereferenced.
    for (std::size_t i = 0; valid && i < hps_info->size();)
    {
        std::uint64_t size = 0;
        std::size_t j = i;
        for (;; ++j)
        {
            const PGMIO_SOC_IOCSR_INFO* s = hps_info->at(j);
            // The end index is inclusive, hence the + 1 in the size and the refusal of an end
            // equal to the number of bits. A segment of a single bit is refused too.
            if (s->m_end_index <= s->m_start_index || s->m_end_index >= iocsr_bits)
                valid = false;
            size += std::uint64_t(s->m_end_index) - s->m_start_index + 1;
            if (!s->m_continuity || j + 1 == hps_info->size())
                break;
        }
        // The margin of 7 keeps the rounding (size_bits + 7) / 8 below from wrapping in 32 bits.
        // The sum is held in 64 bits so that the test itself cannot wrap.
        if (size == 0 || size > 0xFFFFFFFFu - 7)
            valid = false;
        ++n_groups;
        i = j + 1;
    }
    if (!valid || n_groups == 0 || n_groups > 255)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_HPS_IOCSR(m_device->get_name()));
        msg->post();
        return false;
    }

    const bool print = cfg_is_on("PGMIO_PRINT_HPS_IOCSR_INFO", false);
    std::vector<std::unique_ptr<HPS_IOCSR_INFO>> records;
    // The grouping repeats that of the check above, so the index and size arithmetic here relies
    // on it. Changing how groups are formed means changing both loops.
    for (std::size_t i = 0; i < hps_info->size();)
    {
        auto info = std::make_unique<HPS_IOCSR_INFO>();
        info->index = static_cast<std::uint32_t>(i);
        info->start_index = hps_info->at(i)->m_start_index;
        std::size_t j = i;
        for (;; ++j)
        {
            const PGMIO_SOC_IOCSR_INFO* s = hps_info->at(j);
            const std::uint32_t size = s->m_end_index - s->m_start_index + 1;
            if (print)
                std::printf(j == i ? "Debug HPS IOCSR - Segment %u : size is %u, " : "appending size %u, ",
                            static_cast<unsigned>(j), size);
            info->size_bits += size;
            ++info->block_count;
            if (!s->m_continuity || j + 1 == hps_info->size())
                break;
        }
        // The buffer starts zeroed because the copy only sets one bits. Segments of a group are
        // packed without gaps: `out` runs on from one to the next.
        info->data.assign((std::uint64_t(info->size_bits) + 7) / 8, 0);
        std::uint64_t out = 0;
        for (std::size_t k = i; k <= j; ++k)
        {
            const PGMIO_SOC_IOCSR_INFO* s = hps_info->at(k);
            if (print)
                std::printf(k == i ? "indexing (%u - %u), " : "index-appending (%u - %u), ",
                            static_cast<unsigned>(s->m_start_index), static_cast<unsigned>(s->m_end_index));
            for (std::uint64_t b = s->m_start_index; b <= s->m_end_index; ++b, ++out)
                if (get_bit(cff_raw_data, b))
                    info->data[out / 8] = static_cast<std::uint8_t>(info->data[out / 8] | (1u << (out % 8)));
        }
        const std::uint32_t bytes = (info->size_bits + 7) / 8;
        // The byte count is rounded up to the alignment. Segments 0-99 and 200-209 joined give 110
        // bits, so 14 bytes, and size_bytes is 16 with an alignment of 4.
        info->size_bytes = alignment * ((bytes + alignment - 1) / alignment);
        if (print)
            std::printf("block size %u\n", static_cast<unsigned>(info->block_count));
        records.push_back(std::move(info));
        i = j + 1;
    }
    // The list only borrows the records; `records` owns them and has to outlive the write_file()
    // call.
    std::vector<HPS_IOCSR_INFO*> list;
    for (const auto& record : records)
        list.push_back(record.get());
    // The limits checked above keep the fields apart: the alignment fits in the low 4 bits and the
    // group count starts at bit 12. Alignment 4 with 3 groups gives 4 | 0x3000 | 0x60 = 0x3064.
    const std::uint32_t settings = alignment | (static_cast<std::uint32_t>(list.size()) << 12) | 0x60;
    PGMIO_HPS_IOCSR_WRITER writer;
    return writer.write_file(m_hps_iocsr_file, m_device->get_name(), list, settings);
}

bool PGM_CHAIN_ELEMENT::read_hps_iocsr_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** list,
                                            std::string* device_name, std::uint32_t* settings)
{
    // An empty path, a missing file and a wrong extension all end in the same file error. A
    // failure inside read_file() is passed on without a message from here.
    const std::string kind = "." + pgmio_lower(path.extension());
    if (!path.fullpath().empty() && FIO_FILE_SYSTEM::exists(path.fullpath()) &&
        kind == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT))
    {
        PGMIO_HPS_IOCSR_WRITER reader;
        return reader.read_file(path, list, device_name, settings);
    }
    post_file_error(path);
    return false;
}

unsigned char* PGM_CHAIN_ELEMENT::get_flipped_iocsr_data() const
{
    if (m_bv_list == nullptr || m_bitfield == nullptr || m_bitfield->get_cff_bit_size() == 0)
        return nullptr;
    const unsigned char* cff_raw_data = m_bitfield->get_cff_base_address();
    if (cff_raw_data == nullptr)
        PGMIO_INTERNAL_ERROR("cff_raw_data != NULL");
    const std::uint64_t n = m_bitfield->get_cff_bit_size();
    // The array is not kept by the element, so the caller has to release it with delete[]. Bit n -
    // 1 of the source becomes bit 0: with 10 bits, source bit 9 goes to bit 0 and the top 6 bits
    // of the second byte stay zero.
    auto* flipped = new unsigned char[(n + 7) / 8]();
    for (std::uint64_t i = 0; i < n; ++i)
        if (get_bit(cff_raw_data, n - 1 - i))
            flipped[i / 8] = static_cast<unsigned char>(flipped[i / 8] | (1u << (i % 8)));
    return flipped;
}
