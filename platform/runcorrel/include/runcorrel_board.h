// Simulated boards: a soft processor with its memories and flash devices, described in a text
// file that a caller names as the cable of a debug-link session (KIVO2DEBUG).  The board keeps
// what was programmed into its flash devices in a contents file, where the caller may write.
// This header is the reference of both file formats.
//
// Choosing a board.  A session opened with a cable name that names no target of the test
// interface looks the name up as a board: a name holding a '/' is the path of a description
// file; any other name N is the file "N.board" in the folder "boards" of the device database
// (gen_get_device_db_fullpath(): "<installation>/devices/boards" unless TORVANE_DEVICE_DB
// names another devices folder).  A name that is ".", "..", empty or too long, or whose file is
// missing, is no board: the session answers -10 with detail 37 (no cable matches); for a
// missing file it posts "No board <name>: <file>: <cause>" first ("No board <path>: <cause>"
// for a path; with a hint when a name without '/' names a file of the working folder, which is
// chosen by its path, as ./<name>).
// A description that cannot be read, or a contents file that does not fit it, posts an error
// naming the file and the cause (and the line) and answers -1 (JTAG trouble).
//
// Where a board keeps its contents.  A board chosen by the path of its description keeps them
// beside it: the path with ".board" (or nothing) replaced by ".contents".  A board chosen by
// name N keeps them in the caller's state folder, never in the installation: "N.contents" in
// the folder that TORVANE_BOARD_STATE names, else in "torvane/boards" of $XDG_STATE_HOME, else
// of ~/.local/state (the folder is made, mode 0700, when missing).
//
// One board, one lock.  The lock guards the file that holds the contents, the end of the chain of
// symbolic links at the contents path (the file a save replaces), so that every path to one
// contents file meets one lock: beside that file lies its lock file ("<file>.lock", kept, never a
// symbolic link), locked (flock) by the session that holds the board from its open to its close;
// a session of another process on the board answers -6, as for a processor another client holds,
// and posts "Board <name> is held by another process: lock file <file> is locked".  The lock file
// is opened read-only where it cannot be written (one that another user left), and once locked it
// must still be the file at its name; a save finds out whether it was removed or replaced while
// the session held the board (another process may then have taken it), and refuses to write
// (close answers -1).
//
// Paths are walked, not looked up.  The description, the state folder and the contents path are
// each walked one step at a time from an opened folder (its links followed), and the folder the
// contents walk ends in is kept open from the board's open to its close: the lock, the contents
// read and the save all work in it, never by the path again.  A save replaces the file the session
// locked: it walks the contents path once more, before it makes anything, and refuses to write
// (close answers -1, naming the path) when the path leads to another file by then (a link
// re-pointed, or a link or another folder put in the place of the board's folder), and when a
// symbolic link or another file is in the place of the contents file.  The contents file found
// when the board was taken stays open until the session lets the board go, so that a change of its
// metadata meanwhile (its mode, its times, a second name) leaves it the same file: the save
// replaces it, keeping its permission bits.  A session opens only where the contents can be kept:
// a folder that cannot be made or written, or a contents file of another user in a sticky folder
// (which the save could not replace), posts "Can't write board contents ..." naming the file and
// the cause and answers -1 before anything is touched.
//
// A run as the superuser acts only in places no other user controls: every folder on the way to
// the description, the contents, the lock file and the state folder belongs to the superuser and
// no other user may write it (in a sticky folder that others write, each entry met belongs to the
// superuser), and every symbolic link followed is the superuser's.  Any other board is refused
// before anything is made, read or written: the session posts "Can't read board description ..."
// or "Can't write board contents ..." naming the place and whose it is, and saying to run as its
// owner (for a board chosen by name: or to point TORVANE_BOARD_STATE at a folder of the
// superuser's), and answers -1.  So a run as root never creates a file for a user, and the files
// it makes are its own.  A run as any other user is bound by the file system's permissions alone
// (its own links lead where it may write).
// A description whose path holds a control character is refused (its path is a line of the
// contents file).  A session removes no file beside the contents (a temporary file that a save
// which never finished left stays).
//
// Description file: text, at most 64 KiB and 256 characters a line; '#' starts a comment;
// sections "[board]" (once, first) and one "[<kind> <name>]" per device, each followed by
// "key = value" lines.  Numbers are decimal or hexadecimal after "0x"; switches are "yes" or
// "no"; lists are separated by blanks or commas.  Every key is optional (the defaults of the
// structures below), no key may repeat within its section, and an unknown section or key is an
// error.  The keys:
//   [board]          processor (little-endian | big-endian), data_width (8, 16, 32),
//                    reset_vector, device (1 to 255), instance (0 to 255), chain (IDCODEs of
//                    the JTAG chain, device 1 first; at most 16), access_us, word_us,
//                    command_us, loops_per_second (1 to 10^9), stall_command (from the n-th monitor
//                    command of a session on, no command finishes: the cable times out; 0 none),
//                    interrupt_at_operation (the operator interrupts the program, as SIGINT,
//                    when the n-th flash program or erase operation of a session starts; 0 none)
//   [ram N]          base, bytes (at most 16 MiB)
//   [sysid N]        base, id, timestamp
//   [cfi N]          base, part_bits (8, 16, 32), paired_x16, command_set (1, 2), blocks (one
//                    to four regions "<count>x<bytes>" from the bottom, bytes a multiple of 256
//                    up to 16 MiB, count up to 65536), write_buffer (bytes, a power of two up to
//                    32768, 0 none; command set 2), manufacturer, device, top_boot, query (the
//                    part answers the CFI query: yes), program_us, erase_us
//   [zpds N]         registers (the older SPI controller), select_bits (1 to 32), identifier
//                    (24 bits; 0xFFFFFF: none), signature, sector_bytes (a multiple of 256),
//                    sector_count, program_us, erase_us
//   [zpdq N]         csr, window, and the keys of zpds but registers and select_bits
//   [onchip N]       csr, window, sectors (five sizes in bytes: UFM1, UFM0, CFM2, CFM1, CFM0,
//                    each a multiple of the page), page_bytes, read_only (bits 0 to 4),
//                    program_us, erase_us
// Names are 1 to 32 letters, digits, '_' or '-', unique on the board.  Addresses are aligned
// to the device's bus word, no two devices overlap, nothing passes 2^32, at most 16 devices and
// 256 MiB of flash in all; times are at most 10^9 microseconds.
//
// Contents file (where it lies: above): the line "RUNCORREL BOARD CONTENTS 2", the line
// "board <length> <identity>" naming the board it belongs to (the description's path with its
// links followed; <length> its bytes), then each flash device in description order as its bytes
// in memory order (the size the description gives it).  Contents of another board (another
// description of the same name, of another folder or device database) are refused, naming both
// descriptions, whatever their size; contents naming a description of the same file name that
// no longer exists (the board's folder moved, the package installed elsewhere) are this
// board's, and the next save names the description where it is now; a file of the earlier form (the line "RUNCORREL BOARD CONTENTS 1" and the bytes,
// no identity) is read for any board of its size and written in the new form by the next save.
// Missing: every flash is erased (0xFF).  Any other size is refused.  It is written whole (a
// temporary file beside it renamed into place, mode 0644 less the umask, or the permission bits
// of the file it replaces) when a session that changed a flash
// closes; a failed write posts an error, the board keeps what it had, and close answers -1, so
// that the run fails.
//
// Threading: a board is used by one session at a time, and by one process at a time; sessions
// of one process share the board of a description while one of them is open.
#ifndef RUNCORREL_BOARD_H
#define RUNCORREL_BOARD_H

