// IEEE 1532 data files of a one-device chain: header, the program data word line by word
// line with the user-code bits cut out into fields of their own, the data CRC-32, the JTAG
// user code, and a CRC-16 line over the text as written.
//
// The whole text is built in memory; the file CRC is computed over exactly the lines written
// (each line without its terminator, every line but the closing ")"), and the file is put in
// place as a whole-file write, so a failed write leaves nothing under the target name.
#include "pgmio_jam.h"

#include "cfg.h"
#include "fandle_device_grammar_mgr.h"
#include "fio.h"
#include "gen.h"
#include "pgmio_bitfield.h"
#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_family.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "suite_file_replace.h"
#include "ver.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

// Replaces each byte below 0x20, and 0x7F, with a space, so the length stays the same. The cast to
// unsigned char matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
// negative, compare below 0x20 and be blanked too.
std::string blank_controls(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

// The DATA section's hexadecimal fields with their line breaks.
struct ISC_DATA_WRITER
{
    // Held by reference, so the stream has to outlive the writer.
    std::ostream& out;
    // Hexadecimal characters put out since the last line break. Code that writes a break of its
    // own has to set this back to zero, as write_data_section does after each separator.
    unsigned count = 0;

    // Bits [first_bit, first_bit + n_bits) of `data` as one hexadecimal number.
    void write_data(const unsigned char* data, unsigned first_bit, unsigned n_bits)
    {
        // The wanted bits are moved down so that first_bit lands on bit 0 of scratch[0]. The
        // unused high bits of the last byte stay zero, which lets the printing below work on whole
        // bytes.
        std::vector<unsigned char> scratch((n_bits + 7) / 8, 0);
        for (unsigned i = 0; i < n_bits; ++i)
        {
            const unsigned from = first_bit + i;
            if ((data[from / 8] >> (from % 8)) & 1u)
                scratch[i / 8] = static_cast<unsigned char>(scratch[i / 8] | (1u << (i % 8)));
        }
        // Bytes go out from last to first, so the most significant digit leads. Twelve bits
        // holding 0xABC sit in scratch as BC, 0A and print as "A" and then "BC".
        for (std::size_t b = scratch.size(); b-- > 0;)
        {
            char text[4];
            // One to four leftover bits need a single digit, five to seven need two, and zero
            // means the top byte is full. Thirteen bits therefore give four digits, and twelve
            // give three.
            const unsigned top_bits = n_bits % 8;
            if (b + 1 == scratch.size() && top_bits != 0 && top_bits <= 4)
                std::snprintf(text, sizeof text, "%X", scratch[b] & ((1u << top_bits) - 1));
            else
                std::snprintf(text, sizeof text, "%02X", scratch[b]);
            out << text;
            count += static_cast<unsigned>(std::char_traits<char>::length(text));
            // Tested after a whole byte, so the two digits of a byte stay together. A line ends at
            // 70 characters, or at 71 when its first byte gave a single digit.
            if (count >= 70)
            {
                out << "\n\t ";
                count = 0;
            }
        }
    }
};

}  // namespace

// CRC-16 of the text as written: every line that a terminator follows, without the terminator.
unsigned short pgmio_isc_text_crc(const std::string& text)
{
    // The register starts at all ones and is complemented on return, so a text without any line
    // break gives 0x0000.
    unsigned short crc = 0xFFFF;
    std::size_t start = 0;
    // Text after the last line break doesn't enter the loop. create_isc_file relies on this by
    // ending the content with ")" and no newline, which keeps that line out of the CRC.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        pgmio_jam_crc_update(&crc, text.data() + start, static_cast<unsigned>(end - start));
        start = end + 1;
    }
    return static_cast<unsigned short>(~crc);
}

namespace {

// Writes one file's header and data section from the bits create_vectors left in
// jam.svf_apl_buffer. It owns none of its pointers and uses element, file_info and constants
// without a null check, so the caller has to settle those first. A method that returns false has
// already reported the failure through fail().
struct ISC_WRITER
{
    PGMIO_JAM& jam;
    PGM_CHAIN_ELEMENT* element;
    const PGMIO_PCF_FILE_INFO* file_info;
    const PGMIO_DEVICE_CONSTANTS* constants;
    std::string name;

    // Returns false in all cases, so a check can report and leave in one step with "return
    // fail();".
    bool fail()
    {
        jam.fail_device_data(name);
        return false;
    }

