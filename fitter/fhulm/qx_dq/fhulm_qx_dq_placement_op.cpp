#include "fhulm_qx_dq_placement_op.h"

#include <algorithm>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "pellory_internal_error.h"

namespace
{
// Every class numbers its objects for the life of the process; the pins of all kinds share
// the IO cell's counter.
int next_io_bin_id = 0;
int next_dqs_group_bin_id = 0;
int next_io_clkdiv_bin_id = 0;
int next_phy_clkbuf_bin_id = 0;
int next_phase_detector_bin_id = 0;
int next_ck_ckn_bin_id = 0;
int next_edge_groups_bin_id = 0;
int next_io_cell_id = 0;
int next_dqs_group_cell_id = 0;
int next_io_clkdiv_cell_id = 0;
int next_phy_clkbuf_cell_id = 0;
int next_phase_detector_cell_id = 0;
int next_ck_ckn_cell_id = 0;
int next_edge_groups_cell_id = 0;

constexpr unsigned USER_ASSIGNMENT_SOURCE = 0x2000;

constexpr DEV_PAD_STRING_DATA_ENUM PAD_PIN_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(0);
constexpr DEV_PAD_STRING_DATA_ENUM PAD_LABEL = static_cast<DEV_PAD_STRING_DATA_ENUM>(7);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_IS_DM = static_cast<DEV_PAD_BOOL_DATA_ENUM>(37);

// Ports of the DDIO paths between a pad and its registers.
constexpr DB_OUTPUT_PORT_TYPE OUT_REGOUT = static_cast<DB_OUTPUT_PORT_TYPE>(3);
constexpr DB_OUTPUT_PORT_TYPE OUT_BUFFER = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr DB_OUTPUT_PORT_TYPE OUT_PAD = static_cast<DB_OUTPUT_PORT_TYPE>(116);
constexpr DB_INPUT_PORT_TYPE IN_OBUF_DATA = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_INPUT_PORT_TYPE IN_IBUF_DATA = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr DB_INPUT_PORT_TYPE IN_PSEUDO_DIFF_DATA = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr DB_INPUT_PORT_TYPE IN_DDIO_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr DB_INPUT_PORT_TYPE IN_OE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr DB_INPUT_PORT_TYPE IN_PAD_DATA = static_cast<DB_INPUT_PORT_TYPE>(25);
constexpr int OUT_PHY_CLKBUF = 22;
constexpr int OUT_IO_CLKDIV = 384;
constexpr int OUT_COMPLEMENT = 115;
constexpr int IN_CLKDIV_CLK = 7;
constexpr int IN_DDIO_IN_CLKDIV = 578;
constexpr int IN_DDIO_OUT_CLK = 581;
constexpr unsigned GLOBAL_CLOCK = 2;

CDB_ATOM_NODE* fhulm_qx_follow_out(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out, DB_INPUT_PORT_TYPE in)
{
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(out);
    return oterm == nullptr ? nullptr : CUT_ATOM_UTIL::get_atom_via_oterm_iterm(oterm, in);
}

CDB_ATOM_NODE* fhulm_qx_follow_in(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE in, DB_OUTPUT_PORT_TYPE out)
{
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(in);
    return iterm == nullptr ? nullptr : CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, out);
}

// Creation order, the same in every run.
void fhulm_qx_sort_unique_by_id(std::vector<FHULM_QX_IO_CLKDIV_BIN*>& bins)
{
    std::sort(bins.begin(), bins.end(),
              [](const FHULM_QX_IO_CLKDIV_BIN* a, const FHULM_QX_IO_CLKDIV_BIN* b) { return a->get_id() < b->get_id(); });
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
}

// An input that a connection drives (not a constant).
bool fhulm_qx_is_driven(const CDB_ATOM_ITERM* iterm)
{
    return iterm != nullptr && cdb_is_connected(iterm, 1) && !iterm->is_vcc_or_gnd();
}

// The driver of the atom's input through an output of that type, when the input is driven.
CDB_ATOM_NODE* fhulm_qx_driver_of(const CDB_ATOM_NODE* atom, int in, int out)
{
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(in));
    if (!fhulm_qx_is_driven(iterm))
        return nullptr;
    return CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, static_cast<DB_OUTPUT_PORT_TYPE>(out));
}

void fhulm_qx_require_io_pad(const CDB_ATOM_NODE* io_pad)
{
    if (io_pad == nullptr || !io_pad->is_io_pad())
        FHULM_INTERNAL_ERROR("io_pad != NULL && io_pad->is_io_pad()");
}
}  // namespace

// ---------------------------------------------------------------------------------------- bins

