// PGMIO_PR_BITS: the partial-reconfiguration bitstream generator of one PR image.  It turns
// the image of a chain element and its PR masks into a list of PR instructions
// (m_pr_inst_list), through the device's own bitstream generator (families 8, 9, 18, 51) or
// the outside frame generator (family 44).  The one-device-chain constructor sets up only what
// the instruction appenders and fixed-bitstream entry points need.
//
// Contract.
//   - create_pr_bitstream checks what came from the PMSF, the image and the switches before
//     the first instruction: a family without a flow, a mask the build needs that is absent or
//     not as long as the image's CRAM (or ERAM) bytes, no CRAM or ERAM data, or a read or write
//     count of 0 post a user error and answer false with an empty list.  ERAM care frames whose
//     distance is not a whole number of 512-frame groups are found only while building; that
//     build stops with the same message and answer.
//   - Everything else the code guards (codes of the wrong family, list shapes, flow misuse) is a
//     fatal internal error: it marks a defect of this code.
//   - The object owns its auxiliary elements, derived arrays, frame lists, PGMIO_F2P and frame
//     generator; masks of the element are borrowed.  Frames returned by the frame operations
//     belong to the caller.
//   - Threading: one object serves one build on the caller's thread.
#pragma once

#include "fio.h"
#include "pgmio_pr_inst.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

class FBGEN_IBLOCK;
class FBGEN_IGEN;
class FBGEN_IGEN_FACTORY;
class PGM_CHAIN_ELEMENT;
class PGMIO_ARM_REDUNDANCY;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;
class PGMIO_BITFIELD;
class PGMIO_ERAM_LOCATIONS;
class PGMIO_F2P;

typedef std::uint32_t DWORD;

enum PGMIO_PR_BITWISE_OP : int
{
    BITWISE_AND = 0,
    BITWISE_OR = 1,
    NUM_BITWISE_OPS = 2
};

enum PGMIO_PR_SKIP_DIR : int
{
    SKIP_DIR_LEFT = 0,
    SKIP_DIR_RIGHT = 1,
    SKIP_DIR_UP = 2,
    SKIP_DIR_DOWN = 3
};

// An ordered list of frames that owns them.
class PGMIO_PR_BV_LIST
{
public:
    PGMIO_PR_BV_LIST() = default;
    PGMIO_PR_BV_LIST(const PGMIO_PR_BV_LIST&) = delete;
    PGMIO_PR_BV_LIST& operator=(const PGMIO_PR_BV_LIST&) = delete;
    PGMIO_PR_BV_LIST(PGMIO_PR_BV_LIST&& other) noexcept : m_bv_list(std::move(other.m_bv_list)) { other.m_bv_list.clear(); }
    ~PGMIO_PR_BV_LIST() { clear(); }

    void clear();
    bool empty() const { return m_bv_list.empty(); }
    std::size_t size() const { return m_bv_list.size(); }
    void append_copy(PGMIO_PR_BV_LIST* to) const;
    PGMIO_PR_BV_LIST bitwise_not() const;
    void bitwise_op(const PGMIO_PR_BV_LIST* rhs, int op);

    std::deque<PGMIO_BIT_VECTOR*> m_bv_list;
};

// Frame-index sets built from the device's ERAM location table.
struct PGMIO_PR_ERAM_FRAME_SETS
{
    PGMIO_PR_ERAM_FRAME_SETS(const PGMIO_ERAM_LOCATIONS* locations, unsigned n_locations);

    std::unordered_set<unsigned> m_m20k_eram_frames;
    std::unordered_set<unsigned> m_m20k_cram_frames;
    std::unordered_set<unsigned> m_lutram_frames;
    std::unordered_set<unsigned> m_after_eram_frames;
};

class PGMIO_PR_BITS
{
public:
    typedef std::vector<unsigned char> BYTES;

    PGMIO_PR_BITS(PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup);
    explicit PGMIO_PR_BITS(PGMIO_CCF* setup);
    ~PGMIO_PR_BITS();
    PGMIO_PR_BITS(const PGMIO_PR_BITS&) = delete;
    PGMIO_PR_BITS& operator=(const PGMIO_PR_BITS&) = delete;

