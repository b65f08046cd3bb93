// PR output stage: the instruction list cut into segments, compressed and encrypted as the
// setup asks, written through the conversion writer, and the optional MIF or PR text file.
#include "pgmio_pr_bits.h"

#include "cfg.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_conversion_writer.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// Both codes close a segment. create_bv_lists_with_f2p cuts the list by this test and
// count_done_instructions counts by it, so the count agrees with the number of lists built.
bool is_done(const PGMIO_PR_INST& inst)
{
    const std::uint32_t code = inst.m_instruction_code.code;
    return code == INST_PR_DONE || code == INST_CRAM_CONFIG_DONE;
}

// One list holding one new vector.
PGMIO_PR_BV_LIST single_list(PGMIO_BIT_VECTOR* bv)
{
    PGMIO_PR_BV_LIST list;
    list.m_bv_list.push_back(bv);
    return list;
}

// Replaces the vectors of `list` by one vector of their stream-order bytes after `edit`.
template <typename EDIT>
void rewrite_stream(PGMIO_PR_BV_LIST& list, EDIT edit)
{
    // merge_bv_lists leaves the vectors last first, so they are turned round before stitching;
    // otherwise the edit would find the tail of the stream at offset 0.
    std::reverse(list.m_bv_list.begin(), list.m_bv_list.end());
    std::unique_ptr<PGMIO_BIT_VECTOR> stitched(PGMIO_BIT_VECTOR::byte_stitch(list.m_bv_list, false));
    PGMIO_ASSERT(stitched != nullptr);
    const std::uint32_t size_in_bits = stitched->get_bit_size();
    if ((size_in_bits % 8) != 0)
        PGMIO_INTERNAL_ERROR("(size_in_bits % 8) == 0");
    // Held here until the list takes it: an edit that finds its bytes taken stops with an
    // internal error.
    auto fresh = std::make_unique<PGMIO_BIT_VECTOR>(*stitched);
    edit(fresh->get_base_address(), size_in_bits / 8);
    // The old vectors go only once the edit has returned. The single new vector reads the same
    // from both ends, so the last-first order that the list had on entry needs no restoring.
    list.clear();
    list.m_bv_list.push_back(fresh.release());
}

// Reports a failed write with the path and the reason, and lowers ok. It never raises ok, so the
// caller has to start it at true.
void write_file_whole(const FIO_PATH& path, const std::string& text, bool& ok)
{
    std::string refused;
    if (!pgmio_replace_file(path.fullpath(), text.data(), text.size(), {}, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
        ok = false;
    }
}
}  // namespace

unsigned PGMIO_PR_BITS::count_done_instructions() const
{
    return static_cast<unsigned>(std::count_if(m_pr_inst_list.begin(), m_pr_inst_list.end(), is_done));
}

// Runs the stage in a fixed order: cut the instructions into lists, compress and encrypt them,
// merge into one list, add the id, apply enhanced compression, write the bitstream files. The text
// file comes last because write_text_file_from_rbf reads an .rbf file back from disk. False means
// that a message has been posted.
bool PGMIO_PR_BITS::create_output_files()
{
    if (m_pr_inst_list.empty())
        PGMIO_INTERNAL_ERROR("!m_pr_inst_list.empty()");
    bool processed;
    if (m_fbgen_flow)
    {
        create_bv_lists_with_fbgen();
        processed = process_bv_lists_with_fbgen();
    }
    else
    {
        create_bv_lists_with_f2p();
        processed = process_bv_lists_with_f2p();
    }
    if (!processed)
    {
        m_vec_of_bv_list.clear();
        return false;
    }
    if (m_vec_of_bv_list.size() != 1)
        PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.size() == 1");

    // An id of 0 means none. The id goes in before enhanced compression, while bytes 4 to 7 of the
    // stream are still the zero bytes that insert_prpof_id checks for.
    if (m_prpof_id != 0 && m_use_compression && !m_use_encryption && !m_fbgen_flow)
        insert_prpof_id();

    std::deque<PGMIO_BIT_VECTOR*>& frames = m_vec_of_bv_list.front().m_bv_list;
    if (m_use_enhanced_compression)
    {
        pgmio_debug_print(m_use_32bit_enhanced_compression
                              ? "Use enhanced compression (32-bit mode) to compress PR's RBF"
                              : "Use enhanced compression (8-bit mode) to compress PR's RBF");
        // A stream the compressor cannot take is not written at all.
        if (!PGMIO_F2P::adv_dynamic_compress_bitstream(frames, m_use_32bit_enhanced_compression) || frames.empty())
        {
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_output_file.fullpath()));
            m_vec_of_bv_list.clear();
            return false;
        }
        if (!m_use_scrub && m_write_ram_contents)
            mark_enhanced_compression_header();
    }

    const bool written = pgmio_write_pr_bitstream_files(m_vec_of_bv_list.front().m_bv_list, m_ccf_options,
                                                        m_element != nullptr ? m_element->get_device() : nullptr,
                                                        nullptr, 0);
    if (!written)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_output_file.fullpath()));
        return false;
    }
    return write_pr_text_file();
}