FHULM_QX_IO_BIN::FHULM_QX_IO_BIN(FHULM_QX_DQ_PLACEMENT_UTIL* owner, int gid)
    : m_id(next_io_bin_id++), m_gid(gid), m_owner(owner)
{
}

void FHULM_QX_IO_BIN::set_pad(DEV_PAD* pad)
{
    FHULM_ASSERT(m_pad == 0);
    m_pad = pad;
    if (pad == nullptr)
        return;
    if (pad->is_valid_string_enum(PAD_PIN_NAME))
        m_pin_name = "Pin_" + pad->get_string_data(PAD_PIN_NAME);
    if (pad->is_valid_string_enum(PAD_LABEL))
        m_pad_label = pad->get_string_data(PAD_LABEL);
    m_is_dm_pad = pad->is_valid_bool_enum(PAD_IS_DM) && pad->get_bool_data(PAD_IS_DM);
}

FHULM_QX_IO_CLKDIV_BIN::FHULM_QX_IO_CLKDIV_BIN(int gid, FHULM_QX_IO_BIN* io_bin, bool adj_to_dqs,
                                               bool fixed_input_at_pad)
    : m_id(next_io_clkdiv_bin_id++),
      m_gid(gid),
      m_adj_to_dqs(adj_to_dqs),
      m_io_bin(io_bin),
      m_fixed_input_at_pad(fixed_input_at_pad)
{
}

FHULM_QX_DQS_GROUP_BIN::FHULM_QX_DQS_GROUP_BIN(int group_size)
    : m_id(next_dqs_group_bin_id++), m_group_size(group_size)
{
}

void FHULM_QX_DQS_GROUP_BIN::set_dqs_bin(FHULM_QX_IO_BIN* bin)
{
    FHULM_ASSERT(m_dqs_bin == NULL);
    m_dqs_bin = bin;
}

void FHULM_QX_DQS_GROUP_BIN::set_dqsb_bin(FHULM_QX_IO_BIN* bin)
{
    FHULM_ASSERT(m_dqsb_bin == NULL);
    m_dqsb_bin = bin;
}

void FHULM_QX_DQS_GROUP_BIN::add_dq_bin(FHULM_QX_IO_BIN* dq_bin)
{
    if (std::find(m_dq_bins.begin(), m_dq_bins.end(), dq_bin) != m_dq_bins.end())
        FHULM_INTERNAL_ERROR("STL_FIND(m_dq_bins.begin(), m_dq_bins.end(), dq_bin) == m_dq_bins.end()");
    m_dq_bins.push_back(dq_bin);
}

void FHULM_QX_DQS_GROUP_BIN::add_dm_bin(FHULM_QX_IO_BIN* dm_bin)
{
    if (std::find(m_dm_bins.begin(), m_dm_bins.end(), dm_bin) != m_dm_bins.end())
        FHULM_INTERNAL_ERROR("STL_FIND(m_dm_bins.begin(), m_dm_bins.end(), dm_bin) == m_dm_bins.end()");
    m_dm_bins.push_back(dm_bin);
}

void FHULM_QX_DQS_GROUP_BIN::add_io_clkdiv_bin(FHULM_QX_IO_CLKDIV_BIN* io_clkdiv_bin)
{
    if (std::find(m_io_clkdiv_bins.begin(), m_io_clkdiv_bins.end(), io_clkdiv_bin) != m_io_clkdiv_bins.end())
    {
        FHULM_INTERNAL_ERROR(
            "STL_FIND(m_io_clkdiv_bins.begin(), m_io_clkdiv_bins.end(), io_clkdiv_bin) == m_io_clkdiv_bins.end()");
    }
    m_io_clkdiv_bins.push_back(io_clkdiv_bin);
}

void FHULM_QX_DQS_GROUP_BIN::clear_placement()
{
    m_placed_cell = nullptr;
    if (m_dqs_bin != nullptr)
        m_dqs_bin->set_placed_cell(nullptr);
    if (m_dqsb_bin != nullptr)
        m_dqsb_bin->set_placed_cell(nullptr);
    for (FHULM_QX_IO_BIN* bin : m_dq_bins)
        bin->set_placed_cell(nullptr);
    for (FHULM_QX_IO_BIN* bin : m_dm_bins)
        bin->set_placed_cell(nullptr);
    for (FHULM_QX_IO_CLKDIV_BIN* bin : m_io_clkdiv_bins)
        bin->set_placed_cell(nullptr);
}

