// One programmable part that the programming code can name: an FPGA or CPLD of the
// catalogue, a configuration device, a flash memory, an active-serial placeholder or a
// user-defined device.  A device is made only by the device catalogue, completed there
// (JTAG description, constant container, SWIDs) and then only read; it is not copyable.
//
// Every catalogue device has a JTAG description and a device-information record; its
// constant container fills itself on the first question (pgm_pcf_container.h).  One thread
// at a time.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class PGM_BIT_ARRAY;
class PGM_JTAG_INFO;
class PGM_PCF_CONTAINER;
class PGMIO_DEVICE_INFO;
enum PGM_INSTR_NAME : int;
enum PGMIO_CONFIG_SCHEME : int;

class VESSICK_EXPORT ZUR_UROICE
{
public:
    ~ZUR_UROICE();

    const std::string& get_name() const { return m_name; }
    DEV_DEVICE_ENUM get_die_type() const { return m_die; }
    // The programming family: decides the handling of the device's constants.
    DEV_FAMILY_ENUM get_family_type() const { return m_family; }
    // The family as the user sees it.
    DEV_FAMILY_ENUM get_user_family_type() const { return m_user_family; }
    DEV_PKG_ENUM get_pkg_type() const { return m_pkg; }
    std::uint32_t get_n_pins() const { return m_n_pins; }
    const std::string& get_pcf() const { return m_pcf; }
    const std::string& get_family_pcf() const { return m_family_pcf; }
    bool get_fbgen_flow() const { return m_fbgen_flow; }
    bool is_microprocessor() const { return m_microprocessor; }
    bool is_dovrel_provided() const { return m_dovrel_provided; }
    std::uint16_t get_pof_id() const { return m_pof_id; }
    std::uint16_t get_family_variant() const { return m_family_variant; }
    const PGMIO_DEVICE_INFO* get_info() const { return m_info; }
    PGM_PCF_CONTAINER* get_pcf_info() const { return m_pcf_info; }
    PGM_JTAG_INFO* jtag_info() const { return m_jtag_info; }
    std::size_t get_n_swids() const { return m_swids.size(); }
    // The SWID at `index` (below get_n_swids() when the device has SWIDs); without SWIDs the
    // default SWID of the first constant set's F2P record, and 0 when there is none to give: a
    // frame-generator device, a device without constant set (get_pcf() "NONE") or one whose set
    // has no F2P record (CPLDs, configuration devices).
    std::uint32_t get_swid(std::size_t index) const;
    unsigned ir_length() const;

    // Hidden, or hidden because no part of the device can have a POF.
    bool is_hidden() const;
    // Whether no part of the device can have a POF; answered once by the catalogue.
    bool is_dev_no_pof() const;
    // The instruction-register code of an instruction: from the JTAG description for a user
    // device, else from the first constant set's JTAG constants. A maker device without them
    // (constant set "NONE", or a first set whose get_jtag_constants() is null, such as the
    // serial configuration devices) knows BYPASS (0) alone: asking it another instruction is a
    // fatal internal error.
    const PGM_BIT_ARRAY* instr(PGM_INSTR_NAME name) const;
    // Whether the device supports a configuration scheme: bit `scheme` of the first constant
    // set's programming-mode mask; false for user devices and devices without constant set.
    bool is_config_scheme_supported(PGMIO_CONFIG_SCHEME scheme) const;

    // The trait bits of the part, the device and the family; a trait that no bit stands
    // for, or the value 0, is false.
    bool test_part_trait(DEV_PART_TRAIT_ENUM trait) const;
    bool test_device_trait(DEV_DEVICE_TRAIT_ENUM trait) const;
    bool test_family_trait(DEV_FAMILY_TRAIT_ENUM trait) const;

private:
    // The catalogue's store, and the factory through which catalogue providers make devices.
    friend class ZUR_UROICE_INDEX_STORE;
    friend struct ZUR_UROICE_FACTORY;

    // Copies every argument but the device information, which the device takes over and frees;
    // the JTAG description and the constant container start null and the SWID list empty.  A
    // null device information is a non-fatal internal error.
    ZUR_UROICE(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM family, DEV_FAMILY_ENUM user_family,
               DEV_PKG_ENUM pkg, std::uint32_t n_pins, const std::string& pcf, const std::string& family_pcf,
               bool microprocessor, bool hidden, bool hidden_no_pof, bool dovrel_provided, bool fbgen_flow,
               const PGMIO_DEVICE_INFO* info, std::uint16_t pof_id, std::uint16_t family_variant,
               std::uint8_t part_traits, std::uint32_t device_traits, std::uint16_t family_traits);
    ZUR_UROICE(const ZUR_UROICE&);
    ZUR_UROICE& operator=(const ZUR_UROICE&);

    void add_swid(std::uint32_t swid) { m_swids.push_back(swid); }
    void add_front_swid(std::uint32_t swid) { m_swids.insert(m_swids.begin(), swid); }

    std::string m_name;
    DEV_DEVICE_ENUM m_die;
    DEV_FAMILY_ENUM m_family;
    DEV_FAMILY_ENUM m_user_family;
    DEV_PKG_ENUM m_pkg;
    std::uint32_t m_n_pins;
    std::string m_pcf;
    std::string m_family_pcf;
    bool m_fbgen_flow;
    bool m_microprocessor;
    bool m_hidden;
    bool m_hidden_no_pof;
    bool m_dovrel_provided;
    std::uint8_t m_part_traits;
    std::uint32_t m_device_traits;
    std::uint16_t m_family_traits;
    std::uint16_t m_pof_id;
    std::uint16_t m_family_variant;
    PGM_JTAG_INFO* m_jtag_info;
    PGM_PCF_CONTAINER* m_pcf_info;
    std::vector<std::uint32_t> m_swids;
    const PGMIO_DEVICE_INFO* m_info;
};
