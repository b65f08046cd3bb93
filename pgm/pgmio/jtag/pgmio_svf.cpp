// The SVF writer object and its output driver: construction, device classification, buffer
// sizing, the family phases in their order, the ISP exit and the whole-file commit.
#include "pgmio_svf.h"
#include "pgmio_output_file.h"

#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmalgo.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_jtag_unified_engine.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "qtl.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Allocates n value-initialised elements and returns null instead of throwing when memory runs
// out, so callers test the pointer. A count of zero becomes one, which keeps a null result meaning
// failure only. The caller owns the array and frees it with delete[].
template <class T>
T* svf_new_zeroed(std::uint64_t n)
{
    return new (std::nothrow) T[n ? n : 1]();
}

// Erase time of the serial flash behind a loader, by its die type (milliseconds).
unsigned sfl_erase_time(int die)
{
    // Die types not listed get 6000 ms. The result stays in milliseconds until phase_sfl
    // multiplies it by 1000; the largest entry gives 300000 * 1000 = 300000000, which still fits a
    // 32-bit unsigned.
    switch (die)
    {
    case 121: case 122: case 123: case 124: case 129: case 130: case 131: case 132: case 133: case 139: case 140:
    case 142:
        return 300000;
    case 101: case 105: case 113: case 114:
        return 210000;
    case 109:
        return 150000;
    case 112:
        return 120000;
    case 108: case 110:
        return 100000;
    case 104: case 106:
        return 50000;
    case 100: case 102:
        return 30000;
    default:
        return 6000;
    }
}

}  // namespace

// Sets up a writer that create_output_file can then run. The pulses and the instruction wait set
// here are the values a phase sees until phase_sfl or phase_hollerd leaves others behind. Only the
// actions 0, 3 and 4 are accepted; any other is an internal error.
PGMIO_SVF::PGMIO_SVF(int action, bool blank_check, long tck_frequency, int voltage, bool iocsr_only)
    : m_programming_voltage(voltage), m_action(action), m_blank_check(blank_check),
      m_tck_frequency(static_cast<std::uint32_t>(tck_frequency)), m_program_pulse(30), m_7k_read_masks{},
      m_single_verify_pass(false), m_skip_ir_wait(false), m_got_qev7k(false), m_got_qev9k(false),
      m_got_qev7kae(false), m_got_zpd(false), m_got_sfl(false), m_got_plov(false), m_got_ekp(false),
      m_got_any_brannow(false), m_got_hollerd(false), m_got_quillstoke(false), m_got_quillstoke_ekp(false),
      m_use_uni_engine(false), m_reuse_sdr_mask(true), m_end_state(nullptr), m_ir_wait(5), m_run_state{},
      m_verify_margin(0), m_erase_pulse(100), m_last_sdr_mask(nullptr), m_last_sdr_mask_bits(0),
      m_last_sdr_mask_bytes(0), m_qev7000b_no_ai(false), m_qev7kae_rev0_algorithm(false), m_blank_checking(false),
      m_programming(false), m_hollerd_security_p(nullptr), m_sfl_prepad_bits(0), m_sfl_prepad(nullptr),
      m_sfl_enhanced_ip(false), m_sfl_EN4B(nullptr), m_sfl_reg_size(nullptr), m_sfl_file_ip_version(nullptr),
      m_read_flag_status(nullptr), m_backup_active(nullptr), m_got_brannow(false), m_got_hollerd_brannow(false),
      m_brannow_pass(false), m_iocsr_only(iocsr_only), m_clamp_vector(nullptr), m_n_clamp_bits(nullptr),
      m_clamp_used(false), m_single_pulse(false), m_last_ir(0), m_brannow_previous_column(0xFFFFFFFFu),
      m_failed(false)
{
    // Each mask repeats the five-byte cycle from its own starting entry. For mask 1 the start is
    // 2, so byte 0 is cycle[2] and byte 3 is cycle[(2 + 3) % 5], which is cycle[0]. The five
    // starts differ, so at any byte index the five masks hold five different entries.
    static const unsigned char cycle[5] = {0x10, 0x42, 0x08, 0x21, 0x84};
    static const unsigned start[5] = {0, 2, 4, 1, 3};
    for (unsigned k = 0; k < 5; ++k)
    {
        m_7k_read_masks[k] = new unsigned char[100];
        for (unsigned i = 0; i < 100; ++i)
            m_7k_read_masks[k][i] = cycle[(start[k] + i) % 5];
    }
    // The run state is kept as a C string of 256 blanks, so the array needs 257 characters with
    // the terminator.
    std::memset(m_run_state, ' ', 256);
    m_run_state[256] = '\0';
    // A prepad outside 1 to 65536 is dropped, not clamped: 70000 gives 0, as does a negative
    // value.
    const int prepad = cfg_get_int_value("svf_sfl_prepad", 0);
    m_sfl_prepad_bits = prepad > 0 && prepad <= 0x10000 ? prepad : 0;
    // The bit array is created even for zero prepad bits, so the pointer is valid for the life of
    // the object; the destructor deletes it.
    m_sfl_prepad = new PGM_BIT_ARRAY(unsigned(m_sfl_prepad_bits), 0);
    m_sfl_enhanced_ip = cfg_user_ini_is_on(78, false);
    m_algorithm = SVF_ZPD_MODE;
    if (action != 0 && action != 3 && action != 4)
        PGMIO_INTERNAL_ERROR("action == 0 || action == 3 || action == 4");
}

// Releases what the object still owns. free_write_buffers covers the buffers of a single run,
// while the arrays deleted here outlive a run.
PGMIO_SVF::~PGMIO_SVF()
{
    free_write_buffers();
    free_clamp_vector();
    for (unsigned char* mask : m_7k_read_masks)
        delete[] mask;
    delete[] m_hollerd_security_p;
    delete[] m_sfl_EN4B;
    delete[] m_sfl_reg_size;
    delete[] m_sfl_file_ip_version;
    delete[] m_read_flag_status;
    delete[] m_backup_active;
    delete m_sfl_prepad;
    // A stream is still present only if finish_file did not run for it. It writes through the
    // descriptor of m_replace, so it is given up before m_replace goes.
    if (m_svf_stream)
        m_svf_stream->discard();
    m_replace.reset();  // an uncommitted file is removed
}

