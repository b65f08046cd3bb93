// The programmer engine: options, the option check and the flow of one run.
#include "kivo2_programmer_engine.h"

#include "flashprog.h"
#include "kivo2_override.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "mem.h"
#include "memarea.h"
#include "msg.h"
#include "nandrel_internal_error.h"
#include "suite_path_walk.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
const MEM_INITIALIZER s_kivo2_programmer_engine_mem_initializer(KIVO2_MODULE_TAG);

// All bits set stands for an address the caller did not give, which leaves 0 usable as a real base
// address. The option check and the System ID step compare against it.
constexpr unsigned NOT_GIVEN = 0xFFFFFFFFu;
// First address that --mmu refuses: with that option, base and System ID addresses have to lie
// below it.
constexpr unsigned PHYSICAL_LIMIT = 0x20000000u;
// Added to physical addresses under --mmu. Its bits do not overlap an address below
// PHYSICAL_LIMIT, so an OR gives the same result as a sum.
constexpr unsigned MMU_OFFSET = 0xC0000000u;
// Bytes asked of the driver in one read during a read-back. It also sets how often progress is
// posted and a stop request is noticed.
constexpr std::uint32_t READ_PIECE = 4096;

// Last percentage passed on, shared by the engine objects of the process. It starts at 0, so a
// first report of 0 percent does not reach the callback.
unsigned s_last_percent = 0;

// Only records the request; the read and verify loops poll the flag between pieces and wind the
// run down in order, so the processor and the session are still released.
void handle_interrupt(int)
{
    g_kivo2_user_stop = 1;
    // From the first interrupt on, SIGINT is ignored, so pressing the key again cannot kill the
    // process while it is finishing its work on the flash.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
}