    bool create_pr_bitstream();

    // ---- Masks of the element
    BYTES* get_change_mask();
    BYTES* get_non_m20k_freeze_mask();
    BYTES* get_m20k_freeze_mask();
    BYTES* get_eram_mask();
    BYTES* get_initialized_eram_mask();
    BYTES* get_lutram_mask();
    BYTES* get_lutram_prev_mask();
    BYTES* get_ram_powerdown_mask();
    BYTES* get_v27_mask();

    // ---- Frame operations shared by both flows
    void clear_frame_margins(const PGMIO_PR_BV_LIST* list, bool eram);
    void clear_frame_after_header(PGMIO_BIT_VECTOR* bv);
    unsigned get_inst_list_dword_count() const;

    // ---- Appenders
    void add_clear_and_assert_ar();
    void add_clear_ar_with_prpof_id();
    void add_clear_ar_and_cram_config_done();
    void add_pr_done();
    void add_eram_config_done();
    void add_eram_write_last();
    void add_write_last();
    void add_write_last_value();
    void add_load_first();
    void add_read_frame(std::uint32_t first_frame_size);
    void add_skip(std::uint32_t amount, int dir);
    void add_header_blocks();
    void add_emode(bool scrub, bool pr_data);
    void add_header_bottom_blocks();
    void add_pr_header_blocks();
    void add_hps_header_blocks();
    void add_tail_blocks();
    void add_dynamic_pad_and_tail_blocks();
    std::uint32_t pr_done_filler_count() const;

    // ---- Data emitters
    void do_f2p_data_instruction(const PGMIO_BIT_VECTOR* frame, PGMIO_PR_FRAME_SIZE frame_size, int inst_type,
                                 std::uint32_t frame_number);
    void do_cram_data_instruction(const PGMIO_BIT_VECTOR* w4_frame, PGMIO_PR_FRAME_SIZE frame_size, int inst_type,
                                  std::uint32_t frame_number, std::uint32_t next_frame_size);
    void do_eram_data_instruction(const PGMIO_BIT_VECTOR* frame, PGMIO_PR_FRAME_SIZE frame_size, int inst_type,
                                  std::uint32_t frame_number);

    // ---- Frame operations
    unsigned get_frame_header_dwords(const PGMIO_BIT_VECTOR* frame) const;
    std::uint32_t get_w4_frame_bit_size(const PGMIO_BIT_VECTOR* frame) const;
    PGMIO_BIT_VECTOR* encode_w4_frame(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number, int inst_type);
    PGMIO_BIT_VECTOR* encode_w4_mask_frame(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number, int inst_type);
    PGMIO_BIT_VECTOR* copy_frame_with_edcrc(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number);
    void write_edcrc(PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number);
    unsigned fill_freeze_mask_frame(PGMIO_BIT_VECTOR* frame) const;
    bool is_frame_skippable(const PGMIO_BIT_VECTOR* frame, int inst_type) const;
    bool is_care_frame(const PGMIO_BIT_VECTOR* frame, int inst_type, const std::vector<DWORD>& frame_vec,
                       std::uint32_t frame_number) const;
    bool is_lutram_frame(std::uint32_t frame_number) const;
    bool needs_skip_ar_workaround(std::uint32_t frame_number) const;
    unsigned count_frame_one_bits(const PGMIO_BIT_VECTOR* frame, bool eram) const;
    unsigned count_one_bits_in_bv_list(const std::deque<PGMIO_BIT_VECTOR*>& list, bool eram) const;

    // ---- Conversion and fixed bitstreams
    PGMIO_BIT_VECTOR* create_bv_from_inst_list(std::list<PGMIO_PR_INST>::const_iterator first,
                                               std::list<PGMIO_PR_INST>::const_iterator last) const;
    PGMIO_BIT_VECTOR* create_header_data_bv();
    PGMIO_BIT_VECTOR* create_header_mode_data_bv(bool scrub, bool pr_data);
    PGMIO_BIT_VECTOR* create_header_bottom_data_bv();
    PGMIO_BIT_VECTOR* create_f2p_header_data_bv();
    PGMIO_BIT_VECTOR* create_load_first_frame_bv();
    PGMIO_BIT_VECTOR* create_tail_data_bv();