// Cuts the list in three at its markers: up to and including INST_SYNC_9, the body, and INST_PAD_8
// up to and including INST_SYNC_11. For the codes X, SYNC_9, A, B, PAD_8, SYNC_11 the segments are
// {X, SYNC_9}, {A, B} and {PAD_8, SYNC_11}. compress_bv_list_with_fbgen gets the body only and
// never sees the markers.
void PGMIO_PR_BITS::create_bv_lists_with_fbgen()
{
    if (m_pr_inst_list.empty())
        PGMIO_INTERNAL_ERROR("!m_pr_inst_list.empty()");
    if (!m_vec_of_bv_list.empty())
        PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.empty()");
    // Each search starts where the one before it ended, so the markers must come in this order; a
    // PAD_8 ahead of SYNC_9 is not taken.
    auto find_from = [this](std::list<PGMIO_PR_INST>::const_iterator from, PGMIO_PR_INST_CODE code) {
        return std::find_if(from, m_pr_inst_list.cend(),
                            [code](const PGMIO_PR_INST& inst) { return inst.m_instruction_code.code == code; });
    };
    const auto begin = m_pr_inst_list.cbegin();
    auto sync9 = find_from(begin, INST_SYNC_9);
    PGMIO_ASSERT(sync9 != m_pr_inst_list.cend());
    const auto body_begin = std::next(sync9);
    const auto pad8 = find_from(body_begin, INST_PAD_8);
    PGMIO_ASSERT(pad8 != m_pr_inst_list.cend());
    const auto sync11 = find_from(pad8, INST_SYNC_11);
    PGMIO_ASSERT(sync11 != m_pr_inst_list.cend());
    const auto end_iter = std::next(sync11);
    if (end_iter != m_pr_inst_list.cend())
        PGMIO_INTERNAL_ERROR_NON_FATAL("end_iter == final_iter");
    m_vec_of_bv_list.push_back(single_list(create_bv_from_inst_list(begin, body_begin)));
    m_vec_of_bv_list.push_back(single_list(create_bv_from_inst_list(body_begin, pad8)));
    m_vec_of_bv_list.push_back(single_list(create_bv_from_inst_list(pad8, end_iter)));
}

// Each done instruction closes one list of two vectors: the instructions since the previous done,
// then the done alone. A, B, DONE, C, DONE gives {AB, DONE} and {C, DONE}. The number of lists
// thus equals the number of done instructions, which process_bv_lists_with_f2p checks.
void PGMIO_PR_BITS::create_bv_lists_with_f2p()
{
    if (m_pr_inst_list.empty())
        PGMIO_INTERNAL_ERROR("!m_pr_inst_list.empty()");
    if (!m_vec_of_bv_list.empty())
        PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.empty()");
    auto start = m_pr_inst_list.cbegin();
    for (auto it = m_pr_inst_list.cbegin(); it != m_pr_inst_list.cend(); ++it)
    {
        if (!is_done(*it))
            continue;
        PGMIO_PR_BV_LIST list;
        // The done gets a vector of its own because compress_bv_list compresses it apart from the
        // rest and expects exactly two vectors with the done last.
        list.m_bv_list.push_back(create_bv_from_inst_list(start, it));
        list.m_bv_list.push_back(create_bv_from_inst_list(it, std::next(it)));
        pgmio_debug_print("Found PR_DONE Instruction #%d", static_cast<int>(m_vec_of_bv_list.size()));
        m_vec_of_bv_list.push_back(std::move(list));
        start = std::next(it);
    }
}