// Called by execute() once the options have passed, so a run refused by the check leaves the
// caller's SIGINT handling as it was.
void install_interrupt_handler()
{
    struct sigaction action = {};
    action.sa_handler = handle_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool programmer_engine_is_space(char c)
{
    // A fixed set of characters, so that option parsing does not depend on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Value of a hexadecimal digit in either case, or -1. The terminating null also gives -1, which is
// what ends the digit loops in decode_int_option().
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Milliseconds of a monotonic clock.
std::uint64_t tick_ms()
{
    // The steady clock does not jump when the system time is set, so the difference of two
    // readings is usable as a duration.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Text for a System ID timestamp, taken as seconds since the epoch and shown in the time zone of
// the host.
std::string local_time(std::uint32_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm = {};
    // The conversion can fail; the caller still gets something printable.
    if (localtime_r(&t, &tm) == nullptr)
        return "?";
    char text[64];
    // The tm structure counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(text, sizeof(text), "%2d:%02d:%02d %04d/%02d/%02d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

// Assembles 32 bits from four bytes in the target's byte order, whatever the order of the host.
// Bytes 78 56 34 12 give 0x12345678 when little-endian and 0x78563412 when big-endian.
std::uint32_t word_of(const std::uint8_t* b, bool big_endian)
{
    // The bytes are widened before the shift: a byte promoted to int and shifted by 24 could run
    // into the sign bit.
    return big_endian ? std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]
                      : std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}

// Name of the flash type for messages. With no type chosen it is the plain FLASH, matching the CFI
// driver that work_on_flash() picks in that case. The order of the tests is the same there.
const char* kind_word(bool zpds, bool onchip, bool zpdq)
{
    return zpds ? "ZPDS" : onchip ? "ONCHIP" : zpdq ? "ZPDQ" : "FLASH";
}
}  // namespace

// Starts with nothing selected: addresses not given, index and instance -1, preserve on. The
// engine owns the image it allocates here and the destructor deletes it.
KIVO2_PROGRAMMER_ENGINE::KIVO2_PROGRAMMER_ENGINE()
    : m_progress_as_traces(false), m_reserved(false), m_cable_given(false), m_device_index(-1), m_instance(-1),
      m_base_address(NOT_GIVEN), m_csr_address(NOT_GIVEN), m_zpds(false), m_onchip(false), m_zpdq(false),
      m_otp(false), m_data_width(0), m_mmu(false), m_direct_access(false), m_erase_start(0), m_erase_length(0),
      m_erase_all(false), m_program(false), m_verify(false), m_preserve(true), m_go(false), m_dual_die(false),
      m_result(0), m_input_file_count(0), m_read_start(0), m_read_length(0), m_read_file(nullptr),
      m_override_file(nullptr), m_image(new MEMAREA()), m_sysid_address(NOT_GIVEN), m_expected_timestamp(0),
      m_timestamp_given(false), m_expected_sysid(0), m_sysid_given(false), m_accept_mismatch(false),
      m_progress(nullptr)
{
    // The stop flag is global rather than a member, so creating an engine also clears a stop
    // requested earlier.
    g_kivo2_user_stop = 0;
}

KIVO2_PROGRAMMER_ENGINE::~KIVO2_PROGRAMMER_ENGINE()
{
    delete m_image;
}

// Copies the image's contents into the MEMAREA this object already owns, so both engines keep an
// image of their own and the two destructors do not delete the same one. The file names and the
// progress callback are copied as pointers, so whatever they point to has to outlive both objects.
KIVO2_PROGRAMMER_ENGINE& KIVO2_PROGRAMMER_ENGINE::operator=(const KIVO2_PROGRAMMER_ENGINE& other)
{
    // Nothing needs copying when an object is assigned to itself.
    if (this == &other)
        return *this;
    MEMAREA* image = m_image;
    *image = *other.m_image;
    m_progress_as_traces = other.m_progress_as_traces;
    m_reserved = other.m_reserved;
    m_cable_name = other.m_cable_name;
    m_cable_given = other.m_cable_given;
    m_device_index = other.m_device_index;
    m_instance = other.m_instance;
    m_base_address = other.m_base_address;
    m_csr_address = other.m_csr_address;
    m_zpds = other.m_zpds;
    m_onchip = other.m_onchip;
    m_zpdq = other.m_zpdq;
    m_otp = other.m_otp;
    m_data_width = other.m_data_width;
    m_mmu = other.m_mmu;
    m_direct_access = other.m_direct_access;
    m_erase_start = other.m_erase_start;
    m_erase_length = other.m_erase_length;
    m_erase_all = other.m_erase_all;
    m_program = other.m_program;
    m_verify = other.m_verify;
    m_preserve = other.m_preserve;
    m_go = other.m_go;
    m_dual_die = other.m_dual_die;
    m_result = other.m_result;
    m_input_file_count = other.m_input_file_count;
    m_read_start = other.m_read_start;
    m_read_length = other.m_read_length;
    m_read_file = other.m_read_file;
    m_override_file = other.m_override_file;
    m_sysid_address = other.m_sysid_address;
    m_expected_timestamp = other.m_expected_timestamp;
    m_timestamp_given = other.m_timestamp_given;
    m_expected_sysid = other.m_expected_sysid;
    m_sysid_given = other.m_sysid_given;
    m_accept_mismatch = other.m_accept_mismatch;
    m_progress = other.m_progress;
    return *this;
}

// Stores the parsed command line without judging it; combinations are checked later by precheck().
// The addresses and lengths arrive as unsigned long and are cut to 32 bits. Only the pointers to
// the read and override file names are kept, so the caller must keep those strings alive until the
// run is over.
void KIVO2_PROGRAMMER_ENGINE::arguments_parser(
    const char* cable_name, const char* read_file, const char* override_file, unsigned long base_address,
    unsigned long csr_address, unsigned long erase_start, unsigned long erase_length, unsigned long read_start,
    unsigned long read_length, unsigned long sysid_address, unsigned long expected_timestamp,
    unsigned long expected_sysid, int device_index, int instance, int data_width, bool reserved, bool zpds,
    bool onchip, bool zpdq, bool mmu, bool direct_access, bool erase_all, bool program, bool verify, bool preserve,
    bool go, bool dual_die, bool timestamp_given, bool sysid_given, bool accept_mismatch, bool otp, bool debug,
    bool quiet, bool progress_as_traces, bool console)
{
    // Whether a cable was named is kept apart from the name, since the session has to be opened
    // with a null pointer, not an empty string, when none was chosen.
    m_cable_given = cable_name != nullptr;
    m_cable_name = m_cable_given ? cable_name : "";
    // A null name leaves an earlier one in place, here and for the override file.
    if (read_file != nullptr)
        m_read_file = read_file;
    if (override_file != nullptr)
        m_override_file = override_file;
    m_base_address = static_cast<unsigned>(base_address);
    m_csr_address = static_cast<unsigned>(csr_address);
    m_erase_start = static_cast<unsigned>(erase_start);
    m_erase_length = static_cast<unsigned>(erase_length);
    m_read_start = static_cast<unsigned>(read_start);
    m_read_length = static_cast<unsigned>(read_length);
    m_sysid_address = static_cast<unsigned>(sysid_address);
    m_expected_timestamp = static_cast<unsigned>(expected_timestamp);
    m_expected_sysid = static_cast<unsigned>(expected_sysid);
    m_device_index = device_index;
    m_instance = instance;
    m_data_width = data_width;
    m_reserved = reserved;
    m_zpds = zpds;
    m_onchip = onchip;
    m_zpdq = zpdq;
    m_mmu = mmu;
    m_direct_access = direct_access;
    m_erase_all = erase_all;
    // The size of the device is not known yet. A non-zero length is enough for precheck() to see
    // that an erase was requested; program_and_verify() puts the real size in once the driver has
    // identified the flash.
    if (erase_all) {
        m_erase_start = 0;
        m_erase_length = 0xFFFFFFFFu;
    }
    m_program = program;
    m_verify = verify;
    m_preserve = preserve;
    m_go = go;
    m_dual_die = dual_die;
    m_timestamp_given = timestamp_given;
    m_sysid_given = sysid_given;
    m_accept_mismatch = accept_mismatch;
    m_otp = otp;
    // These three are not members: the message functions and the run ask for them through
    // kivo2_debug(), kivo2_quiet() and kivo2_console().
    kivo2_set_flags(debug, quiet, console);
    m_progress_as_traces = progress_as_traces;
}

void KIVO2_PROGRAMMER_ENGINE::common_init()
{
    m_device_index = -1;
    m_instance = -1;
    m_base_address = NOT_GIVEN;
    m_csr_address = NOT_GIVEN;
    m_progress = nullptr;
    m_cable_name.clear();
    m_cable_given = false;
    m_read_file = nullptr;
    m_zpds = false;
    m_onchip = false;
    m_zpdq = false;
    m_otp = false;
    m_erase_start = 0;
    m_erase_length = 0;
    m_go = false;
    m_result = 0;
    m_input_file_count = 0;
    m_read_start = 0;
    m_read_length = 0;
    m_erase_all = false;
    m_program = false;
    m_verify = false;
    m_preserve = true;
    g_kivo2_user_stop = 0;
}

// Parses a non-negative integer: hexadecimal after a lower-case 0x, otherwise decimal with an
// optional K or M and then an optional u. So "64K" gives 65536, "0x10" gives 16, and "010" gives
// 10 because there is no octal. `value` is written only on success. With `end` null the whole text
// has to be used up; otherwise `end` receives the first character not consumed and the caller
// deals with the rest.
bool KIVO2_PROGRAMMER_ENGINE::decode_int_option(int& value, const char* text, int min, int max, const char** end)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (programmer_engine_is_space(*p))
        ++p;
    // Read exactly: a number that does not fit in 64 bits fails, as does one outside [min, max].
    const std::uint64_t limit = std::uint64_t(1) << 40;
    // The check against `limit` after each digit keeps this far from overflowing: at most 2^40 is
    // left when a suffix multiplies it by up to 2^20, which makes 2^60 and still fits.
    std::uint64_t number = 0;
    // The prefix counts only when a digit follows it. A bare "0x" is read as the decimal 0 and
    // stops at the x.
    if (p[0] == '0' && p[1] == 'x' && hex_digit(p[2]) >= 0) {
        for (p += 2; hex_digit(*p) >= 0; ++p) {
            number = number * 16 + static_cast<unsigned>(hex_digit(*p));
            if (number > limit)
                return false;
        }
    } else {
        // At least one digit is required, which also refuses an empty text and a minus sign.
        if (*p < '0' || *p > '9')
            return false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            number = number * 10 + static_cast<unsigned>(*p - '0');
            if (number > limit)
                return false;
        }
        // A unit is accepted after decimal digits only. "2048M" becomes 2147483648, one more than
        // INT_MAX, and is refused by the range check below.
        if (*p == 'K' || *p == 'k') {
            number *= 1024;
            ++p;
        } else if (*p == 'M' || *p == 'm') {
            number *= 1048576;
            ++p;
        }
        if (*p == 'u')
            ++p;
    }
    // INT_MAX is tested before the caller's bounds, so the later conversion to int cannot change
    // the number.
    if (number > std::uint64_t(INT_MAX) || static_cast<long long>(number) < min ||
        static_cast<long long>(number) > max)
        return false;
    if (end != nullptr)
        *end = p;
    else if (*p != '\0')
        return false;
    value = static_cast<int>(number);
    return true;
}