    // ---- Per-frame list builders
    void build_f2p_inst_list(const std::deque<PGMIO_BIT_VECTOR*>& bv_list, const std::vector<DWORD>& frame_vec,
                             int inst_type);
    void build_fbgen_inst_list(const std::deque<PGMIO_BIT_VECTOR*>& bv_list, const std::vector<DWORD>& frame_vec,
                               int inst_type, bool eram_block);
    void create_dummy_care_frame_set(std::set<DWORD>& dummy_care_frame_set,
                                     const std::deque<PGMIO_BIT_VECTOR*>& bv_list,
                                     const std::vector<DWORD>& frame_vec, int inst_type, std::uint32_t last_care_frame);

    // ---- Flow of the device's bitstream generator
    bool create_pr_bitstream_with_f2p();
    void process_sof_and_masks();
    bool convert_mask_to_frames(PGMIO_BITFIELD* bitfield, const BYTES* mask_array, PGM_CHAIN_ELEMENT* element_to_save);
    void keep_core_frames(PGM_CHAIN_ELEMENT* element);
    void clear_m20k_cram_frames(PGMIO_PR_BV_LIST* list);
    void keep_m20k_cram_frames(PGMIO_PR_BV_LIST* list);
    void keep_m20k_eram_frames(PGMIO_PR_BV_LIST* list);
    void add_frame_list_instructions(PGMIO_PR_BV_LIST* list, PGMIO_PR_BV_LIST* mask, int inst);
    void create_and_or_frame_list(PGMIO_PR_BV_LIST* bv_sof_list, PGMIO_PR_BV_LIST* bv_mask_list, int inst);
    void create_and_or_frame(const PGMIO_BIT_VECTOR* bv_sof, const PGMIO_BIT_VECTOR* bv_mask,
                             PGMIO_BIT_VECTOR* new_bv, int and_or) const;

    // ---- Flow of the frame generator
    bool create_pr_bitstream_with_fbgen();
    void init_fbgen_mask_arrays();
    BYTES* create_mlab_ram_freeze_mask();
    void add_block_instructions_with_fbgen(const BYTES* sof, const BYTES* mask, int inst_type, int kind,
                                           bool eram_block);
    bool create_serial_bitstream_with_fbgen(const BYTES* mask_array, PGMIO_PR_BV_LIST* list, bool eram, bool w4);
    void collect_care_frames(const std::deque<PGMIO_BIT_VECTOR*>& bv_list, std::vector<DWORD>* frame_vec);
    void extract_edcrc_words(const std::deque<PGMIO_BIT_VECTOR*>& w4_bv_list, PGMIO_PR_BV_LIST* edcrc_bv_list);
    void insert_edcrc_words(PGMIO_PR_BV_LIST* w4_bv_list, const std::deque<PGMIO_BIT_VECTOR*>& edcrc_bv_list);

    // ---- HPS data stream
    // Fills the list with the HPS data of the element's image cut into frames.  Data whose size
    // is not a multiple of 4 or whose frames fall outside 10 to 16,379 words are refused with
    // EPGMIO_FAIL_TO_GENERATE_ABIN_FILE and false, with the list left empty.
    bool process_hps_data();
    bool add_hps_data_instructions();
    void do_hps_data_instruction(const unsigned char* data, std::uint32_t word_offset, std::uint32_t n_words,
                                 PGMIO_PR_FRAME_SIZE frame_size, std::uint32_t frame_number);

