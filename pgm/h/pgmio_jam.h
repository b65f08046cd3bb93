// PGMIO_JAM: the writer of JTAG programming files for a chain of devices: STAPL text
// (".jam"), STAPL byte code (".jbc", compiled from the text, which is composed in memory and
// handed to the compiler there: no file is written for it) and IEEE 1532 data.  A STAPL file
// is a JAM 2.0 program composed from the template "jam2" (or "jam2_ic") shipped beside the
// library: ordinary lines are copied, "#IF"/"#ELSE"/"#ENDIF" keep or drop blocks by the kinds
// of device in the chain, "#GENERATE <type>" lines are replaced by text computed from the
// chain, "#ERROR" stops the composition, and the file ends with its CRC statement.
//
// Data arrays are declared from the writer's bit buffer (the APL buffer) in hexadecimal or in
// the STAPL compressed form (pgmio_stapl_compress).
//
// Failures: every failure posts a message and makes create_output_file false; the target file
// is then left as it was and no temporary file stays behind.  Templates and device data are
// outside input: a fault in either is a user error (EPGMIO_FILE_IO_ERROR with the template's
// path, EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT with the device's name), never a fatal internal
// error.  The writer's own broken state is.  The chain is the caller's input too: no chain is
// EPGMIO_NO_PROGRAMMING_FILE, and an element without a device, or one that names a file whose
// data it does not hold (never read), EPGMIO_CONFIGURATION_FILE_MISSING with its place in the
// chain (from 1).
//
// One chain at a time per object, and one file at a time per process (the read-checksum
// switch of the composition is process-wide).
#pragma once

#include "pgmio_pcf_data.h"
#include "vessick_export.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class FIO_PATH;
class PGMIO_JTAG_UNI_ENGINE;
struct PGMIO_JAM_RUN;

// Output kinds of the JTAG writers.
enum SVFE_CONVERSION_MODE : std::uint32_t
{
    SVF_JAM_2 = 1,  // STAPL text
    SVF_JBC_2 = 3,  // STAPL byte code
    SVF_ISC = 5     // IEEE 1532 data
};

// Kinds of template line.
enum SVF_JAM2_STATEMENT_TYPE
{
    SVF_JAM2_ORDINARY = 0,
    SVF_JAM2_GENERATE = 1,
    SVF_JAM2_IF = 2,
    SVF_JAM2_ELSE = 3,
    SVF_JAM2_ENDIF = 4,
    SVF_JAM2_ERROR = 5
};

// Compresses `in_length` bytes into `out` (cleared first, `out_limit` bytes) as a STAPL
// compressed-array stream and returns the bytes used, or 0xFFFFFFFF when the stream would not
// fit.  Modes SVF_JAM_2 and SVF_JBC_2 use a window of 8191 bytes, others 8192.  Each call is
// independent; calls may run on several threads.  An input of 1 MB or more is parsed on the
// threads of the suite's job service as far as the process's processor budget grants them
// (three or more; otherwise on the calling thread alone); the output is the same either way.
VESSICK_EXPORT unsigned pgmio_stapl_compress(const unsigned char* in, unsigned in_length, unsigned char* out,
                                             unsigned out_limit, SVFE_CONVERSION_MODE mode);

// One step of the STAPL file CRC: feeds `length` bytes of `text` into the 16-bit register
// *crc, each byte least significant bit first, with the reflected polynomial 0x8408.  The
// caller owns the start value (0xFFFF for a file) and the final complement; together they give
// the CRC-16/X.25 checksum of the text.  Thread-safe.
VESSICK_EXPORT void pgmio_jam_crc_update(unsigned short* crc, const char* text, unsigned length);

class VESSICK_EXPORT PGMIO_JAM : public PGMIO_PCF_DATA
{
public:
    // Writer operations that select array numbers.
    static constexpr int SVF_PROGRAM_KEY = 2;

    PGMIO_JAM();
    PGMIO_JAM(const PGMIO_JAM& other);
    PGMIO_JAM& operator=(const PGMIO_JAM& other);
    ~PGMIO_JAM() override;