// Parses "start+length", "start,length" or "start-end". The end is exclusive: "0x100-0x200" gives
// start 256 and length 256, the same as "0x100+0x100". Both outputs stay untouched on failure.
bool KIVO2_PROGRAMMER_ENGINE::decode_range(unsigned long& start, unsigned long& length, const char* text)
{
    int first = 0;
    int second = 0;
    const char* end = nullptr;
    // Passing `end` lets the first number stop at the separator instead of failing on it.
    if (!decode_int_option(first, text, 0, 0x7FFFFFFF, &end))
        return false;
    const char separator = *end;
    if (separator != '+' && separator != ',' && separator != '-')
        return false;
    // Here the text has to end with the number, so anything trailing makes the range invalid. Both
    // numbers are limited to 0x7FFFFFFF, the most an int holds.
    if (!decode_int_option(second, end + 1, 0, 0x7FFFFFFF, nullptr))
        return false;
    if (separator == '-') {
        // An end before the start would give a negative length. Equal values pass and give a
        // length of 0.
        if (second < first)
            return false;
        second -= first;
    }
    start = static_cast<unsigned long>(first);
    length = static_cast<unsigned long>(second);
    return true;
}

// Adds a file to the image through read_file() and remembers its result. A null path changes
// nothing and returns the result so far.
int KIVO2_PROGRAMMER_ENGINE::process_file_input(const char* path)
{
    if (path == nullptr)
        return m_result;
    m_result = m_image->read_file(path);
    // Counted even when the read failed: the count tells precheck() that input files were named,
    // which implies programming and selects the message for an image without data.
    ++m_input_file_count;
    return m_result;
}

void KIVO2_PROGRAMMER_ENGINE::set_progress_func(void (*progress)(unsigned))
{
    m_progress = progress;
}

void (*KIVO2_PROGRAMMER_ENGINE::get_progress_func() const)(unsigned)
{
    return m_progress;
}

// Passes a percentage on only when it differs from the previous one, so callers may report as
// often as they like.
void KIVO2_PROGRAMMER_ENGINE::set_percent_complete(unsigned percent)
{
    if (percent == s_last_percent)
        return;
    if (m_progress != nullptr)
        m_progress(percent);
    // Remembered even without a callback.
    s_last_percent = percent;
}