// Marks the run as failed and names the device, but posts only for the first failure. Callers may
// therefore report again on their way out without a second message. The flag stays set until the
// next start() clears it, and phase_ok turns it into a failed phase.
void PGMIO_SVF::fail_device_data(const std::string& device_name)
{
    if (!m_failed)
        pgmio_post_message(msg_EPGMIO_SVF_DOES_NOT_SUPPORT(device_name));
    m_failed = true;
}

// Device indexes run opposite to chain positions: in a chain of 3, device 0 is element 2 and
// device 2 is element 0. The assertion comes before the subtraction because an index of
// m_n_devices or more would wrap around.
PGM_CHAIN_ELEMENT* PGMIO_SVF::element_of(unsigned device) const
{
    PGMIO_ASSERT(m_chain != nullptr && device < m_n_devices && m_n_devices <= m_chain->size());
    return (*m_chain)[m_n_devices - 1 - device];
}

// An element without a device gives an empty name instead of a null dereference.
std::string PGMIO_SVF::device_name_of(unsigned device) const
{
    const PGM_CHAIN_ELEMENT* element = element_of(device);
    return element->get_device() != nullptr ? element->get_device()->get_name() : std::string();
}

void PGMIO_SVF::write_line(const std::string& text)
{
    m_svf_file << text << '\n';
}

// Runs at the end of create_output_file and again in the destructor, so the pointers are set to
// null and a second delete[] does nothing. The mask lengths are cleared with the mask, so they
// never describe a freed buffer.
void PGMIO_SVF::free_write_buffers()
{
    free_device_arrays();
    delete[] m_end_state;
    delete[] m_last_sdr_mask;
    m_end_state = nullptr;
    m_last_sdr_mask = nullptr;
    m_last_sdr_mask_bits = m_last_sdr_mask_bytes = 0;
}

// Directs m_svf_file to a temporary file managed by m_replace, leaving the target untouched until
// finish_file commits. On failure both helper objects are gone again, which is how finish_file
// sees that nothing is open. The refusal text is filled in only when the temporary file itself
// cannot be opened.
bool PGMIO_SVF::open_temporary(const std::string& target, std::string* refused)
{
    m_replace = std::make_unique<SUITE_FILE_REPLACE>(target);
    if (!m_replace->open())
    {
        // The cause is read from m_replace, so it has to be fetched before the reset below.
        if (refused != nullptr)
            *refused = pgmio_file_cause(*m_replace);
        m_replace.reset();
        return false;
    }
    m_svf_stream = std::make_unique<QTL_ZOFSTREAM>();
    if (!m_svf_stream->open_descriptor(m_replace->descriptor(), false, nullptr, int(SVF_WRITE_BYTES / 1024) + 2))
    {
        m_svf_stream.reset();
        m_replace.reset();
        return false;
    }
    // m_svf_file only borrows this buffer, so m_svf_stream must stay alive until finish_file
    // detaches it.
    m_svf_file.rdbuf(m_svf_stream->rdbuf());  // and a clear state
    return true;
}

// Closes the stream and puts the file in place when `ok`; otherwise (or when a write, the
// close or the rename fails) the temporary file goes and the target stays as it was.
bool PGMIO_SVF::finish_file(bool ok)
{
    // Nothing was opened, so there is nothing to commit and the caller's result passes through.
    // create_output_file hands in false in that case.
    if (!m_replace)
        return ok;
    if (m_svf_stream)
    {
        // Flushing first pushes buffered text out, so that a late write error shows in the fail()
        // test. The close result is kept separately because closing can fail even after good
        // writes.
        m_svf_file.flush();
        const bool written = !m_svf_file.fail();
        const bool closed = m_svf_stream->close();
        // Detached before the stream object is destroyed, or m_svf_file would keep a pointer to a
        // dead buffer.
        m_svf_file.rdbuf(nullptr);
        m_svf_stream.reset();
        // A run that had already failed gets no additional I/O message.
        if (ok && (!written || !closed))
        {
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
            ok = false;
        }
    }
    // The commit comes after the stream is closed, so the file is complete when it takes the
    // target's place.
    if (ok && !m_replace->commit())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        ok = false;
    }
    m_replace.reset();
    return ok;
}

// One device of the chain as the classification sees it.
struct PGMIO_SVF_DEVICE
{
    PGM_CHAIN_ELEMENT* element;
    const ZUR_UROICE* device;      // the element's device
    const ZUR_UROICE* classified;  // the device whose family decides (the loader's flash for an SFL image)
    PGMIO_PCF_INFO* info;
    std::uint32_t k;               // chain position, from TDI
    std::uint32_t i;               // device index, from TDO
    // Stays 0 for a device that the engine handles or that has no file, since neither is
    // classified by family.
    int family;
    // One bit is what a device in BYPASS contributes to a JTAG data scan, so a device without a
    // file keeps this value.
    std::uint64_t dr = 1;          // its data-register length
    // A classifier sets this and still returns true; classify_device then posts the
    // unsupported-device message and fails the device.
    bool refused = false;          // the family has no SVF algorithm
};

// What the steps of one create_output_file share: the chain, the algorithm engine, the
// serial-flash-loader timing gathered while classifying and the register totals.
struct PGMIO_SVF_RUN
{
    using CLASSIFY = bool (PGMIO_SVF_RUN::*)(PGMIO_SVF_DEVICE&);
    using PHASE = bool (PGMIO_SVF_RUN::*)();