bool PGMIO_PR_BITS::process_bv_lists_with_fbgen()
{
    if (m_vec_of_bv_list.size() != 3)
        PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.size() == 3");
    if (!m_fbgen_flow)
        PGMIO_INTERNAL_ERROR("m_fbgen_flow");
    if (m_use_compression)
        compress_bv_list_with_fbgen(&m_vec_of_bv_list[1]);
    merge_bv_lists();
    return true;
}

bool PGMIO_PR_BITS::process_bv_lists_with_f2p()
{
    if (m_fbgen_flow)
        PGMIO_INTERNAL_ERROR("!m_fbgen_flow");
    // One list per done instruction of the build: two for a double PR pass, one for the
    // full-change-mask and freeze-mask-only bitstreams, which close with a single done.
    if (m_use_double_pr && !m_full_change_mask && !m_freeze_mask_only)
    {
        if (m_vec_of_bv_list.size() != 2)
            PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.size() == 2");
    }
    else if (m_vec_of_bv_list.size() != 1)
        PGMIO_INTERNAL_ERROR("m_vec_of_bv_list.size() == 1");
    // The lists are handled one by one before the merge, so with two done instructions each half
    // is compressed and encrypted as a stream of its own.
    for (PGMIO_PR_BV_LIST& list : m_vec_of_bv_list)
    {
        // Compression has to come first: encrypted bytes look random and hardly shrink.
        if (m_use_compression)
            compress_bv_list(&list);
        // With m_pr_debug_encryption the stream stays plain although encryption is set;
        // write_pr_text_file makes the same test when it picks its source.
        if (m_use_encryption && !m_pr_debug_encryption && !encrypt_bv_list(&list))
        {
            // Never fall back to the plain stream.
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_output_file.fullpath()));
            return false;
        }
    }
    merge_bv_lists();
    return true;
}

void PGMIO_PR_BITS::compress_bv_list_with_fbgen(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr);
    bool compression_failed = false;
    PGMIO_F2P::compress_bitstream(compression_failed, list->m_bv_list, m_element->get_device(), false,
                                  PGMIO_CONFIG_SCHEME(0), true);
    if (list->size() != 1)
        PGMIO_INTERNAL_ERROR("bit_vec_list.size() == 1");
    if (compression_failed)
        PGMIO_INTERNAL_ERROR("!compression_failed");
    // The next segment is joined right behind this one, so the length must fill whole DWORDs: 96
    // bits pass, 112 do not.
    if ((list->m_bv_list.front()->get_bit_size() % (8 * sizeof(DWORD))) != 0)
        PGMIO_INTERNAL_ERROR("(bit_vec_list.front()->get_bit_size() % (8 * sizeof(DWORD))) == 0");
}

// Takes the {instructions, done} pair built by create_bv_lists_with_f2p and leaves a pair again.
// The done is set aside and compressed alone, the instructions are compressed together with a run
// of padding, and the done then goes back to the end. The padding thus lies between the last
// instruction and the done.
bool PGMIO_PR_BITS::compress_bv_list(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr && list->size() == 2);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_PR_BV_LIST done;
    done.m_bv_list.push_back(list->m_bv_list.back());
    list->m_bv_list.pop_back();
    bool compression_failed = false;
    PGMIO_F2P::compress_bitstream(compression_failed, done.m_bv_list, device, true, PGMIO_CONFIG_SCHEME(0), false);
    if (compression_failed)
        PGMIO_INTERNAL_ERROR("!compression_failed");
    if (done.size() != 1)
        PGMIO_INTERNAL_ERROR("tmp_list.size() == 1");
    if ((done.m_bv_list.front()->get_bit_size() % (8 * sizeof(std::uint16_t))) != 0)
        PGMIO_INTERNAL_ERROR("(tmp_list.front()->get_bit_size() % (8 * sizeof(WORD))) == 0");

    // The padding is pushed before the call, so it is compressed along with the instructions. Both
    // sizes are whole 16-bit units: 96 / 16 = 6 and 640 / 16 = 40.
    const unsigned long zero_bits = m_use_encryption ? 96 : 640;
    list->m_bv_list.push_back(new PGMIO_BIT_VECTOR(zero_bits, false, PGMIO_GENERAL_BV_FRAME));
    PGMIO_F2P::compress_bitstream(compression_failed, list->m_bv_list, device, true, PGMIO_CONFIG_SCHEME(0), false);
    if (list->size() != 1)
        PGMIO_INTERNAL_ERROR("bit_vec_list.size() == 1");
    if (compression_failed)
        PGMIO_INTERNAL_ERROR("!compression_failed");
    if ((list->m_bv_list.front()->get_bit_size() % (8 * sizeof(std::uint16_t))) != 0)
        PGMIO_INTERNAL_ERROR("(bit_vec_list.front()->get_bit_size() % (8 * sizeof(WORD))) == 0");
    list->m_bv_list.push_back(done.m_bv_list.front());
    // Only the pointer is dropped here; the vector itself now belongs to list, and the local list
    // goes out of scope empty.
    done.m_bv_list.clear();
    return compression_failed;
}

