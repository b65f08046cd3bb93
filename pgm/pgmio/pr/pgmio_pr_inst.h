// PGMIO_PR_INST: one instruction of a partial-reconfiguration bitstream, or one fixed header or
// tail block.  An instruction is constructed from its code descriptor, filled once by the one
// encoder of its family, and serialised into 32-bit words; the words of all instructions in
// order are the bitstream (each word least significant byte first).
//
// Contract.
//   - Every encoder checks that the code belongs to its family, that the body is still empty
//     and (where it sets one) that no value is set yet; a broken precondition is a fatal
//     internal error with the failed condition as text.  None has a recoverable failure.
//   - The CRC word covers exactly the words that serialize() writes before it plus the low
//     half of one zero word (pgmio_pr_calculate_crc); blocks and ERAM_WRITE_LAST carry none.
//     An instruction of a full-change-mask bitstream (crc_full_change_mask, the bitstream's switch
//     read once by its generator) carries 0xFFFF0000 instead.
//   - An instruction is a plain copyable value.  Threading: none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t PR_ILLEGAL_VALUE = 0xFFFFFFFFu;
constexpr std::uint32_t PR_FILLER = 0;
constexpr unsigned PGMIO_PR_INST_SET_SIZE = 48;

enum PGMIO_PR_INST_CODE : std::uint32_t
{
    INST_AND = 0,
    INST_AND_NOT = 1,
    INST_OR = 2,
    INST_SCRUB = 3,
    INST_LOAD_FIRST = 4,
    INST_WRITE_LAST = 5,
    INST_WRITE_LAST_VALUE = 6,
    INST_ERAM_WRITE_LAST = 7,
    INST_PR_DONE = 8,
    INST_CRAM_CONFIG_DONE = 9,
    INST_ERAM_CONFIG_DONE = 10,
    INST_CLEAR_AR = 11,
    INST_SKIP_LEFT = 12,
    INST_SKIP_RIGHT = 13,
    INST_SKIP_UP = 14,
    INST_SKIP_DOWN = 15,
    INST_ASSERT_AR = 16,
    INST_READ_FRAME = 17,
    INST_ERAM_DATA = 18,
    INST_AND_EXT = 19,
    INST_AND_NOT_EXT = 20,
    INST_OR_EXT = 21,
    INST_SCRUB_EXT = 22,
    INST_CB_HEADER_2 = 23,
    INST_MSEL_2 = 24,
    INST_SYNC_7 = 25,
    INST_EMODE_2 = 26,
    INST_PAD_6 = 27,
    INST_SYNC_8 = 28,
    INST_CRAM_ERAM_IV = 29,
    INST_PAD_7 = 30,
    INST_SYNC_9 = 31,
    INST_PAD_8 = 32,
    INST_SYNC_10 = 33,
    INST_CRAM_ERAM_MSG_DIGEST = 34,
    INST_PAD_9 = 35,
    INST_POSTAMBLE = 36,
    INST_SYNC_11 = 37,
    INST_DYNAMIC_PAD = 38
};

enum PGMIO_PR_W4_TYPE : std::uint32_t
{
    NONE = 0,
    W4 = 1,
    NON_W4 = 2
};

enum PGMIO_PR_FRAME_SIZE : std::uint32_t
{
    NO_SIZE = 0,
    REG = 1,
    LAST = 2,
    FIRST = 3,
    SINGLE = 4
};

// The debug name of a code ("UNKNOWN" for a value outside the set).
const char* pgmio_pr_inst_code_name(std::uint32_t code);

// A code with its classification predicates.
struct PGMIO_PR_CODE
{
    PGMIO_PR_INST_CODE code;
    bool is_data_instruction() const { return code <= 3 || (code >= 18 && code <= 22); }
    bool is_ar_instruction() const { return code >= 11 && code <= 16; }
    bool is_cb_instruction() const
    {
        return code == 4 || code == 5 || code == 6 || code == 8 || code == 9 || code == 17;
    }
    bool is_header_data() const { return code >= 23 && code <= 31; }
    bool is_tail_data() const { return code >= 32 && code <= 38; }
    bool is_block() const { return is_header_data() || is_tail_data(); }
    bool is_pad7_data() const { return code == 30; }
    bool is_eram_done_instruction() const { return code == 10; }
    bool is_eram_write_last_instruction() const { return code == 7; }
    bool has_value() const
    {
        return code == 6 || code == 9 || (code >= 12 && code <= 15) || code == 17;
    }
    bool has_filler_word() const { return code == 8 || code == 11 || code == 16; }
    bool has_filler_after_crc() const { return has_value() || code == 8; }
    bool has_trailing_crc() const { return !has_filler_after_crc() && code != 7; }
    bool operator==(PGMIO_PR_INST_CODE other) const { return code == other; }
};

// The code descriptor an instruction is constructed from.
struct PGMIO_PR_INST_DESC
{
    PGMIO_PR_INST_CODE code;
    PGMIO_PR_W4_TYPE w4_type = NONE;
    PGMIO_PR_FRAME_SIZE frame_size = NO_SIZE;
};

class PGMIO_PR_INST
{
public:
    PGMIO_PR_INST(const PGMIO_PR_INST_DESC& desc, std::uint32_t filler, bool crc_full_change_mask);

    std::uint32_t get_code_word() const;
    std::uint32_t get_op_word(std::uint32_t parameter) const;

    void encode_data(const unsigned char* bytes, std::uint32_t size, std::uint32_t frame_number);
    void encode_data_with_op(const unsigned char* bytes, std::uint32_t size, std::uint32_t frame_number,
                             std::uint32_t op_parameter);
    void encode_hps_data(const unsigned char* bytes, std::uint32_t size, std::uint32_t dra0_length,
                         std::uint32_t dra1_2_3_length, std::uint32_t frame_number);
    void encode_ar(std::uint32_t amount);
    void encode_cb_count(std::uint32_t read_or_write_count, std::uint32_t pr_done_filler_count);
    void encode_cb_value(std::uint32_t low, std::uint32_t high);
    void encode_eram_done();
    void encode_eram_write_last();
    void encode_cb_header();
    void encode_msel();
    void encode_sync();
    // Flags a to g of the EMODE_2 block.
    void encode_emode(bool a, bool b, bool c, bool d, bool e, bool f, bool g);
    void encode_pad7();
    void encode_fill(std::uint32_t n, std::uint32_t first);
    bool set_pad7_data_size(std::uint32_t size);

    void serialize(std::vector<std::uint32_t>& out) const;
    // The number of words serialize appends.
    std::size_t dword_count() const;
    // Writes the words of serialize from `out` on (room for dword_count words) and returns the
    // end of what it wrote.
    std::uint32_t* serialize_to(std::uint32_t* out) const;
    void serialize_without_blocks(std::vector<std::uint32_t>& out) const;
    // The number of words serialize_without_blocks appends.
    std::size_t dword_count_without_blocks() const;
    void get_debug_string(std::string& debug_buf) const;

    PGMIO_PR_CODE m_instruction_code;
    PGMIO_PR_W4_TYPE m_w4_type;
    PGMIO_PR_FRAME_SIZE m_frame_size;
    std::uint32_t m_filler;
    std::uint32_t m_value;
    std::uint32_t m_op_word;
    std::vector<std::uint32_t> m_pr_body;
    std::uint32_t m_crc;
    std::uint32_t m_frame_number;

private:
    bool m_crc_full_change_mask;

    void pack_body(const unsigned char* bytes, std::uint32_t size);
    void set_crc(std::initializer_list<std::uint32_t> head, bool with_body);
};
