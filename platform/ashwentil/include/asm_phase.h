// The assembler's phase over the atoms of a fitted design, for a caller that plays the suite's
// assembler (an end-to-end run, a benchmark, a tool) and for the tests alike.
//
// The caller's path, in order:
//  1. ASM_COMPILE_CONTEXT: the compile's statics of ASM_MODEL (families, chip entry, device
//     data, device information tree, die tables, ...); every object handed over stays the
//     caller's and must outlive the context's use of it.
//  2. The pin model of the assembler I/O library, made by the caller over the chip entry; it
//     registers itself as ASM_MODEL::s_modular_io_pin_model.
//  3. ASM_PHASE_RUNNER: the atoms in the order the phase takes them, each with where it sits;
//     add_atom_of_io reads that from the location of the atom's pad through the pin model.
//  4. run_arch_groups: one setting object per architecture group from the library's factory
//     (asmio_search_for_arch_groups), the pin model's phase and then the objects' phase, the
//     objects deleted; or run, one phase with setting objects the caller made.
// The settings land in the caller's ASMDB_SETTING_STREAMS (asmdb.h), which can write a dump.
//
// A fatal internal error of a setting object or of the pin model propagates out of run and
// run_arch_groups (MSG_FATAL_INTERNAL_ERROR) after the objects are deleted and the index
// statics cleared; user errors are posted as messages by the objects themselves.  One thread.
#pragma once

#include "asm_model.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Sets the statics of ASM_MODEL.  Construction resets every static (nulls, family 0, indices
// -1); so do reset() and the destructor.
class ASHWENTIL_EXPORT ASM_COMPILE_CONTEXT
{
public:
    ASM_COMPILE_CONTEXT();
    ~ASM_COMPILE_CONTEXT();
    ASM_COMPILE_CONTEXT(const ASM_COMPILE_CONTEXT&) = delete;
    ASM_COMPILE_CONTEXT& operator=(const ASM_COMPILE_CONTEXT&) = delete;

    static void reset();
    void set_families(DEV_FAMILY_ENUM base_family, DEV_FAMILY_ENUM user_family);
    void set_chip(const CDB_CHIP_DB_ENTRY* chip);
    // The device data (a proxy over `device`, kept by the context).
    void set_device(const DEV_DEVICE* device, bool soc_device = false);
    void set_cga_interface(const CGA_INTERFACE* cga);
    void set_dirt(const ASMDB_DIRT* dirt);
    void set_die(const ASMDB_DIE* die);
    void set_cut_io_util(CUT_ATOM_IO* util);
    void set_project_path(const FIO_PATH& path);
    // The device's number of PIA lines per I/O, for the proxy that set_device makes next.
    void set_num_pia_lines_per_io(int lines) { m_num_pia_lines_per_io = lines; }
    void set_re_proxy(const ASM_RE_PROXY* proxy);
    void set_caddy_shack(const ASMCC_CADDY_SHACK_BASE* caddy_shack);
    void set_chip_model(const ASMCC_CHIP_MODEL* chip_model);
    void set_netlist_faq(const ASMCC_NETLIST_FAQ* faq);
    void set_io_atom_proxy(const ASM_IO_ATOM_PROXY* proxy);

private:
    ASM_DDB_PROXY* m_proxy = nullptr;
    int m_num_pia_lines_per_io = 0;
};

// Where one atom sits: its index per block type.  at() also sets the index statics that the
// block type stands for (5 hio, 504 hio_ddr, 505 hio_ddr_clk_div, 509 hack_io, 6 vio, 60 clk
// and miio, 61 clka and clkn, 9 jtag_pad, 132 hsio and gpio, 52 dqs); leveling and pd are
// set directly, and so are the PHY-clock, LVDS receiver and transmitter, hard-clock and I/O
// clock-divider indices.
struct ASHWENTIL_EXPORT ASM_ATOM_PLACEMENT
{
    std::map<int, long> block_indices;
    long leveling_index = -1;
    long pd_index = -1;
    long phyclk_index = -1;
    long rx_index = -1;
    long tx_index = -1;
    long hc_index = -1;
    long io_clock_div_index = -1;
    ASM_ATOM_PLACEMENT& at(int block_type, long index)
    {
        block_indices[block_type] = index;
        return *this;
    }
};