    // The writer holds the state that the phases work on; this object lives only for one
    // create_output_file call.
    PGMIO_SVF& w;
    std::vector<PGM_CHAIN_ELEMENT*>* chain;
    PGMIO_JTAG_UNI_ENGINE engine;
    // Taken from the writer once check_chain has run its checks; until then it is 0.
    std::uint32_t n = 0;
    int position_mask = 0;
    unsigned sfl_program_cycle = 2200;
    unsigned sfl_erase_ms = 0;
    std::uint64_t total_ir = 0;
    std::uint64_t total_dr = 0;
    // Kept apart from the step results so that finish_file is asked to commit only when the output
    // was really opened.
    bool opened = false;

    PGMIO_SVF_RUN(PGMIO_SVF& writer, std::vector<PGM_CHAIN_ELEMENT*>* devices) : w(writer), chain(devices) {}

    void start();
    bool check_chain(const std::string& requested_tck, const FIO_PATH& path);
    bool classify_devices();
    bool classify_device(std::uint32_t k);
    bool size_device(PGMIO_SVF_DEVICE& d);
    bool open_file(const FIO_PATH& path);
    bool run_phases();
    void write_isp_exit();

    // Classification, one per family group (the table below says which families).
    const PGMIO_DEVICE_CONSTANTS* constants(const PGMIO_SVF_DEVICE& d);
    bool classify_plov_32(PGMIO_SVF_DEVICE& d);
    bool classify_plov_176(PGMIO_SVF_DEVICE& d);
    bool classify_ekp_or_plov(PGMIO_SVF_DEVICE& d);
    bool classify_sfl(PGMIO_SVF_DEVICE& d);
    bool classify_zpd(PGMIO_SVF_DEVICE& d);
    bool classify_qev7kae(PGMIO_SVF_DEVICE& d);
    bool classify_qev7k(PGMIO_SVF_DEVICE& d);
    bool classify_hollerd(PGMIO_SVF_DEVICE& d);
    bool classify_brannow(PGMIO_SVF_DEVICE& d);
    bool classify_quillstoke(PGMIO_SVF_DEVICE& d);
    bool classify_qev9k(PGMIO_SVF_DEVICE& d);

    // Phases, in the order the file runs them.
    void start_phase(std::uint32_t mode);
    void largest_column_count();
    // Many writers return nothing and report trouble only through m_failed, so a phase succeeds
    // only if its own result is true and that flag is still clear.
    bool phase_ok(bool result) const { return result && !w.m_failed; }
    bool create_vectors_with_pulses(unsigned program_floor, unsigned erase_floor);
    bool phase_qev7k();
    bool phase_plov();
    bool phase_sfl();
    bool phase_qev7kae();
    bool phase_zpd();
    bool phase_brannow();
    bool phase_hollerd();
    bool phase_quillstoke();
    bool phase_quillstoke_ekp();
    bool phase_ekp();
    bool phase_engine();
    bool background_selection(const char* switch_name, bool (*selected)(PGM_CHAIN_ELEMENT*));
};

namespace {

// The families of each classification; a family not listed is refused.
struct SVF_FAMILY_ROW
{
    // The search stops at the first 0, so a row may hold at most 15 families. The longest row has
    // 14, and aggregate initialisation fills the rest with zeros.
    int families[16];  // ended by 0
    PGMIO_SVF_RUN::CLASSIFY classify;
};

// No family number appears in two rows, so the order of the rows does not affect the result. A new
// family also needs a classifier that sets the matching m_got flag, or no phase will run for it.
const SVF_FAMILY_ROW SVF_FAMILIES[] = {
    {{1, 25, 26, 27, 28}, &PGMIO_SVF_RUN::classify_plov_32},
    {{2, 3, 4, 5, 11, 14, 15, 16, 17, 19, 23, 47, 56, 60}, &PGMIO_SVF_RUN::classify_plov_176},
    {{6, 7, 8, 9, 18, 44, 45, 49, 50, 51, 53, 54, 55}, &PGMIO_SVF_RUN::classify_ekp_or_plov},
    {{10}, &PGMIO_SVF_RUN::classify_sfl},
    {{21, 22}, &PGMIO_SVF_RUN::classify_zpd},
    {{35, 37, 38}, &PGMIO_SVF_RUN::classify_qev7kae},
    {{36, 39}, &PGMIO_SVF_RUN::classify_qev7k},
    {{41, 57}, &PGMIO_SVF_RUN::classify_hollerd},
    {{58}, &PGMIO_SVF_RUN::classify_brannow},
    {{61}, &PGMIO_SVF_RUN::classify_quillstoke},
    {{40}, &PGMIO_SVF_RUN::classify_qev9k},
};

// Returns null for a family in none of the rows, which classify_device turns into a refusal.
PGMIO_SVF_RUN::CLASSIFY svf_classifier(int family)
{
    for (const SVF_FAMILY_ROW& row : SVF_FAMILIES)
        for (const int* f = row.families; *f != 0; ++f)
            if (*f == family)
                return row.classify;
    return nullptr;
}

// The phases in the order the file runs them, each with the device kind that calls for it.
struct SVF_PHASE_ROW
{
    // A pointer to the flag, not its value, since the table is built before any device has been
    // classified.
    bool PGMIO_SVF::*present;
    PGMIO_SVF_RUN::PHASE write;
};

// The order matters beyond the layout of the file: phase_sfl leaves its pulses and a zero
// instruction wait behind, and the phases below it start from them. Moving a row across that one
// changes the timing that is written.
const SVF_PHASE_ROW SVF_PHASES[] = {
    {&PGMIO_SVF::m_got_qev7k, &PGMIO_SVF_RUN::phase_qev7k},
    {&PGMIO_SVF::m_got_plov, &PGMIO_SVF_RUN::phase_plov},
    {&PGMIO_SVF::m_got_sfl, &PGMIO_SVF_RUN::phase_sfl},
    {&PGMIO_SVF::m_got_qev7kae, &PGMIO_SVF_RUN::phase_qev7kae},
    {&PGMIO_SVF::m_got_zpd, &PGMIO_SVF_RUN::phase_zpd},
    {&PGMIO_SVF::m_got_any_brannow, &PGMIO_SVF_RUN::phase_brannow},
    {&PGMIO_SVF::m_got_hollerd, &PGMIO_SVF_RUN::phase_hollerd},
    {&PGMIO_SVF::m_got_quillstoke, &PGMIO_SVF_RUN::phase_quillstoke},
    {&PGMIO_SVF::m_got_quillstoke_ekp, &PGMIO_SVF_RUN::phase_quillstoke_ekp},
    {&PGMIO_SVF::m_got_ekp, &PGMIO_SVF_RUN::phase_ekp},
    {&PGMIO_SVF::m_use_uni_engine, &PGMIO_SVF_RUN::phase_engine},
};

// A register length from the device constants that is zero or negative becomes 1. Without the
// test, -1 would convert to a huge unsigned length.
std::uint64_t svf_bits_of(std::int32_t bits)
{
    return bits > 0 ? std::uint64_t(bits) : 1;
}

}  // namespace