void KIVO2_PROGRAMMER_ENGINE::set_user_stop(bool stop)
{
    g_kivo2_user_stop = stop ? 1 : 0;
}

// Formats a message and sends it to one of two places: standard output or standard error in
// console mode, otherwise the message system as an error or an information message. Text that does
// not fit the 1024-byte buffer is cut off.
void KIVO2_PROGRAMMER_ENGINE::post_msg(bool error, const char* format, ...) const
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (kivo2_console()) {
        if (error) {
            std::fprintf(stderr, "%s\n", line);
        } else {
            std::fprintf(stdout, "%s\n", line);
            // Flushed at once so that progress shows up as it happens, also when standard output
            // is a pipe.
            std::fflush(stdout);
        }
        return;
    }
    std::unique_ptr<MSG_POST> msg;
    // The text is already formatted, so it goes in as the single string argument of a generic
    // message. Only information messages are checked for suppression; errors are posted
    // regardless.
    if (error) {
        auto* e = new MSG_E();
        e->fill_args("%1!s!/EKIVO2_FLASH_PROGRAMMER_KIVOII_FLASH_PROGRAMMER_ERROR", line);
        e->set_id(18927);
        msg.reset(e);
    } else if (MSG_INDEX::get_default_index()->is_suppressed(18932)) {
        // A null object stands in for the suppressed message, so the post() below needs no special
        // case.
        msg.reset(new MSG_I_NULL());
    } else {
        auto* i = new MSG_I();
        i->fill_args("%1!s!/IKIVO2_FLASH_PROGRAMMER_KIVOII_FLASH_PROGRAMMER_INFO", line);
        i->set_id(18932);
        msg.reset(i);
    }
    msg->post();
}

// With debugging on, the text goes to standard output as a flushed line; otherwise it is handed to
// the debug trace under this module's tag. Each branch uses the argument list once, as a va_list
// may not be walked twice without a copy.
void KIVO2_PROGRAMMER_ENGINE::print_debug_msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (kivo2_debug()) {
        std::vprintf(format, args);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    } else {
        msg_local_vdebug(KIVO2_MODULE_TAG, 2, format, args);
    }
    va_end(args);
}

// Reads the caller's override file, then the step for the kit when its environment variable is
// set. Each is skipped if something has already failed, so an earlier result, such as that of an
// unreadable input file, is not replaced. A failure here gives 4.
void KIVO2_PROGRAMMER_ENGINE::process_override_file()
{
    if (m_result == 0 && m_override_file != nullptr && !read_override_file(m_override_file))
        m_result = 4;
    const char* kit = std::getenv("PWOC_KIT_KIVO2");
    if (kit != nullptr && m_result == 0) {
        const std::string folder = suite_path_in_folder(kit, "bin");
        if (!read_kit_override_file(folder.c_str(), "kivo2-flash-override"))
            m_result = 4;
    }
}

// Checks the options and settles those that depend on others. It does not stop at the first
// problem, so a user sees all the complaints at once; a rule broken here makes the result 16,
// replacing an earlier failure. It returns 0 only when the options, the input files and the
// override files were all accepted.
int KIVO2_PROGRAMMER_ENGINE::precheck()
{
    process_override_file();
    // Summed over the runs of the image, so that files which held no data can be told from files
    // that were not given.
    std::uint64_t image_bytes = 0;
    for (const MEMAREA::RUN& run : *m_image)
        image_bytes += run.get_length();
    // Naming input files without --verify means programming them. With --verify alone the flash is
    // only compared.
    if (m_input_file_count > 0 && !m_verify)
        m_program = true;

    const char* kind = kind_word(m_zpds, m_onchip, m_zpdq);
    // Takes an optional argument for the %s in some of the lines; the others ignore it, as
    // printf-style formatting allows surplus arguments.
    const auto fail = [this](const char* line, const char* argument = nullptr) {
        post_msg(true, line, argument);
        m_result = 16;
    };
    if (int(m_zpds) + int(m_onchip) + int(m_zpdq) > 1)
        fail("Only one type of flash must be specified");
    // A read-back has to be a run of its own, since work_on_flash() does either the read or the
    // erase, program and verify.
    if (m_read_file != nullptr && (m_erase_length != 0 || m_program || m_verify))
        fail("--read cannot be specified along with --erase, --program or --verify");
    if ((m_program || m_verify) && image_bytes == 0) {
        if (m_input_file_count == 0)
            fail("Input filenames must be specified with --program or --verify");
        else
            fail("Empty flash content cannot be programmed or verified");
    }
    if (m_base_address == NOT_GIVEN)
        fail("The %s base address must be specified", kind);
    if (m_mmu && m_base_address >= PHYSICAL_LIMIT)
        fail("The %s base address must be physical memory address below 0x20000000.", kind);
    if (m_mmu && m_sysid_address != NOT_GIVEN && m_sysid_address >= PHYSICAL_LIMIT)
        fail("The System ID base address must be physical memory address below 0x20000000.");
    if (m_zpds && m_data_width != 0)
        fail("The width for ZPDS devices is fixed at 1 bit");
    if (m_zpds && m_otp)
        fail("ZPDS devices do not have a one-time-programmable area");
    // On-chip flash needs its CSR address only when it is to be changed; reading or verifying does
    // without. The ZPDQ check below asks for it in every case.
    if (m_onchip && (m_program || m_erase_length != 0) && m_csr_address == NOT_GIVEN)
        fail("The CSR address must be specified with --csr");
    if (m_zpdq && m_csr_address == NOT_GIVEN)
        fail("The CSR address must be specified with --csr");
    if (m_otp)
        fail("--otp isn't supported yet.  Giving up");

    if (m_mmu && m_base_address < PHYSICAL_LIMIT) {
        // For example, 0x01000000 becomes 0xC1000000. From here on the member holds the virtual
        // address, which the driver is given.
        m_base_address |= MMU_OFFSET;
        if (!kivo2_quiet())
            post_msg(false, "--mmu option was set true, %s virtual address is base + offset of 0xC0000000", kind);
    }
    // An address that was not given is all ones and so not below the limit, which keeps the marker
    // intact.
    if (m_mmu && m_sysid_address < PHYSICAL_LIMIT) {
        m_sysid_address |= MMU_OFFSET;
        if (!kivo2_quiet())
            post_msg(false, "--mmu option was set true, System ID virtual address is base + offset of 0xC0000000");
    }
    return m_result;
}