FHULM_QX_PHY_CLKBUF_BIN::FHULM_QX_PHY_CLKBUF_BIN(int gid)
    : FHULM_QX_GID_BIN<FHULM_QX_PHY_CLKBUF_CELL>(next_phy_clkbuf_bin_id++, gid)
{
}

FHULM_QX_PHASE_DETECTOR_BIN::FHULM_QX_PHASE_DETECTOR_BIN(int gid)
    : FHULM_QX_GID_BIN<FHULM_QX_PHASE_DETECTOR_CELL>(next_phase_detector_bin_id++, gid)
{
}

FHULM_QX_CK_CKN_BIN::FHULM_QX_CK_CKN_BIN() : m_id(next_ck_ckn_bin_id++) {}

void FHULM_QX_CK_CKN_BIN::set_ck_bin(FHULM_QX_IO_BIN* bin)
{
    FHULM_ASSERT(m_ck_bin == NULL);
    m_ck_bin = bin;
}

void FHULM_QX_CK_CKN_BIN::set_ckn_bin(FHULM_QX_IO_BIN* bin)
{
    FHULM_ASSERT(m_ckn_bin == NULL);
    m_ckn_bin = bin;
}

FHULM_QX_EDGE_GROUPS_BIN::FHULM_QX_EDGE_GROUPS_BIN(FHULM_QX_PHY_CLKBUF_BIN* phy_clkbuf_bin)
    : m_id(next_edge_groups_bin_id++), m_phy_clkbuf_bin(phy_clkbuf_bin)
{
}

const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& FHULM_QX_EDGE_GROUPS_BIN::get_io_clkdiv_bins()
{
    if (m_io_clkdiv_bins.empty())
    {
        for (const FHULM_QX_DQS_GROUP_BIN* group : m_dqs_group_bins)
            m_io_clkdiv_bins.insert(m_io_clkdiv_bins.end(), group->get_io_clkdiv_bins().begin(),
                                    group->get_io_clkdiv_bins().end());
        fhulm_qx_sort_unique_by_id(m_io_clkdiv_bins);
    }
    return m_io_clkdiv_bins;
}

void FHULM_QX_EDGE_GROUPS_BIN::clear_placement()
{
    m_placed_cell = nullptr;
    if (m_phy_clkbuf_bin != nullptr)
        m_phy_clkbuf_bin->set_placed_cell(nullptr);
    for (FHULM_QX_DQS_GROUP_BIN* group : m_dqs_group_bins)
        group->clear_placement();
    for (FHULM_QX_IO_CLKDIV_BIN* bin : m_io_clkdiv_bins)
        bin->set_placed_cell(nullptr);
}

// --------------------------------------------------------------------------------------- cells

FHULM_QX_IO_CELL::FHULM_QX_IO_CELL(CDB_ATOM_NODE* pad_atom, int group_value, bool user_assigned)
    : m_group_value(group_value), m_id(next_io_cell_id++), m_atom(pad_atom), m_user_assigned(user_assigned)
{
}

FHULM_QX_IO_CLKDIV_CELL::FHULM_QX_IO_CLKDIV_CELL(CDB_ATOM_NODE* atom, bool in_dqs_group, bool user_assigned,
                                                 FHULM_QX_DQS_GROUP_CELL* dqs_group_cell)
    : m_id(next_io_clkdiv_cell_id++),
      m_atom(atom),
      m_in_dqs_group(in_dqs_group),
      m_user_assigned(user_assigned),
      m_dqs_group_cell(dqs_group_cell)
{
}

FHULM_QX_DQS_GROUP_CELL::FHULM_QX_DQS_GROUP_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner, int group_value)
    : m_id(next_dqs_group_cell_id++), m_group_value(group_value), m_owner(owner)
{
}

void FHULM_QX_DQS_GROUP_CELL::set_dqs_cell(FHULM_QX_IO_CELL* cell)
{
    FHULM_ASSERT(m_dqs_cell == NULL);
    m_dqs_cell = cell;
}

void FHULM_QX_DQS_GROUP_CELL::set_dqsb_cell(FHULM_QX_IO_CELL* cell)
{
    FHULM_ASSERT(m_dqsb_cell == NULL);
    m_dqsb_cell = cell;
}

FHULM_QX_IO_CELL* FHULM_QX_DQS_GROUP_CELL::create_dqs_cell(CDB_ATOM_NODE* dqs_pad_atom, int group_value,
                                                         bool user_assigned)
{
    FHULM_ASSERT(dqs_pad_atom != NULL);
    set_dqs_cell(m_owner->make<FHULM_QX_IO_CELL>(dqs_pad_atom, group_value, user_assigned));
    m_owner->get_io_cells().push_back(m_dqs_cell);
    return m_dqs_cell;
}

