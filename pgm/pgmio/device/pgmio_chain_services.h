// What the chain element asks of the programming-file front end and the bitstream generator, as interfaces that those subsystems register: the file reader
// (PGMIO_DEVICE_FILE_READER::read_file), a stand-in for the bitstream converter's frame
// builders (PGMIO_F2P_ENGINE: frames and option fields of an element's device) and the HPS I/O
// segment file (PGMIO_HPS_IOCSR_WRITER).  Without a registered provider the file reader and
// the segment file are the library's own (pgmio_device_file_reader.h, pgmio_hps_iocsr_file.h)
// and the frame builders the converter's.  While a PGMIO_F2P_ENGINE is registered,
// every PGMIO_F2P built takes it for its frame builders and option fields and reads no
// geometry of its own.  Internal to the library; not exported.  Tests register doubles from the
// test folder.
//
// Threading: register before any element operation runs and withdraw after the last.
#pragma once

#include "fio.h"
#include "pgmio_f2p.h"
#include "pgmio_fbgen_proxy_export.h"
#include "pgmio_pcf_enums.h"
#include "pgmio_sensitivity_map.h"

#include <cstdint>
#include <string>
#include <vector>

class NPCF_DYN_DATA;
class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;
class PGMIO_BITFIELD;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class ZUR_UROICE;
enum NPCF_OB_DATA_TYPE : unsigned;


// ---- Programming-file reader
class PGMIO_FILE_READER_SOURCE
{
public:
    virtual ~PGMIO_FILE_READER_SOURCE() = default;
    // As PGMIO_DEVICE_FILE_READER::read_file.
    virtual bool read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image,
                           const ZUR_UROICE** device, const FIO_PATH& search_path, std::string* device_name,
                           bool reader_flag, PGMIO_SENSITIVITY_MAP** map, bool third_flag, PGMIO_PR_MASK** pr_mask,
                           bool short_missing_message, PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at) = 0;
};

class PGMIO_DEVICE_FILE_READER
{
public:
    // Reads the programming file at `path` (or beside `search_path`, then `found_at` tells
    // where).  True with a new image and the caller owns it and the maps asked for; false
    // after the reader's own message.
    static bool read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image,
                          const ZUR_UROICE** device, const FIO_PATH& search_path, std::string* device_name,
                          bool reader_flag, PGMIO_SENSITIVITY_MAP** map, bool third_flag, PGMIO_PR_MASK** pr_mask,
                          bool short_missing_message, PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at);
};

// ---- Bitstream generator
class PGMIO_F2P_ENGINE
{
public:
    virtual ~PGMIO_F2P_ENGINE() = default;
    // Appends the element's frames to its frame list, which exists.
    virtual void create_bitstream(const ZUR_UROICE* device, const std::string& name, bool create_pgm_bitstream,
                                  PGMIO_CONFIG_SCHEME mode, PGM_CHAIN_ELEMENT* element) = 0;
    // The option-bit description of the device's option data (its fields give bit indices
    // into the image's option register), or null when the device has none.
    virtual const NPCF_DYN_DATA* option_bit_fields(const ZUR_UROICE* device) = 0;
    // Writes `data` into the field of `kind` of an option frame; *n_bits the field's width.
    virtual bool modify_fbgen_option_frame(const ZUR_UROICE* device, PGMIO_BIT_VECTOR* frame, unsigned kind,
                                           unsigned char* data, unsigned n_bytes, std::uint32_t* n_bits) = 0;
    // The same on the raw bytes of an option frame that starts at `base`.
    virtual bool modify_fbgen_option_bytes(const ZUR_UROICE* device, unsigned char* base, unsigned kind,
                                           unsigned char* data, unsigned n_bytes, std::uint32_t* n_bits) = 0;
    // An option's value read from an option frame (0 when the frame does not hold it).
    virtual std::uint32_t get_option_data(const ZUR_UROICE* device, PGMIO_BIT_VECTOR* frame,
                                          PGMIO_PCF_OPTIONS_ENUM option) = 0;
    // An option's value from the device's constant records.
    virtual std::uint32_t get_pcf_option_value(const ZUR_UROICE* device, PGMIO_PCF_OPTIONS_ENUM option) = 0;
};

// ---- HPS I/O segment file
// One group of joined I/O configuration segments: its first segment's index in the device's
// segment table, its bits, its byte size padded to the alignment, the start bit of its first
// segment, the number of segments joined, and (size_bits + 7) / 8 bytes of bits.
struct HPS_IOCSR_INFO
{
    std::uint32_t index = 0;
    std::uint32_t size_bits = 0;
    std::uint32_t size_bytes = 0;
    std::uint32_t start_index = 0;
    std::uint32_t block_count = 0;
    std::vector<std::uint8_t> data;
};

class PGMIO_HPS_IOCSR_ENGINE
{
public:
    virtual ~PGMIO_HPS_IOCSR_ENGINE() = default;
    virtual bool write_file(const FIO_PATH& path, std::string device_name,
                            const std::vector<HPS_IOCSR_INFO*>& segments, std::uint32_t settings) = 0;
    virtual bool read_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** segments, std::string* device_name,
                           std::uint32_t* settings) = 0;
};

class PGMIO_HPS_IOCSR_WRITER
{
public:
    PGMIO_HPS_IOCSR_WRITER() = default;
    virtual ~PGMIO_HPS_IOCSR_WRITER() = default;
    bool write_file(const FIO_PATH& path, std::string device_name, const std::vector<HPS_IOCSR_INFO*>& segments,
                    std::uint32_t settings);
    bool read_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** segments, std::string* device_name,
                   std::uint32_t* settings);
};

// Each registers its provider (null withdraws it) and returns the one it replaces.
PGMIO_FILE_READER_SOURCE* pgmio_register_file_reader(PGMIO_FILE_READER_SOURCE* reader);
PGMIO_F2P_ENGINE* pgmio_register_f2p_engine(PGMIO_F2P_ENGINE* engine);
// The registered stand-in of the frame builders, or null.
PGMIO_F2P_ENGINE* pgmio_f2p_engine();
PGMIO_HPS_IOCSR_ENGINE* pgmio_register_hps_iocsr_engine(PGMIO_HPS_IOCSR_ENGINE* engine);