// The state that the steps of one run share: the session and the driver, the processor's reset
// vector and whether a System ID mismatch was accepted with a warning.
struct KIVO2_PROGRAMMER_RUN
{
    // Borrowed: execute() owns the session and destroys it after the last step.
    KIVO2FLASH* session = nullptr;
    // Created and released within work_on_flash(), while the session it was given is still open.
    std::unique_ptr<FLASHPROG> driver;
    bool quiet = false;
    const char* kind = nullptr;
    int pc = 0;  // the register of the program counter
    // Read only if the processor could be paused. Otherwise it stays 0 and is not used, because
    // the result is then already a failure.
    std::uint32_t reset_vector = 0;
    // Kept apart from the result so that an accepted mismatch does not stop the steps that test
    // for a result of 0; end_session() turns it into the result 1.
    bool sysid_warning = false;
};

// Runs the whole job and returns its result, 0 for success. Once a session is open, the steps are
// called one after another whatever happens; they look at m_result themselves and skip their work
// after a failure. That way end_session() is reached and the processor and the cable are released.
int KIVO2_PROGRAMMER_ENGINE::execute()
{
    // Step 1: the option check.
    m_result = precheck();
    if (m_result != 0)
        return m_result;
    install_interrupt_handler();
    KIVO2_PROGRAMMER_RUN run;
    run.quiet = kivo2_quiet();
    run.kind = kind_word(m_zpds, m_onchip, m_zpdq);

    KIVO2FLASH* opened = nullptr;
    int detail = 0;
    // A null name leaves the choice of cable to the session.
    const char* cable = m_cable_given ? m_cable_name.c_str() : nullptr;
    const int open_result = open_flash_session(cable, m_device_index, m_instance, opened, detail);
    // Takes ownership before the result is looked at, so whatever was handed out is freed on the
    // error path too.
    const std::unique_ptr<KIVO2FLASH> session(opened);
    if (open_result != 0) {
        report_session_failure(open_result, detail);
        return m_result;
    }
    run.session = session.get();
    pause_target(run);
    check_system_id(run);
    // Set before the driver is created, so its first access to the flash already follows the
    // option.
    session->m_single_access = m_direct_access;
    work_on_flash(run);
    end_session(run);
    return m_result;
}

// Turns the code and detail of a failed open into a message and a result. The order of the tests
// matters: the plain -10 branch catches the details that the three before it did not name, and the
// last branch catches everything else. Two details post nothing, as the debug link has already
// told the user.
void KIVO2_PROGRAMMER_ENGINE::report_session_failure(int open_result, int detail)
{
    // Step 3: a session that did not open: its error line and result.
    if (open_result == -10 && detail == 1) {
        post_msg(true, "There are two or more JTAG cables available but you have not chosen which one to use."
                       "Please use the configuration dialog to pick one, or specify a value for the --cable "
                       "parameter on the command line.");
        m_result = 8;
    } else if (open_result == -10 && detail == 37) {
        post_msg(true, "There are no JTAG cables available which match the values specified.\nPlease check "
                       "that the JTAG cable you picked from the configuration dialog is installed correctly.");
        m_result = 8;
    } else if (open_result == -10 && (detail == 256 || detail == 258)) {
        post_msg(true, "There are no Kivo II processors available which match the values specified.\nPlease "
                       "check that your PLD is correctly configured, downloading a new SOF file if necessary.");
        m_result = 2;
    } else if (open_result == -10) {
        post_msg(true, "There are two or more Kivo II processors available which match the values "
                       "specified.\nPlease use the configuration dialog to pick one, or specify the --device "
                       "and/or --instance parameters on the command line.");
        m_result = 8;
    } else if (open_result == -6) {
        post_msg(true, "Another application is using the target processor (or is using the JTAG cable in a way "
                       "which conflicts with our request to use the target processor).\nPlease close down that "
                       "application and try again.");
        m_result = 4;
    } else if (detail == KIVO2DEBUG_DETAIL_BOARD_OUT_OF_MEMORY) {
        m_result = 4;  // as any run that runs out of memory; the debug link named the board
    } else if (detail == KIVO2DEBUG_DETAIL_BOARD_REFUSED) {
        m_result = 8;  // the debug link named the board's file and the cause
    } else {
        post_msg(true, "There is a problem with the JTAG chain you have chosen, or something else on this "
                       "computer is not working correctly.\nPlease check the power and connections to the "
                       "target system or use `chainscope` for further diagnosis.");
        m_result = 8;
    }
}

