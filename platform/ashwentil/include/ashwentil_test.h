// Test interface of the assembler framework: setting the compile's statics, and running a
// phase over atoms placed by the test.  Not for library code.
#pragma once

#include "asm_model.h"
#include "asmcc.h"

#include <map>
#include <vector>

// Sets the statics of ASM_MODEL; every object handed over stays the caller's and must live
// as long as it is set.  Construction resets every static (nulls, family 0, indices -1);
// so does reset() and the destructor.
class ASHWENTIL_EXPORT ASM_TEST_CONTEXT
{
public:
    ASM_TEST_CONTEXT();
    ~ASM_TEST_CONTEXT();
    ASM_TEST_CONTEXT(const ASM_TEST_CONTEXT&) = delete;
    ASM_TEST_CONTEXT& operator=(const ASM_TEST_CONTEXT&) = delete;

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

// A placement of atoms at positions (block type, index).
class ASHWENTIL_EXPORT ASM_TEST_CADDY_SHACK : public ASMCC_CADDY_SHACK_BASE
{
public:
    void place(int block_type, long index, CDB_ATOM_NODE* atom)
    {
        place_atom(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type), index, atom);
    }
};

// A chip model filled by the test.
class ASHWENTIL_EXPORT ASM_TEST_CHIP_MODEL : public ASMCC_CHIP_MODEL
{
public:
    void enclose(unsigned gid, int element, int container_gid)
    {
        set_enclosing_element(gid, static_cast<DEV_ELEMENT_ENUM>(element), container_gid);
    }
    void conversion(int from, int to, long index, long value)
    {
        set_conversion(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(from), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(to),
                       index, value);
    }
};

// Where one atom sits: its index per block type.  at() also sets the index statics that the
// block type stands for (5 hio, 504 hio_ddr, 505 hio_ddr_clk_div, 509 hack_io, 6 vio, 60 clk
// and miio, 61 clka and clkn, 9 jtag_pad, 132 hsio and gpio, 52 dqs); leveling and pd are
// set directly, and so are the PHY-clock, LVDS receiver and transmitter, hard-clock and I/O
// clock-divider indices.
struct ASHWENTIL_EXPORT ASM_TEST_PLACEMENT
{
    std::map<int, long> block_indices;
    long leveling_index = -1;
    long pd_index = -1;
    long phyclk_index = -1;
    long rx_index = -1;
    long tx_index = -1;
    long hc_index = -1;
    long io_clock_div_index = -1;
    ASM_TEST_PLACEMENT& at(int block_type, long index)
    {
        block_indices[block_type] = index;
        return *this;
    }
};

// Runs one phase: beginning of phase for every model that asks for it; then per atom, in the
// order given, the index statics from the atom's placement (-1 for everything it leaves out),
// the pin model and each model in the order added, each when its query_atom asks; then the end
// of phase of the pin model and of each model that asks for it.  The pin model is the one the
// compile registered (ASM_MODEL::s_modular_io_pin_model), handed over as a model.  Models are
// not owned.
class ASHWENTIL_EXPORT ASM_TEST_PHASE_RUNNER
{
public:
    void set_pin_model(ASM_MODEL* pin_model) { m_pin_model = pin_model; }
    void add_model(ASM_MODEL* model) { m_models.push_back(model); }
    void add_atom(CDB_ATOM_NODE* atom, const ASM_TEST_PLACEMENT& placement = {})
    {
        m_atoms.push_back({atom, placement});
    }
    void run(ASMDB_SETTING_STREAMS& streams);

private:
    struct PLACED
    {
        CDB_ATOM_NODE* atom;
        ASM_TEST_PLACEMENT placement;
    };
    ASM_MODEL* m_pin_model = nullptr;
    std::vector<ASM_MODEL*> m_models;
    std::vector<PLACED> m_atoms;
};
