// PGMIO_F2P: the bitstream converter of one device.  A converter is built on the stack for
// one catalogue device and one part name (the chain element's user display name), reads the
// frame geometry of the device's family from its constant records, and offers the frame,
// error-detection (EDCRC) and CRAM CRCs of that geometry.  The frame builders, the pipeline
// and the chain assembly are members of the class too.  A converter made for a registered
// frame-builder stand-in (tests) asks the stand-in; with none registered those calls stop
// with the fatal internal error "not available: PGMIO_F2P::<member>".
//
// Contract.
//   - Bit order everywhere: bit n of a byte buffer is bit (n mod 8) of byte n / 8, bit 0 the
//     least significant; a range is (first bit, bit count).
//   - CRCs are reflected (register shifted right, the constant XORed when the incoming bit
//     differs from register bit 0), without a final XOR.  Every routine gives exactly the
//     value of that bit-serial definition for every first bit and count.
//   - Inconsistent device data found while constructing is a fatal internal error; a family
//     outside the geometry table is the non-fatal internal error "Unsupported family" and
//     leaves the geometry at 0.  Switches (the device-ID override, "pgm_force_bitstream", the
//     flip list) are outside input: malformed or out-of-range values never stop a converter.
//
// Switches read by the constructor (umbrith):
//   "PGMIO_SET_GGX2_DEVICE_ID"   integer, device-ID override of devices 610 and 611;
//   "PGMIO_SET_DEVICE_ID"        integer, device-ID override of every other device;
//   "pgm_force_bitstream"        ordering code forcing the engineering-sample form of device 676;
//   "PGMIO_F2P_RANDOM_FLIP"      "1" or "ON" asks for one flip at a random place;
//   "PGMIO_F2P_FLIP_BITS"        flip list "(frame,bit)" items separated by commas or blanks.
//
// PGMIO_LOGICAL_PAGE: one page of output, one lane (a frame deque) per chain; it owns every
// bit vector of its lanes.
//
// Threading: a converter and a page belong to one thread; no member takes a lock.
#pragma once

#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FIO_PATH;
class MSG_POST;
class NPCF_DYN_DATA;
class PGM_CHAIN_ELEMENT;
class PGMIO_ARM_REDUNDANCY;
class PGMIO_BIT_VECTOR;
class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_FBGEN_PROXY;
class PGMIO_FILE_OPTIONS;
class PGMIO_HOLLERD_CONSTANTS;
class PGMIO_LOGICAL_PAGE;
class PGMIO_W4_II_STAGE;
class PGMIO_W4_I_STAGE_ADDR;
class ZUR_UROICE;
enum DEV_FAMILY_ENUM : int;
enum PGMIO_AES_MODE : int;
enum NPCF_OB_DATA_TYPE : unsigned;

// The frame generator's option-bit number of a constant-record option (twelve pairs); 357
// (NPCF_OB_DATA_MAX) for an option without one.
VESSICK_EXPORT NPCF_OB_DATA_TYPE pgmio_pcf_option_to_fbgen_option(PGMIO_PCF_OPTIONS_ENUM option);

// Kind of CRC asked of PGMIO_F2P::calculate_crc.
enum PGMIO_CRC_TYPE : int
{
    PGMIO_CRC_FRAME = 0,
    PGMIO_CRC_EDCRC = 1
};

// AES modes of the bitstream encryption (mode codes of the cipher: 1 counter, 2 block
// chaining, 3 output feedback, 4 cipher feedback).
enum PGMIO_AES_MODE : int
{
    PGMIO_AES_MODE_1 = 1,
    PGMIO_AES_MODE_2 = 2,
    PGMIO_AES_MODE_3 = 3,
    PGMIO_AES_MODE_4 = 4
};

// Address range of one page's data (0xFFFFFFFF in both: not tracked).
struct PGMIO_BLOCK_USAGE_TRACKER
{
    std::uint32_t m_start_addr = 0xFFFFFFFFu;
    std::uint32_t m_end_addr = 0xFFFFFFFFu;
};

class VESSICK_EXPORT PGMIO_F2P
{
public:
    PGMIO_F2P(const ZUR_UROICE* device, std::string part_name);
    PGMIO_F2P(const PGMIO_F2P& other);
    PGMIO_F2P& operator=(const PGMIO_F2P& other);
    virtual ~PGMIO_F2P();

    // ---- Setters read by the frame builders
    void set_device_id(std::uint32_t device_id) { m_device_id = device_id; }
    void set_force_remote_update_bit(bool value) { m_force_remote_update_bit = value; }
    void set_create_pgm_bitstream(bool value) { m_create_pgm_bitstream = value; }
    void set_pgm_mode(PGMIO_CONFIG_SCHEME mode) { m_pgm_mode = mode; }
    // Allow-1:1 (AND-mask coding) and allow-all (full-change coding) of the redundancy frames.
    void set_allow_11_redund() { m_allow_11_redund = true; }
    void clear_allow_11_redund() { m_allow_11_redund = false; }
    void set_allow_all_redund() { m_allow_all_redund = true; }
    void clear_allow_all_redund() { m_allow_all_redund = false; }
    void clear_process_redund() { m_process_redund = false; }
    // The frame generator's option-bit description, or null.
    const NPCF_DYN_DATA* get_fbgen_option_bits() const { return m_fbgen_option_bits.get(); }

