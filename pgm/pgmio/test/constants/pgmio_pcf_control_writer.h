// Writes binary control files ("pcf", version 16) for the tests: records of fields,
// silicon-ID words, parameter records, exceptions, JEDEC records and sequence words, each
// record's sections after its 48-byte header.
#pragma once

#include "pgmio_pcf_info_export.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Turns plain test records into the bytes of a control file, so that a test can state field values
// and get a file to read back or to damage. A caller fills PCF_TEST_RECORD objects and passes them
// in file order to PCF_TEST_WRITER::write(), which puts down an 8-byte file header and appends one
// record after another. Counts and section offsets come from the vectors as they stand and are not
// checked, so the caller keeps sid in step with sid_length and the parameter records. The public
// put16() and put32() also let a test overwrite single values in finished bytes.
struct PCF_TEST_RECORD
{
    std::uint16_t format = 0;
    std::uint16_t flags = 0;
    std::uint16_t sid_length = 0;
    std::vector<PGMIO_PCF_FIELD> fields;
    std::vector<std::uint16_t> sid;            // sid_length words per parameter record
    std::vector<PGMIO_PCF_PARAMETERS> parameters;
    std::vector<PGMIO_PCF_EXCEP> exceptions;
    std::vector<PGMIO_PCF_JEDEC> jedec;        // m_n_rows is written as the fourth word
    std::vector<std::uint16_t> sequence;
};

class PCF_TEST_WRITER
{
public:
    static std::vector<unsigned char> write(const std::vector<PCF_TEST_RECORD>& records)
    {
        std::vector<unsigned char> out = {'p', 'c', 'f', 0, 0, 0, 16, 0};
        for (std::size_t i = 0; i < records.size(); ++i)
            record(out, records[i], i + 1 < records.size());
        return out;
    }

    // Stores the low byte first (0x1234 becomes 0x34, 0x12) and does not grow the vector, so at +
    // 1 must already be inside it.
    static void put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v)
    {
        b[at] = static_cast<unsigned char>(v);
        b[at + 1] = static_cast<unsigned char>(v >> 8);
    }
    static void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
    {
        put16(b, at, static_cast<std::uint16_t>(v));
        put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
    }

private:
    static void add16(std::vector<unsigned char>& b, std::uint16_t v)
    {
        b.resize(b.size() + 2);
        put16(b, b.size() - 2, v);
    }
    static void add32(std::vector<unsigned char>& b, std::uint32_t v)
    {
        b.resize(b.size() + 4);
        put32(b, b.size() - 4, v);
    }

    static void record(std::vector<unsigned char>& out, const PCF_TEST_RECORD& r, bool more)
    {
        // Section offsets and the record length count from here, not from the start of the file.
        // The header is reserved as zeros first, because its offsets are known only as the
        // sections are appended.
        const std::size_t at = out.size();
        out.resize(at + 48, 0);
        put16(out, at + 4, static_cast<std::uint16_t>(r.fields.size()));
        put16(out, at + 6, static_cast<std::uint16_t>(r.parameters.size()));
        put16(out, at + 8, static_cast<std::uint16_t>(r.exceptions.size()));
        put16(out, at + 10, r.format);
        put16(out, at + 12, static_cast<std::uint16_t>(r.jedec.size()));
        put16(out, at + 14, r.sid_length);
        put16(out, at + 16, static_cast<std::uint16_t>(r.sequence.size()));
        put16(out, at + 18, r.flags);
        put32(out, at + 20, static_cast<std::uint32_t>(out.size() - at));
        for (const PGMIO_PCF_FIELD& f : r.fields)
        {
            // A field takes 20 bytes. The comma operators fix the order of the appends; the
            // closing 0xBEEF is filler that no record value supplies.
            add16(out, f.m_start_col), add16(out, f.m_start_row), add16(out, f.m_n_cols), add16(out, f.m_n_rows);
            add32(out, f.m_mask), add16(out, f.m_flags), add32(out, f.m_start_offset), add16(out, 0xBEEF);
        }
        put32(out, at + 24, static_cast<std::uint32_t>(out.size() - at));
        for (std::uint16_t w : r.sid)
            add16(out, w);
        put32(out, at + 28, static_cast<std::uint32_t>(out.size() - at));
        for (const PGMIO_PCF_PARAMETERS& p : r.parameters)
        {
            add32(out, p.flags);
            // Reserves 232 bytes but copies 230 of them, the 115 words that follow the 4 bytes of
            // flags, so the last word stays zero. A parameter record is thus 4 + 232 = 236 bytes.
            const std::size_t words = out.size();
            out.resize(words + 232, 0);
            std::memcpy(out.data() + words, reinterpret_cast<const unsigned char*>(&p) + 4, 230);
        }
        put32(out, at + 32, static_cast<std::uint32_t>(out.size() - at));
        for (const PGMIO_PCF_EXCEP& e : r.exceptions)
            add16(out, e.m_col), add16(out, e.m_row), add32(out, e.m_mask), add32(out, e.m_array_addr);
        put32(out, at + 36, static_cast<std::uint32_t>(out.size() - at));
        for (const PGMIO_PCF_JEDEC& j : r.jedec)
        {
            // The row count goes into the third word and m_n_cols is not written. The fourth word
            // is filler, so a reader that used it would give 0x7777.
            add16(out, j.m_col), add16(out, j.m_row), add16(out, j.m_n_rows), add16(out, 0x7777);
            add32(out, j.m_mask), add32(out, j.m_flags);
        }
        put32(out, at + 40, static_cast<std::uint32_t>(out.size() - at));
        for (std::uint16_t w : r.sequence)
            add16(out, w);
        // The length covers the 48-byte header as well, so adding it to the record's start gives
        // the start of the next one.
        put32(out, at, static_cast<std::uint32_t>(out.size() - at));
        put32(out, at + 44, more ? 1u : 0u);
    }
};