FHULM_QX_IO_CELL* FHULM_QX_DQS_GROUP_CELL::create_dqsb_cell(CDB_ATOM_NODE* dqsb_pad_atom, int group_value,
                                                          bool user_assigned)
{
    FHULM_ASSERT(m_dqsb_cell == NULL);
    m_dqsb_cell = m_owner->make<FHULM_QX_IO_CELL>(dqsb_pad_atom, group_value, user_assigned);
    m_owner->get_io_cells().push_back(m_dqsb_cell);
    return m_dqsb_cell;
}

FHULM_QX_IO_CELL* FHULM_QX_DQS_GROUP_CELL::add_dq_cell(CDB_ATOM_NODE* dq_pad_atom, int group_value, bool user_assigned)
{
    FHULM_QX_IO_CELL* dq_cell = m_owner->make<FHULM_QX_IO_CELL>(dq_pad_atom, group_value, user_assigned);
    m_dq_cells.push_back(dq_cell);
    m_owner->get_io_cells().push_back(dq_cell);
    return dq_cell;
}

FHULM_QX_IO_CELL* FHULM_QX_DQS_GROUP_CELL::add_dm_cell(CDB_ATOM_NODE* dm_pad_atom, int group_value, bool user_assigned)
{
    FHULM_QX_IO_CELL* dm_cell = m_owner->make<FHULM_QX_IO_CELL>(dm_pad_atom, group_value, user_assigned);
    m_dm_cells.push_back(dm_cell);
    m_owner->get_io_cells().push_back(dm_cell);
    return dm_cell;
}

FHULM_QX_PHY_CLKBUF_CELL::FHULM_QX_PHY_CLKBUF_CELL(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* pll_atom, bool user_assigned)
    : m_id(next_phy_clkbuf_cell_id++), m_atom(atom), m_pll_atom(pll_atom), m_user_assigned(user_assigned)
{
}

FHULM_QX_PHASE_DETECTOR_CELL::FHULM_QX_PHASE_DETECTOR_CELL(CDB_ATOM_NODE* atom, bool user_assigned)
    : m_id(next_phase_detector_cell_id++), m_atom(atom), m_user_assigned(user_assigned)
{
}

FHULM_QX_CK_CKN_CELL::FHULM_QX_CK_CKN_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner)
    : m_id(next_ck_ckn_cell_id++), m_owner(owner)
{
}

void FHULM_QX_CK_CKN_CELL::set_ck_cell(FHULM_QX_IO_CELL* cell)
{
    FHULM_ASSERT(m_ck_cell == NULL);
    m_ck_cell = cell;
}

void FHULM_QX_CK_CKN_CELL::set_ckn_cell(FHULM_QX_IO_CELL* cell)
{
    FHULM_ASSERT(m_ckn_cell == NULL);
    m_ckn_cell = cell;
}

FHULM_QX_IO_CELL* FHULM_QX_CK_CKN_CELL::create_ck_cell(CDB_ATOM_NODE* ck_pad_atom, bool user_assigned)
{
    FHULM_ASSERT(ck_pad_atom != NULL);
    set_ck_cell(m_owner->make<FHULM_QX_IO_CELL>(ck_pad_atom, -1, user_assigned));
    m_owner->get_ck_io_cells().push_back(m_ck_cell);
    return m_ck_cell;
}

FHULM_QX_IO_CELL* FHULM_QX_CK_CKN_CELL::create_ckn_cell(CDB_ATOM_NODE* ckn_pad_atom, bool user_assigned)
{
    FHULM_ASSERT(m_ckn_cell == NULL);
    m_ckn_cell = m_owner->make<FHULM_QX_IO_CELL>(ckn_pad_atom, -1, user_assigned);
    m_owner->get_ck_io_cells().push_back(m_ckn_cell);
    return m_ckn_cell;
}

FHULM_QX_EDGE_GROUPS_CELL::FHULM_QX_EDGE_GROUPS_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner,
                                                     FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell)
    : m_id(next_edge_groups_cell_id++), m_phy_clkbuf_cell(phy_clkbuf_cell), m_owner(owner)
{
}

// ------------------------------------------------------------------------------------- holder

FHULM_QX_DQ_PLACEMENT_CHECKER::FHULM_QX_DQ_PLACEMENT_CHECKER(FHULM_QX_DQ_PLACEMENT_UTIL* util)
    : m_util(util),
      m_disable_checks(cfg_is_on("fhulm_qx_disable_dq_group_placement_checks", false)),
      m_allow_orphan_io_clock_divider(cfg_is_on("fhulm_qx_allow_orphan_io_clock_divider", false)),
      m_allow_standalone_phy_clkbuf(cfg_is_on("fhulm_qx_dqs_allow_standalone_phy_clkbuf", false))
{
}