#include "kivo2oci.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The most flash a board holds, all its flash devices together.  What a run may program is
// bounded by it: the memory image reader (memarea.h) refuses input that holds more data.
constexpr std::uint64_t RUNCORREL_MAX_BOARD_FLASH_BYTES = std::uint64_t(256) << 20;

struct RUNCORREL_TIMINGS
{
    std::uint64_t access_us = 10;            // each link call that reaches the target
    std::uint64_t word_us = 1;               // each 32-bit word moved over the link
    std::uint64_t command_us = 100;          // a monitor command's run time beside its flash waits
    std::uint64_t loops_per_second = 1000000;  // the processor's wait loops
};

// What every flash model shares.
struct RUNCORREL_FLASH_TIMING
{
    std::uint64_t program_us = 20;   // one program operation (a bus word, a buffer, a page)
    std::uint64_t erase_us = 5000;   // one block, sector or page
    bool never_finishes = false;     // busy for ever from its first program or erase
};

// A CFI parallel NOR flash: one part of `part_bits` on a bus of the same width, or two x16
// parts side by side on a 32-bit bus (`paired_x16`).  Sizes are those of one part.
struct RUNCORREL_CFI
{
    int part_bits = 16;                  // 8, 16 or 32
    bool paired_x16 = false;
    int command_set = 2;                 // 1 or 2
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;  // (count, bytes) from the bottom
    std::uint32_t write_buffer_bytes = 0;  // set 2 buffer programming; 0 = none
    std::uint32_t manufacturer = 0x01;
    std::uint32_t device = 0x227E;
    // Query table by table offset (the letters QRY at 0x10); it answers in query mode, and its
    // bytes from the primary table address (0x15) hold the extended table.  Empty: the part has
    // no query mode.  runcorrel_test_cfi_table makes one from the fields above.
    std::vector<std::uint8_t> query;
    std::vector<unsigned> locked_blocks;   // set 1: blocks whose lock bit is set at power-up
    RUNCORREL_FLASH_TIMING timing;
};

