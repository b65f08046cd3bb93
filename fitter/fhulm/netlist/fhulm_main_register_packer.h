// The family's hooks into the fitter library's register packing.
//
// FHULM_REGISTER_PACKER_OP_INTERFACE creates the family's packers for the framework's packing
// passes (an I/O register packer with the family's two atom utilities, a plain RAM register
// packer, a MAC register packer with the family's port rules) and deletes them again; it also
// estimates the delay of a connection between two atoms, which doubles as the family's rule of
// which atoms may drive which: a connection the family cannot have is an internal error.
//
// The family's I/O atoms hold no registers (every register operation on one is an internal
// error); its logic-cell register has no synchronous load the packer can keep, so
// create_sload_mux moves sload, sdata and data into a new logic cell in front of it.
#pragma once

#include <vector>

#include "fsac_register_packer.h"

class FHULM_IO_RP_HULM_IO_ATOM_UTIL : public FSAC_IO_RP_IO_ATOM_UTIL
{
public:
    CDB_ATOM_TYPE get_io_pad_atom_type() const override;
    bool io_atom_has_registers() const override;
    bool is_bigger_device() const override;
    bool get_io_atom_option(const CDB_ATOM_NODE* atom) const override;
    int get_reset_mode(const CDB_ATOM_NODE* atom, int register_type) const override;
    int get_synch_reset_mode(const CDB_ATOM_NODE* atom, int register_type) const override;
    int get_power_up_state(const CDB_ATOM_NODE* atom, int register_type) const override;
    void get_buried_port_and_literal_index_for_register_type(int register_type, DB_INPUT_PORT_TYPE& port,
                                                             int& literal) const override;
    void set_reset_mode(CDB_ATOM_NODE* atom, int register_type, int mode) override;
    void set_synch_reset_mode(CDB_ATOM_NODE* atom, int register_type, int mode) override;
    void set_power_up_state(CDB_ATOM_NODE* atom, int register_type, int state) override;
    bool add_register(CDB_ATOM_NODE* io_atom, CDB_ATOM_NODE* reg, int register_type) override;
    void set_register_mode(CDB_ATOM_NODE* atom, int register_type, int mode) override;
};

class FHULM_IO_RP_LCELL_ATOM_UTIL : public FSAC_IO_RP_LCELL_ATOM_UTIL
{
public:
    explicit FHULM_IO_RP_LCELL_ATOM_UTIL(FITCC_ENV* env) : m_env(env) {}

    bool is_lab_register(const CDB_ATOM_NODE* atom) const override;
    bool check_register_type(const CDB_ATOM_NODE* atom, int register_type) const override;
    bool register_needs_lcell_for_packing(const CDB_ATOM_NODE* atom) const override;
    bool is_lut_data_input(const CDB_ATOM_ITERM* iterm) const override;
    CDB_ATOM_NODE* create_lcell_atom() override;
    bool feeds_register_data(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm) const override;
    bool get_register_data_port(const CDB_ATOM_NODE* atom, bool* flag, DB_INPUT_PORT_TYPE* port) const override;
    bool is_sload_tied_high(const CDB_ATOM_NODE* atom) const override;
    void process_inverted_lut_inputs(CDB_ATOM_NODE* atom) override;
    bool remove_register_from_input_side(CDB_ATOM_NODE* reg) override;
    bool remove_register_from_output_side(CDB_ATOM_NODE* reg) override;
    bool is_inverter_lut(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE* port) const override;
    void invert_lut_input(CDB_ATOM_NODE* atom, int lut_input) override;
    CDB_ATOM_NODE* create_sload_mux(CDB_ATOM_NODE* reg) override;
    void register_packed(CDB_ATOM_NODE* reg) override;
    DEV_PHYS_IMPL_ENUM get_register_phys_impl() const override;

private:
    void set_moved_input_polarity(const CDB_ATOM_ITERM* source, CDB_ATOM_ITERM* dest) const;
    void clone_moved_input(const CDB_ATOM_ITERM* source, CDB_ATOM_ITERM* dest) const;

    FITCC_ENV* m_env;
};

class FHULM_IO_REGISTER_PACKER_OP : public FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP
{
public:
    FHULM_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design);
    ~FHULM_IO_REGISTER_PACKER_OP() override;
    bool allows_packing_despite_invalid_fast_io_assignments() override;
    int get_input_register_delay_setting() override;
    int get_output_register_delay_setting() override;

private:
    FSAC_IO_RP_IO_ATOM_UTIL* m_io_atom_util;
    FSAC_IO_RP_LCELL_ATOM_UTIL* m_lcell_atom_util;
    int m_input_register_delay_setting;
    int m_output_register_delay_setting;
};

class FHULM_MAC_REGISTER_PACKER_INTERFACE : public FSAC_FF_MAC_REGISTER_PACKER_INTERFACE
{
public:
    explicit FHULM_MAC_REGISTER_PACKER_INTERFACE(FITCC_ENV* env) : FSAC_FF_MAC_REGISTER_PACKER_INTERFACE(env) {}

    bool packs_input_registers() const override;
    bool packs_output_registers() const override;
    bool register_polarities_match(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* mac) const override;
    void get_packing_ports(std::vector<DB_INPUT_PORT_TYPE>& mult_inputs, std::vector<DB_INPUT_PORT_TYPE>& mac_out_inputs,
                           std::vector<DB_OUTPUT_PORT_TYPE>& mac_out_outputs) const override;
    bool packs_pipeline_registers() const override;
    bool packs_round_registers() const override;
    bool packs_saturate_registers() const override;
    bool packs_accumulator_registers() const override;
    bool build_scan_chains() override;
    bool allows_shared_clock_enable() const override;
    bool allows_shared_clear() const override;
    bool requires_dedicated_feeds() const override;
};

class FHULM_REGISTER_PACKER_OP_INTERFACE : public FSAC_FF_REGISTER_PACKER_OP_INTERFACE
{
public:
    FHULM_REGISTER_PACKER_OP_INTERFACE();
    ~FHULM_REGISTER_PACKER_OP_INTERFACE() override;

    FSAC_IO_REGISTER_PACKER_INTERFACE* create_io_register_packer_op(FITCC_ENV* env, FITCC_DESIGN* design) override;
    FSAC_FF_RAM_REGISTER_PACKER* create_ram_register_packer(FITCC_ENV* env) override;
    FSAC_FF_MAC_REGISTER_PACKER* create_mac_register_packer(FITCC_ENV* env) override;
    void delete_register_packers() override;
    // The estimated delay of the connection, in the packer's units; sets *dedicated (when
    // given) for the connections that have a dedicated path and never clears it.
    int estimate_connection_delay(const CDB_ATOM_OTERM* driver, const CDB_ATOM_ITERM* sink, bool* dedicated) override;
    void get_register_data_input_ports(std::vector<DB_INPUT_PORT_TYPE>& ports) override;

private:
    FHULM_IO_REGISTER_PACKER_OP* m_io_register_packer = nullptr;
    FSAC_FF_RAM_REGISTER_PACKER* m_ram_register_packer = nullptr;
    FSAC_FF_MAC_REGISTER_PACKER* m_mac_register_packer = nullptr;
    FHULM_MAC_REGISTER_PACKER_INTERFACE* m_mac_register_packer_interface = nullptr;
};
