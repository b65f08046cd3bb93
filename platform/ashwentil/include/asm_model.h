// The assembler framework: the models that take part in an assembler phase (ASM_MODEL), the
// setting objects of architecture groups (ASM_ARCH_GROUP), the statics through which the
// framework tells them about the compile (device, chip, databases, the current atom's indices),
// and the device-data proxy.
//
// A phase runs on one thread: the framework sets the statics, calls every model's beginning of
// phase, hands each atom to every model whose query_atom asks for atoms (the pin model first),
// then calls the end of phase of every model whose query_end_of_phase asks for it.  Models write
// their settings into the phase's ASMDB_SETTING_STREAMS.  Tests drive phases through
// ashwentil_test.h.
#pragma once

#include "asmdb.h"
#include "dstr_enums.h"
#include "fio.h"

#include <string>

#define ASHWENTIL_EXPORT __attribute__((visibility("default")))

class ASM_IO_ATOM_PROXY;
class ASM_RE_PROXY;
class ASMCC_CADDY_SHACK_BASE;
class ASMCC_CHIP_MODEL;
class ASMCC_NETLIST_FAQ;
class ASMIO_MODULAR_IO_PIN_MODEL;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_NODE;
class CGA_INTERFACE;
class CUT_ATOM_IO;
class DEV_BASIC_INFO;
class DEV_DEVICE;
class DEV_DIE_INFO;
class DEV_PAD_INFO;
class DEV_PKG_INFO;

// The device data of the compile.
class ASHWENTIL_EXPORT ASM_DDB_PROXY
{
public:
    // Each null when the device has no such information.
    explicit ASM_DDB_PROXY(const DEV_DEVICE* device, bool soc_device = false, int num_pia_lines_per_io = 0)
        : m_device(device), m_soc_device(soc_device), m_num_pia_lines_per_io(num_pia_lines_per_io)
    {
    }
    const DEV_BASIC_INFO* get_basic_info() const;
    const DEV_DIE_INFO* get_die_info() const;
    const DEV_PAD_INFO* get_pad_info() const;
    const DEV_PKG_INFO* get_pkg_info() const;
    // The device carries a hard processor system.
    bool is_soc_device() const { return m_soc_device; }
    // The number of core (PIA) lines that reach one I/O.
    int get_num_pia_lines_per_io() const { return m_num_pia_lines_per_io; }

private:
    const DEV_DEVICE* m_device;
    bool m_soc_device;
    int m_num_pia_lines_per_io;
};

// How the framework configures a pin.
enum ASM_IO_PIN_MODE_TYPE : int
{
    ASM_IO_PIN_MODE_INPUT = 0,
    ASM_IO_PIN_MODE_OUTPUT = 1,
    ASM_IO_PIN_MODE_TRISTATE_OUTPUT = 2,
    ASM_IO_PIN_MODE_OPEN_DRAIN = 3,
    ASM_IO_PIN_MODE_TRISTATE_OPEN_DRAIN = 4,
    ASM_IO_PIN_MODE_REG_TRISTATE_OUTPUT = 5,
    ASM_IO_PIN_MODE_REG_TRISTATE_OPEN_DRAIN = 6
};

// A participant of the assembler's phases.  The base bodies do nothing and the queries answer 0.
class ASHWENTIL_EXPORT ASM_MODEL
{
public:
    ASM_MODEL() = default;
    ASM_MODEL(const ASM_MODEL&) = default;
    ASM_MODEL& operator=(const ASM_MODEL&) = default;
    virtual ~ASM_MODEL();
    virtual void process_beginning_of_phase();
    virtual void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    virtual void process_routing_element(CDB_RE_NODE* re_node, ASMDB_SETTING_STREAMS& streams);
    virtual void process_end_of_phase(ASMDB_SETTING_STREAMS& streams);
    virtual int query_beginning_of_phase();
    virtual int query_atom();
    virtual int query_routing_element();
    virtual int query_end_of_phase();

    // Makes `model` the compile's pin model (s_modular_io_pin_model).
    static void register_modular_io_pin_model(ASMIO_MODULAR_IO_PIN_MODEL* model);
    // Whether the atom is a register (is_ff) implemented in `mode`; false for a null atom.
    static bool atom_is_a_ff_in_mode(const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM mode);

    // The compile.
    static DEV_FAMILY_ENUM s_base_family;
    static DEV_FAMILY_ENUM s_user_family;
    static const CDB_CHIP_DB_ENTRY* s_chip;
    static const ASM_DDB_PROXY* s_ddb_proxy;
    static const CGA_INTERFACE* s_cga_interface;
    static ASMIO_MODULAR_IO_PIN_MODEL* s_modular_io_pin_model;
    static const ASMDB_DIRT* s_dirt;
    static const ASMDB_DIE* s_die;
    static CUT_ATOM_IO* s_cut_io_util;
    static FIO_PATH s_project_path;
    static const ASM_RE_PROXY* s_re_proxy;
    static const ASMCC_CADDY_SHACK_BASE* s_caddy_shack;
    static const ASMCC_CHIP_MODEL* s_chip_model;
    static const ASMCC_NETLIST_FAQ* s_netlist_faq;  // null: no facts gathered
    static const ASM_IO_ATOM_PROXY* s_io_atom_proxy;

    // Where the current atom sits: its index in each kind of block, -1 where it has none.
    static long s_dqs_index;
    static long s_hio_index;
    static long s_hio_ddr_index;
    static long s_hio_ddr_clk_div_index;
    static long s_hack_io_index;
    static long s_vio_index;
    static long s_clk_index;
    static long s_clka_index;
    static long s_clkn_index;
    static long s_miio_index;
    static long s_jtag_pad_index;
    static long s_hsio_index;
    static long s_gpio_index;
    static long s_leveling_index;
    static long s_pd_index;
    static long s_phyclk_index;
    static long s_rx_index;
    static long s_tx_index;
    static long s_hc_index;
    static long s_io_clock_div_index;
};

// The setting object of one architecture group.  It keeps the group it was made for (not
// owned) and writes the group's settings for the I/Os of the group's block.
class ASHWENTIL_EXPORT ASM_ARCH_GROUP : public ASM_MODEL
{
public:
    explicit ASM_ARCH_GROUP(const ASMDB_ARCH_GROUP_BASE* group) : m_group(group) {}
    ~ASM_ARCH_GROUP() override;
    // The index that the framework resolves for the group: resolve_io_index_for_block().
    virtual long resolve_index();
    virtual ASMDB_ARCH_GROUP_BLOCK_TYPE get_block_type() const;

    const ASMDB_ARCH_GROUP_BASE* get_arch_group() const { return m_group; }

protected:
    // The current atom's I/O index in the group's block; -1 when the atom is not in one.
    long resolve_io_index_for_block() const;
    // The group's setting for I/O `index`: a plain value, or a value of a configuration
    // enumeration.  A negative index writes nothing (the streams record the refusal).
    void mux_select(long index, int value, ASMDB_SETTING_STREAMS& streams) const;
    void mux_select_cga_enum(long index, int value, ASMDB_SETTING_STREAMS& streams) const;

private:
    const ASMDB_ARCH_GROUP_BASE* m_group;
};

// The first run of decimal digits in `text`, or its last run (_at_end); 0 when the text has no
// digit or the run's value does not fit an int.
ASHWENTIL_EXPORT int asm_get_index_from_string(const std::string& text);
ASHWENTIL_EXPORT int asm_get_index_from_string_at_end(const std::string& text);