// A serial NOR flash behind either SPI controller.
struct RUNCORREL_SERIAL_FLASH
{
    std::uint32_t identifier = 0x202015;  // answer to 0x9F, first byte highest; 0xFFFFFF = none
    std::uint8_t signature = 0x14;        // answer to 0xAB
    std::uint32_t sector_bytes = 65536;
    std::uint32_t sector_count = 32;
    RUNCORREL_FLASH_TIMING timing;
};

// On-chip flash: sectors UFM1, UFM0, CFM2, CFM1, CFM0 laid out in that order from the start of
// the memory window; a sector of 0 bytes is absent.
struct RUNCORREL_ONCHIP
{
    std::uint32_t sector_bytes[5] = {65536, 65536, 131072, 131072, 131072};
    std::uint32_t page_bytes = 8192;
    unsigned read_only = 0;  // bit i: sector i is read-only or hidden (status bit 5 + i)
    RUNCORREL_FLASH_TIMING timing;
};

enum RUNCORREL_BOARD_KIND
{
    RUNCORREL_BOARD_RAM,
    RUNCORREL_BOARD_SYSID,
    RUNCORREL_BOARD_CFI,
    RUNCORREL_BOARD_ZPDS,
    RUNCORREL_BOARD_ZPDQ,
    RUNCORREL_BOARD_ONCHIP
};

// One device of a board.  `base` is the RAM, System ID or CFI base, the older SPI controller's
// registers, or the CSR of the newer controllers, whose flash lies at `window`.
struct RUNCORREL_BOARD_DEVICE
{
    RUNCORREL_BOARD_KIND kind = RUNCORREL_BOARD_RAM;
    std::string name;
    std::uint32_t base = 0;
    std::uint32_t window = 0;
    std::uint32_t bytes = 0;            // RAM
    std::uint32_t id = 0;               // System ID
    std::uint32_t timestamp = 0;
    unsigned select_bits = 1;           // older SPI controller
    RUNCORREL_CFI cfi;
    RUNCORREL_SERIAL_FLASH serial;
    RUNCORREL_ONCHIP onchip;
};

struct RUNCORREL_BOARD
{
    bool big_endian = false;
    int log2_dwidth = 5;
    std::uint32_t reset_vector = 0;
    int device_index = 1;
    int instance = 0;
    std::vector<std::uint32_t> chain;
    RUNCORREL_TIMINGS timings;
    unsigned stall_command = 0;
    unsigned interrupt_at_operation = 0;
    std::vector<RUNCORREL_BOARD_DEVICE> devices;
};

// Reads a description text (see above).  True with `board` filled; false with `error` naming the
// line and what is wrong ("line 3: ...").  Nothing is posted.
RUNCORREL_EXPORT bool runcorrel_parse_board(const char* text, std::size_t length, RUNCORREL_BOARD& board,
                                            std::string& error);

// The bytes of each flash device of the board, in description order.
RUNCORREL_EXPORT std::vector<std::uint64_t> runcorrel_board_flash_sizes(const RUNCORREL_BOARD& board);

#endif