// Runs the steps in sequence, each only if those before it succeeded. Whatever the outcome after
// the chain check, finish_file and free_write_buffers still run, so a failed step leaves neither
// an open stream nor run buffers. The result is true only when the file was committed.
bool PGMIO_SVF::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string requested_tck,
                                   const FIO_PATH& path)
{
    PGMIO_SVF_RUN run(*this, chain);
    // The state is reset before the null test, so a rejected call does not leave the flags of an
    // earlier run behind.
    run.start();
    if (chain == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        return false;
    }
    bool ok = run.check_chain(requested_tck, path);
    ok = ok && run.classify_devices();
    ok = ok && run.open_file(path);
    ok = ok && run.run_phases();
    if (ok)
    {
        // The exit sequence is written only after every phase succeeded. It returns nothing, so
        // its failures are read from m_failed.
        run.write_isp_exit();
        ok = !m_failed;
    }
    m_sequence_op = false;

    ok = finish_file(ok && run.opened);
    free_write_buffers();
    return ok;
}

// Step 1: clear what a run leaves behind and start the serial-flash-loader timing.
void PGMIO_SVF_RUN::start()
{
    w.m_silicon_id_op = w.m_security_op = w.m_erase_op = w.m_sequence_op = w.m_program_done_op = false;
    w.m_last_sdr_mask_bits = w.m_last_sdr_mask_bytes = 0;
    w.m_single_verify_pass = w.m_skip_ir_wait = false;
    w.m_got_qev7k = w.m_got_qev9k = w.m_got_qev7kae = w.m_got_zpd = w.m_got_sfl = w.m_got_plov = w.m_got_ekp = false;
    w.m_got_any_brannow = w.m_got_hollerd = w.m_got_quillstoke = w.m_got_quillstoke_ekp = false;
    w.m_got_brannow = w.m_got_hollerd_brannow = false;
    w.m_use_uni_engine = false;
    w.m_failed = false;
    w.m_last_ir = 0;
    w.m_brannow_previous_column = 0xFFFFFFFFu;
    std::memset(w.m_run_state, ' ', 256);
    w.m_run_state[256] = '\0';
    // The chain is borrowed and must outlive the run; element_of looks devices up in it.
    w.m_chain = chain;
    w.m_n_devices = 0;
}

// Steps 2 and 3: the programming files and the TCK frequency of the chain, then the per-device
// arrays (the BRANNOW position mask is read whatever the check said).
bool PGMIO_SVF_RUN::check_chain(const std::string& requested_tck, const FIO_PATH& path)
{
    // The constant trees are built first, and the initial check is skipped when that fails.
    bool ok = w.build_constant_trees(chain) && w.initial_check();
    if (ok)
    {
        std::string maximum;
        pgmio_get_max_tck_frequency(chain, &maximum);
        ok = w.check_tck_frequency(requested_tck, maximum);
    }
    n = w.m_n_devices;
    position_mask = cfg_get_int_value("pgm_hlr_brannow_position", 0);
    w.m_hollerd_brannow_positions.assign(n, false);
    if (ok)
    {
        w.m_end_state = svf_new_zeroed<char>(257);
        // This array survives the end of a run, unlike m_end_state, so the one from an earlier
        // call is freed before it is replaced.
        delete[] w.m_hollerd_security_p;
        w.m_hollerd_security_p = svf_new_zeroed<unsigned char>(n);
        // The two allocations above return null on failure and are tested here together with the
        // device arrays, giving one message for all of them.
        ok = w.allocate_device_arrays(n) && w.m_end_state && w.m_hollerd_security_p;
        if (!ok)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
    }
    return ok;
}

// Step 4: every device in chain order, until one is refused.
bool PGMIO_SVF_RUN::classify_devices()
{
    for (std::uint32_t k = 0; k < n; ++k)
        if (!classify_device(k))
            return false;
    return true;
}

