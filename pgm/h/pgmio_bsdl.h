// Reads the few statements of a boundary-scan description (BSDL) file that the programmer
// needs to drive an unknown device in a JTAG chain: the entity name, the instruction register
// length and the 32-bit IDCODE with its don't-care bits.  It is no BSDL parser: it scans
// upper-cased, trimmed lines for key words and ignores everything else.  When the name and the
// length are found, the device is defined to the JTAG server and added to the device catalogue
// as a user device.
//
// The file is outside input: lines of any length are read, a statement in another form is
// not recognised, and a file that cannot be opened reads as empty.  One thread at a time; the
// catalogue's user devices and the JTAG server change as side effects.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>

class FIO_PATH;

// Results of PGMIO_BSDL::parsing_bsdl.
enum PGMIO_BSDL_RESULT : unsigned
{
    PGMIO_BSDL_ADDED = 0,          // added, or "MULTIPLE" defined again
    PGMIO_BSDL_NAME_TAKEN = 1,     // a maker device, or a user device of that name exists
    PGMIO_BSDL_BAD_IR_LENGTH = 2,  // outside 2 to 255
    PGMIO_BSDL_INCOMPLETE = 3,     // no entity name or no instruction length
    PGMIO_BSDL_SERVER_ERROR = 4    // the JTAG server refused the device (get_jsrv_error)
};

class VESSICK_EXPORT PGMIO_BSDL
{
public:
    PGMIO_BSDL() = default;
    PGMIO_BSDL(const PGMIO_BSDL&) = default;
    PGMIO_BSDL& operator=(const PGMIO_BSDL&) = default;
    virtual ~PGMIO_BSDL() = default;

    // Reads the file and, when the name and the length were found, adds the device; answers
    // the result.  The name and the length of an earlier reading stay until replaced.
    unsigned parsing_bsdl(const FIO_PATH& path);
    // Checks and adds the device found; sets the result and the server's error code.
    void bsdl_add_device_database();

    std::uint32_t get_IR_length() const { return m_ir_length; }
    std::uint32_t get_JTAG_ID() const { return m_jtag_id; }
    // The care mask: 1 for every IDCODE bit that the file fixes.
    std::uint32_t get_Mask() const { return m_mask; }
    std::uint32_t get_jsrv_error() const { return m_jsrv_error; }
    bool get_allow_none() const { return m_allow_none; }
    std::string get_device_name() const { return m_device_name; }

private:
    void read_entity(const std::string& line);
    void read_ir_length(const std::string& line);
    // Reads the IDCODE statement that begins at `line`, taking further lines from `in`.
    template <class STREAM>
    void read_idcode(const std::string& line, STREAM& in);

    std::string m_device_name;
    std::uint32_t m_ir_length = 0;
    std::uint32_t m_jtag_id = 0;
    std::uint32_t m_mask = 0xFFFFFFFFu;
    std::uint32_t m_jsrv_error = 0;
    std::uint32_t m_result = 0;
    bool m_found_entity = false;
    bool m_found_ir_length = false;
    bool m_found_idcode = false;
    bool m_allow_none = true;
};

// Whether the name is a device of the maker's catalogue, or one of the on-chip flash blocks
// "UFM" and "CFM".
VESSICK_EXPORT bool pgmio_is_dovrel_device_name(const std::string& name);
