// Debug link of the soft processor: a session with one processor through its JTAG debug
// module.  KIVO2DEBUG opens the session, resets, halts and restarts the processor, and reads
// and writes its registers and its address space; its base KIVO2OCI drives the debug module's
// on-chip memory (256 words) and the monitor programs that run from it.
//
// Monitors.  A monitor record holds machine code for the processor, the first and the last
// word of its data buffer in debug memory and optionally a patch routine.  Selecting a record
// loads its code into debug memory from word 0 and applies its patch; the word just before
// the buffer is the command's result word.  A command is one to three words handed to
// send_command: the parameters first, the command word last (the low 12 bits hold the code and
// its flags, bits 16 and up a count).  The link runs commands, debug-memory writes and queued
// reads of debug memory strictly in the order they were made, so a queued read sees what the
// commands before it left; read_ocimem only queues, and check_pending completes what has
// arrived (or, waiting, everything).  A command that does not finish within its timeout leaves
// the link timed out (command state 2) until the stop word, the single command word 4, ends it.
//
// Threading: one session is used by one thread at a time.
#ifndef KIVO2OCI_H
#define KIVO2OCI_H

#include <cstdint>

#define RUNCORREL_EXPORT __attribute__((visibility("default")))

class KIVO2OCI;
struct RUNCORREL_LINK;

// A read of debug memory queued with KIVO2OCI::read_ocimem.  The session owns it from then on
// and deletes it once it is completed, dropped or the session closes; the destination must stay
// valid until check_pending has completed it.
class RUNCORREL_EXPORT PENDING_OCIMEM
{
public:
    virtual ~PENDING_OCIMEM();
    PENDING_OCIMEM(const PENDING_OCIMEM&) = delete;
    PENDING_OCIMEM& operator=(const PENDING_OCIMEM&) = delete;

    KIVO2OCI* get_session() const { return m_session; }
    unsigned get_address() const { return m_address; }  // first word of debug memory
    unsigned get_count() const { return m_count; }      // words or bytes, as the kind says
    unsigned get_byte_count() const;                     // bytes read from debug memory

    // Hands the bytes read (get_byte_count() of them, in memory order) to the destination.
    virtual void deliver(const std::uint8_t* bytes, bool big_endian) = 0;

protected:
    PENDING_OCIMEM(KIVO2OCI* session, unsigned address, unsigned count, unsigned unit_bytes);

private:
    KIVO2OCI* m_session;
    unsigned m_address;
    unsigned m_count;
    unsigned m_unit_bytes;
};

// `count` words from `address`, each as the processor sees it (assembled in its byte order).
class RUNCORREL_EXPORT PENDING_OCIMEM_DWORD : public PENDING_OCIMEM
{
public:
    PENDING_OCIMEM_DWORD(KIVO2OCI* session, std::uint32_t* destination, unsigned address, unsigned count);
    ~PENDING_OCIMEM_DWORD() override;
    void deliver(const std::uint8_t* bytes, bool big_endian) override;

private:
    std::uint32_t* m_destination;
};

// `count` bytes in memory order from the first byte of word `address`.
class RUNCORREL_EXPORT PENDING_OCIMEM_BYTE : public PENDING_OCIMEM
{
public:
    PENDING_OCIMEM_BYTE(KIVO2OCI* session, std::uint8_t* destination, unsigned address, unsigned count);
    ~PENDING_OCIMEM_BYTE() override;
    void deliver(const std::uint8_t* bytes, bool big_endian) override;

private:
    std::uint8_t* m_destination;
};

class RUNCORREL_EXPORT KIVO2OCI
{
public:
    static constexpr unsigned OCIMEM_WORDS = 256;

    // A monitor program.  `patch`, when set, is called with the session, a copy of the code and
    // `patch_position` while the monitor is selected; it changes the copy and returns the words
    // it changed as first word + (count << 12).
    struct MONITOR_INFO
    {
        const std::uint32_t* code;
        unsigned code_words;
        unsigned buffer_first;  // first word of the data buffer; the result word is the one before
        unsigned buffer_last;   // last word of the data buffer (inclusive)
        unsigned (*patch)(KIVO2OCI* session, std::uint32_t* code, unsigned position);
        unsigned patch_position;
    };

    enum COMMAND_STATE
    {
        COMMAND_NONE = 0,       // every command sent has finished
        COMMAND_RUNNING = 1,    // a command has not finished yet
        COMMAND_TIMED_OUT = 2   // a command was waited for beyond its timeout
    };
    enum MONITOR_STATUS
    {
        MONITOR_IDLE = 0,       // no command finished since the monitor was selected
        MONITOR_COMPLETED = 1,  // the last command finished
        MONITOR_FAILED = 2      // the last command was stopped, or the monitor could not run it
    };

    virtual ~KIVO2OCI();
    KIVO2OCI(const KIVO2OCI&) = delete;
    KIVO2OCI& operator=(const KIVO2OCI&) = delete;