// Step 4, one device: its algorithm (the engine's, none without a file, or its family's) and its
// data-register length.
bool PGMIO_SVF_RUN::classify_device(std::uint32_t k)
{
    // Settles who programs the device and how many data-register bits it takes. An engine
    // algorithm wins over the family table; a device with neither engine algorithm nor file keeps
    // one bit. Only a device that passes goes on to size_device.
    PGM_CHAIN_ELEMENT* element = (*chain)[k];
    // The two indexes mirror each other: in a chain of 4, position 0 has device index 3. Most
    // per-device arrays use d.i, but the HOLLERD position flags use d.k.
    PGMIO_SVF_DEVICE d{element, element->get_device(), element->get_device(), element->get_pcf_info(), k, n - 1 - k, 0};
    w.m_pcf_info[d.i] = d.info;
    w.m_hollerd_security_p[d.i] = 0;
    // The instruction length added below depends on the JTAG data, so a device without it cannot
    // be placed in the chain.
    if (d.device->jtag_info() == nullptr)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    // Devices without a file count too, because an instruction scan passes through the whole
    // chain.
    total_ir += d.device->ir_length();
    // A device counts as having no file both when the information is missing and when its file
    // name is empty.
    const bool no_file = d.info == nullptr || d.info->get_pof_filename().fullpath().empty();
    PGMALGO_ELEMENT* algo_element = engine.create_pgmalgo_element(element, element->get_operation_mask(), no_file);
    if (algo_element == nullptr)
        PGMIO_INTERNAL_ERROR("algo_element");
    bool ok = true;
    // A non-empty map means the engine has an algorithm for this device, so the family table is
    // not consulted. A reported length of 0 is raised to 1 in size_device.
    if (!algo_element->get_engine_key_to_type_map().empty())
    {
        w.m_use_uni_engine = true;
        d.dr = algo_element->get_n_dr_bits();
        pgmio_debug_print("SVF current device at %d use_uni_engine = %d", static_cast<int>(d.i), 1);
    }
    else if (!no_file)
    {
        if (element->is_pfl() && element->is_multiple_flash())
        {
            pgmio_post_message(msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED());
            ok = false;
        }
        // Only the family decision moves to the flash. d.device remains the loader, which supplies
        // the instruction length and the name used in messages.
        if (element->is_sfl() && element->get_sec_device(0) != nullptr)
            d.classified = element->get_sec_device(0);
        d.family = static_cast<int>(d.classified->get_user_family_type());
        const PGMIO_SVF_RUN::CLASSIFY classify = svf_classifier(d.family);
        if (classify == nullptr)
            d.refused = true;
        else if (!(this->*classify)(d))
            ok = false;
        if (d.refused)
        {
            pgmio_post_message(msg_EPGMIO_SVF_DOES_NOT_SUPPORT(d.device->get_name()));
            ok = false;
        }
    }
    return ok && size_device(d);
}

// Step 4.6: the device's share of the chain data register and its TDI and TDO buffers.
bool PGMIO_SVF_RUN::size_device(PGMIO_SVF_DEVICE& d)
{
    // A device always takes up at least one bit of the scan path.
    if (d.dr == 0)
        d.dr = 1;
    // The single length is tested before the sum, so the 64-bit addition cannot wrap. Keeping the
    // total within 31 bits also makes the narrowing cast in open_file lossless.
    if (d.dr > 0x7FFFFFFFu || total_dr + d.dr > 0x7FFFFFFFu)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    total_dr += d.dr;
    // Bits are rounded up to whole bytes: 10 bits need (10 + 7) / 8 = 2 bytes, and 176 bits need
    // 22.
    w.m_device_data[d.i] = svf_new_zeroed<unsigned char>((d.dr + 7) / 8);
    w.m_device_mask[d.i] = svf_new_zeroed<unsigned char>((d.dr + 7) / 8);
    if (w.m_device_data[d.i] == nullptr || w.m_device_mask[d.i] == nullptr)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    return true;
}

// The first constant set's device constants; null after the device-data message.
const PGMIO_DEVICE_CONSTANTS* PGMIO_SVF_RUN::constants(const PGMIO_SVF_DEVICE& d)
{
    // Only entry 0 of the tree is looked at. A missing tree, an empty one and a null first entry
    // all end the same way, with the run marked as failed.
    const auto* tree = d.info->get_tree();
    const PGMIO_DEVICE_CONSTANTS* found =
        (tree && !tree->empty() && (*tree)[0]) ? (*tree)[0]->get_device_constants() : nullptr;
    if (found == nullptr)
        w.fail_device_data(d.device->get_name());
    return found;
}

bool PGMIO_SVF_RUN::classify_plov_32(PGMIO_SVF_DEVICE& d)
{
    w.m_got_plov = true;
    // The register must hold at least 32 bits but grows with the filler: 0 filler bits give 32 and
    // 100 give 100.
    d.dr = std::max<std::uint64_t>(32, w.m_n_filler_bits);
    return true;
}

bool PGMIO_SVF_RUN::classify_plov_176(PGMIO_SVF_DEVICE& d)
{
    w.m_got_plov = true;
    // Same rule as for the 32-bit group, with a minimum of 176 bits.
    d.dr = std::max<std::uint64_t>(176, w.m_n_filler_bits);
    return true;
}

bool PGMIO_SVF_RUN::classify_ekp_or_plov(PGMIO_SVF_DEVICE& d)
{
    // Without key programming, these families are configured like the other PLOV devices.
    if (!d.element->is_ekp(false))
        return classify_plov_176(d);
    const PGMIO_BITFIELD* image = d.element->get_bitfield();
    if (image == nullptr)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    w.m_got_ekp = true;
    // One buffer serves both the fuse and the key data, so it takes the longer of the two.
    d.dr = std::max(image->get_n_fuse_bits(), image->get_n_key_bits());
    return true;
}

// A serial flash loader: the flash behind it sets the loader timing.
bool PGMIO_SVF_RUN::classify_sfl(PGMIO_SVF_DEVICE& d)
{
    if (!d.element->is_sfl())
    {
        d.refused = true;
        return true;
    }
    std::uint32_t cascaded = 0;
    const ZUR_UROICE* flash = d.element->get_asc_dev_info(cascaded);
    // constants() may already have reported the failure; the call below then adds no second
    // message, but it is needed when no flash was found.
    const PGMIO_DEVICE_CONSTANTS* dc = flash != nullptr ? constants(d) : nullptr;
    if (dc == nullptr)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    w.m_got_sfl = true;
    d.dr = svf_bits_of(dc->m_n_adsr_bits);
    const int die = static_cast<int>(flash->get_die_type());
    // One erase time serves the whole chain, so the slowest flash decides: dies 109 and 112
    // together give 150000 ms.
    sfl_erase_ms = std::max(sfl_erase_ms, sfl_erase_time(die));
    if (die == 112)
        sfl_program_cycle = 3000;
    // A negative setting counts as 0, since converting it to unsigned would give an enormous
    // cycle.
    if (cfg_user_ini_is_on(83, false))
        sfl_program_cycle += unsigned(std::max(0, cfg_get_user_ini_int_value(84, 0)));
    return true;
}