    // ---- Output stage
    // Turns the list into the bitstream files of the setup and the optional text file.  False
    // after a posted message when a file cannot be written or read back, or the encryption or
    // enhanced compression fails (nothing is written then).
    bool create_output_files();
    void create_bv_lists_with_fbgen();
    void create_bv_lists_with_f2p();
    bool process_bv_lists_with_fbgen();
    bool process_bv_lists_with_f2p();
    void merge_bv_lists();
    void compress_bv_list_with_fbgen(PGMIO_PR_BV_LIST* list);
    bool compress_bv_list(PGMIO_PR_BV_LIST* list);
    bool encrypt_bv_list(PGMIO_PR_BV_LIST* list);
    void insert_prpof_id();
    void mark_enhanced_compression_header();
    bool write_pr_text_file();
    bool write_text_file_from_rbf(bool mif);
    bool write_text_file_from_instructions(bool mif, bool comments);
    static std::ostream& write_mif_header(std::ostream& out, unsigned width, unsigned depth);
    unsigned get_num_words() const;
    // Number of PR_DONE/CRAM_CONFIG_DONE instructions of the list (the lists the F2P cut gives).
    unsigned count_done_instructions() const;

    // ---- Members (read and written by the emitters, flows and output stage)
    std::list<PGMIO_PR_INST> m_pr_inst_list;
    PGMIO_PR_BV_LIST m_tmp_bv_list;
    PGMIO_PR_BV_LIST m_tmp_w4_bv_list;
    PGMIO_PR_BV_LIST m_tmp_edcrc_bv_list;
    std::vector<DWORD> m_frame_vec;
    PGM_CHAIN_ELEMENT* m_freeze_element = nullptr;
    PGM_CHAIN_ELEMENT* m_freeze_m20k_element = nullptr;
    PGM_CHAIN_ELEMENT* m_lutram_element = nullptr;
    PGM_CHAIN_ELEMENT* m_ram_powerdown_element = nullptr;
    PGM_CHAIN_ELEMENT* m_eram_element = nullptr;
    PGM_CHAIN_ELEMENT* m_initialized_eram_element = nullptr;
    PGM_CHAIN_ELEMENT* m_change_element = nullptr;
    PGM_CHAIN_ELEMENT* m_sof_element = nullptr;
    BYTES* m_inject_freeze_mask = nullptr;
    BYTES* m_inject_change_mask = nullptr;
    BYTES* m_mlab_mode_mask = nullptr;
    BYTES* m_programming_sof_cram_array = nullptr;
    BYTES* m_programming_clear_mask_array = nullptr;
    BYTES* m_programming_change_mask_array = nullptr;
    BYTES* m_non_m20k_freeze_mask_array = nullptr;
    BYTES* m_m20k_freeze_mask_array = nullptr;
    BYTES* m_non_ram_freeze_mask_array = nullptr;
    BYTES* m_ram_freeze_mask_array = nullptr;
    BYTES* m_freeze_mask_array = nullptr;
    BYTES* m_original_sof_cram_array = nullptr;
    BYTES* m_original_sof_eram_array = nullptr;
    BYTES* m_change_mask_array = nullptr;
    BYTES* m_lutram_mask_array = nullptr;
    BYTES* m_lutram_prev_mask_array = nullptr;
    BYTES* m_eram_mask_array = nullptr;
    BYTES* m_initialized_eram_mask_array = nullptr;
    BYTES* m_v27_mask_array = nullptr;
    FBGEN_IGEN* m_fbgen = nullptr;
    FBGEN_IGEN_FACTORY* m_fbgen_factory = nullptr;
    FBGEN_IBLOCK* m_fbgen_cram_block = nullptr;
    FBGEN_IBLOCK* m_fbgen_eram_block = nullptr;
    std::vector<PGMIO_PR_BV_LIST> m_vec_of_bv_list;
    const PGMIO_ARM_REDUNDANCY* m_redund = nullptr;
    PGMIO_F2P* m_f2p = nullptr;
    const PGMIO_ERAM_LOCATIONS* m_eram_locations = nullptr;
    unsigned m_n_eram_locations = 0;
    PGMIO_PR_ERAM_FRAME_SETS* m_eram_frame_sets = nullptr;
    PGM_CHAIN_ELEMENT* m_element = nullptr;
    PGMIO_CCF* m_ccf_options = nullptr;
    FIO_PATH m_output_file;
    bool m_pr_inject = false;
    bool m_write_ram_contents = false;
    bool m_pr_dont_apply_skip_ar_workaround = false;
    int m_pr_skip_ar_workaround_additional_skip = 0;
    bool m_pr_dont_freeze_blocks = false;
    bool m_pr_dont_multipass_lutrams = false;
    bool m_pr_allow_skips_within_lutrams = false;
    bool m_pr_dont_wake_memory_arrays = false;
    bool m_pr_dont_use_two_phases_for_and_or = false;
    bool m_pr_only_initialize_block_rams_with_content = false;
    bool m_compress_friendly = false;
    bool m_pr_insert_dummy_care_frames = false;
    bool m_pr_exclude_skip_for_cram_set = false;
    unsigned m_frame_lead_dwords = 0;
    unsigned m_eram_lead_dwords = 0;
    unsigned m_n_frames = 0;
    unsigned m_edcrc_bits = 0;
    unsigned m_frame_tail_bits = 0;
    unsigned m_w4_frame_extra_dwords = 0;
    unsigned m_core_frame_extra_dwords = 0;
    int m_parallel_frame_size = 0;
    unsigned m_nonW4_frame_size = 0;
    unsigned m_write_count = 0;
    unsigned m_read_count = 0;
    bool m_pr_fail_to_write_last_frame = false;
    bool m_min_two_w4_segments_workaround = true;
    int m_pr_stage = 0;
    int m_pr_pass = 10;
    bool m_fbgen_flow = false;
    unsigned m_prpof_id = 0;
    bool m_use_scrub = false;
    bool m_use_compression = false;
    bool m_use_encryption = false;
    bool m_use_enhanced_compression = false;
    bool m_use_32bit_enhanced_compression = false;
    bool m_use_any_compression = false;
    bool m_use_double_pr = false;
    bool m_pr_debug_encryption = false;
    bool m_freeze_mask_only = false;
    bool m_full_change_mask = false;
    // "pgm_gen_full_change_mask_pr_bitstream" read once for the CRC words of every instruction.
    bool m_crc_full_change_mask = false;
    // "pgmio_do_cram_data_instruction" read once: whether CRAM data frames make instructions.
    bool m_do_cram_data_instruction = true;
    bool m_clear_before_scrub = false;
    bool m_volatile_key = true;