    // ---- Geometry
    std::uint32_t get_frame_bits() const { return m_frame_bits; }
    std::uint32_t get_n_frames() const { return m_n_frames; }
    std::uint32_t get_device_id() const { return m_device_id; }
    std::uint32_t get_cb_data_width() const { return m_cb_data_width; }
    std::uint32_t get_parallel_frame_size() const { return m_parallel_frame_size; }
    std::uint32_t get_frame_padding_bits() const { return m_frame_padding_bits; }
    std::uint32_t get_num_header_bits() const { return m_num_header_bits; }
    std::uint32_t get_num_option_preamble_bits() const { return m_num_option_preamble_bits; }
    std::uint32_t get_option_preamble() const { return m_option_preamble; }
    std::uint32_t get_num_option_reg_bits() const { return m_num_option_reg_bits; }
    std::uint32_t get_num_device_id_bits() const { return m_num_device_id_bits; }
    std::uint32_t get_num_pof_id_bits() const { return m_num_pof_id_bits; }
    std::uint32_t get_num_jtag_user_code_bits() const { return m_num_jtag_user_code_bits; }
    std::uint32_t get_num_device_postamble_bits() const { return m_num_device_postamble_bits; }
    std::uint32_t get_num_frame_data_bits() const { return m_num_frame_data_bits; }
    std::uint32_t get_num_option_frame_filler_bits() const { return m_num_option_frame_filler_bits; }
    std::uint32_t get_frame_parallel_end_padding_bits() const { return m_frame_parallel_end_padding_bits; }
    std::uint32_t get_num_serial_crc_bits() const { return m_n_serial_crc_bits; }
    std::uint32_t get_num_parallel_crc_bits() const { return m_n_parallel_crc_bits; }
    std::uint32_t get_num_serial_start_bits() const { return m_n_serial_start_bits; }
    std::uint32_t get_num_parallel_start_bits() const { return m_n_parallel_start_bits; }
    std::uint32_t get_num_phantom_bits() const { return m_n_phantom_bits; }
    std::uint32_t get_num_edcrc_bits() const { return m_n_edcrc_bits; }
    std::uint32_t get_num_edcrc_words() const { return m_n_edcrc_words; }
    std::uint32_t get_n_random_frame_filler_bits() const { return m_n_random_frame_filler_bits; }
    std::uint32_t get_rscnt26_row_offset() const { return m_rscnt26_row_offset; }
    std::uint32_t get_rscnt26_col_offset() const { return m_rscnt26_col_offset; }
    // The six CBI header sizes (0 for families without a CBI header).
    std::uint32_t get_cbi_header_value(unsigned index) const { return index < 6 ? m_cbi_header[index] : 0; }
    // Per-line counts; index below get_cb_data_width().
    std::uint32_t get_parallel_padding_bits(unsigned line) const;
    std::uint32_t get_dorlin_cff_bits(unsigned line) const;
    // Start word of a frame (0xFFFFFFFF: the word before the first frame); the alternate
    // form is that of redundancy frames.
    std::uint32_t get_frame_start_word(std::uint32_t frame, bool alternate) const;
    std::uint32_t get_frame_start_pad_words(bool alternate) const;
    std::uint32_t get_frame_bit_physical_mask(std::uint32_t bit) const { return 1u << (bit % 8); }
    std::uint32_t get_frame_word_physical_index(std::uint32_t word, std::uint32_t bit) const
    {
        return word * (m_cb_data_width / 8) + bit / 8;
    }
    std::uint32_t get_random_frame_filler_bits() const { return 0; }
    bool is_es_bitstream() const { return m_es_bitstream; }
    bool is_es_device() const { return m_es_device; }
    bool get_fbgen_flow() const { return m_fbgen_flow; }
    std::uint32_t get_fbgen_option_bits_parallel_length() const { return m_fbgen_option_bits_parallel_length; }
    bool get_process_redund() const { return m_process_redund; }
    bool get_allow_11_redund() const { return m_allow_11_redund; }
    bool get_allow_all_redund() const { return m_allow_all_redund; }
    PGMIO_CONFIG_SCHEME get_pgm_mode() const { return m_pgm_mode; }
    bool get_force_remote_update_bit() const { return m_force_remote_update_bit; }
    bool get_create_pgm_bitstream() const { return m_create_pgm_bitstream; }