bool PGMIO_SVF_RUN::classify_zpd(PGMIO_SVF_DEVICE& d)
{
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    w.m_got_zpd = true;
    d.dr = svf_bits_of(dc->m_n_adsr_bits);
    return true;
}

// QEV7000B reads its I/O pin states first, from the ".ips" file beside its programming file.
bool PGMIO_SVF_RUN::classify_qev7kae(PGMIO_SVF_DEVICE& d)
{
    if (d.family == 38)
    {
        FIO_PATH ips = d.element->get_path();
        ips.set_extension("ips");
        // A missing ".ips" file is not an error, but one that exists and cannot be read fails the
        // device.
        if (FIO_FILE_SYSTEM::exists(ips.fullpath()) && !d.element->read_ips_file(ips))
            return false;
    }
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    w.m_got_qev7kae = true;
    w.m_qev7000b_no_ai = !cfg_is_on("SVF_USE_AI_FOR_QEV7000B", false);
    w.m_qev7kae_rev0_algorithm = cfg_is_on("SVF_7KAE_USE_REV0_PROG_ALG", false);
    d.dr = svf_bits_of(dc->m_n_adsr_bits);
    return true;
}

bool PGMIO_SVF_RUN::classify_qev7k(PGMIO_SVF_DEVICE& d)
{
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    w.m_got_qev7k = true;
    const int part = static_cast<int>(d.classified->get_die_type());
    // The die type selects which of two register lengths applies: 378 and 391 to 394 use the ADSR
    // length, the rest the WLSR length.
    const bool adsr = part == 378 || (part >= 391 && part <= 394);
    d.dr = svf_bits_of(adsr ? dc->m_n_adsr_bits : dc->m_n_wlsr_bits);
    return true;
}

bool PGMIO_SVF_RUN::classify_hollerd(PGMIO_SVF_DEVICE& d)
{
    const auto* tree = d.info->get_tree();
    if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr)
    {
        w.fail_device_data(d.device->get_name());
        return false;
    }
    w.m_got_hollerd = true;
    d.dr = svf_bits_of((*tree)[0]->get_size_of_shift_register());
    const PGMIO_BITFIELD* image = d.element->get_bitfield();
    // The operation mask has to be read here, during classification, because phase_hollerd later
    // overwrites it with 0 or 1. A missing image is accepted and simply adds no security setting.
    if ((d.element->get_operation_mask() & 16u) != 0 || (image != nullptr && image->get_security() != 0))
        w.m_hollerd_security_p[d.i] = 1;
    return true;
}

// A BRANNOW device is HOLLERD-based by its name or by its bit of the position mask.
bool PGMIO_SVF_RUN::classify_brannow(PGMIO_SVF_DEVICE& d)
{
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    w.m_got_any_brannow = true;
    d.dr = svf_bits_of(dc->m_n_msrwl_bits);
    // The mask bit is chosen by chain position and repeats every 32 devices: a mask of 5 selects
    // positions 0 and 2, and also 32 and 34.
    if (ZUR_UROICE_INDEX::is_hlr_brannow_device(d.device->get_name()) ||
        ((unsigned(position_mask) >> (d.k % 32)) & 1u) != 0)
    {
        w.m_hollerd_brannow_positions[d.k] = true;
        w.m_got_hollerd_brannow = true;
    }
    else
        w.m_got_brannow = true;
    return true;
}

bool PGMIO_SVF_RUN::classify_quillstoke(PGMIO_SVF_DEVICE& d)
{
    bool family_flag = false;
    // An SRAM image takes the PLOV path, so it sets neither of the QUILLSTOKE flags. The key and
    // flash cases below share a 32-bit register.
    if (d.element->is_sram_quillstoke(&family_flag))
        return classify_plov_176(d);
    if (d.element->is_ekp_quillstoke(&family_flag))
        w.m_got_quillstoke_ekp = true;
    else
        w.m_got_quillstoke = true;
    d.dr = 32;
    return true;
}

// QEV9000 is known (its exit load is written) but has no SVF algorithm.
bool PGMIO_SVF_RUN::classify_qev9k(PGMIO_SVF_DEVICE& d)
{
    w.m_got_qev9k = true;
    d.refused = true;
    return true;
}

// Step 5: the chain buffers, then the file with its header and enter-ISP sequence.
bool PGMIO_SVF_RUN::open_file(const FIO_PATH& path)
{
    // The buffers come before the file, so running out of memory creates no temporary file.
    if (!w.allocate_chain_buffers(static_cast<std::uint32_t>(total_ir), static_cast<std::uint32_t>(total_dr)))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
        return false;
    }
    // Set before opening because open_output_file takes no path, and finish_file names this file
    // in its error messages.
    w.m_file_name = path.fullpath();
    opened = w.open_output_file();
    return opened && !w.m_failed;
}

// Step 6: the phases of the algorithms present, in their order, until one fails.
bool PGMIO_SVF_RUN::run_phases()
{
    // The test of the flag comes first, so absent families write nothing and do not count as
    // failures.
    for (const SVF_PHASE_ROW& phase : SVF_PHASES)
        if (w.*phase.present && !(this->*phase.write)())
            return false;
    return true;
}

// Selects the mode and goes back to the first column. The column count is not touched, so each
// phase sets it itself.
void PGMIO_SVF_RUN::start_phase(std::uint32_t mode)
{
    w.m_algorithm = mode;
    w.m_column = 0;
}

