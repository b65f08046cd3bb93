// widmorel: the suite's programming-algorithm library.  For a device of a JTAG chain it
// answers which operation keys apply, how long the device's data register is, and creates
// algorithm objects that write a device's programming algorithm as a JAM 2.0 procedure body
// (API type 1) or as SVF vectors for the whole chain (API type 2).
//
// The library keeps a process-wide registry of short JAM identifiers (PGMALGO_DYN_JSTR);
// one file is generated at a time.  What the answers are is set through widmorel_test.h.
#pragma once

#include "dstr_enums_fwd.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#define WIDMOREL_EXPORT __attribute__((visibility("default")))

enum PGMALGO_ENGINE_TYPE : int
{
    PGMALGO_ENGINE_SDM = 0,
    PGMALGO_ENGINE_JTAG = 1,
    PGMALGO_ENGINE_QSPI = 2,
    PGMALGO_ENGINE_TEST = 3
};

enum PGMALGO_API_TYPE : int
{
    PGMALGO_API_JAM = 1,
    PGMALGO_API_SVF = 2
};

class JSRV_CHAIN;

class WIDMOREL_EXPORT PGMALGO_JTAG_INFO
{
public:
    PGMALGO_JTAG_INFO() = default;
    void add_idcode(std::uint32_t idcode, std::uint32_t mask, bool front);

    std::uint32_t m_ir_length = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_idcodes;
};

class WIDMOREL_EXPORT PGMALGO_ELEMENT
{
public:
    PGMALGO_ELEMENT(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, PGMALGO_JTAG_INFO info, unsigned long position,
                    unsigned long reserved, unsigned char* reserved_data);
    virtual ~PGMALGO_ELEMENT();
    PGMALGO_ELEMENT(const PGMALGO_ELEMENT&) = delete;
    PGMALGO_ELEMENT& operator=(const PGMALGO_ELEMENT&) = delete;

    std::map<std::string, PGMALGO_ENGINE_TYPE>& get_engine_key_to_type_map() { return m_keys; }
    const std::map<std::string, PGMALGO_ENGINE_TYPE>& get_engine_key_to_type_map() const { return m_keys; }
    // The device's data-register length in bits.
    unsigned long get_n_dr_bits() const;

    DEV_FAMILY_ENUM m_family;
    DEV_DEVICE_ENUM m_device;
    PGMALGO_JTAG_INFO m_jtag_info;
    std::uint32_t m_position;
    std::uint32_t m_db_flags = 0;              // filled in by the caller
    const unsigned char* m_bitstream = nullptr;  // not owned
    std::uint32_t m_bitstream_bytes = 0;
    std::uint32_t m_device_word = 0;           // the device's kind, as the library numbers it

private:
    std::map<std::string, PGMALGO_ENGINE_TYPE> m_keys;
};

struct PGMALGO_DB_INFO
{
    std::uint32_t m_flags = 0;  // bit 31: no bitstream needed; bit 30: needs the configuration bitstream
};

class WIDMOREL_EXPORT PGMALGO_INFO
{
public:
    virtual ~PGMALGO_INFO();
    std::string get_object_name() const { return m_object_name; }
    std::string get_object_jstr() const { return m_object_jstr; }
    std::string get_action_name() const { return m_action_name; }

protected:
    std::string m_object_name;
    std::string m_object_jstr;
    std::string m_action_name;
};

class WIDMOREL_EXPORT PGMALGO : public PGMALGO_INFO
{
public:
    ~PGMALGO() override;
    // Writes the algorithm to the stream given at creation; false when it cannot.
    virtual bool generate() = 0;

    // Adds the keys of engine type `type` for the operations in `mask`; each begins with
    // `prefix`.
    static void gen_operation_keys(unsigned mask, std::string prefix, PGMALGO_ENGINE_TYPE type,
                                   std::map<std::string, PGMALGO_ENGINE_TYPE>* keys);
    static PGMALGO_DB_INFO get_algo_db_info(std::string key);
    // An emulation bitstream (the caller owns *data, from new[]), or null and 0.
    static void create_emu_bitstream(unsigned char** data, unsigned long* length);
    // The object for `key` and chain element `index`, owned by the caller; null when the key
    // has no algorithm.  The chain pointer is handed on to the caller's hook unchanged.
    static PGMALGO* create_algo_object(std::string key, std::vector<PGMALGO_ELEMENT*>* chain, unsigned long index,
                                       JSRV_CHAIN* jsrv, PGMALGO_ENGINE_TYPE type, PGMALGO_API_TYPE api,
                                       void (*progress)(unsigned), bool* cancel, long value, std::ostream* out);
};

class WIDMOREL_EXPORT PGMALGO_STRING
{
public:
    static std::string get_engine_type_name(PGMALGO_ENGINE_TYPE type);
};

// Short JAM identifiers of generated names: one per name, "U1", "U2", ... in order of
// registration.
class WIDMOREL_EXPORT PGMALGO_DYN_JSTR
{
public:
    static PGMALGO_DYN_JSTR& get_instance();
    void clear_jstr();
    std::string register_jstr(std::string name, bool, bool);
    // The short name of a registered name; empty when it is not registered.
    std::string find_jstr(std::string name, bool) const;

private:
    std::map<std::string, std::string> m_names;
};