// The factory of the assembler I/O library's entry (asmio_search_for_arch_groups).
using ASM_ARCH_GROUP_FACTORY = ASM_ARCH_GROUP* (*)(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY* chip,
                                                   const FIO_PATH* path);

// Runs one phase: beginning of phase for every model that asks for it; then per atom, in the
// order given, the index statics from the atom's placement (-1 for everything it leaves out),
// the pin model and each model in the order added, each when its query_atom asks; then the end
// of phase of the pin model and of each model that asks for it.  Models are not owned.
class ASHWENTIL_EXPORT ASM_PHASE_RUNNER
{
public:
    // The pin model of the phase; run_arch_groups takes ASM_MODEL::s_modular_io_pin_model
    // when none was set.
    void set_pin_model(ASM_MODEL* pin_model) { m_pin_model = pin_model; }
    void add_model(ASM_MODEL* model) { m_models.push_back(model); }
    // Atoms of the same placement in a row (the atoms of one I/O) share one copy of it; an atom
    // placed nowhere keeps none.
    void add_atom(CDB_ATOM_NODE* atom, const ASM_ATOM_PLACEMENT& placement = {});
    // Adds an atom of the I/O whose pad sits at `pad_location` (a device global id): placed at
    // the block type and io index of the first GID map of the registered pin model that holds
    // the location, and in the DQS group (block 52) whose advanced map holds it.  False, the
    // atom not added, without a registered pin model or for a location in no GID map.
    bool add_atom_of_io(CDB_ATOM_NODE* atom, std::uint32_t pad_location);
    std::size_t atom_count() const { return m_atoms.size(); }
    // Room for this many atoms in all (a caller that knows the count saves the regrowth).
    void reserve_atoms(std::size_t count) { m_atoms.reserve(count); }

    void run(ASMDB_SETTING_STREAMS& streams);

    // One setting object per group from `factory` (groups it has no class for are skipped and
    // counted in *skipped when given); then two phases over the atoms: the pin model's (the one
    // set, else the registered one), so that every I/O's usage is known, and then that of the
    // models already added and the objects, in that order.  Every object made is deleted and
    // the runner is left as it was.  The number of objects made.
    std::size_t run_arch_groups(ASM_ARCH_GROUP_FACTORY factory, const std::vector<ASMDB_ARCH_GROUP_BASE>& groups,
                                ASMDB_SETTING_STREAMS& streams, std::size_t* skipped = nullptr);

private:
    static constexpr std::uint32_t NOWHERE = 0xFFFFFFFFu;
    struct PLACED
    {
        CDB_ATOM_NODE* atom;
        std::uint32_t placement;  // into m_placements, NOWHERE for none
    };
    // A placement as the runner keeps it: its block indices a run of m_block_indices (in block
    // order), the other indices in place, so that a phase reads the placements in one sweep.
    struct KEPT_PLACEMENT
    {
        std::uint32_t first_block;
        std::uint32_t block_count;
        long leveling_index;
        long pd_index;
        long phyclk_index;
        long rx_index;
        long tx_index;
        long hc_index;
        long io_clock_div_index;
    };
    bool is_last_placement(const ASM_ATOM_PLACEMENT& placement) const;
    void place(std::uint32_t placement) const;

    ASM_MODEL* m_pin_model = nullptr;
    std::vector<ASM_MODEL*> m_models;
    std::vector<PLACED> m_atoms;
    std::vector<KEPT_PLACEMENT> m_placements;
    std::vector<std::pair<int, long>> m_block_indices;
};