    // The cable name, device index and instance in use (after open_internal).  The name stays
    // valid while the session lives.  0, or -1 when the session is not open.
    virtual int get_info(const char*& cable_name, int& device_index, int& instance);
    // True when the session now holds the processor exclusively.  Locks nest; unlock undoes one.
    virtual bool lock();
    virtual void unlock();
    // Ends the session: pending reads are dropped, the processor is released (as it is).  0, or
    // -1 (the error posted) when a board could not keep what the session programmed into it,
    // or would not because its lock file was removed or replaced meanwhile (runcorrel_board.h).
    virtual int close();
    virtual bool get_big_endian();
    // log2 of the processor's data width in bits (3, 4 or 5).
    virtual int get_log2_dwidth();

    // Makes the monitor the current one, loaded and patched (the current monitor whose code is
    // still in debug memory is not sent again).  0, or -1 when the session is not open, the
    // processor is not halted or a command is still hanging.
    virtual int select_custom_monitor(const MONITOR_INFO* monitor);
    // Starts the current monitor on a command (`count` words, the command word last); a timeout
    // of 0 ms waits without end.  0, or -1 when no monitor is selected or the call is malformed.
    virtual int send_command(const std::uint32_t* words, unsigned timeout_ms, unsigned count);
    // Writes `count` words (each as the processor sees it) or `count` bytes (memory order) into
    // debug memory from word `address`.  The simulated link writes at once whatever `wait` says.
    virtual int write_ocimem(const std::uint32_t* words, unsigned address, unsigned count, bool wait);
    virtual int write_ocimem(const std::uint8_t* bytes, unsigned address, unsigned count, bool wait);
    // Queues a read (see PENDING_OCIMEM); a read out of debug memory is dropped and fails the
    // next check_pending.
    virtual void read_ocimem(PENDING_OCIMEM* pending);
    // Completes the queued reads that have arrived, or with `wait` all of them.  False when a
    // read failed, or when waiting ran into a command's timeout (the command state is then 2 and
    // the reads behind that command stay queued).
    virtual bool check_pending(bool wait);

    // Session state read by the flash programmer.
    const MONITOR_INFO* get_current_monitor() const;
    int get_command_state() const;
    void set_command_state(int state);
    int get_monitor_status() const;
    void set_monitor_status(int status);
    // Lets the JTAG connection wait (the simulated clock moves on; nothing sleeps).
    void jtag_wait(unsigned microseconds);

protected:
    KIVO2OCI();
    RUNCORREL_LINK* m_link;
};

// The detail of a session refused because of its simulated board (KIVO2DEBUG::open_internal).
constexpr int KIVO2DEBUG_DETAIL_BOARD_REFUSED = 1000;
// The detail of a session refused because the memory left does not hold its board's flash.
constexpr int KIVO2DEBUG_DETAIL_BOARD_OUT_OF_MEMORY = 1001;

class RUNCORREL_EXPORT KIVO2DEBUG : public KIVO2OCI
{
public:
    // A null cable name, or -1 for the device index or the instance, lets the link choose.
    KIVO2DEBUG(const char* cable_name, int device_index, int instance);
    ~KIVO2DEBUG() override;

    // Connects to the processor.  0; -10 with `detail` for the choice of cable (1: several
    // cables and none named; 37: no cable matches) and of processor (256: no processor on the
    // chosen device; 258: no processor with that instance); -6 while another session holds the
    // processor (unless `shared`) or another process holds the board (whatever path reached
    // it); another nonzero value for other JTAG trouble (a board whose contents could not be
    // kept, or that belong to another board, among it).  Each refusal of a board posts an error
    // naming the file and the cause (runcorrel_board.h) and sets `detail` to
    // KIVO2DEBUG_DETAIL_BOARD_REFUSED (KIVO2DEBUG_DETAIL_BOARD_OUT_OF_MEMORY when the memory left
    // does not hold its flash): the cause is told, the caller need not guess one.
    virtual int open_internal(const char* client_name, int& detail, bool shared);
    virtual int setup();
    // Resets the processor and halts it at its reset vector: 0, or -1.
    virtual int reset_and_enter_debug_mode();
    // Lets the processor run from its program counter: 0, or -1.
    virtual int leave_debug_mode();
    // Identifier of register `number` of a register set (set 0: 0 to 31, and 32 the program
    // counter); -1 for any other.
    virtual int get_regid(int number, int set);
    // 32-bit register access through an identifier from get_regid: 0, or -1.
    virtual int read_register(int regid, std::uint32_t& value, int bits);
    virtual int write_register(int regid, std::uint32_t value, int bits);
    // Byte-exact access to the processor's address space while it is halted: 0, or -1 when any
    // byte could not be reached (an unmapped address, one past 2^32, a failing device);
    // `bytes_read` counts the bytes read before that.
    virtual int read_memory(std::uint32_t address, void* buffer, std::uint32_t length, std::uint32_t& bytes_read,
                            int flags);
    virtual int write_memory(std::uint32_t address, const void* data, std::uint32_t length, int flags);
};

#endif