    // Set when the data turn out unusable during a build (ERAM care frames that the address
    // register cannot reach); the build then stops and create_pr_bitstream refuses it.
    bool m_input_refused = false;

private:
    // The steps of one frame-generator instruction list over the state they share.
    struct FBGEN_INST_LIST;
    // Whether the constructor chose a flow (a family it knows).
    bool m_has_flow = false;
    // The element's change-mask length in bytes (0 when it has none).
    std::size_t m_change_mask_bytes = 0;
    // The bits handed to the frame generator's block for one processing.
    BYTES m_fbgen_load_bytes;
    // Frames of the generator's earlier blocks, refilled for the next: each block makes its
    // frames again, of the same sizes.
    PGMIO_PR_BV_LIST m_spare_frames;
    // Moves the frames of `list` to the spares.
    void keep_fbgen_frames(PGMIO_PR_BV_LIST* list);
    // A core frame (W4 or not) of `bits` bits as the constructor makes it, every byte 0: a spare
    // of that size when there is one.
    PGMIO_BIT_VECTOR* new_fbgen_frame(std::uint64_t bits, bool w4);
    // Checks of the outside input before a build; false with a posted message.
    bool check_pr_inputs() const;
    void set_f2p_layout();
    void set_fbgen_layout();
    void read_prpof_id(bool trace_prefix);
    void append(PGMIO_PR_INST&& inst) { m_pr_inst_list.push_back(std::move(inst)); }
    void add_clear_ar_and_assert_ar(std::uint32_t clear_filler);
    void add_fill_block(PGMIO_PR_INST_CODE code, std::uint32_t n, std::uint32_t first);
    void add_sync_block(PGMIO_PR_INST_CODE code);
    void add_address_register_setup();
    std::uint32_t fbgen_frame_words(std::uint32_t frame_number, int adjustment) const;
};