    void write_header(std::ostream& out)
    {
        // With pgmio_regtest on, the path, creation date and version are left out, so these can't
        // change the text or its CRC from one run to the next.
        const bool regtest = cfg_is_on("pgmio_regtest", false);
        if (!regtest)
        {
            out << gen_get_legal_text("--");
            // The path stands on a "--" comment line. A line break inside it would end the comment
            // and turn the rest of the path into file content, hence blank_controls.
            out << "\n\n-- " << "POF file name  : " << blank_controls(element->get_path().fullpath());
        }
        out << "\n\n";
        out << "\n\nIEEE_1532_DATA\n(\nHeader\n(\n STD_Version STD_1532_2001\n";
        if (!regtest)
        {
            char date[32];
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            std::strftime(date, sizeof date, "%Y%m%d.%H%M", &local);
            out << " Creation_Date " << date << "\n";
            out << " Creator \"Torvane Ostra " << blank_controls(ver_get_version()) << " 1532 Data file generator\"\n";
        }
        out << " Entity "
            << blank_controls(FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(element->get_device()->get_name(), false))
            << "\n)\n";
    }

    // User-code bit positions of word line r, in descending order; false on device data
    // that does not fit the word line.
    bool usercode_positions(std::uint32_t r, std::uint32_t a, std::vector<unsigned>& positions)
    {
        // The caller reuses one vector for all rows, so the positions of the previous row have to
        // go first. A missing list then means a row without user-code bits, which is no error.
        positions.clear();
        const std::vector<PGMIO_USERCODE_INFO*>* list = file_info->get_usercode_list();
        if (list == nullptr)
            return true;
        const std::vector<PGMIO_GIA_MASK>* gia = constants->m_gia_mask_list;
        const std::size_t gia_size = gia != nullptr ? gia->size() : 0;
        for (const PGMIO_USERCODE_INFO* entry : *list)
        {
            if (entry == nullptr || entry->m_word_line != r + 2)
                continue;
            if (gia_size > entry->m_gia)
                return fail();
            std::int64_t e = 0;
            if (entry->m_gia >= 2 && gia_size > 0)
                e = (*gia)[std::min<std::size_t>(entry->m_gia - 2, gia_size - 1)].m_index;
            // Worked in signed 64 bits so that oversized terms give a negative number the next
            // check can catch. With a shift register of 1000, e = 20, an offset of 5 and 10 LABs
            // the position is 1000 - 20 - 5 - 5 * 80 = 575.
            const std::int64_t position = std::int64_t(file_info->get_size_of_shift_register()) - e -
                                          entry->m_gia_offset - std::int64_t(constants->m_n_labs_in_device / 2) * 80;
            if (position < 0 || position >= std::int64_t(a))
                return fail();
            positions.push_back(static_cast<unsigned>(position));
        }
        // The reverse iterators sort from high to low, the order in which the fields are cut.
        // Sorting also brings duplicates together for unique; a repeated position would break the
        // run detection and be written twice.
        std::sort(positions.rbegin(), positions.rend());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        // A JTAG user code has 32 bits, so a row that claims more of them is bad device data.
        return positions.size() <= 32 || fail();
    }

    // Clears the don't-care bits of word line r (mask bit 0) for the data CRC.
    bool mask_ignore_location(std::uint32_t r, std::vector<unsigned char>& row)
    {
        const std::uint32_t G = jam.get_register_length(0, -1, 2);
        const std::uint32_t L = jam.get_register_length(0, -1, 6);
        if (L <= 1)
            return true;
        // The 80ull makes the product 64 bits wide, so a large LAB count can't wrap into a false
        // match. With G = 240 and 10 LABs, L has to be 1040.
        if (std::uint64_t(L) != G + 80ull * constants->m_n_labs_in_device)
            return fail();
        PGMIO_PCF_MAPPED_DATA* entry = pgmio_jam_mapped_entry(jam.m_pcf_info[0]);
        if (entry == nullptr || r + 2 >= entry->m_columns.size())
            return fail();
        const PGMIO_PCF_COLUMN& column = entry->m_columns[r + 2];
        const std::uint64_t row_bits = row.size() * 8;
        bool bad = false;
        const int part = static_cast<int>(element->get_device()->get_die_type());
        // The callback has no way to stop the layout walk, so a bit or mask word out of range just
        // sets `bad` and is skipped. The verdict falls after the walk, together with the result of
        // the layout itself.
        const bool laid = pgmio_jam_7kae_layout(
            constants, constants->m_n_labs_in_device / 2, G, part,
            [&](std::uint64_t bit, std::uint64_t word, std::uint32_t word_mask) {
                if (bit >= row_bits || word >= column.mask1.size())
                    bad = true;
                else if ((column.mask1[word] & word_mask) == 0)
                    row[bit / 8] = static_cast<unsigned char>(row[bit / 8] & ~(1u << (bit % 8)));
            });
        bad = bad || !laid;
        return !bad || fail();
    }