// Finds out which cable, device and instance were really opened, takes the lock and stops the
// processor. If the reset fails, the result becomes 4 and the later steps do nothing until
// end_session().
void KIVO2_PROGRAMMER_ENGINE::pause_target(KIVO2_PROGRAMMER_RUN& run)
{
    // Steps 4 to 6: the cable in use, the processor reset and paused, its reset vector.
    run.session->setup();
    const char* found_cable = nullptr;
    // Overwrites the requested index and instance with those in use, so the messages show real
    // numbers even if the user left the choice open.
    run.session->get_info(found_cable, m_device_index, m_instance);
    if (found_cable != nullptr) {
        m_cable_name = found_cable;  // the session's text goes with the session
        m_cable_given = true;
    }
    if (!run.quiet)
        post_msg(false, "Using cable \"%s\", device %d, instance 0x%02X", m_cable_name.c_str(),
                 m_device_index, static_cast<unsigned>(m_instance));

    run.session->lock();
    if (!run.quiet)
        post_msg(false, "Resetting and pausing target processor: ");
    if (run.session->reset_and_enter_debug_mode() != 0) {
        if (!run.quiet)
            post_msg(true, "FAILED");
        m_result = 4;
    } else if (!run.quiet) {
        post_msg(false, "OK");
    }

    // Registers 1 to 31 are the ones program_and_verify() fills; 32 selects the program counter.
    run.pc = run.session->get_regid(32, 0);
    // Right after a reset the program counter holds the reset vector. It has to be saved now,
    // before work on the flash can disturb the registers.
    if (m_result == 0)
        run.session->read_register(run.pc, run.reset_vector, 32);
}

// Reads two words, the ID and then the timestamp, and compares both. A mismatch gives 1 and keeps
// the flash untouched, unless the user accepted it, in which case only a warning is noted. A value
// the user did not specify is reported as not verified but still counts as a mismatch when it
// differs from the stored one.
void KIVO2_PROGRAMMER_ENGINE::check_system_id(KIVO2_PROGRAMMER_RUN& run)
{
    // Step 7: the System ID and timestamp at the address given, against those expected.
    if (m_result != 0 || m_sysid_address == NOT_GIVEN)
        return;
    if (!run.quiet)
        post_msg(false, "Reading System ID at address 0x%08X: ", m_sysid_address);
    std::uint8_t bytes[8] = {};
    std::uint32_t done = 0;
    // A read that reports success but delivers fewer than 8 bytes is a failure too; the rest of
    // the buffer would still be zeros.
    if (run.session->read_memory(m_sysid_address, bytes, 8, done, 0) != 0 || done != 8) {
        post_msg(true, "Unable to read from address 0x%08X", m_sysid_address);
        m_result = 4;
    } else {
        const bool big_endian = run.session->get_big_endian();
        const std::uint32_t id = word_of(bytes, big_endian);
        const std::uint32_t timestamp = word_of(bytes + 4, big_endian);
        const bool id_ok = id == m_expected_sysid;
        const bool timestamp_ok = timestamp == m_expected_timestamp;
        if (id_ok && timestamp_ok) {
            if (!run.quiet)
                post_msg(false, "verified");
        } else {
            // A quiet run left this line out earlier; it is printed now to give the details below
            // a context.
            if (run.quiet)
                std::printf("Reading System ID at address 0x%08X: ", m_sysid_address);
            std::printf("\n");
            if (id_ok)
                std::printf("    ID value verified\n");
            else if (m_sysid_given)
                std::printf("    ID value does not match: read 0x%08lX; expected 0x%08lX\n",
                            static_cast<unsigned long>(id), static_cast<unsigned long>(m_expected_sysid));
            else
                std::printf("    ID value was not verified: value was not specified\n");
            if (timestamp_ok) {
                std::printf("    Timestamp value verified\n");
            } else if (m_timestamp_given) {
                // The signed difference gives the right order even across the wrap of the 32-bit
                // counter: 0x00000010 against 0xFFFFFFF0 differs by 0x20 and counts as newer.
                const bool newer = static_cast<std::int32_t>(timestamp - m_expected_timestamp) > 0;
                std::printf("    Timestamp value does not match: image on board is %s than expected\n",
                            newer ? "newer" : "older");
                std::printf("    Read timestamp %s; expected %s\n", local_time(timestamp).c_str(),
                            local_time(m_expected_timestamp).c_str());
            } else {
                std::printf("    Timestamp value was not verified: value was not specified\n");
            }
            if (!m_accept_mismatch) {
                std::printf("The software you are downloading may not run on the system which is currently\n");
                std::printf("configured into the device.  Please download the correct SOF or recompile.\n");
                // Stops the run before the flash is touched, since work_on_flash() acts only on a
                // result of 0.
                m_result = 1;
            } else {
                std::printf("Warning: The software you are downloading may not run on the system which\n");
                std::printf("is currently configured into the device.\n");
                run.sysid_warning = true;
            }
            std::fflush(stdout);
        }
    }
}

