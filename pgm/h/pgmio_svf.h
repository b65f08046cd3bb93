// PGMIO_SVF: the writer of Serial Vector Format files for one JTAG chain.  It classifies the
// chain's devices by family, checks the TCK frequency against what the chain allows, writes the
// header and the ISP entry, runs the family phases in a fixed order (each writes its scans and
// waits through create_statement), then the ISP exit and the final BYPASS load.
//
// Files: the text is written to an exclusive temporary file beside the target and renamed onto
// it only when every phase, the clamp checks and every write and close succeeded; any failure
// leaves no file behind and the old target as it was.
//
// Scans: a scan buffer holds bit i in byte i / 8 at bit i mod 8; bit 0 is shifted first and is
// the least significant bit of the hexadecimal values.  Per-device arrays of the base are
// indexed in reverse chain order (device index 0 is the last chain element, nearest TDO).
//
// Device data (constant sets, mapped data, images, boundary-scan and flash data) is outside
// input: a fault in it posts EPGMIO_SVF_DOES_NOT_SUPPORT with the device's name once and fails
// the write.  The chain is refused as the JAM writer refuses it (pgmio_jam.h).  The writer's own
// broken state is a fatal internal error.
//
// One object writes one file: construct, create_output_file once, destroy.  One thread.
#pragma once

#include "pgmio_pcf_data.h"
#include "vessick_export.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FIO_PATH;
class PGM_BIT_ARRAY;
class PGMIO_ASC_INFO;
class PGMIO_INTERNAL_FLASH_CONSTANTS;
class PGMIO_PCF_FILE_INFO;
class QTL_ZOFSTREAM;
class SUITE_FILE_REPLACE;
class ZUR_UROICE;
struct PGMIO_SVF_SCAN;
struct PGMIO_SVF_SFL_GEOMETRY;
struct PGMIO_SVF_SFL_REGS;
struct PGMIO_SVF_RUN;
struct PGMIO_SVF_HEADER;

// Statement kinds of create_statement.
enum SVFE_STATEMENT : int
{
    SVF_ENDDR = 0,
    SVF_ENDIR = 1,
    SVF_TRST = 2,
    SVF_HDR = 3,
    SVF_HIR = 4,
    SVF_SDR = 5,
    SVF_SIR = 6,
    SVF_TDR = 7,
    SVF_TIR = 8,
    SVF_RUNTEST = 9,
    SVF_WAIT = 10,  // written as a RUNTEST
    SVF_STATE = 11,
    SVF_COMMENT = 12
};

// Algorithm modes (m_algorithm); single bits, 3 and 48 are the unions of the exit sequence.
enum SVFE_MODE : std::uint32_t
{
    SVF_NO_MODE = 0,
    SVF_QEV7K_MODE = 1,
    SVF_QEV9K_MODE = 2,
    SVF_PLOV_MODE = 4,
    SVF_QEV7KAE_MODE = 8,
    SVF_ZPD_MODE = 16,
    SVF_BRANNOW_MODE = 32,
    SVF_HOLLERD_MODE = 64,
    SVF_SFL_MODE = 128,
    SVF_EKP_MODE = 256,
    SVF_QUILLSTOKE_MODE = 1024,
    SVF_QUILLSTOKE_EKP_MODE = 2048
};

// The highest TCK frequency text that every device of `chain` accepts ("33.0 MHz", "10.0 KHz",
// ...; "0" when two devices need different fixed frequencies).  Elements without a
// programming file do not count; `out` is left as given when no element limits it.
VESSICK_EXPORT void pgmio_get_max_tck_frequency(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string* out);
VESSICK_EXPORT void pgmio_get_max_tck_frequency(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string& out);

// A TCK frequency text ("10.0 MHz", "2.5 MHz", "100 KHz", "250 Hz"; digits, an optional
// fraction, a unit) in Hz; 0 for a text that is not one or whose value passes 32 bits.
VESSICK_EXPORT unsigned pgmio_parse_tck_frequency(std::string text);