    // ---- CRCs
    // Frame CRC (type 0) or EDCRC (type 1) of a bit range, chosen by the device's family.
    std::uint32_t calculate_crc(const unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits,
                                PGMIO_CRC_TYPE type) const;
    // Lane-major CRC-32 (reflected 0xC8DF352F) of one parallel frame starting at word
    // first_bit / width: lanes from the highest, each over the frame's words in order.
    std::uint32_t calculate_crc32_reverse(const unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits,
                                          std::uint32_t start) const;
    std::uint32_t calculate_edcrc(const PGMIO_BITFIELD* image, const PGMIO_BIT_VECTOR* frame,
                                  std::uint32_t frame_index, std::uint32_t first_bit, std::uint32_t n_bits) const;
    std::uint32_t calculate_edcrc_for_pr(const PGM_CHAIN_ELEMENT* element, const PGMIO_BIT_VECTOR* frame,
                                         std::uint32_t frame_index, std::uint32_t first_bit,
                                         std::uint32_t n_bits) const;
    std::uint32_t calculate_lutram_edcrc(const PGMIO_BITFIELD* image, const PGMIO_BIT_VECTOR* frame,
                                         std::uint32_t first_bit, std::uint32_t n_bits, unsigned location) const;
    // Adds one 8-bit parallel frame to the running CRAM CRC (reflected 0xEDB88320);
    // embedded-memory rows of the frame and padding of the last word count as zeros.
    void calculate_dln_cram_crc(const unsigned char* data, std::uint32_t first_bit, std::uint16_t frame_index,
                                std::uint32_t n_bits, std::uint32_t* crc) const;
    // Sets the 16 spare bits of the last frame of a GORSE device so that the CRC-16 of the
    // range comes out 0.
    void hack_last_gorse_frame_edcrc(unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits) const;
    void compute_crc_tables();
    std::uint16_t single_crc(std::uint16_t crc, unsigned char byte) const
    {
        return static_cast<std::uint16_t>((crc >> 8) ^ m_crc_table[(crc ^ byte) & 0xFF]);
    }
    std::uint8_t calculate_crc8(const unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits,
                                std::uint8_t start) const;
    static std::uint32_t calculate_hps_crc(const unsigned char* data, std::uint32_t n_bits, std::uint32_t start);
    static std::uint32_t calculate_postamble(const ZUR_UROICE* device);
    // Default value of a PCF option of the device: the default bits of every record of the
    // option, concatenated least significant first (at most 32 bits).
    static std::uint32_t get_pcf_option_value(const ZUR_UROICE* device, PGMIO_PCF_OPTIONS_ENUM option);

    // ---- Error injection
    // The flip-list text: "(-1,-1)" when "PGMIO_F2P_RANDOM_FLIP" is on, else the list switch.
    std::string get_pgmio_f2p_flip_bits() const;
    const std::vector<std::pair<std::int32_t, std::int32_t>>& get_flipped_bits() const { return m_flipped_bits; }
    std::uint32_t get_flipped_bits_list(std::uint32_t frame_index, DEV_FAMILY_ENUM family,
                                        std::list<std::uint32_t>& bits) const;
    void flip_frame_bits(PGMIO_BIT_VECTOR* frame, const std::list<std::uint32_t>& bits, std::uint32_t offset,
                         std::uint32_t frame_number, bool redundancy_frame) const;
    static void init_hlr_error_verify_bits(std::uint32_t flash_size, const PGMIO_HOLLERD_CONSTANTS* hlr_consts,
                                           unsigned char* data);