// Creates the driver for the chosen flash type, lets it identify the device and then either reads
// it back or changes it. Nothing happens if an earlier step failed.
void KIVO2_PROGRAMMER_ENGINE::work_on_flash(KIVO2_PROGRAMMER_RUN& run)
{
    // Steps 9 to 11: the driver, then the read-back or the erase, program and verify.
    // What the device or the image asks for is allocated here (block maps, the read-back image
    // and its text): running out of memory fails the run, which still leaves the processor and
    // the session as every failure does.
    try {
        if (m_result == 0) {
            // The kinds are tested in the same order as in kind_word(), so messages and driver
            // agree. A ZPDS device gets 0 in place of the CSR address.
            const FLASHPROG_SETTINGS settings{m_zpds     ? FLASHPROG_KIND_ZPDS
                                              : m_onchip ? FLASHPROG_KIND_ONCHIP
                                              : m_zpdq   ? FLASHPROG_KIND_ZPDQ
                                                         : FLASHPROG_KIND_CFI,
                                              m_base_address, m_zpds ? 0 : m_csr_address, m_data_width};
            run.driver.reset(flashprog_create(settings, run.session, this));
            run.driver->m_dual_die = m_dual_die;
            run.driver->m_progress_as_traces = m_progress_as_traces;
            // Has to come before the rest: the read-back and a full erase take the device size
            // from the driver.
            m_result = run.driver->identify();
        }
        if (m_result == 0 && m_read_file != nullptr)
            read_back(run);
        else if (m_result == 0)
            program_and_verify(run);
    } catch (const std::bad_alloc&) {
        post_msg(true, "There is not enough memory to work on the %s device", run.kind);
        m_result = 4;
    }
    // The driver was given the session, so it goes before end_session() closes that. This also
    // runs after memory ran out.
    run.driver.reset();
}

// Reads the range piece by piece into an image addressed by flash offset, then writes it to the
// file. The file is written only after a complete read: a failed piece or a stop request leaves it
// alone.
void KIVO2_PROGRAMMER_ENGINE::read_back(KIVO2_PROGRAMMER_RUN& run)
{
    // Step 10: the flash's range read into the read-back file.
    MEMAREA contents;
    const std::uint32_t size = run.driver->m_device_size;
    // A length of 0 means up to the end of the device.
    const std::uint32_t length = m_read_length == 0 ? size : m_read_length;
    // Clamped to the device, with the sum in 64 bits so it cannot wrap. On a 0x10000-byte device,
    // start 0xF000 and length 0x2000 end at 0x10000, not 0x11000.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(m_read_start) + length, size);
    const std::uint64_t start_ms = tick_ms();
    std::vector<std::uint8_t> buffer(READ_PIECE);
    for (std::uint64_t offset = m_read_start; offset < end && m_result == 0 && !kivo2_user_stop();
         offset += READ_PIECE) {
        if (!run.quiet)
            post_msg(false, "Reading from offset %08X (%2d%%)", static_cast<unsigned>(offset),
                     static_cast<int>((offset - m_read_start) * 100 / (end - m_read_start)));
        // The last piece may be shorter than the others: with 100 bytes left, n is 100.
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - offset, READ_PIECE));
        // The driver returns the number of bytes read, so a short read is treated as a failure.
        if (run.driver->read(static_cast<std::uint32_t>(offset), buffer.data(), n) == static_cast<int>(n)) {
            contents.insert_data(static_cast<std::uint32_t>(offset), buffer.data(), n);
        } else {
            post_msg(true, "Unable to read from address 0x%08X",
                     static_cast<unsigned>(offset + m_base_address));
            m_result = 4;
        }
    }
    const std::uint64_t elapsed = tick_ms() - start_ms;
    // Very short reads give no useful rate. The limit also ensures that `tenths` is at least 2 and
    // can be divided by.
    if (elapsed >= 200 && !run.quiet) {
        // Rounded up to whole KB, so 4097 bytes count as 5. A start beyond the device would make
        // the subtraction wrap, hence the test.
        const std::uint64_t kb = (end > m_read_start ? end - m_read_start + 1023 : 0) / 1024;
        const std::uint64_t tenths = elapsed / 100;
        // The rate in tenths of a KB per second, to print one decimal without floating point: 512
        // KB in 2500 ms gives 512 * 100 / 25 = 2048, shown as 204.8KB/s.
        const std::uint64_t rate = kb * 100 / tenths;
        post_msg(false, "Read %dKB in %d.%ds (%d.%dKB/s)                ", static_cast<int>(kb),
                 static_cast<int>(tenths / 10), static_cast<int>(tenths % 10), static_cast<int>(rate / 10),
                 static_cast<int>(rate % 10));
    }
    if (m_result == 0 && !kivo2_user_stop()) {
        if (!run.quiet)
            post_msg(false, "Writing %s contents to %s", run.kind, m_read_file);
        if (contents.write_file(m_read_file) != 0) {
            post_msg(true, "Unable to write to file %s", m_read_file);
            m_result = 4;
        }
    }
}