// Replaces the vectors of the list by one encrypted vector of the same bit length. This runs
// before merge_bv_lists, so the vectors are still in stream order and are stitched without the
// reversal that rewrite_stream needs.
bool PGMIO_PR_BITS::encrypt_bv_list(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr && m_element != nullptr);
    PGMIO_F2P f2p(m_element->get_device(), m_element->get_user_display_name());
    unsigned char* iv = f2p.get_iv_for_pr(m_element);
    std::unique_ptr<PGMIO_BIT_VECTOR> stitched(PGMIO_BIT_VECTOR::byte_stitch(list->m_bv_list, false));
    PGMIO_ASSERT(stitched != nullptr);
    const unsigned n_bits = stitched->get_bit_size();
    unsigned char* encrypted = nullptr;
    unsigned out_length = 0;
    const bool ok = PGMIO_F2P::encrypt(PGMIO_AES_MODE_3, const_cast<unsigned char*>(m_element->get_key(PGM_AES_KEY_TYPE(0))),
                                       m_element->get_n_key_bits(), iv, m_element->get_n_iv_bits(),
                                       stitched->get_base_address(), n_bits, &encrypted, out_length);
    // The plain vectors go before the result is looked at, so on failure the list is empty and
    // holds no plain data that a later step could write.
    list->clear();
    if (!ok || encrypted == nullptr)
    {
        delete[] encrypted;
        return false;
    }
    auto* bv = new PGMIO_BIT_VECTOR(n_bits, false, PGMIO_GENERAL_BV_FRAME);
    bv->reset_data(n_bits, encrypted);
    delete[] encrypted;
    list->m_bv_list.push_back(bv);
    if ((bv->get_bit_size() % (8 * sizeof(std::uint16_t))) != 0)
        PGMIO_INTERNAL_ERROR_NON_FATAL("(bit_vec_list.front()->get_bit_size() % (8 * sizeof(WORD))) == 0");
    return true;
}

// Moves the vectors of the later lists behind those of the first and turns the whole round. {A,
// D1} and {B, D2} become A, D1, B, D2 and then D2, B, D1, A. The steps after this one work on that
// last-first order; rewrite_stream undoes it before it stitches.
void PGMIO_PR_BITS::merge_bv_lists()
{
    if (m_vec_of_bv_list.empty())
        PGMIO_INTERNAL_ERROR("!m_vec_of_bv_list.empty()");
    PGMIO_PR_BV_LIST& first = m_vec_of_bv_list.front();
    for (std::size_t i = 1; i < m_vec_of_bv_list.size(); ++i)
    {
        std::deque<PGMIO_BIT_VECTOR*>& other = m_vec_of_bv_list[i].m_bv_list;
        first.m_bv_list.insert(first.m_bv_list.end(), other.begin(), other.end());
        // Each pointer must sit in one list only before the resize destroys the other lists.
        other.clear();
    }
    m_vec_of_bv_list.resize(1);
    std::reverse(first.m_bv_list.begin(), first.m_bv_list.end());
}

