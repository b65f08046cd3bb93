// The soft-processor flash programmer: the one entry of the library.
//
// A front end constructs an engine (or calls common_init for a further run), hands it every
// option in one call of arguments_parser, reads the input files with process_file_input
// (stopping at the first nonzero result), optionally installs a progress function (which the
// front end alone calls, through set_percent_complete), and calls execute.  execute checks the
// options, connects to the processor's debug link, resets and halts the processor, optionally
// checks the design's System ID, and then reads the flash back into a file or erases, programs
// and verifies it from the input image; at the end it restarts the processor at its reset
// vector or leaves it halted, and returns a result code:
//
//   0    success
//   1    System ID or timestamp mismatch (refused, or accepted with a warning)
//   2    no processor matches the cable, device and instance given
//   4    the override file cannot be read (or is no regular file), has a syntax error or is
//        longer than 1 MiB; another
//        application holds the processor (or, on a simulated board, another process holds the
//        board, by whatever path); the reset failed; a read, erase, program or verify failed; a
//        register access failed; the debug link could not keep what was programmed as the
//        session closed
//   5    the device contents do not match their checksums after programming
//   8    cable or processor ambiguous or missing, or another JTAG problem (a simulated board
//        refused, its file and the cause named by the debug link alone); the flash was not
//        identified; the input does not fit the device or the erase range runs past its end
//   16   the options break a rule of the option check
//   127  the user asked to stop (SIGINT or set_user_stop); it replaces any other code
//   any other nonzero value: what a failed input-file read returned, or 0xFFFFFFFF (-1) from a
//        block erase that could not lock the session or whose serial command failed.
//
// Every failure posts its own error line.  Lines go to the message library as the messages
// 18927 (error) and 18932 (information), or, with the console flag, to standard error and
// standard output.
//
// The read-back and override file names given to arguments_parser are kept as pointers: the
// caller keeps them alive until execute returns.  The engine owns a copy of the cable name (the
// one given, then the one a run found) and its input image; both stay between runs.
//
// Threading: everything runs on the caller's thread; one engine serves one run at a time.  The
// user-stop, debug, quiet and console flags are process-wide; execute installs a SIGINT handler
// that only sets the user-stop flag (and then ignores further interrupts).
#pragma once

#include "nandrel_export.h"

#include <string>

class MEMAREA;
struct KIVO2_PROGRAMMER_RUN;

class NANDREL_EXPORT KIVO2_PROGRAMMER_ENGINE
{
public:
    KIVO2_PROGRAMMER_ENGINE();
    ~KIVO2_PROGRAMMER_ENGINE();
    // Copies every setting and the progress function, and the image (each engine owns its own).
    KIVO2_PROGRAMMER_ENGINE& operator=(const KIVO2_PROGRAMMER_ENGINE& other);
    KIVO2_PROGRAMMER_ENGINE(const KIVO2_PROGRAMMER_ENGINE&) = delete;

    // Takes every option of a run.  What each means, and its value when the user did not give it:
    //   cable_name          the JTAG cable (on the simulated link: a board's name or the path of
    //                       its description); null: the debug link chooses
    //   read_file           read the flash back into this S-record file (--read)
    //   override_file       the flash override file (--override)
    //   base_address        the flash's (or its controller's window's) address; 0xFFFFFFFF: not
    //                       given, which the option check refuses
    //   csr_address         the controller's registers (ZPDQ, on-chip flash); 0xFFFFFFFF: none
    //   erase_start/length  the range to erase; length 0: none
    //   read_start/length   the range to read back; length 0: the whole device
    //   sysid_address       the System ID's address; 0xFFFFFFFF: no System ID check
    //   expected_timestamp/expected_sysid, timestamp_given/sysid_given  what the System ID must
    //                       hold, and whether each was given
    //   device_index        the FPGA's position in the JTAG chain (--device); -1: the link chooses
    //   instance            the processor's debug-link instance (--instance); -1: the link chooses
    //   data_width          the CFI flash's width in bits, 8, 16 or 32 (--width); 0: found out
    //   reserved            kept, never read
    //   zpds/onchip/zpdq    the kind of flash (all false: CFI parallel flash)
    //   mmu                 addresses below 0x20000000 are reached at + 0xC0000000
    //   direct_access       single debug-link accesses instead of monitor programs
    //   erase_all/program/verify  what to do (input files without program or verify: program)
    //   preserve            keep the bytes of erased blocks that the image does not cover (true)
    //   go                  restart the processor at its reset vector at the end
    //   dual_die            the CFI flash is two dies of the size its CFI table reports
    //   accept_mismatch     a System ID mismatch is a warning (result 1) rather than a refusal
    //   otp                 the one-time-programmable area (refused)
    //   debug/quiet/console the process-wide flags: traces on standard output, no information
    //                       lines, lines on the standard streams instead of messages
    //   progress_as_traces  erase and program progress lines go to the trace output
    // A null read-back or override file keeps the previous one.  Erase all makes the erase range
    // the whole device.
    void arguments_parser(const char* cable_name, const char* read_file, const char* override_file,
                          unsigned long base_address, unsigned long csr_address, unsigned long erase_start,
                          unsigned long erase_length, unsigned long read_start, unsigned long read_length,
                          unsigned long sysid_address, unsigned long expected_timestamp,
                          unsigned long expected_sysid, int device_index, int instance, int data_width,
                          bool reserved, bool zpds, bool onchip, bool zpdq, bool mmu, bool direct_access,
                          bool erase_all, bool program, bool verify, bool preserve, bool go, bool dual_die,
                          bool timestamp_given, bool sysid_given, bool accept_mismatch, bool otp, bool debug,
                          bool quiet, bool progress_as_traces, bool console);