// The largest column count of the devices taking part.
void PGMIO_SVF_RUN::largest_column_count()
{
    // The mode must already be set by start_phase, as the register lengths are asked for under it.
    // Devices of one bit or less are skipped before their information is dereferenced, since a
    // device without a file may have none.
    w.m_n_columns = 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        if (w.get_register_length(d, -1, w.m_algorithm == SVF_PLOV_MODE ? 8 : 0) <= 1)
            continue;
        PGMIO_PCF_INFO* info = w.m_pcf_info[d];
        std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info->get_mapped_tree();
        // The device's tree index is checked against the mapped tree, and an entry that is missing
        // adds no columns.
        if (info->get_device_tree() < mapped->size() && (*mapped)[info->get_device_tree()] != nullptr)
            w.m_n_columns = std::max(w.m_n_columns, (*mapped)[info->get_device_tree()]->m_n_columns);
    }
}

// The column vectors with the pulses raised to at least the floors for every device taking part
// (none for 0), and the pulses as they were afterwards.
bool PGMIO_SVF_RUN::create_vectors_with_pulses(unsigned program_floor, unsigned erase_floor)
{
    // The pulses are shared by the whole chain, so one participating device is enough to raise
    // them. With 30 and 100 coming in and floors of 900 and 44000, the vectors use 900 and 44000;
    // a program pulse of 2200 left by the loader phase stays 2200. The old values return even if
    // the vectors fail.
    const unsigned program_pulse = w.m_program_pulse;
    const unsigned erase_pulse = w.m_erase_pulse;
    largest_column_count();
    for (std::uint32_t d = 0; d < n && program_floor != 0; ++d)
        if (w.get_register_length(d, -1, 0) > 1)
        {
            w.m_program_pulse = std::max(w.m_program_pulse, program_floor);
            w.m_erase_pulse = std::max(w.m_erase_pulse, erase_floor);
        }
    const bool ok = phase_ok(w.create_vectors());
    w.m_program_pulse = program_pulse;
    w.m_erase_pulse = erase_pulse;
    return ok;
}

// Step 6.1: the QEV7000S and QEV7000A column vectors.
bool PGMIO_SVF_RUN::phase_qev7k()
{
    start_phase(SVF_QEV7K_MODE);
    largest_column_count();
    return phase_ok(w.create_vectors());
}

// Step 6.2: SRAM configuration, after the on-chip-flash preamble.
bool PGMIO_SVF_RUN::phase_plov()
{
    // Skipping the phase counts as success, so an IOCSR-only run continues with the next phase.
    if (w.m_iocsr_only)
        return true;
    w.m_n_columns = 0;
    start_phase(SVF_QUILLSTOKE_MODE);
    w.program_qx_plov_data();
    // The preamble above runs in the QUILLSTOKE mode, so the mode is switched before any SRAM
    // configuration data is written.
    w.m_algorithm = SVF_PLOV_MODE;
    w.intosc_bypass(false);
    w.generate_plov_data();
    return phase_ok(true);
}

// Step 6.3: the loader timing stays for the phases after it.
bool PGMIO_SVF_RUN::phase_sfl()
{
    start_phase(SVF_SFL_MODE);
    w.m_n_columns = 0;
    // The setting can only lengthen the cycle: 1000 leaves 2200 in force, while 5000 replaces it.
    w.m_program_pulse =
        std::max(sfl_program_cycle, unsigned(std::max(0, cfg_get_int_value("svf_sfl_program_cycle", 0))));
    w.m_erase_pulse = sfl_erase_ms * 1000;
    w.m_ir_wait = 0;
    const bool ok = phase_ok(w.create_vectors());
    w.reset_sfl_enhanced_multi_device();
    // The closing instruction is written even when the vectors failed; the result was saved
    // beforehand and the whole file is then dropped.
    if (w.m_sfl_enhanced_ip)
        w.sfl_enhanced_load_asc_instruction(3840);
    else
        w.load_asc_instruction(1);
    return ok;
}

// Step 6.4: the QEV7000AE group's vectors, with its own pulses (longer for part types 372 to 376).
bool PGMIO_SVF_RUN::phase_qev7kae()
{
    start_phase(SVF_QEV7KAE_MODE);
    // Saved and put back around the fixed values below, so the loader timing reaches the later
    // phases.
    const unsigned program_pulse = w.m_program_pulse;
    const unsigned erase_pulse = w.m_erase_pulse;
    w.m_program_pulse = 20;
    w.m_erase_pulse = 100;
    largest_column_count();
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const int part = static_cast<int>(w.element_of(d)->get_device()->get_die_type());
        // One matching part that takes part raises the program pulse from 20 to 40 for all
        // devices, as the pulse is common to the chain.
        if (w.get_register_length(d, -1, 0) > 1 && part >= 372 && part <= 376)
            w.m_program_pulse = 40;
    }
    const bool ok = phase_ok(w.create_vectors());
    w.m_program_pulse = program_pulse;
    w.m_erase_pulse = erase_pulse;
    return ok;
}

// Step 6.5: the ZPD configuration devices, their pulses raised for the programming voltage.
bool PGMIO_SVF_RUN::phase_zpd()
{
    start_phase(SVF_ZPD_MODE);
    const bool five_volt = w.m_programming_voltage == 4;
    return create_vectors_with_pulses(five_volt ? 300u : 900u, five_volt ? 29000u : 44000u);
}

// Step 6.6: the BRANNOW configuration devices, their pulses raised.
bool PGMIO_SVF_RUN::phase_brannow()
{
    start_phase(SVF_BRANNOW_MODE);
    // The floors apply only if some device takes part, and the previous pulses return afterwards.
    return create_vectors_with_pulses(200u, 100000u);
}