// Changes the flash if asked to, then verifies it, then prepares the processor for a start. Each
// stage needs the one before to have succeeded.
void KIVO2_PROGRAMMER_ENGINE::program_and_verify(KIVO2_PROGRAMMER_RUN& run)
{
    // Step 11: the erase and programming of the region, the verify, and the registers cleared
    // with the reset vector restored.
    if (m_erase_all) {
        // Replaces the placeholder length set by arguments_parser() with the size the driver
        // found.
        m_erase_start = 0;
        m_erase_length = run.driver->m_device_size;
    }
    if (m_erase_length != 0 || m_program) {
        m_result = program_region(run.driver.get(), m_erase_start, m_erase_length, m_image, m_preserve);
        // A block erase that failed says 1, which a caller would read as a System ID
        // mismatch, possibly accepted with a warning: it is reported as the failure it is.
        if (m_result == 1)
            m_result = 4;
    }
    // The verify the caller asked for runs whenever the programming succeeded, also after
    // a run that found the image in place and changed nothing.
    if (m_verify && m_result == 0)
        verify_image(run);
    if (m_result == 0) {
        // Starts at 1 because register 0 is left out. The conspicuous pattern takes the place of
        // whatever the registers held during the flash work.
        for (int n = 1; n <= 31; ++n)
            run.session->write_register(run.session->get_regid(n, 0), 0xDEADBEEF, 32);
        // Restores the saved program counter, so that leaving debug mode starts the processor at
        // its reset vector.
        run.session->write_register(run.pc, run.reset_vector, 32);
    }
}

// Compares the image with the flash and stops at the first run that differs. Whatever code the
// driver returns, a failed or cancelled verify ends with the result 4; for a cancelled one,
// end_session() later replaces that with 127.
void KIVO2_PROGRAMMER_ENGINE::verify_image(KIVO2_PROGRAMMER_RUN& run)
{
    // Step 11.3: each run of the image read back and compared, in address order.
    const std::uint64_t start_ms = tick_ms();
    // Total size of the runs, the base for the percentages and the final figures.
    std::uint64_t total = 0;
    for (const MEMAREA::RUN& piece : *m_image)
        total += piece.get_length();
    std::uint64_t done = 0;
    bool completed = true;
    for (const MEMAREA::RUN& piece : *m_image) {
        // A stop is looked for between runs, not within one, so a long run is compared to its end
        // first.
        if (kivo2_user_stop() || m_result != 0) {
            completed = false;
            break;
        }
        if (!run.quiet)
            post_msg(false, "Verifying %08X (%2d%%)", piece.get_address(),
                     static_cast<int>(total != 0 ? done * 100 / total : 0));
        m_result = run.driver->verify(piece.get_address(), piece.get_data(), piece.get_length());
        if (m_result != 0) {
            post_msg(true, "Failed to verify at around %08X", piece.get_address());
            completed = false;
            break;
        }
        done += piece.get_length();
    }
    if (completed) {
        const std::uint64_t elapsed = tick_ms() - start_ms;
        const std::uint64_t tenths = elapsed / 100;
        const int kb = static_cast<int>((total + 1023) / 1024);
        // Under 200 ms the other message is used, without a rate; `tenths` may be 0 there and must
        // not be a divisor.
        if (!run.quiet && elapsed >= 200) {
            const std::uint64_t rate = std::uint64_t(kb) * 100 / tenths;
            post_msg(false, "Verified %dKB in %d.%ds (%d.%dKB/s)", kb, static_cast<int>(tenths / 10),
                     static_cast<int>(tenths % 10), static_cast<int>(rate / 10), static_cast<int>(rate % 10));
        } else if (!run.quiet) {
            post_msg(false, "Verified %dKB in %d.%ds        ", kb, static_cast<int>(tenths / 10),
                     static_cast<int>(tenths % 10));
        }
    } else {
        if (!run.quiet)
            post_msg(m_result != 0, "Verify %s                            ",
                     m_result != 0 ? "failed" : "cancelled");
        m_result = 4;
    }
}

// Reached on each run whose session opened, after success and failure alike. The processor starts
// only if all went well and the user asked for it; otherwise it stays paused, so it does not run
// from flash that may be half written.
void KIVO2_PROGRAMMER_ENGINE::end_session(KIVO2_PROGRAMMER_RUN& run)
{
    // Steps 12 to 14: the processor started or left paused, the session unlocked and closed.
    if (m_result == 0 && m_go) {
        if (!run.quiet)
            post_msg(false, "Starting processor at reset vector (0x%08X)", run.reset_vector);
        run.session->leave_debug_mode();
    } else if (!run.quiet) {
        post_msg(false, "Leaving target processor paused");
    }
    run.session->unlock();
    if (run.sysid_warning && m_result == 0)
        m_result = 1;
    // The link keeps what was programmed only as the session ends: a run whose changes were lost
    // there has failed (the link posted why).
    if (run.session->close() != 0 && m_result == 0)
        m_result = 4;
    // Tested last, so that a stop request decides the result whatever the steps before it
    // reported.
    if (kivo2_user_stop())
        m_result = 127;
}