    // Writes the file `output` for `chain` (not owned); the extension (".gz" looked through)
    // picks the kind: jam, jbc or isc.
    bool create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output, bool skip_unselected);
    // A new exclusive temporary "JAM*.jam" in the temporary folder becomes the output file
    // name; false (after EPGMIO_FILE_IO_ERROR) when none can be made.
    bool get_tmp_fname();
    unsigned get_init_count(PGM_CHAIN_ELEMENT* element) const;
    // Compiles the STAPL text `jam_file` into a new temporary byte-code file (*jbc_file, the
    // caller's to remove) and stores the text's modification time.  A CRC mismatch is accepted
    // only when the user says so at a prompt.  On false (message posted) no temporary file is
    // left and *jbc_file is empty.
    static bool convert_jam_to_jbc(FIO_PATH jam_file, std::string* jbc_file, long long* time_stamp);
    // Debug trace of a compiler message.
    static void jbc_message(int is_error, const char* file, unsigned long line, const char* first_text,
                            const char* second_text);

    // The JAM 2.0 program: template, composition, CRC statement; written whole to the output
    // file name, or with `text` into *text (replaced; emptied on false) and no file touched.
    bool jam2_create_file(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::string* text = nullptr);
    bool jam2_write_text(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::istream& in, std::ostream& out);
    bool jam2_filter(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::istream& in, std::ostream& out);
    bool jam2_get_statement_type(const std::string& line, SVF_JAM2_STATEMENT_TYPE* kind);
    bool jam2_process_generate(const std::string& line, int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::ostream& out);
    bool jam2_process_if(const std::string& line, int kinds, PGMIO_JTAG_UNI_ENGINE* engine, bool* keep);

    // Family data: each sets the mode and the declaration stream and writes the family's
    // arrays.  Device data that does not fit fails the write (fail_device_data).  A writer
    // without devices is a broken invariant for the clamp arrays (QEV7000AE, QEVII,
    // quillstoke: "n_total_clamp_bits > 0") and the quillstoke key data ("active_count > 0").
    bool jam2_generate_7k_data(std::ostream& out);
    bool jam2_generate_9k_data(std::ostream& out);
    bool jam2_generate_7kae_data(std::ostream& out);
    bool jam2_generate_zpd_data(std::ostream& out);
    bool jam2_generate_brannow_data(std::ostream& out);
    bool jam2_generate_qevii_data(std::ostream& out);
    bool jam2_generate_plov_data(std::ostream& out);
    bool jam2_generate_quillstoke_data(std::ostream& out);
    bool jam2_generate_quillstoke_ekp_data(std::ostream& out);
    bool jam2_generate_qx_speed_mode_data(std::ostream& out);
    bool jam2_generate_sfl_data(std::ostream& out);
    bool jam2_generate_ekp_data(std::ostream& out);
    bool jam2_generate_pfl_data(std::ostream& out);

    // Chain declarations.
    void jam2_generate_notes(int kinds, std::ostream& out);
    bool jam2_generate_global_data(std::ostream& out);
    bool jam2_generate_temp_data(std::ostream& out);

    // Declares the array that the APL buffer holds (name from svf_mode and operation) on the
    // declaration stream.  False when the array cannot be written (the write then fails).
    bool apl_write_buffer();
    // The array number of the current mode and operation; a combination the writer never
    // sets is a fatal internal error.
    unsigned get_apl_array_number() const;
    void put_apl_data(int value, int* column);
    void put_apl_char(int ch, int* column);
    void svf_align_data(const char* data, int n_bits);

    void gen_cmp_file(bool on) { m_cmp_file = on; }
    bool is_cmp_file() const { return m_cmp_file; }
    bool is_exam_only_file() const { return m_exam_only_file; }
    bool is_local_upd_file() const { return m_local_upd_file; }
    bool is_rmt_upd_file() const { return m_rmt_upd_file; }
    void set_exam_only_file(bool on) { m_exam_only_file = on; }
    void set_blank_check_only_file(bool on) { m_blank_check_only_file = on; }
    void set_exam_device_index(unsigned index) { m_exam_device_index = index; }
    void set_page1_addr(unsigned long address) { m_page1_addr = static_cast<std::uint32_t>(address); }
    unsigned long get_page1_addr() const { return m_page1_addr; }
    void set_column_address(unsigned column) { m_column = column; }
    void set_rmt_upd_file(std::string name, bool remote);
    std::string get_old_rmt_base_file() const { return m_old_rmt_base_file; }
    // True after a routine found device data it cannot use (message posted); the driver and
    // the loops stop on it.
    bool has_failed() const { return m_failed; }
    // Posts EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT for `device_name` once and marks the write
    // failed.
    void fail_device_data(const std::string& device_name);

    std::uint32_t conversion_mode;
    int operation;
    std::ostream* m_data_out;  // where data declarations go; not owned
    unsigned char* svf_apl_buffer;
    std::uint32_t svf_apl_buffer_size;
    std::uint32_t svf_apl_buffer_index;

    // Selection flags of the flash-loader data, set by their generators; they pick array
    // numbers.
    enum LOADER_FLAG
    {
        LF_BYPASS_PAGE,
        LF_PAGE_MAP,
        LF_CRC,
        LF_RAW_DATA,
        LF_ENHANCED,
        LF_VERIFY_ADDRESS,
        LF_SECTOR,
        LF_SECTOR_ERASE,
        LF_SECTOR_MAP,
        LF_4BYTE_ADDRESS,
        LF_V343_DECLARED,
        LF_QUAD_IO,
        LF_QUAD_IO_PAGE_ADDRESS,
        LF_COUNT
    };
    bool m_loader_flags[LF_COUNT];
    std::uint32_t m_quad_io_count;  // 1, 2 or 4

    // ---- Data arrays of the device families.  A device whose data cannot be formatted
    // (lengths that do not match its constants, words or bits past its column, over-long
    // names) fails the write through fail_device_data; the generators then return false.
    bool create_vectors() override;
    bool create_program_vectors() override;
    bool create_verify_vectors() override;
    // Column data of every device for the column m_column: `data[j]` holds `lengths[j]`
    // words (null and 0 for a bypassed device).
    bool program_bytes_on_column(std::uint32_t** data, const std::uint32_t* lengths);
    bool read_bytes_on_column(std::uint32_t** data, std::uint32_t** expected, const std::uint32_t* kinds,
                              const std::uint32_t* lengths) override;
    // Appends, device 0 first, lengths[j] leading bits of buffers[j] to the APL buffer.
    void load_dr(const std::uint32_t* lengths, unsigned char** buffers) override;
    void read_dr(std::uint32_t* lengths, unsigned char** buffers, unsigned char** expected,
                 const char* comment) override;
    void generate_zpd_data(std::uint32_t** data, const std::uint32_t* lengths) override;
    void generate_brannow_data(std::uint32_t** data);
    // Each array starts with no brannow block and no data bits.
    void reset_brannow_state();
    // Writes the low n_bits (at most 32) of value at APL bit `position`; the index stays.
    void set_bits(unsigned value, unsigned position, unsigned n_bits);
    static unsigned char reverse_byte(unsigned char byte);
    void make_command(PGMIO_CONF_DMA_INSTRUCTION instruction, unsigned long address, unsigned long data,
                      unsigned char out[10]) const;
    bool apl_7k_program_wl(std::uint32_t** data, const std::uint32_t* lengths);
    bool apl_7k_read_wl(std::uint32_t** data, const std::uint32_t* lengths);
    bool apl_9k_program_wl(std::uint32_t** data, const std::uint32_t* lengths);
    bool apl_9k_read_wl(std::uint32_t** data, const std::uint32_t* lengths);
    bool apl_9k_read_array(std::uint32_t** data, const std::uint32_t* lengths);
    bool apl_generate_7kae_data(std::uint32_t** data, const std::uint32_t* lengths);

    bool apl_create_configuration_bitstream();
    bool apl_create_stripe_bitstream();
    bool generate_qevii_data();
    bool generate_qevii_scan_data(unsigned long total_bits, unsigned long n_rows, const unsigned* rows);
    bool generate_quillstoke_data();
    unsigned quillstoke_check_block_type(PGM_CHAIN_ELEMENT* element, unsigned start, unsigned size_in_bytes);
    bool generate_ekp_data();
    // Fills `clamp_vector` (2 bits per boundary-scan pin of each clamped device, 1 bit for
    // every other device) with the pins' clamp states.
    void create_clamp_vector(char* clamp_vector);

    // IEEE 1532 data of a one-device chain (the driver has sized the writer).
    bool create_isc_file(const FIO_PATH& path);