// Writes the id into bytes 4 to 7 of the stream. The checks repeat the condition in
// create_output_files: the slot is looked for only in a compressed, unencrypted stream of the flow
// without fbgen.
void PGMIO_PR_BITS::insert_prpof_id()
{
    if (m_fbgen_flow)
        PGMIO_INTERNAL_ERROR("!m_fbgen_flow");
    if (!(m_use_compression && !m_use_encryption))
        PGMIO_INTERNAL_ERROR("m_use_compression && !m_use_encryption");
    const std::uint32_t id = m_prpof_id;
    rewrite_stream(m_vec_of_bv_list.front(), [id](unsigned char* data, std::uint32_t n) {
        PGMIO_ASSERT(n >= 8);
        static const char* const texts[] = {"temp_data[4] == 0", "temp_data[5] == 0", "temp_data[6] == 0",
                                            "temp_data[7] == 0"};
        // All four bytes are checked before the first is written, so a taken slot is never half
        // overwritten.
        for (int i = 0; i < 4; ++i)
            if (data[4 + i] != 0)
                PGMIO_INTERNAL_ERROR(texts[i]);
        // Least significant byte first: id 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            data[4 + i] = static_cast<unsigned char>(id >> (8 * i));
    });
}

// Expects the stream to begin with 00 02 00 00 and changes it to 00 02 01 00. Since byte 2 must
// still be 0, a second call on the same stream stops with an internal error.
void PGMIO_PR_BITS::mark_enhanced_compression_header()
{
    rewrite_stream(m_vec_of_bv_list.front(), [](unsigned char* data, std::uint32_t n) {
        PGMIO_ASSERT(n >= 4);
        if (data[0] != 0x00)
            PGMIO_INTERNAL_ERROR("temp_data[0] == 0x00");
        if (data[1] != 0x02)
            PGMIO_INTERNAL_ERROR("temp_data[1] == 0x02");
        if (data[2] != 0x00)
            PGMIO_INTERNAL_ERROR("temp_data[2] == 0x00");
        if (data[3] != 0x00)
            PGMIO_INTERNAL_ERROR("temp_data[3] == 0x00");
        data[2] = 0x01;
    });
}

// An empty setting means no text file. The values mif and mif_c give a .mif file, and every other
// value a .pttf file; mif_c and ttf_c ask for comments as well.
bool PGMIO_PR_BITS::write_pr_text_file()
{
    std::string choice = cfg_get_value("pgmio_write_pr_text_file", "");
    std::transform(choice.begin(), choice.end(), choice.begin(), [](unsigned char c) { return std::tolower(c); });
    if (choice.empty())
        return true;
    const bool mif = choice == "mif" || choice == "mif_c";
    const bool comments = choice == "ttf_c" || choice == "mif_c";
    // A compressed or encrypted stream no longer matches the instruction list, so its text is made
    // from the written .rbf file. That path has no instruction comments, and the _c choices then
    // act like the plain ones.
    if (m_use_any_compression || (m_use_encryption && !m_pr_debug_encryption))
    {
        if (!(m_use_enhanced_compression || m_use_compression || m_use_encryption))
            PGMIO_INTERNAL_ERROR("m_use_enhanced_compression || m_use_compression || m_use_encryption");
        return write_text_file_from_rbf(mif);
    }
    return write_text_file_from_instructions(mif, comments);
}

// Counts 16-bit words, two for each 32-bit word, to match the MIF width of 16: instructions of 3
// and 5 words give 16.
unsigned PGMIO_PR_BITS::get_num_words() const
{
    std::size_t words = 0;
    for (const PGMIO_PR_INST& inst : m_pr_inst_list)
        words += inst.dword_count() * 2;
    return static_cast<unsigned>(words);
}

// The radix lines apply to the content; width and depth themselves are printed in decimal, so the
// header must be written before the stream is switched to hex.
std::ostream& PGMIO_PR_BITS::write_mif_header(std::ostream& out, unsigned width, unsigned depth)
{
    out << "WIDTH= " << width << ";\n";
    out << "DEPTH= " << depth << ";\n";
    out << "ADDRESS_RADIX = HEX;\n";
    out << "DATA_RADIX = HEX;\n";
    out << "CONTENT BEGIN\n";
    return out;
}