    // ---- Members of the frame builders, the pipeline and the chain assembly
    void create_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report, PGMIO_CCF* ccf);
    // Whether the last create_bitstream refused the element's device or image: the refusal is
    // posted (one error) and the element is left without frames.
    bool image_refused() const { return m_image_refused; }
    std::uint32_t get_option_data(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option);
    bool modify_fbgen_option_frame(PGMIO_BIT_VECTOR* frame, unsigned kind, unsigned char* data, unsigned n_bytes,
                                   std::uint32_t* n_bits, unsigned char* base);

    // ---- Frame-generator option frames
    // The option-bit block of the generator is L = get_fbgen_option_bits_parallel_length()
    // words of W = get_cb_data_width() bits; bit n of an option-bit record lies at c = bit
    // index + bit offset + n, on data line c div L of word c mod L (frame bit
    // (c div L) + W * (c mod L)), and the block is followed by its CRC-16 (0xFFFF, 0xA001) over
    // its first B bits, written at bit B (B = W * L, or W * L + 16 when W is not 8).
    // modify_fbgen_option_frame (above) writes every record of option-bit number `kind` from
    // the data's bits in turn, into `frame` or into the raw bytes at `base` (exactly one is
    // given) and rewrites the CRC; false, the frame and its CRC unchanged, when the description
    // has no such record.  The option bits read back (new[]; the caller frees them), with
    // `width` in place of W; null when the description has none.
    unsigned char* get_fbgen_option_data(PGMIO_BIT_VECTOR* frame, unsigned kind, std::uint32_t width,
                                         std::uint32_t* n_bits);
    // The same as a value of at most 32 bits (0 when there are none).
    std::uint32_t get_fbgen_option_data(PGMIO_BIT_VECTOR* frame, unsigned kind);
    void make_fbgen_option_frame(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element, std::uint32_t count,
                                 bool check_id);
    void make_fbgen_sof_option_frame(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element);
    // Adds the programmer's records (decompression bit, JTAG user code) to the proxy's
    // bit-access object; `setup` is not used.
    void set_programmer_bits_in_fbgen(PGMIO_FBGEN_PROXY* proxy, PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup);
    // The error-detection options of the JOSTLEMAR engineering samples ("PGMIO_SKIP_ED_CLK_DIV_UPDATE"
    // switches it off); a description without bits for either option changes nothing.
    void update_ed_clk_div_option(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element);
    // Sets the LUTRAM-mode bits of the device's LUTRAM locations in a mask of the
    // configuration image's layout (sized by the caller); every bit index is checked against it.
    void generate_mlab_mode_mask_for_pr(std::vector<unsigned char>* mask) const;
    std::vector<PGMIO_W4_II_STAGE*>* engage_w4_red(PGMIO_ARM_REDUNDANCY* map, std::uint32_t frame);
    void create_w4_red_frame(const PGMIO_BITFIELD* image, std::vector<PGMIO_W4_II_STAGE*>* stages,
                             const PGMIO_BIT_VECTOR* frame, unsigned char* out);
    unsigned char* get_iv_for_pr(PGM_CHAIN_ELEMENT* element);
    static bool encrypt(PGMIO_AES_MODE mode, unsigned char* key, unsigned key_bits, unsigned char* iv,
                        unsigned iv_bits, unsigned char* data, unsigned data_bits, unsigned char** out,
                        unsigned& out_length);
    void update_bitstream_count(PGM_CHAIN_ELEMENT* element, std::deque<PGMIO_BIT_VECTOR*>& list,
                                PGM_CHAIN_ELEMENT* last_element, PGMIO_CCF* ccf, bool iocsr) const;
    static void compress_bitstream(bool& not_compressed, std::deque<PGMIO_BIT_VECTOR*>& list,
                                   const ZUR_UROICE* device, bool word_align, PGMIO_CONFIG_SCHEME scheme,
                                   bool legacy_flow);
    static bool run_encryption_tool(const std::string& tool, const std::string& input, const std::string& output,
                                    const std::string& lockto_file, const std::string& key, bool battery_key_store,
                                    bool lockto, unsigned long no_pr, unsigned long no_jtag_key,
                                    unsigned long no_jtag_ext);
    static std::uint32_t calculate_compression_ratio(const PGMIO_BITFIELD* image, const std::string& device_name,
                                                     const std::deque<PGMIO_BIT_VECTOR*>& list);
    static bool convert_sram_files(PGMIO_CCF& ccf);
    static bool convert_sram_files(const std::vector<PGM_CHAIN_ELEMENT*>* chain, const PGMIO_FILE_OPTIONS* options,
                                   const FIO_PATH& path);
    static bool create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                              std::deque<PGMIO_BIT_VECTOR*>& list, bool jtag_mode,
                                              bool create_pgm_bitstream, PGMIO_CONFIG_SCHEME scheme, PGMIO_CCF* ccf);
    static PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT* element, bool* return_status,
                                                           bool jtag_mode, bool create_pgm_bitstream,
                                                           std::uint32_t n_pad_bits, PGMIO_CONFIG_SCHEME scheme);
    static PGMIO_BIT_VECTOR* create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                                           bool* return_status, bool jtag_mode,
                                                           bool create_pgm_bitstream, PGMIO_CONFIG_SCHEME scheme);
    static bool create_hps_isw(const FIO_PATH& output_path, const std::string& hps_string, const ZUR_UROICE* device);
    static void create_max_flash_data(const PGMIO_BITFIELD* image, PGMIO_BITFIELD** out, const ZUR_UROICE* device,
                                      bool auto_user_code);

    // ---- Packet compression, flash-loader packets and active-parallel stitching
    // Replaces the frames by one frame holding their packet-compressed stream (last frame
    // first), accepted only when it decompresses to exactly the joined bytes; otherwise
    // every frame is deleted, the deque left empty and the result false.  mode_32bit is the
    // compressor's four-byte mode.
    static bool adv_dynamic_compress_bitstream(std::deque<PGMIO_BIT_VECTOR*>& list, bool mode_32bit);
    // Whether the setup's page goes to a CFI flash through parallel-flash-loader packets.
    static bool must_packetize(const PGMIO_CCF& ccf);
    // Cuts every frame into packets of at most 8,192 bytes behind a 4-byte header (type
    // code, byte count); the frames are replaced in place.
    static void packetize_bitstream(std::deque<PGMIO_BIT_VECTOR*>& list);
    // Appends the two lead words and the interleaved 16-bit words of the high-byte and
    // low-byte lanes (each led by its 16-bit fudge frame) to `out`.
    static void word_wide_splice(const std::deque<PGMIO_BIT_VECTOR*>& high_bytes,
                                 const std::deque<PGMIO_BIT_VECTOR*>& low_bytes, std::deque<PGMIO_BIT_VECTOR*>& out);
    // Replaces a three-lane active-parallel page by a one-lane page: spliced byte lanes, a
    // ones byte when the master lane ends half-way through a word, then the master lane.
    static void active_parallel_stitch(PGMIO_LOGICAL_PAGE** page, const std::vector<PGM_CHAIN_ELEMENT*>* chain);

    // ---- Frame reordering for the device's address counter
    // A frame position past the deque's end is a fatal internal error (device data).
    void reverse_address_counter_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const;
    void jebrov_reverse_address_counter_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const;
    // Removes (and deletes) the frames of every memory location of kind 1.
    void remove_memory_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const;

    // ---- Serial and parallel bitstream forms
    // Both forms first check the device and the image: a device without geometry or of a
    // family the form does not build posts "Device %1!s! is not supported"; an image whose
    // core, CFF or option-register section is shorter than the layout reads posts "%1!s! is
    // not a valid configuration file"; an image whose CRC error-detection flag in the option
    // register (bit 8, bit 9 for PEMLIN, DORLIN, ZENNOCKII and PILSETT; SOLLAN is not checked)
    // disagrees with its user-mode error-detection option (see PGMIO_BITFIELD) posts "Can't
    // generate the programming files -- option register of device <device> in <file>: bit
    // <n> is ...".  Either way nothing is appended and image_refused() is true.  The IV and the
    // keys never reach a trace or a message.
    void create_serial_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const;
    void create_fpp_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const;
    // Interleaves the front vectors of eight lanes: bit i of result byte j is bit j of lane i.
    static PGMIO_BIT_VECTOR* convert_into_fpp_frame(std::deque<PGMIO_BIT_VECTOR*> lanes[8], std::uint32_t& padding);
    // The engineering-sample form of the first DLN device (1440-bit frames on eight lines).
    void create_dln1es_adjusted_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const;
    void create_dln1es_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const;
    void make_dln1es_cff_frame(PGM_CHAIN_ELEMENT* element) const;
    // The part names of the DLN engineering-sample form: the production member whose geometry
    // it uses and the engineering-sample part given to that converter.
    static const char* dln1es_production_part_name();
    static const char* dln1es_part_name();

    // ---- Option, CBI header and CFF frames
    void make_option_frame(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element, std::uint32_t count,
                           bool ignore_id_check, bool all_ones_48, bool ignore_condone, bool keep_divisor) const;
    bool modify_option_frame(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option, unsigned char* data,
                             unsigned n_bytes, std::uint32_t* n_bits);
    // The option's bits (new[]; the caller frees them) or null when the frame holds none.
    unsigned char* get_option_data(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option, std::uint32_t width,
                                   std::uint32_t* n_bits);
    void make_cbi_header_frame(PGMIO_BITFIELD* image, unsigned char* frame, std::uint32_t count,
                               bool ignore_id_check, bool ignore_condone) const;
    void make_cff_frame(PGM_CHAIN_ELEMENT* element) const;
    // Option placement: value form (at most 40 bits), byte-array form with a bit offset
    // (column placement), byte-array form from bit 0 (column or serial placement).
    static void copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint8_t mask, std::uint32_t count,
                                 std::uint32_t value, std::uint32_t width);
    static void copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint8_t mask, std::uint32_t count,
                                 const unsigned char* data, std::uint32_t first_bit, std::uint32_t width);
    static void copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint32_t count,
                                 const unsigned char* data, std::uint8_t mask, std::uint32_t width);
    // The chain-element name record of the chain assembly.
    struct ELEMENT_NAME_RECORD
    {
        char m_name[32];
        unsigned char m_flags;
    };
    static ELEMENT_NAME_RECORD* do_gen_strncpy(ELEMENT_NAME_RECORD* record, const char* name, bool f1, bool f2,
                                               bool f3, bool f4, bool f5, bool f6, bool f7, bool f8);
    // Whether the image asks for on-chip compression and nibble compression is not off.
    static bool is_on_chip_cmp_allow(const PGMIO_BITFIELD* image);
    // Four-bit code of one spare row (redundancy frames).
    unsigned char w4_encoding(const PGMIO_BITFIELD* image, const std::vector<PGMIO_W4_I_STAGE_ADDR*>* list,
                              unsigned char default_value) const;

    // ---- Encryption
    // The deque form leaves the plain leading frames (copies, marked device-configuration
    // encrypted) and one encrypted frame holding every data frame, the postamble and the
    // trailer; after a cipher failure the deque is empty and nothing is posted.  The buffer form
    // gives a new[] buffer (null and false when the cipher fails).  Key and IV bytes never reach
    // a trace or a message.
    static void encrypt(PGMIO_AES_MODE mode, unsigned char* key_ptr, unsigned key_bits, unsigned char* iv_ptr,
                        unsigned iv_bits, std::deque<PGMIO_BIT_VECTOR*>& frames, bool fbgen_flow);
    // The element's IV in the converter's buffer (valid until the next IV call); with an option
    // frame the option bits of the IV option map are mixed in and the result stored as the
    // element's swizzled IV.
    unsigned char* get_iv(PGM_CHAIN_ELEMENT* element, PGMIO_BIT_VECTOR* option_register_bit_vector);
    // n_bits random bits from the system's cryptographic source (all zero with "PGMIO_REGTEST" and
    // "PGMIO_FIXED_F2P_RAND_DATA" on); the rest of the last byte is cleared.
    static void gen_random_data(unsigned char* data, unsigned long n_bits);

    // ---- Outside encryption tool
    // Every call works in its own private folder (0700) under the temporary folder, removed with
    // its contents on every path, and the tool is given paths inside it only: run_encryption_tool
    // copies its input and lock-to file in (read through a walk) and writes what the tool wrote
    // there at `output` whole, through the whole-file writer (a run as the superuser writes
    // nothing where another user controls the way).  The tool is run with an argument vector and
    // an absolute path: a bare name is "bin/<name>" of the installation folder, a name with "/"
    // must be absolute.  A file that cannot be written or read back, or a tool's output that is
    // missing, posts "Can't save or open file %1!s!" with its cause and fails.
    bool encrypt_with_external_tool(const std::string& tool, PGM_CHAIN_ELEMENT* element,
                                    std::deque<PGMIO_BIT_VECTOR*>& frames, unsigned long, PGMIO_CCF* ccf);
    // Writes "key1 <key>\n" to a new file (mode 0600, created exclusively, through a walk) named
    // "KEY.key" in `folder`, or to a new temporary file of the temporary folder when `folder` is
    // empty; the caller removes it.  Empty key_file after posting when the file cannot be written.
    static void gen_temp_key_file(const std::string& key, std::string& key_file, std::string& key_name,
                                  const std::string& folder = std::string());
    // The whole file as one frame (kind PGMIO_GENERAL_BV_FRAME); null when it cannot be read or
    // its bits do not fit 32 bits.
    PGMIO_BIT_VECTOR* create_bv_from_file(const std::string& filename);

    // ---- HPS hand-off files
    static std::vector<std::string>* parse_asm_hps_string(bool debug, std::string hps_string,
                                                          unsigned long& hps_count);
    static bool create_individual_hps_isw(bool debug, FIO_PATH path, std::vector<std::string> hps_file_names,
                                          bool& need_update, std::string& isw_name, bool periph);
    static bool backup_hps_signature(bool debug, std::string entity_folder, std::string& md5, std::string& crc);
    static bool check_hps_isw_exist(bool debug, std::string project_folder, std::string entity_folder,
                                    std::string isw_file, bool& need_update);
    static bool create_hps_dest_folder(bool debug, std::string handoff_folder, std::string entity_folder);
    // Deletes everything inside the folder without entering symbolic links and without changing
    // the process's current folder; nothing at all when any part of it would be refused (false,
    // with "Can't save or open file" naming the folder and why).
    static bool clear_current_directory(bool debug, std::string folder);
    static bool create_hps_isw_file(bool debug, std::string project_folder, std::string entity_folder,
                                    std::string& isw_file);
    static bool create_hps_hiof(bool debug, FIO_PATH sof_path, std::string hiof_path);

    // ---- Control-block emulator dumps (current folder; nothing written for names leaving it)
    void generate_cb_emulator_files(PGM_CHAIN_ELEMENT* element);

    // ---- On-chip flash image and CMF data
    static unsigned long get_cram_mapped_flash_addr(unsigned long row, unsigned long col,
                                                    const PGMIO_HOLLERD_CONSTANTS* constants);
    static bool extract_cmf_section(std::deque<PGMIO_BIT_VECTOR*>& src_bit_vector_list,
                                    std::deque<PGMIO_BIT_VECTOR*>& dst_bit_vector_list, bool keep);
    static void update_cmf_main_image_pointers(std::deque<PGMIO_BIT_VECTOR*>& cmf_vector_list,
                                               std::deque<PGMIO_BIT_VECTOR*>& main_vector_list,
                                               std::uint64_t offset);
    static bool track_block_addr(PGMIO_CCF& ccf, std::vector<PGMIO_BLOCK_USAGE_TRACKER>& trackers);
    unsigned char check_is_cvp(PGMIO_BIT_VECTOR* option_frame, unsigned long width) const;
    bool check_is_asx4(PGMIO_BIT_VECTOR* option_frame, unsigned long width) const;

    // ---- Active-serial hold-time workaround: nibble packing (a new[] buffer, null without
    // pack, the size in dest_byte_count) and the 12-byte skip command with its skip words.
    static unsigned char* compress_jm5es2(const unsigned char* src_data, std::uint32_t src_byte_count,
                                          std::uint32_t& dest_byte_count, bool pack, std::uint32_t expected_byte_count);
    static void create_jm5es_skip_frame(unsigned char* dest, std::uint32_t skip_count, bool flag, bool compress,
                                        bool care, std::uint32_t care_count);
    // Lays the setup's pages and HEX blocks out in flash order and lets manipulate_jm5es2 keep
    // each hold-time page's final frames off the 32 MiB boundaries.  False when the layout
    // cannot be made or a rewritten page is encrypted.
    static bool check_jm5es2_setup(PGMIO_CCF& ccf, unsigned first_page, bool force_split, bool allow_split);
    // Inserts skip frames into the element's deque (replaced only on success); with may_move
    // the page may move to the next boundary.  Addresses are byte addresses below 4 GiB.
    static bool manipulate_jm5es2(PGM_CHAIN_ELEMENT* element, std::uint64_t& address, bool may_move,
                                  std::uint64_t& byte_count, bool split);

    // The write-last-frame command of a JM5ES stream (a new[] buffer the caller frees; nibble
    // packed with `compress`), the number of CRAM frames and the bytes from the command on.
    static unsigned char* extract_write_last_frame(const std::deque<PGMIO_BIT_VECTOR*>& list,
                                                   std::uint32_t& data_bytes, std::uint32_t& n_data_frames,
                                                   std::uint32_t& byte_count, bool compress);

    // The dual-image user-code rule of the conversion pipeline.
    static void check_qx_jtag_user_code(PGMIO_CCF& ccf);

    // Library-wide flags of the chain assembly; cleared at the start of a conversion.
    static bool m_adv_dynamic_cmp;
    static bool m_turn_off_nibble_cmp;