// Step 6.7: the HOLLERD and QEVV devices with a file, walked by their 16-bit columns.
bool PGMIO_SVF_RUN::phase_hollerd()
{
    start_phase(SVF_HOLLERD_MODE);
    w.m_n_columns = 0;
    w.m_program_pulse = 100;
    w.m_erase_pulse = 500;
    // The operation mask is used as the selection, so each element is first cleared and only the
    // devices of this phase get 1. The masks the caller had set are lost here.
    for (PGM_CHAIN_ELEMENT* element : *chain)
    {
        element->set_operation_mask(0);
        const int family = static_cast<int>(element->get_device()->get_user_family_type());
        if ((family == 41 || family == 57) && !element->get_path().fullpath().empty())
        {
            element->set_operation_mask(1);
            const PGMIO_PCF_INFO* info = element->get_pcf_info();
            const auto* tree = info != nullptr ? info->get_tree() : nullptr;
            const std::uint32_t entry = info != nullptr ? info->get_device_tree() : 0;
            // Columns are counted in 16-bit units, so any other shift register length is rejected.
            // A device with 160 bits then gives 160 / 16 = 10 columns.
            if (tree == nullptr || entry >= tree->size() || (*tree)[entry] == nullptr ||
                (*tree)[entry]->get_size_of_shift_register() != 16)
            {
                w.fail_device_data(element->get_device()->get_name());
                break;
            }
            w.m_n_columns = std::max(w.m_n_columns, (*tree)[entry]->get_device_bit_count() / 16);
        }
    }
    const bool ok = phase_ok(!w.m_failed && w.create_vectors());
    // These values are not restored to those before the phase; later phases start from 100 and
    // 500.
    w.m_program_pulse = 100;
    w.m_erase_pulse = 500;
    return ok;
}

// Step 6.8: the on-chip-flash devices.
bool PGMIO_SVF_RUN::phase_quillstoke()
{
    w.m_n_columns = 0;
    start_phase(SVF_QUILLSTOKE_MODE);
    return phase_ok(w.create_quillstoke_vectors());
}

// Step 6.9: the keys, between two IDCODE reads.
bool PGMIO_SVF_RUN::phase_quillstoke_ekp()
{
    w.m_n_columns = 0;
    start_phase(SVF_QUILLSTOKE_EKP_MODE);
    // These three calls return nothing, so a failure in any of them shows only in the flag that
    // phase_ok tests below.
    w.read_quillstoke_idcode();
    w.generate_ekp_quillstoke_data();
    w.read_quillstoke_idcode();
    return phase_ok(true);
}

// Step 6.10: key programming of the FPGAs.
bool PGMIO_SVF_RUN::phase_ekp()
{
    start_phase(SVF_EKP_MODE);
    w.m_n_columns = 0;
    w.generate_ekp_data();
    return phase_ok(true);
}

// Step 6.11: what the algorithm engine writes for its devices.
bool PGMIO_SVF_RUN::phase_engine()
{
    // The engine writes straight into the same stream, so its text follows whatever the earlier
    // phases wrote.
    return phase_ok(engine.svf_create_vectors(&w.m_svf_file, long(w.m_tck_frequency)));
}

// Selects the devices with a file that `selected` names (operation mask 1, the others 0): true
// when the switch or one of them asks for background programming.
bool PGMIO_SVF_RUN::background_selection(const char* switch_name, bool (*selected)(PGM_CHAIN_ELEMENT*))
{
    // Even if the switch is already on, the loop must run to its end because it also rewrites the
    // mask of each element.
    bool background = cfg_is_on(switch_name, false);
    for (PGM_CHAIN_ELEMENT* element : *chain)
    {
        const bool chosen = selected(element) && !element->get_path().fullpath().empty();
        element->set_operation_mask(chosen ? 1 : 0);
        if (chosen && element->get_back_ground_prog())
            background = true;
    }
    return background;
}

// Step 7: the exit loads of the algorithms present, the start-up, the final BYPASS.
void PGMIO_SVF_RUN::write_isp_exit()
{
    // Marks the instruction loads of the exit sequence and is cleared again before the start-up
    // data.
    w.m_sequence_op = true;
    if (w.m_got_qev7k || w.m_got_qev9k)
    {
        // The modes are bits, so one load can address both device groups.
        w.m_algorithm = SVF_QEV7K_MODE | SVF_QEV9K_MODE;
        w.load_ir(121, 1000, nullptr, 0xFFFFFFFFu, true);
    }
    if (w.m_got_qev7kae)
    {
        w.m_algorithm = SVF_QEV7KAE_MODE;
        w.load_ir(6, 1000, nullptr, 0xFFFFFFFFu, true);
    }
    if (w.m_got_zpd || w.m_got_any_brannow)
    {
        w.m_algorithm = SVF_ZPD_MODE | SVF_BRANNOW_MODE;
        w.load_ir(74, 1000, nullptr, 0xFFFFFFFFu, true);
    }
    if (w.m_got_hollerd)
    {
        w.m_algorithm = SVF_HOLLERD_MODE;
        // Evaluated before the load, since it also sets the operation masks to select the devices
        // concerned.
        const bool background = background_selection("qevii_background_programming", [](PGM_CHAIN_ELEMENT* e) {
            const int family = static_cast<int>(e->get_device()->get_user_family_type());
            return family == 57 || family == 41;
        });
        w.load_ir(background ? 358 : 513, 1000, nullptr, 0xFFFFFFFFu, true);
    }
    if (w.m_got_quillstoke)
    {
        w.m_algorithm = SVF_QUILLSTOKE_MODE;
        const bool background = background_selection(
            "qev10_background_programming", [](PGM_CHAIN_ELEMENT* e) { return e->is_quillstoke(false); });
        w.load_ir(background ? 358 : 513, 350000, nullptr, 0xFFFFFFFFu, true);
        // The start-up vector is needed only when programming was not in the background and a
        // clamp was used.
        if (!background && w.m_clamp_used)
            w.create_quillstoke_start_up_vector();
    }
    w.m_sequence_op = false;
    // phase_plov is skipped under the same condition, so there is no configuration to start up in
    // that case.
    if (!w.m_iocsr_only)
        w.generate_plov_startup_data();
    w.reconfigure_iocsr();
    w.intosc_bypass(true);
    // The mode is cleared so that the last load is not tied to one device group.
    w.m_algorithm = SVF_NO_MODE;
    w.load_ir(1023, 1000, nullptr, 0xFFFFFFFFu, true);
    // Ends the file with the TAP controllers in the stable Run-Test/Idle state.
    w.write_line("STATE IDLE;");
}
