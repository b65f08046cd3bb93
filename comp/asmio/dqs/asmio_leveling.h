// The setting classes of the leveling groups: which clock a leveling delay chain selects,
// whether it is enabled, powered or inverted, which PLL output feeds it, duty-cycle correction,
// the two-to-one PHY-clock multiplexers, and the register-bypass bit of output-enable paths.
//
// The generic MIO factory creates the classes without JEBROV in their names (every base family
// but 8), the base-family-8 MIO factory the JEBROV classes, ASMIO_MIO_LEVELING_CLK_ENA and
// ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT; both create ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK.  Each
// process_atom looks at one atom (a leveling delay chain, the atom driving a PHY clock buffer,
// an LVDS receiver, transmitter or deserializer) and writes what its rule names; no state is
// kept between atoms.  Routing walks stop at a missing element with the fatal internal error
// of their step, and at an element met twice with the fatal "routing loop".
#pragma once

#include "asm_model.h"
#include "cdb_atom_netlist.h"

#include <string>

class ASM_DDB_PROXY;
class CDB_RE_OBJECT;

// The intermediate base of the leveling classes, with the operations they share.
class ASMIO_LEVELING_DELAY_ARCH_GROUP : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_LEVELING_DELAY_ARCH_GROUP(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    ~ASMIO_LEVELING_DELAY_ARCH_GROUP() override;

protected:
    // The group index (0 to 3) that a leveling delay chain's clock source belongs to, by the
    // base-family-8 rule and by the generic rule; another source is fatal.
    static int get_jebrov_clock_source_index(const CDB_ATOM_NODE* atom);
    static int get_clock_source_index(const CDB_ATOM_NODE* atom);
    // The atom driving input (port, port_index); null for an absent, unconnected or tied input.
    static CDB_ATOM_NODE* get_leveling_source_atom(const CDB_ATOM_NODE* atom, int port, int port_index);
    // Whether the source is a PHY-clock kind of atom (true) or a core kind (false).
    static bool is_jebrov_phy_clock_source(const CDB_ATOM_NODE* source);
    static bool is_phy_clock_source(const CDB_ATOM_NODE* source);
    // The internal index of the second leveling delay chain of an HPS location; -1 when none.
    static int get_hps_duplicate_leveling_index(unsigned location_id, const ASM_DDB_PROXY* ddb);
    // Whether a routing element named `name` (in its line name) lies below `re_oterm`; `gid` and
    // `index` receive the element's global id and the index in its line name.
    static bool find_named_re_in_fanout(const CDB_RE_OBJECT* re_oterm, const char* name, int& gid, int& index);
    // Whether the routing behind input (port, 0) passes an FFPLL element: its block index, the
    // index in its line name and the internal index of the leveling delay chain it belongs to.
    static bool find_ffpll_on_input_path(const CDB_ATOM_NODE* atom, int port, int& block_index, int& name_index,
                                         int& chain_index);
    // The index in the line name of the FFPLL element behind the clock input (or of the last
    // element named on the way).
    static int ffpll_index(const CDB_ATOM_NODE* atom);
    // The LVDS clock step: for the receiver, transmitter and deserializer clock inputs whose
    // FFPLL lies in this group, writes `value` (or, when `name_index_value`, the FFPLL's name
    // index) at the FFPLL's leveling delay chain.
    void write_lvds_clock_step(const CDB_ATOM_NODE* atom, bool jebrov_user_family, int value, bool name_index_value,
                               ASMDB_SETTING_STREAMS& streams) const;
    int group_index() const;
};

#define ASMIO_LEVELING_CLASS(NAME, BASE)                                                 \
    class NAME : public BASE                                                             \
    {                                                                                    \
    public:                                                                              \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group) : BASE(group) {}               \
        ~NAME() override;                                                                \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                          \
    };

#define ASMIO_LEVELING_FLAG_CLASS(NAME)                                                  \
    class NAME : public ASMIO_LEVELING_DELAY_ARCH_GROUP                                  \
    {                                                                                    \
    public:                                                                              \
        NAME(const ASMDB_ARCH_GROUP_BASE* group, bool is_jebrov_user_family)             \
            : ASMIO_LEVELING_DELAY_ARCH_GROUP(group), m_is_jebrov_user_family(is_jebrov_user_family) \
        {                                                                                \
        }                                                                                \
        ~NAME() override;                                                                \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                          \
        bool is_jebrov_user_family() const { return m_is_jebrov_user_family; }           \
                                                                                         \
    private:                                                                             \
        bool m_is_jebrov_user_family;                                                    \
    };

// Generic classes.
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_CO, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_PHYCLK_2X1_MUX, ASM_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK, ASM_ARCH_GROUP)

// Base-family-8 classes.
ASMIO_LEVELING_CLASS(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_CLASS(ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT, ASMIO_LEVELING_DELAY_ARCH_GROUP)
ASMIO_LEVELING_FLAG_CLASS(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL)
ASMIO_LEVELING_FLAG_CLASS(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL)
ASMIO_LEVELING_FLAG_CLASS(ASMIO_MIO_LEVELING_CLK_ENA)

#undef ASMIO_LEVELING_CLASS
#undef ASMIO_LEVELING_FLAG_CLASS