private:
    // The steps of one program length count over the state they share.
    struct PROGRAM_LENGTH;
    // The steps of one serial bitstream over the state they share.
    struct SERIAL_FORM;
    // The steps of one byte-wide bitstream over the state they share.
    struct FPP_FORM;
    // A converter without geometry (every count 0).
    PGMIO_F2P(const ZUR_UROICE* device, std::string part_name, bool fbgen_flow);
    void copy_from(const PGMIO_F2P& other);
    void release();
    void build_fbgen_geometry();
    void build_own_geometry();
    bool select_family_geometry();
    void apply_engineering_sample_rules();
    void apply_device_id_override();
    void parse_flip_list(const std::string& text);
    // The form's check of device and image (see create_serial_bitstream); false after posting.
    bool check_form_input(const PGM_CHAIN_ELEMENT* element, bool fpp) const;
    // Refuses the element while its bitstream is built: the frames appended from index `keep`
    // on are freed, `message` (an error) is posted and image_refused() becomes true.
    void refuse_element(PGM_CHAIN_ELEMENT* element, std::size_t keep, MSG_POST* message) const;
    void append_postamble(PGM_CHAIN_ELEMENT* element, std::uint32_t option_reg) const;
    // The codes of a redundancy frame written to `out`, or, with a null `out`, only checked:
    // null when the frame's data can be coded, else the text of the coding rule it breaks.
    const char* encode_w4_red_frame(const PGMIO_BITFIELD* image, std::vector<PGMIO_W4_II_STAGE*>* stages,
                                    const PGMIO_BIT_VECTOR* frame, unsigned char* out) const;
    std::uint32_t edcrc_start_value() const;

    std::string m_part_name;
    const ZUR_UROICE* m_device;
    std::uint32_t m_frame_bits = 0;
    std::uint32_t m_n_frames = 0;
    std::uint32_t m_frame_padding_bits = 0;
    std::uint32_t m_num_header_bits = 0;
    std::uint32_t m_num_option_preamble_bits = 0;
    std::uint32_t m_num_option_reg_bits = 0;
    std::uint32_t m_num_frame_data_bits = 0;
    std::uint32_t m_num_device_id_bits = 0;
    std::uint32_t m_num_pof_id_bits = 0;
    std::uint32_t m_num_jtag_user_code_bits = 0;
    std::uint32_t m_num_device_postamble_bits = 0;
    std::uint32_t m_option_preamble = 0;
    std::uint32_t m_device_id = 0;
    std::uint32_t m_cb_data_width = 0;
    std::unique_ptr<std::uint32_t[]> m_parallel_padding_bits;
    std::unique_ptr<std::uint32_t[]> m_dorlin_cff_bits;
    std::uint32_t m_parallel_frame_size = 0;
    std::uint32_t m_num_option_frame_filler_bits = 0;
    std::uint32_t m_frame_parallel_end_padding_bits = 0;
    std::uint32_t m_n_random_frame_filler_bits = 0;
    std::uint32_t m_n_parallel_start_bits = 0;
    std::uint32_t m_n_serial_crc_bits = 0;
    std::uint32_t m_n_parallel_crc_bits = 0;
    std::uint32_t m_n_serial_start_bits = 0;
    std::uint32_t m_n_phantom_bits = 0;
    std::uint32_t m_n_edcrc_bits = 0;
    std::uint32_t m_n_edcrc_words = 0;
    std::uint32_t m_rscnt26_row_offset = 0;
    std::uint32_t m_rscnt26_col_offset = 0;
    std::uint32_t m_cbi_header[6] = {0, 0, 0, 0, 0, 0};
    // Before-first, first, last, other; alternate first, last, other; pad words normal, alternate.
    std::uint32_t m_start_word_before_first = 0;
    std::uint32_t m_start_word_first = 0;
    std::uint32_t m_start_word_last = 0;
    std::uint32_t m_start_word_other = 0;
    std::uint32_t m_alt_start_word_first = 255;
    std::uint32_t m_alt_start_word_last = 255;
    std::uint32_t m_alt_start_word_other = 255;
    std::uint32_t m_start_pad_words = 0;
    std::uint32_t m_alt_start_pad_words = 0;
    bool m_force_remote_update_bit = false;
    bool m_create_pgm_bitstream = false;
    bool m_es_bitstream = false;
    bool m_process_redund = true;
    bool m_allow_11_redund = false;
    bool m_allow_all_redund = false;
    PGMIO_CONFIG_SCHEME m_pgm_mode = PGMIO_CONFIG_SCHEME(0);
    std::uint16_t m_crc_table[256] = {};
    std::vector<std::pair<std::int32_t, std::int32_t>> m_flipped_bits;
    unsigned char* m_iv = nullptr;
    std::uint32_t m_iv_bytes = 0;
    bool m_es_device = false;
    bool m_fbgen_flow = false;
    std::unique_ptr<NPCF_DYN_DATA> m_fbgen_option_bits;
    std::uint32_t m_fbgen_option_bits_parallel_length = 0;
    // Set when a registered stand-in takes the frame builders' place (see the library's
    // chain services); the geometry is then not read.
    bool m_stand_in = false;
    // Set by refuse_element, cleared by create_bitstream.
    mutable bool m_image_refused = false;
};

