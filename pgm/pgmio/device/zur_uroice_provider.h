// The catalogue behind ZUR_UROICE_INDEX::lookup_device, as an interface that a provider
// registers: the device catalogue registers its own when it is loaded, and tests register a
// scripted one.  Internal to the library; not exported.
//
// Threading: register the provider before any lookup runs and withdraw it after the last;
// lookups read the registered provider without locking.
#pragma once

#include "pgmio_jtag_info.h"
#include "zur_uroice.h"

#include <cstdint>
#include <string>

class ZUR_UROICE_PROVIDER
{
public:
    virtual ~ZUR_UROICE_PROVIDER() = default;

    // As ZUR_UROICE_INDEX::lookup_device: the device of a catalogue or ordering name, or null;
    // *is_nand, when given, only ever set to true.
    virtual const ZUR_UROICE* lookup_device(const std::string& name, bool* is_nand) const = 0;
};

// Registers the provider that answers the lookups (null withdraws it); the provider stays
// owned by the caller and must outlive its registration.  Returns the one it replaces.
const ZUR_UROICE_PROVIDER* zur_uroice_register_provider(const ZUR_UROICE_PROVIDER* provider);

// How providers make their devices: a new device that the caller owns, with every field as
// the private constructor of ZUR_UROICE describes it.
struct ZUR_UROICE_FACTORY
{
    static ZUR_UROICE* create_device(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM family,
                                     DEV_FAMILY_ENUM user_family, DEV_PKG_ENUM pkg, std::uint32_t n_pins,
                                     const std::string& pcf, const std::string& family_pcf, bool microprocessor,
                                     bool hidden, bool hidden_no_pof, bool dovrel_provided, bool fbgen_flow,
                                     const PGMIO_DEVICE_INFO* info, std::uint16_t pof_id,
                                     std::uint16_t family_variant, std::uint8_t part_traits,
                                     std::uint32_t device_traits, std::uint16_t family_traits)
    {
        return new ZUR_UROICE(name, die, family, user_family, pkg, n_pins, pcf, family_pcf, microprocessor, hidden,
                              hidden_no_pof, dovrel_provided, fbgen_flow, info, pof_id, family_variant, part_traits,
                              device_traits, family_traits);
    }
    // Gives a made device a software ID of its own (read by get_swid before the constant sets).
    static void add_swid(ZUR_UROICE* device, std::uint32_t swid) { device->add_swid(swid); }
    // Gives a made device its JTAG description (taken; null removes it).
    static void set_jtag_info(ZUR_UROICE* device, PGM_JTAG_INFO* jtag_info)
    {
        delete device->m_jtag_info;
        device->m_jtag_info = jtag_info;
    }
};