protected:
    friend struct PGMIO_JAM_CHAIN_VIEW;
    // The steps of create_output_file, over the state one run shares.
    friend struct PGMIO_JAM_RUN;
    // Frees every per-write array and buffer and resets the pointers.
    void free_write_buffers();
    // Compiles the STAPL text into the byte code written whole to `target`; false (after
    // EPGMIO_FILE_IO_ERROR of the target) when it does not compile or cannot be written, the
    // target then as it was.
    bool compile_byte_code(const std::string& text, const std::string& target);

    std::string m_old_rmt_base_file;
    std::string m_template_path;  // the template being composed
    std::uint32_t m_page1_addr;
    std::uint32_t m_exam_device_index;
    bool m_keep_apl_buffer;
    bool m_rmt_upd_file;
    bool m_local_upd_file;
    bool m_diff_pof;
    bool m_cmp_file;
    bool m_exam_only_file;
    bool m_blank_check_only_file;
    bool m_scratch_declared;
    bool m_quillstoke_speed_mode;
    bool m_failed;
    // The brannow block state of the array being built.
    std::int32_t m_brannow_prev_column = -1;
    std::uint32_t m_brannow_header = 0;
    std::uint32_t m_brannow_block_bits = 0;
    std::uint32_t m_brannow_total = 0;
};