// Read-only view of a converter's geometry for other subsystems.
class VESSICK_EXPORT PGMIO_F2P_DATA_ACCESS
{
public:
    explicit PGMIO_F2P_DATA_ACCESS(const PGMIO_F2P& f2p) : m_f2p(&f2p) {}
    std::uint32_t get_frame_padding_bits() const { return m_f2p->get_frame_padding_bits(); }
    std::uint32_t get_frame_start_pad_words(bool alternate) const { return m_f2p->get_frame_start_pad_words(alternate); }
    std::uint32_t get_frame_start_word(std::uint32_t frame, bool alternate) const
    {
        return m_f2p->get_frame_start_word(frame, alternate);
    }
    std::uint32_t get_num_device_postamble_bits() const { return m_f2p->get_num_device_postamble_bits(); }
    std::uint32_t get_num_edcrc_bits() const { return m_f2p->get_num_edcrc_bits(); }
    std::uint32_t get_num_header_bits() const { return m_f2p->get_num_header_bits(); }
    std::uint32_t get_num_jtag_user_code_bits() const { return m_f2p->get_num_jtag_user_code_bits(); }
    std::uint32_t get_num_option_preamble_bits() const { return m_f2p->get_num_option_preamble_bits(); }
    std::uint32_t get_num_option_reg_bits() const { return m_f2p->get_num_option_reg_bits(); }
    std::uint32_t get_num_parallel_crc_bits() const { return m_f2p->get_num_parallel_crc_bits(); }
    std::uint32_t get_num_serial_crc_bits() const { return m_f2p->get_num_serial_crc_bits(); }
    std::uint32_t get_option_preamble() const { return m_f2p->get_option_preamble(); }

private:
    const PGMIO_F2P* m_f2p;
};

// One page of output: `n_lanes` frame deques, stream order from the back of each deque to
// the front.  The page owns every bit vector of its lanes; not copyable.
class VESSICK_EXPORT PGMIO_LOGICAL_PAGE
{
public:
    explicit PGMIO_LOGICAL_PAGE(unsigned n_lanes);
    ~PGMIO_LOGICAL_PAGE();
    PGMIO_LOGICAL_PAGE(const PGMIO_LOGICAL_PAGE&) = delete;
    PGMIO_LOGICAL_PAGE& operator=(const PGMIO_LOGICAL_PAGE&) = delete;

    unsigned get_n_lanes() const { return m_n_lanes; }
    // Moves `lane` into lane n (which leaves `lane` empty); the frames it replaces are
    // deleted.  n at or past the lane count is a fatal internal error ("n < m_n_lanes").
    void set_lane(std::deque<PGMIO_BIT_VECTOR*>& lane, unsigned n);
    // A copy of lane n's pointers; the page keeps the vectors.
    std::deque<PGMIO_BIT_VECTOR*> get_lane(unsigned n) const;

private:
    unsigned m_n_lanes;
    std::deque<PGMIO_BIT_VECTOR*>* m_lanes;
};