class VESSICK_EXPORT PGMIO_SVF : public PGMIO_PCF_DATA
{
public:
    // action: 0 program, 3 verify, 4 identity check only; voltage: 1 = 1.8 V, 3 = 3.3 V,
    // 4 = 5.0 V.  The frequency is a placeholder: create_output_file sets the one it uses.
    PGMIO_SVF(int action, bool blank_check, long tck_frequency, int voltage, bool iocsr_only);
    ~PGMIO_SVF() override;
    PGMIO_SVF(const PGMIO_SVF&) = delete;
    PGMIO_SVF& operator=(const PGMIO_SVF&) = delete;

    // Writes the whole file for `chain` (not owned) at the requested TCK frequency.  True when
    // every step succeeded; on false nothing is left under `path`'s name that was not there.
    bool create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string requested_tck, const FIO_PATH& path);

    // ---- Statements ----
    // STATE (count >= 1 state texts).
    void create_statement(SVFE_STATEMENT kind, unsigned count, const char** states, char* comment);
    // HDR, HIR, SDR, SIR, TDR, TIR: null data leaves its clause out.  A scan of length 0 is not
    // written (players refuse it); its comment, if any, becomes a comment line.
    void create_statement(SVFE_STATEMENT kind, unsigned length, const char* tdi, const char* tdo, const char* mask,
                          const char* smask, char* comment);
    // "!" and the comment.
    void create_statement(SVFE_STATEMENT kind, char* comment);
    // RUNTEST (and WAIT): a count above 2147483647 is written as RUNTESTs of 2147483647 cycles
    // and one of the rest, since players read the count as a signed 32-bit number.
    void create_statement(SVFE_STATEMENT kind, const char* run_state, std::uint64_t tck_count, const char* end_state,
                          char* comment);
    // ENDDR, ENDIR, TRST.
    void create_statement(SVFE_STATEMENT kind, const char* value, char* comment);
    void advance_dr(unsigned length, unsigned use_ones, char* comment);

    // ---- TCK timing ----
    bool check_tck_frequency(std::string requested, std::string maximum);
    // TCK cycles of a wait at m_tck_frequency, rounded up; 64-bit arithmetic in both equations.
    std::uint64_t compute_n_tcks(unsigned microseconds);
    std::uint64_t compute_qword_n_tcks(std::uint64_t microseconds);

    // ---- TAP primitives ----
    // target 0xFFFFFFFF: the devices taking part follow m_algorithm; else only that device index.
    void load_ir(unsigned instruction, unsigned wait_us, char* comment, unsigned target, bool bypass_85);
    using PGMIO_PCF_DATA::load_dr;
    void load_dr(const unsigned* lengths, unsigned char** tdi, char* comment);
    void read_dr(std::uint32_t* lengths, unsigned char** expected, unsigned char** masks, const char* comment) override;
    void swap_dr(const unsigned* lengths, unsigned char** tdi, unsigned char** expected, unsigned char** masks,
                 char* comment);
    void runtest(const char* run_state, unsigned wait_us, const char* end_state, char* comment);
    unsigned make_first_to_last_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays, unsigned char** stream);
    unsigned make_first_to_last_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& tdi_arrays,
                                             unsigned char** tdi_stream,
                                             const std::vector<const PGM_BIT_ARRAY*>& tdo_arrays,
                                             unsigned char** tdo_stream);
    unsigned make_last_to_first_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays, unsigned char** stream);
    void make_tdo_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays, unsigned char** stream);
    void make_command(PGMIO_CONF_DMA_INSTRUCTION instruction, std::uint32_t first_word, std::uint32_t second_word,
                      unsigned bit_offset);

    // ---- Header, chain check, done bits ----
    bool initial_check();
    bool open_output_file();
    void write_legal_msg(const char* prefix);
    bool program_done();

    // ---- SRAM configuration and its neighbours ----
    void read_quillstoke_idcode();
    void verify_qx_fid(bool flag, unsigned long active_count);
    void program_qx_plov_data();
    void intosc_bypass(bool after);
    void reconfigure_iocsr();
    void create_quillstoke_address_vector(const unsigned* addresses, unsigned long offset_bits,
                                          unsigned long n_elements, unsigned char* buffer);
    void create_quillstoke_dsm_verify_vector(unsigned char* buffer);
    void generate_plov_data();
    void generate_plov_startup_data();

    // ---- HOLLERD and BRANNOW data ----
    void generate_hollerd_data();
    void generate_hollerd_pgm_done_data();
    void generate_hollerd_shift_data(unsigned n_steps, const unsigned char** data, unsigned* const starts,
                                     unsigned* const counts, bool pgm_done);
    bool generate_hollerd_siid();
    void generate_brannow_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t* ignored, bool program);

    // ---- Operation vectors of the column-based families (modes 1, 8, 16, 32, 64, 128) ----
    // Silicon ID, bulk erase, blank check, programming, verification at one or two margins,
    // security bit and done bits, in that order.  The blank-check and verify fixes of single
    // bits work on copies of the column words: the chain's constant records stay untouched.
    bool create_verify_vectors() override;
    bool create_program_vectors() override;
    bool create_vectors() override;
    bool create_blank_check_vectors();
    bool create_silicon_id_vectors();
    bool bulk_erase(unsigned erase_pulse_ms);
    // The ISP clamp scan of the enter-ISP sequence; false (EPGMIO_SVF_CANTSUPPORT_SAMPLE) for a
    // clamped device with a sample-and-sustain cell.
    bool create_clamp_vector();

    // ---- Column dispatch by m_algorithm (1, 2, 8, 16, 32) ----
    void set_column_address(unsigned column);
    bool program_bytes_on_column(std::uint32_t** data, const std::uint32_t* counts);
    using PGMIO_PCF_DATA::read_bytes_on_column;
    bool read_bytes_on_column(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* starts,
                              const std::uint32_t* counts) override;
    bool security_eeprom();

    // ---- QEV7000S word lines (mode 1) ----
    void svf_7k_bulk_erase(unsigned erase_ms);
    // Word lines 0 to 107 and from 128; another address (or one past the WLSR) refuses the
    // device (EPGMIO_SVF_DOES_NOT_SUPPORT).
    void svf_7k_select_wl(unsigned column);
    bool svf_7k_program_wl(std::uint32_t** data, const std::uint32_t* counts);
    bool svf_7k_read_wl(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts);
    bool svf_7k_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts);

    // ---- QEV7000AE group (mode 8) ----
    void svf_7kae_bulk_erase(unsigned erase_ms);
    void svf_7kae_select_wl(unsigned column);
    bool svf_generate_7kae_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t* counts,
                                bool program);
    bool svf_7kae_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts);
    bool svf_7kae_security_eeprom();

    // ---- Configuration devices (mode 16) ----
    void zpd_bulk_erase(unsigned erase_ms);
    void zpd_check_status();
    bool zpd_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts);
    void zpd_select_wl(unsigned column);
    // One 16-bit unit in the low half of each word.
    using PGMIO_PCF_DATA::generate_zpd_data;
    void generate_zpd_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t* counts, bool program);

    // ---- BRANNOW configuration flash (mode 32) ----
    void load_brannow_ir(unsigned instruction, unsigned wait_us, char* comment, bool any_column);
    void unlock_or_setup_brannow(bool unlock, char* comment);
    void unlock_brannow_for_program(bool first_only, char* comment);
    void brannow_bulk_erase(unsigned erase_ms);
    void brannow_check_status();
    bool brannow_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts);
    void brannow_select_wl(unsigned column);

    // ---- HOLLERD and QEVV flash (mode 64) ----
    void shift_hollerd_addr(unsigned* const addresses, unsigned* const lengths);
    bool hollerd_bulk_erase(unsigned erase_ms);

    // ---- QEV9000 rows (mode 2): the driver refuses these devices; callers that set
    // m_algorithm to SVF_QEV9K_MODE and size the per-file buffers themselves use them ----
    void svf_9k_bulk_erase(unsigned erase_ms);
    void svf_9k_select_wl(unsigned row);
    bool svf_9k_program_wl(std::uint32_t** data, const std::uint32_t* counts);
    bool svf_9k_read_wl(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts);
    bool svf_9k_read_array(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts);
    bool svf_9k_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts);

    // ---- On-chip flash (mode 1024), key programming (modes 256 and 2048) and serial flash
    // loaders (mode 128).  Flash, block and key data are device data: a fault refuses the
    // device (EPGMIO_SVF_DOES_NOT_SUPPORT; a flash too large for its loader
    // EPGMIO_INCOMPATIBLE_SFL_IP) and fails the write ----
    bool create_quillstoke_vectors();
    void create_quillstoke_start_up_vector();
    void generate_ekp_data();
    void generate_ekp_quillstoke_data();
    void reset_sfl_enhanced_multi_device();
    void load_asc_instruction(unsigned code);
    void sfl_enhanced_load_asc_instruction(unsigned code);
    void enable_en4b_in_ip(bool enable);
    void generate_sfl_ncs_for_chain(bool flag, unsigned value);
    void generate_sfl_ncs(unsigned element, unsigned chip_select);
    bool determine_sfl_file_version();
    void sfl_checking_ip_version();
    void sfl_checking_asmi_granted();
    void sfl_enable_4byte_addressing(bool enable, bool flag, int device);
    void generate_sfl_siid();
    void generate_sfl_enhanced_siid(unsigned element, const ZUR_UROICE* flash);
    void read_sfl_enhanced_siid(unsigned element, const ZUR_UROICE* flash);
    void enhanced_sfl_adjust_dummy_clock(unsigned element, bool large, bool mode7, bool bit5, unsigned bits6to8,
                                         unsigned bits9to12);
    void sfl_bulk_erase(unsigned erase_pulse);
    void sfl_enhanced_bulk_erase(unsigned erase_pulse, unsigned die, bool* found);
    void read_flag_status();
    void unprotect_sfl_atmel();
    void unprotect_sfl_zpds();
    void generate_poll_blockprotect();
    void generate_poll_blockprotect_enhanced();
    void generate_sfl_data();
    void generate_sfl_enhanced_data();

    // ---- Standard serial flash loader (mode 128) ----
    // Registers are given per chain element in chain order.
    void load_counter_value(const std::vector<const PGM_BIT_ARRAY*>& arrays, bool start);
    void load_data_shift_instruction(const std::vector<const PGM_BIT_ARRAY*>& arrays);
    void make_asc_instruction(unsigned opcode, PGM_BIT_ARRAY& array, unsigned n_address_bits, unsigned address,
                              unsigned start, unsigned n_bytes, const unsigned char* data);
    void write_enable();
    void generate_sfl_scan_data(unsigned long n_pages, const unsigned* page_counts, unsigned page_size);

    // ---- Enhanced serial flash loader (mode 128) ----
    void write_enable_enhanced();
    void write_EN4B_enhanced(bool enable);
    void enhanced_sfl_ip_reset();
    void load_enhanced_poll_blockprotect(unsigned device);
    void push_enhanced_poll_blockprotect(unsigned device, const ZUR_UROICE* flash);
    void sfl_enhanced_verify_crc(unsigned start_offset, unsigned page_bytes);
    // 512 CRC-16/XMODEM words of `block_bytes`-byte blocks (bytes bit-reversed), little-endian.
    void make_enhanced_crc_verify_vdata(PGM_BIT_ARRAY& array, unsigned unused, unsigned block_bytes,
                                        const unsigned char* data);
    void make_asc_enhanced_program_instruction(PGM_BIT_ARRAY& array, unsigned n_address_bits, unsigned address,
                                               unsigned start, unsigned n_bytes, const unsigned char* data);
    void read_sfl_enhanced_verify(unsigned device, unsigned word, unsigned count_index, unsigned address,
                                  const unsigned* counts, unsigned data_bits);
    void generate_sfl_enhanced_scan_data(unsigned long n_pages, const unsigned* page_counts, unsigned page_size);
    void generate_sfl_enhanced_verify_data(unsigned n_positions, const unsigned* page_counts, unsigned page_size);
    void generate_sfl_enhanced_verify_crc_data(unsigned n_positions, const unsigned* page_counts,
                                               unsigned page_size);

    // ---- On-chip flash blocks (mode 1024) ----
    // operation 0 blank check, 1 program, 2 verify; arrays by chain position.
    void create_quillstoke_operation_vector(unsigned long operation, std::string block_name,
                                            const unsigned* addresses, const unsigned* sizes, unsigned long n,
                                            unsigned long largest_size, unsigned long buffer_bytes,
                                            unsigned char* work, unsigned char* expect);

    // ---- State (names of the writer's own members) ----
    int m_programming_voltage;
    int m_action;
    bool m_blank_check;
    std::uint32_t m_tck_frequency;
    unsigned m_program_pulse;
    // The file: m_svf_stream writes the temporary of m_replace through that file's descriptor
    // (never by its name), with a buffer of a little more than SVF_WRITE_BYTES, so that the scans
    // reach the file in writes of SVF_WRITE_BYTES or more, not one per scan; m_svf_file puts
    // into the same buffer.
    static constexpr std::size_t SVF_WRITE_BYTES = 256 * 1024;
    std::unique_ptr<QTL_ZOFSTREAM> m_svf_stream;
    std::ostream m_svf_file{nullptr};
    unsigned char* m_7k_read_masks[5];
    bool m_single_verify_pass;
    bool m_skip_ir_wait;
    bool m_got_qev7k;
    bool m_got_qev9k;
    bool m_got_qev7kae;
    bool m_got_zpd;
    bool m_got_sfl;
    bool m_got_plov;
    bool m_got_ekp;
    bool m_got_any_brannow;
    bool m_got_hollerd;
    bool m_got_quillstoke;
    bool m_got_quillstoke_ekp;
    bool m_use_uni_engine;
    bool m_reuse_sdr_mask;
    char* m_end_state;  // 257 bytes
    int m_ir_wait;
    char m_run_state[257];
    unsigned m_verify_margin;
    unsigned m_erase_pulse;
    unsigned char* m_last_sdr_mask;
    unsigned m_last_sdr_mask_bits;
    unsigned m_last_sdr_mask_bytes;
    bool m_qev7000b_no_ai;
    bool m_qev7kae_rev0_algorithm;
    bool m_blank_checking;
    bool m_programming;
    unsigned char* m_hollerd_security_p;
    int m_sfl_prepad_bits;
    PGM_BIT_ARRAY* m_sfl_prepad;
    bool m_sfl_enhanced_ip;
    unsigned char* m_sfl_EN4B;
    std::uint32_t* m_sfl_reg_size;
    std::uint32_t* m_sfl_file_ip_version;
    unsigned char* m_read_flag_status;
    unsigned char* m_backup_active;
    bool m_got_brannow;
    bool m_got_hollerd_brannow;
    bool m_brannow_pass;
    std::vector<bool> m_hollerd_brannow_positions;
    bool m_iocsr_only;
    unsigned char** m_clamp_vector;
    unsigned* m_n_clamp_bits;
    std::uint32_t m_n_clamp_devices = 0;  // entries of the two clamp arrays
    bool m_clamp_used;
    bool m_single_pulse;
    unsigned m_last_ir;
    // The BRANNOW column of the previous block test; "none" (0xFFFFFFFF) at each file.
    std::uint32_t m_brannow_previous_column;
    // Per device index: the sector erased last lies in the first region (no status compare).
    std::vector<bool> m_brannow_first_region;

    // True after a routine found device data it cannot use (message posted once).
    bool has_failed() const { return m_failed; }