bool PGMIO_PR_BITS::write_text_file_from_instructions(bool mif, bool comments)
{
    if (m_pr_inst_list.empty())
        PGMIO_INTERNAL_ERROR("!m_pr_inst_list.empty()");
    const char* prefix = mif ? "--" : "//";
    FIO_PATH path = m_output_file;
    path.set_extension(mif ? "mif" : "pttf");
    pgmio_debug_print("Writing %s", path.fullpath().c_str());

    std::ostringstream out;
    if (mif)
    {
        write_mif_header(out, 16, get_num_words());
        if (comments && !m_fbgen_flow)
        {
            const unsigned long f = static_cast<unsigned>(m_parallel_frame_size);
            const unsigned long w = m_write_count;
            out << prefix << "INFO: bitstream framesize = " << f << " words (" << f * 32 << " bits)\n";
            out << prefix << "INFO: pr_write_count = " << w << " words (" << w * 32 << " bits)\n";
        }
    }
    const bool reset_address = cfg_is_on("pgmio_pr_reset_address_in_mif", false);
    const bool dump = cfg_is_on("pgmio_dump_prpof_contents_in_text_file", true);
    out << std::uppercase << std::hex << std::setfill('0');
    unsigned long address = 0;
    std::vector<std::uint32_t> words;
    std::string debug_text;
    for (const PGMIO_PR_INST& inst : m_pr_inst_list)
    {
        words.clear();
        inst.serialize(words);
        if (reset_address)
            address = 0;
        if (comments)
        {
            debug_text.clear();
            inst.get_debug_string(debug_text);
            out << prefix << debug_text << '\n';
        }
        if (!dump)
            continue;
        for (std::uint32_t word : words)
        {
            // The low half comes first: 0x12345678 at address 0 gives 5678 at 0 and 1234 at 1.
            const unsigned low = word & 0xFFFFu, high = word >> 16;
            if (mif)
            {
                out << address << "\t:\t" << std::setw(4) << low << ";\n";
                out << address + 1 << "\t:\t" << std::setw(4) << high << ";\n";
                address += 2;
            }
            else
                out << std::setw(4) << low << '\n' << std::setw(4) << high << '\n';
        }
    }
    if (mif)
        out << "END;\n";
    bool ok = true;
    write_file_whole(path, out.str(), ok);
    return ok;
}

bool PGMIO_PR_BITS::write_text_file_from_rbf(bool mif)
{
    FIO_PATH input = m_output_file;
    input.set_extension("rbf");
    FIO_PATH output = m_output_file;
    output.set_extension(mif ? "mif" : "pttf");
    pgmio_debug_print("Reading %s", input.fullpath().c_str());
    pgmio_debug_print("Writing %s", output.fullpath().c_str());

    SUITE_FILE_ISTREAM in(input.fullpath());
    if (!in)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(input.fullpath()));
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(input.fullpath()));
        return false;
    }
    // Five bytes become six and so three words, the last with a high byte of 0.
    if (bytes.size() % 2 != 0)
    {
        pgmio_debug_print("Adding one padding byte to MIF to satisfy the last data WORD.");
        bytes.push_back(0);
    }
    const std::size_t n_words = bytes.size() / 2;
    std::ostringstream out;
    if (mif)
    {
        write_mif_header(out, 16, static_cast<unsigned>(n_words));
        if (m_use_enhanced_compression)
            out << "--INFO: Generate enhanced compressed PR bitstream\n";
        if (m_use_compression)
            out << "--INFO: Generate compressed PR bitstream\n";
        if (m_use_encryption)
            out << "--INFO: Generate encrypted PR bitstream\n";
    }
    char digits[40];
    for (std::size_t i = 0; i < n_words; ++i)
    {
        // Low byte first: bytes 78 56 give 0x5678. The value stays within 0 to 0xFFFF, so it is
        // never negative.
        const int word = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        gen_itoa(word, digits, 16);
        const std::string text(digits);
        const std::string padded = std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
        if (mif)
        {
            std::snprintf(digits, sizeof digits, "%zX", i);
            out << digits << "\t:\t" << padded << ";\n";
        }
        else
            out << padded << '\n';
    }
    if (mif)
        out << "END;\n";
    bool ok = true;
    write_file_whole(output, out.str(), ok);
    return ok;
}