    // `a` is the length of a word line in bits, and the buffer has to hold a whole number of them.
    // On false the stream keeps a partial section, which the caller drops.
    bool write_data_section(std::ostream& out, std::uint32_t a)
    {
        out << "DATA array\n (\n INITIALIZE\n  (\n\t ";
        ISC_DATA_WRITER writer{out};
        const std::uint32_t total = jam.svf_apl_buffer_index;
        // The test for a < 2 comes first because it also keeps the remainder from dividing by
        // zero.
        if (a < 2 || total % a != 0 || total == 0)
            return fail();
        const std::uint32_t n_rows = total / a;
        // Rows 0 to 31 form the INITIALIZE block and the later ones the REPEAT block. With 32 rows
        // or fewer there is no REPEAT, since the break needs a row after this one.
        const std::uint32_t repeat_row = 31;
        std::uint32_t crc = 0;
        std::vector<unsigned char> row((a + 7) / 8);
        std::vector<unsigned> positions;
        for (std::uint32_t r = 0; r < n_rows; ++r)
        {
            std::fill(row.begin(), row.end(), 0);
            for (std::uint32_t k = 0; k < a; ++k)
            {
                // Rows are packed without padding, least significant bit first, so a row may start
                // inside a byte: with a = 12, row 1 begins at bit 4 of byte 1. Copying it to `row`
                // puts its first bit on bit 0.
                const std::uint64_t bit = std::uint64_t(r) * a + k;
                if ((jam.svf_apl_buffer[bit / 8] >> (bit % 8)) & 1u)
                    row[k / 8] = static_cast<unsigned char>(row[k / 8] | (1u << (k % 8)));
            }
            if (!usercode_positions(r, a, positions))
                return false;
            if (positions.empty())
                writer.write_data(row.data(), 0, a);
            else
            {
                // Fields from the top: the bits above each run, then the run.
                unsigned top = a;  // one past the next field's highest bit
                std::size_t i = 0;
                bool first = true;
                // An empty range, as when a run touches the top of the row or bit 0, writes
                // neither digits nor a comma. `first` keeps the comma off the row's leading field.
                auto field = [&](unsigned low, unsigned high_exclusive) {
                    if (high_exclusive <= low)
                        return;
                    if (!first)
                    {
                        out << ",\n\t ";
                        writer.count = 0;
                    }
                    first = false;
                    writer.write_data(row.data(), low, high_exclusive - low);
                };
                // Each pass takes one run of adjacent positions. With a = 16 and positions 10, 9,
                // 4 the fields are bits 11-15, 9-10, 5-8 and 4, and the call after the loop adds
                // bits 0-3.
                while (i < positions.size())
                {
                    std::size_t end = i;
                    while (end + 1 < positions.size() && positions[end + 1] + 1 == positions[end])
                        ++end;
                    field(positions[i] + 1, top);
                    field(positions[end], positions[i] + 1);
                    top = positions[end];
                    i = end + 1;
                }
                field(0, top);
                // This has to follow the field output: it clears bits in `row` for the CRC, while
                // the printed fields keep the data as it was.
                if (!mask_ignore_location(r, row))
                    return false;
            }
            for (std::uint32_t k = 0; k < a; ++k)
            {
                // User-code bits are left out of the CRC altogether, so changing just the user
                // code leaves DATA_CRC as it was.
                if (std::find(positions.begin(), positions.end(), k) != positions.end())
                    continue;
                const std::uint32_t bit = (row[k / 8] >> (k % 8)) & 1u;
                // The new bit enters at the low end of the register, which starts at zero and
                // isn't inverted at the end. The result is the plain remainder of the bit stream,
                // so both the row order and the ascending bit order are part of the value.
                const bool top_set = (crc & 0x80000000u) != 0;
                crc = (crc << 1) ^ bit;
                if (top_set)
                    crc ^= 0x04C11DB7u;
            }
            if (r == repeat_row && r + 1 < n_rows)
                out << "\n  )\n REPEAT\n  (\n\t ";
            else if (r + 1 == n_rows)
                out << "\n  ";
            else
                out << ",\n\t ";
            writer.count = 0;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%08X", crc);
        out << ")\n" << " DATA_CRC ( " << text << " )" << "\n )";
        return true;
    }
};

}  // namespace

// Checks the device, lets create_vectors fill the APL buffer, turns that buffer into text, appends
// the CRC line and replaces the target file. The target isn't touched until the complete text is
// in memory.
bool PGMIO_JAM::create_isc_file(const FIO_PATH& path)
{
    if (m_chain == nullptr || m_chain->size() != 1 || m_n_devices != 1)
        PGMIO_INTERNAL_ERROR("m_device_chain->size() == 1");
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    PGM_CHAIN_ELEMENT* element = chain.element(0);
    const std::string name = chain.name(0);
    const PGMIO_PCF_FILE_INFO* file_info = chain.file_info(0);
    if (file_info == nullptr)
        return false;
    if (!file_info->is_1532_compliant())
    {
        pgmio_post_message(msg_EPGMIO_NOT_1532_DEVICE(name));
        return false;
    }
    const int user_family = static_cast<int>(chain.device(0)->get_user_family_type());
    // These families get a message of their own. Without this test they would fall into the
    // general check below and be reported as bad device data.
    if (user_family == 41 || user_family == 57 || user_family == 58)
    {
        pgmio_post_message(msg_EPGMIO_IEEE1532_NOT_SUPPORTED_YET(name));
        return false;
    }
    const PGMIO_DEVICE_CONSTANTS* constants = file_info->get_device_constants();
    const std::uint32_t mode = constants->m_mode;
    PGMIO_PCF_INFO* info = chain.info(0);
    std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info != nullptr ? info->get_mapped_tree() : nullptr;
    // Besides refusing other families and modes, this proves that the first mapped entry exists,
    // which the column count below reads without a further check.
    if ((user_family != 35 && user_family != 37 && user_family != 38) ||
        (mode != 1 && mode != 2 && mode != 8 && mode != 16 && mode != 32) || mapped == nullptr || mapped->empty() ||
        (*mapped)[0] == nullptr)
    {
        fail_device_data(name);
        return false;
    }
    m_algorithm = mode;
    m_n_columns = (*mapped)[0]->m_n_columns;
    // The data section is read from the APL buffer after create_vectors returns, so the buffer has
    // to be kept for this call. The earlier setting comes back whether or not the call succeeds.
    const bool keep = m_keep_apl_buffer;
    m_keep_apl_buffer = true;
    bool ok = create_vectors();
    m_keep_apl_buffer = keep;

    std::ostringstream text;
    if (ok)
    {
        ISC_WRITER writer{*this, element, file_info, constants, name};
        writer.write_header(text);
        const std::uint32_t a = get_register_length(0, 3, 6);
        ok = writer.write_data_section(text, a);
        if (ok)
        {
            text << ",\n";
            char code[16];
            const PGMIO_BITFIELD* image = element->get_bitfield();
            std::snprintf(code, sizeof code, "%08X", image != nullptr ? image->get_jtag_user_code() : 0u);
            text << "DATA usercode\n (" << "\n\tINITIALIZE ( " << code << " )" << "\n )\n";
            text << ")";
        }
    }
    // Runs on success and failure alike. By now the text holds its own copy of the data, so
    // nothing below needs the buffer.
    pgmio_jam_free_apl(*this);
    // m_failed can be set although ok is true, and then no file is written. The device-data
    // message is added just when no failure has been recorded, so one problem isn't reported
    // twice.
    if (!ok || m_failed)
    {
        if (!m_failed)
            fail_device_data(name);
        return false;
    }
    std::string content = text.str();
    // A newline, four digits and the terminating zero take six bytes. The CRC is taken before this
    // line is appended, so it doesn't cover itself.
    char crc_line[8];
    std::snprintf(crc_line, sizeof crc_line, "\n%04X", unsigned(pgmio_isc_text_crc(content)));
    content += crc_line;
    std::string refused;
    if (!pgmio_replace_file(path.fullpath(), content.data(), content.size(), {}, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
        return false;
    }
    return true;
}