    // Prepares a further run; keeps the override file, the data width, the MMU, direct-access,
    // dual-die and progress-line switches, the System ID settings and the image.
    void common_init();

    // One number: hexadecimal after "0x", or decimal with an optional K or M (either case) and
    // one optional "u".  It must lie in [min, max]; without `end` it must end the text, with it
    // the position after the number goes there.  On failure `value` is left as it was.
    static bool decode_int_option(int& value, const char* text, int min, int max, const char** end = nullptr);
    // "start-end" (end excluded), "start+length" or "start,length", each number in 0 to
    // 0x7FFFFFFF; an end below the start fails.
    static bool decode_range(unsigned long& start, unsigned long& length, const char* text);

    // Reads one input file (S-records, memarea.h) into the image; a null path returns the
    // current result.  The result of the read becomes the engine's result and is returned: 2
    // when it cannot be opened or read (a folder, a pipe or a device: only a regular file is
    // read; or too little memory), 3 when it is malformed.  A file with other data at an address
    // that an earlier file of the image already holds is refused (3; the same data is read), as
    // is a record count that differs from the data records read, and input
    // longer than any flash image needs (lines that store nothing, beyond one for each data
    // record, passing 4096; data, with the earlier files', passing the 256 MiB that the flash of
    // a board holds at most).  Nothing of a file escapes as an exception.  Records after an end
    // record (files joined one after the other) are read with a warning: a file is programmed
    // whole or not at all.
    int process_file_input(const char* path);

    // The progress function is the front end's: the flow never calls it (execute reports its
    // progress in information lines).  A front end that shows a percentage calls
    // set_percent_complete, which hands the function a percentage that differs from the last one
    // reported (equal ones do nothing).
    void set_progress_func(void (*progress)(unsigned));
    void (*get_progress_func() const)(unsigned);
    void set_percent_complete(unsigned percent);

    static void set_user_stop(bool stop);

    // An error or information line (at most 1023 characters).
    void post_msg(bool error, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // A trace: on standard output with the debug flag, otherwise on the debug channel.
    static void print_debug_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));

    int execute();

private:
    int precheck();
    void process_override_file();
    // The steps of execute, over the state of one run.
    void report_session_failure(int open_result, int detail);
    void pause_target(KIVO2_PROGRAMMER_RUN& run);
    void check_system_id(KIVO2_PROGRAMMER_RUN& run);
    void work_on_flash(KIVO2_PROGRAMMER_RUN& run);
    void read_back(KIVO2_PROGRAMMER_RUN& run);
    void program_and_verify(KIVO2_PROGRAMMER_RUN& run);
    void verify_image(KIVO2_PROGRAMMER_RUN& run);
    void end_session(KIVO2_PROGRAMMER_RUN& run);

    bool m_progress_as_traces;
    bool m_reserved;
    std::string m_cable_name;
    bool m_cable_given;  // a null cable name lets the session pick the cable
    int m_device_index;
    int m_instance;
    unsigned m_base_address;
    unsigned m_csr_address;
    bool m_zpds;
    bool m_onchip;
    bool m_zpdq;
    bool m_otp;
    int m_data_width;
    bool m_mmu;
    bool m_direct_access;
    unsigned m_erase_start;
    unsigned m_erase_length;
    bool m_erase_all;
    bool m_program;
    bool m_verify;
    bool m_preserve;
    bool m_go;
    bool m_dual_die;
    int m_result;
    int m_input_file_count;
    unsigned m_read_start;
    unsigned m_read_length;
    const char* m_read_file;
    const char* m_override_file;
    MEMAREA* m_image;
    unsigned m_sysid_address;
    unsigned m_expected_timestamp;
    bool m_timestamp_given;
    unsigned m_expected_sysid;
    bool m_sysid_given;
    bool m_accept_mismatch;
    void (*m_progress)(unsigned);
};