FHULM_QX_DQ_PLACEMENT_UTIL::FHULM_QX_DQ_PLACEMENT_UTIL(FITCC_ENV* env) : m_env(env)
{
    FHULM_ASSERT(env != NULL);
    m_design = env->get_design();
    FHULM_ASSERT(m_design != NULL);
    m_device = env->get_device();
    FHULM_ASSERT(m_device != NULL);
    m_checker = std::make_unique<FHULM_QX_DQ_PLACEMENT_CHECKER>(this);
    m_debug_mode = cfg_is_on("fhulm_qx_dq_placement_debug_mode", false);
    m_ignore_ddr_migratable_flag = cfg_is_on("fhulm_qx_dqs_ignore_ddr_migratable_flag", false);
    m_enable_test_mode_placement = cfg_is_on("fhulm_qx_dqs_enable_test_mode_placement", false);
    m_dump_netlist = cfg_is_on("fhulm_qx_dq_dump_netlist", false);
}

FHULM_QX_DQ_PLACEMENT_UTIL::~FHULM_QX_DQ_PLACEMENT_UTIL() { clear_device_handles(); }

bool FHULM_QX_DQ_PLACEMENT_UTIL::is_user_assigned(const CDB_ATOM_NODE* atom) const
{
    const FMAIN_LOCATION_CONSTRAINT* constraint = m_design->get_atom_location_constraint(atom->get_id());
    return constraint != nullptr && constraint->get_source().is_source(USER_ASSIGNMENT_SOURCE);
}

void FHULM_QX_DQ_PLACEMENT_UTIL::reset_placement()
{
    for (FHULM_QX_EDGE_GROUPS_CELL* edge_groups : m_edge_groups_cell_vec)
    {
        edge_groups->set_placed_bin(nullptr);
        edge_groups->get_phy_clkbuf_cell()->set_placed_bin(nullptr);
        for (FHULM_QX_DQS_GROUP_CELL* group : edge_groups->get_dqs_group_cells())
        {
            group->get_dqs_cell()->set_placed_bin(nullptr);
            if (group->get_dqsb_cell() != nullptr)
                group->get_dqsb_cell()->set_placed_bin(nullptr);
            for (FHULM_QX_IO_CELL* cell : group->get_dm_cells())
                cell->set_placed_bin(nullptr);
            for (FHULM_QX_IO_CELL* cell : group->get_dq_cells())
                cell->set_placed_bin(nullptr);
            for (FHULM_QX_IO_CLKDIV_CELL* cell : group->get_io_clkdiv_cells())
                cell->set_placed_bin(nullptr);
        }
        for (FHULM_QX_IO_CLKDIV_CELL* cell : edge_groups->get_io_clkdiv_cells())
            cell->set_placed_bin(nullptr);
    }
    for (FHULM_QX_EDGE_GROUPS_BIN* edge_groups : m_edge_groups_bin_vec)
        edge_groups->clear_placement();
}