protected:
    // The steps of create_output_file and of open_output_file, over the state each shares.
    friend struct PGMIO_SVF_RUN;
    friend struct PGMIO_SVF_HEADER;
    // Posts EPGMIO_SVF_DOES_NOT_SUPPORT for `device_name` once and marks the write failed.
    void fail_device_data(const std::string& device_name);
    // The name used in messages for device index `device`.
    std::string device_name_of(unsigned device) const;
    PGM_CHAIN_ELEMENT* element_of(unsigned device) const;
    void free_write_buffers();
    // Opens the whole-file write of `target`; false when it could not be opened, with *refused
    // (when given) set to the superuser's refusal, when that was why.
    bool open_temporary(const std::string& target, std::string* refused = nullptr);
    bool finish_file(bool ok);
    void write_line(const std::string& text);
    // Steps of the operation flow.
    bool enhanced_loader_silicon_id();
    void select_walk_column(unsigned column);
    bool program_columns();
    bool read_columns(bool blank);
    bool fix_expected_words(unsigned device, unsigned column, bool blank, std::vector<std::uint32_t>& words);
    bool brannow_passes(const std::function<bool()>& step, bool framed, bool status,
                        const std::function<void()>& prepare_second = nullptr);
    // Index 0 to 31 of the most significant one bit; 0xFFFFFFFF for 0.
    unsigned svf_msb_pos(unsigned value) const;
    bool checked_read_pass(const std::function<bool()>& read);
    void free_clamp_vector();
    void flood_bulk_erase(unsigned flood, unsigned erase, unsigned erase_ms);
    bool brannow_column_fits(std::uint32_t** data, const std::uint32_t* counts);
    // A QEV9000 compare register per device (see the row algorithms).
    bool build_9k_compare(int kind, unsigned bit, unsigned first, unsigned stride, unsigned words_per_bit,
                          std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts, bool gh,
                          PGMIO_SVF_SCAN& scan);
    // The ZPD4, ZPD8 or ZPD16 sector table of a device; false for another device.
    bool brannow_sector(unsigned device, unsigned sector, unsigned& start_units, unsigned& erase_ms);
    bool m_failed;
    std::unique_ptr<SUITE_FILE_REPLACE> m_replace;
    // Serial flash loaders.
    const PGMIO_PCF_FILE_INFO* standard_loader_flash(PGM_CHAIN_ELEMENT* element);
    bool sfl_page_counts(std::vector<unsigned>& counts, unsigned& page_bits, bool enhanced);
    void sfl_enhanced_command_pair(const std::vector<PGM_BIT_ARRAY>& arrays, unsigned execute);
    void select_only_loader(unsigned device, std::uint32_t mask);
    const PGMIO_ASC_INFO* loader_flash_asc(const ZUR_UROICE* flash);
    void enhanced_flash_read(unsigned device, const ZUR_UROICE* flash, std::uint32_t mask,
                             unsigned (*build)(PGMIO_SVF_SFL_REGS&, std::size_t, const PGMIO_ASC_INFO&));
    bool sfl_enhanced_geometry(std::size_t k, unsigned pages, unsigned page_bytes, PGMIO_SVF_SFL_GEOMETRY& g);
    void sfl_enhanced_verify_pages(unsigned n_positions, const unsigned* counts, unsigned page_size, bool crc);
    // On-chip flash blocks: the device's block table, null after refusing the device.
    const PGMIO_INTERNAL_FLASH_CONSTANTS* quillstoke_blocks(PGM_CHAIN_ELEMENT* element);
};