void FHULM_QX_DQ_PLACEMENT_UTIL::get_pads_clocked_by(const CDB_ATOM_NODE* phy_clkbuf_atom,
                                                     std::vector<CDB_ATOM_NODE*>& out) const
{
    out.clear();
    std::vector<CDB_ATOM_NODE*> pads;
    for (int index = 0; index < phy_clkbuf_atom->get_output_count(); ++index)
    {
        const CDB_ATOM_OTERM* oterm = phy_clkbuf_atom->get_output_term(index);
        if (oterm == nullptr || !cdb_is_connected(oterm, 1))
            continue;
        for (CDB_ATOM_ITERM* fanout = oterm->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
        {
            const CDB_ATOM_NODE* atom = fanout->get_my_node();
            if (atom->is_ddio_in())
                pads.push_back(get_pad_of_ddio_in(atom));
            else if (atom->is_ddio_out())
                pads.push_back(get_pad_of_ddio_out(atom));
        }
    }
    // By atom id, so that every run lists the pads in the same order.
    std::sort(pads.begin(), pads.end(),
              [](const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) { return a->get_id() < b->get_id(); });
    pads.erase(std::unique(pads.begin(), pads.end()), pads.end());
    out.insert(out.end(), pads.begin(), pads.end());
}

// ------------------------------------------------------------------------------ DDIO navigation

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(const CDB_ATOM_NODE* io_pad)
{
    fhulm_qx_require_io_pad(io_pad);
    CDB_ATOM_NODE* fanout_atom = fhulm_qx_follow_out(io_pad, OUT_PAD, IN_IBUF_DATA);
    if (fanout_atom == nullptr)
        return nullptr;
    FHULM_ASSERT(fanout_atom->is_io_ibuf());
    // The buffer's data may also, or only, feed the core (a DQ_GROUP assignment may name any
    // pin): only a DDIO input register counts.
    const CDB_ATOM_OTERM* data = fanout_atom->get_output_term_by_type(OUT_BUFFER);
    return data == nullptr ? nullptr
                           : CUT_ATOM_UTIL::get_atom_via_oterm_iterm(
                                 data, IN_DDIO_DATA, [](const CDB_ATOM_NODE* atom) { return atom->is_ddio_in(); });
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_oe_of_pad(const CDB_ATOM_NODE* io_pad)
{
    fhulm_qx_require_io_pad(io_pad);
    const CDB_ATOM_NODE* obuf_atom = fhulm_qx_follow_in(io_pad, IN_PAD_DATA, OUT_REGOUT);
    if (obuf_atom == nullptr)
        return nullptr;
    // The output enable may come from the core: only a DDIO output-enable register counts.
    CDB_ATOM_NODE* driver_atom = fhulm_qx_follow_in(obuf_atom, IN_OE, OUT_REGOUT);
    return driver_atom != nullptr && driver_atom->is_ddio_oe() ? driver_atom : nullptr;
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(const CDB_ATOM_NODE* io_pad)
{
    fhulm_qx_require_io_pad(io_pad);
    const CDB_ATOM_NODE* obuf_atom = fhulm_qx_follow_in(io_pad, IN_PAD_DATA, OUT_BUFFER);
    if (obuf_atom == nullptr)
        return nullptr;
    FHULM_ASSERT(obuf_atom->is_io_obuf());
    CDB_ATOM_NODE* driver_atom = fhulm_qx_follow_in(obuf_atom, IN_OBUF_DATA, OUT_REGOUT);
    if (driver_atom == nullptr)
    {
        driver_atom = fhulm_qx_follow_in(obuf_atom, IN_OBUF_DATA, OUT_BUFFER);
        if (driver_atom == nullptr)
            return nullptr;
        FHULM_ASSERT(driver_atom->is_pseudo_diff_out());
        driver_atom = fhulm_qx_follow_in(driver_atom, IN_PSEUDO_DIFF_DATA, OUT_REGOUT);
        if (driver_atom == nullptr)
            return nullptr;
    }
    // The data may come from another register: only a DDIO output register counts.
    return driver_atom->is_ddio_out() ? driver_atom : nullptr;
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_atom(const CDB_ATOM_NODE* io_atom) const
{
    FHULM_ASSERT(io_atom != NULL);
    if (io_atom->is_io_pad())
        return const_cast<CDB_ATOM_NODE*>(io_atom);
    const CUT_ATOM_IO* atom_io = m_env->get_cut_atom_io();
    FHULM_ASSERT(atom_io != NULL);
    CDB_ATOM_NODE* pad_atom = atom_io->get_pad_from_buffer(io_atom, true);
    FHULM_ASSERT(pad_atom != NULL);
    return pad_atom;
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_of_ddio_in(const CDB_ATOM_NODE* ddio_in_atom) const
{
    FHULM_ASSERT(ddio_in_atom != NULL && ddio_in_atom->is_ddio_in());
    const CDB_ATOM_NODE* fanin_atom = fhulm_qx_follow_in(ddio_in_atom, IN_DDIO_DATA, OUT_BUFFER);
    FHULM_ASSERT(fanin_atom != NULL);
    return get_pad_atom(fanin_atom);
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_pad_of_ddio_out(const CDB_ATOM_NODE* ddio_out_atom) const
{
    FHULM_ASSERT(ddio_out_atom != NULL && ddio_out_atom->is_ddio_out());
    const CDB_ATOM_NODE* fanout_atom = fhulm_qx_follow_out(ddio_out_atom, OUT_REGOUT, IN_OBUF_DATA);
    if (fanout_atom == nullptr)
    {
        fanout_atom = fhulm_qx_follow_out(ddio_out_atom, OUT_REGOUT, IN_PSEUDO_DIFF_DATA);
        FHULM_ASSERT(fanout_atom != NULL && fanout_atom->is_pseudo_diff_out());
        fanout_atom = fhulm_qx_follow_out(fanout_atom, OUT_BUFFER, IN_OBUF_DATA);
        FHULM_ASSERT(fanout_atom != NULL);
    }
    return get_pad_atom(fanout_atom);
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_pseudo_diff_complement_pad(const CDB_ATOM_NODE* io_pad) const
{
    fhulm_qx_require_io_pad(io_pad);
    const CDB_ATOM_NODE* driver_atom = fhulm_qx_follow_in(io_pad, IN_PAD_DATA, OUT_BUFFER);
    FHULM_ASSERT(driver_atom != NULL && driver_atom->is_io_obuf());
    driver_atom = fhulm_qx_follow_in(driver_atom, IN_OBUF_DATA, OUT_BUFFER);
    if (driver_atom == nullptr)
        return nullptr;
    FHULM_ASSERT(driver_atom->is_pseudo_diff_out());
    const CDB_ATOM_NODE* complement_obuf =
        fhulm_qx_follow_out(driver_atom, static_cast<DB_OUTPUT_PORT_TYPE>(OUT_COMPLEMENT), IN_OBUF_DATA);
    if (complement_obuf == nullptr)
        return nullptr;
    return fhulm_qx_follow_out(complement_obuf, OUT_BUFFER, IN_PAD_DATA);
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clock_divider_of_pad(const CDB_ATOM_NODE* io_pad)
{
    fhulm_qx_require_io_pad(io_pad);
    const CDB_ATOM_NODE* ddio_in = get_ddio_in_of_pad(io_pad);
    if (ddio_in == nullptr)
        return nullptr;
    CDB_ATOM_NODE* driver_atom = fhulm_qx_follow_in(ddio_in, static_cast<DB_INPUT_PORT_TYPE>(IN_DDIO_IN_CLKDIV),
                                                    static_cast<DB_OUTPUT_PORT_TYPE>(OUT_IO_CLKDIV));
    if (driver_atom == nullptr)
        return nullptr;
    FHULM_ASSERT(driver_atom->is_io_clock_divider());
    return driver_atom;
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_pad(const CDB_ATOM_NODE* dqs_pad_atom)
{
    FHULM_ASSERT(dqs_pad_atom != NULL);
    const CDB_ATOM_NODE* obuf = fhulm_qx_driver_of(dqs_pad_atom, IN_PAD_DATA, OUT_BUFFER);
    if (obuf == nullptr || !obuf->is_io_obuf())
        return nullptr;
    const CDB_ATOM_NODE* driver_atom = fhulm_qx_driver_of(obuf, IN_OBUF_DATA, OUT_REGOUT);
    if (driver_atom == nullptr)
    {
        const CDB_ATOM_NODE* pseudo_diff = fhulm_qx_driver_of(obuf, IN_OBUF_DATA, OUT_BUFFER);
        if (pseudo_diff == nullptr || !pseudo_diff->is_pseudo_diff_out())
            return nullptr;
        driver_atom = fhulm_qx_driver_of(pseudo_diff, IN_PSEUDO_DIFF_DATA, OUT_REGOUT);
    }
    if (driver_atom == nullptr || !driver_atom->is_ddio_out())
        return nullptr;
    CDB_ATOM_NODE* clkbuf = fhulm_qx_driver_of(driver_atom, IN_DDIO_OUT_CLK, OUT_PHY_CLKBUF);
    return clkbuf != nullptr && clkbuf->is_phy_clkbuf() ? clkbuf : nullptr;
}

CDB_ATOM_NODE* FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_io_clock_divider(const CDB_ATOM_NODE* io_clkdiv_atom)
{
    FHULM_ASSERT(io_clkdiv_atom != NULL);
    CDB_ATOM_NODE* clkbuf = fhulm_qx_driver_of(io_clkdiv_atom, IN_CLKDIV_CLK, OUT_PHY_CLKBUF);
    return clkbuf != nullptr && clkbuf->is_phy_clkbuf() ? clkbuf : nullptr;
}

void FHULM_QX_DQ_PLACEMENT_UTIL::make_phy_clkbuf_nets_global(const std::vector<CDB_ATOM_NODE*>& phy_clkbuf_atoms) const
{
    for (const CDB_ATOM_NODE* atom : phy_clkbuf_atoms)
    {
        for (int index = 0; index < atom->get_output_count(); ++index)
        {
            const CDB_ATOM_OTERM* oterm = atom->get_output_term(index);
            if (oterm == nullptr || !cdb_is_connected(oterm, 1))
                continue;
            for (CDB_ATOM_ITERM* fanout = oterm->get_first_fanout(1); fanout != nullptr;
                 fanout = fanout->get_next_fanout(1))
                fanout->set_global(GLOBAL_CLOCK);
        }
        for (int index = 0; index < atom->get_input_count(); ++index)
        {
            CDB_ATOM_ITERM* iterm = atom->get_input_term(index);
            if (iterm != nullptr && iterm->is_connected(1) && !iterm->is_vcc_or_gnd())
                iterm->set_global(GLOBAL_CLOCK);
        }
    }
}

// -------------------------------------------------------------------------------- model queries

void FHULM_QX_DQ_PLACEMENT_UTIL::collect_dqs_group_bins(std::vector<FHULM_QX_DQS_GROUP_BIN*>* dqs_group_bin_vec,
                                                        int size) const
{
    FHULM_ASSERT(dqs_group_bin_vec != NULL);
    for (const FHULM_QX_EDGE_GROUPS_BIN* edge_groups : m_edge_groups_bin_vec)
        for (FHULM_QX_DQS_GROUP_BIN* group : edge_groups->get_dqs_group_bins())
            if (size == 0 || group->get_group_size() == size)
                dqs_group_bin_vec->push_back(group);
}

void FHULM_QX_DQ_PLACEMENT_UTIL::collect_dqs_group_cells(std::vector<FHULM_QX_DQS_GROUP_CELL*>* dqs_group_cell_vec,
                                                         int value) const
{
    FHULM_ASSERT(dqs_group_cell_vec != NULL);
    for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups : m_edge_groups_cell_vec)
        for (FHULM_QX_DQS_GROUP_CELL* group : edge_groups->get_dqs_group_cells())
            if (value == 0 || group->get_group_value() == value)
                dqs_group_cell_vec->push_back(group);
}

FHULM_QX_DQS_GROUP_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::get_dqs_group_bin_of(const FHULM_QX_IO_BIN* dqs_bin, int size) const
{
    FHULM_ASSERT(dqs_bin != NULL);
    std::vector<FHULM_QX_DQS_GROUP_BIN*> groups;
    collect_dqs_group_bins(&groups, size);
    std::vector<FHULM_QX_DQS_GROUP_BIN*> temp_dqs_group_bin_vec;
    for (FHULM_QX_DQS_GROUP_BIN* group : groups)
        if (group->get_dqs_bin() == dqs_bin && group->get_group_size() == size)
            temp_dqs_group_bin_vec.push_back(group);
    FHULM_ASSERT(temp_dqs_group_bin_vec.size() == 1);
    return temp_dqs_group_bin_vec.front();
}

std::vector<std::pair<int, FHULM_QX_IO_BIN*>>::const_iterator FHULM_QX_DQ_PLACEMENT_UTIL::io_bin_slot(int gid) const
{
    return std::lower_bound(m_gid_io_bin_map.begin(), m_gid_io_bin_map.end(), gid,
                            [](const std::pair<int, FHULM_QX_IO_BIN*>& entry, int key) { return entry.first < key; });
}

FHULM_QX_IO_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::find_io_bin(int gid) const
{
    FHULM_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    const auto iter = io_bin_slot(gid);
    return iter == m_gid_io_bin_map.end() || iter->first != gid ? nullptr : iter->second;
}

FHULM_QX_IO_CLKDIV_BIN* FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clkdiv_bin(int gid) const
{
    FHULM_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    const auto iter = m_gid_io_clkdiv_map.find(gid);
    FHULM_ASSERT(iter != m_gid_io_clkdiv_map.end());
    return iter->second;
}

const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& FHULM_QX_DQ_PLACEMENT_UTIL::get_all_io_clkdiv_bins()
{
    if (m_all_io_clkdiv_bins.empty())
    {
        for (FHULM_QX_EDGE_GROUPS_BIN* edge_groups : m_edge_groups_bin_vec)
        {
            const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& bins = edge_groups->get_io_clkdiv_bins();
            m_all_io_clkdiv_bins.insert(m_all_io_clkdiv_bins.end(), bins.begin(), bins.end());
        }
        fhulm_qx_sort_unique_by_id(m_all_io_clkdiv_bins);
    }
    return m_all_io_clkdiv_bins;
}

FHULM_QX_IO_CLKDIV_CELL* FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clkdiv_cell_at_pad(int pad_gid)
{
    for (const FHULM_QX_IO_CLKDIV_BIN* bin : get_all_io_clkdiv_bins())
        if (bin->get_io_bin() != nullptr && bin->get_io_bin()->get_gid() == pad_gid)
            return bin->get_placed_cell();
    return nullptr;
}

bool FHULM_QX_DQ_PLACEMENT_UTIL::is_dqs_bin(const FHULM_QX_IO_BIN* bin) const
{
    return std::find(m_dqs_bins.begin(), m_dqs_bins.end(), bin) != m_dqs_bins.end();
}
