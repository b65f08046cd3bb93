// The delay-chain settings of PLLs: compensation and M-counter chains of counter-based PLLs, fixed
// times and the LVDS-compensation M-counter delay of fractional PLLs.
#include <cstdio>

#include "astr_names.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_tables.h"

namespace
{
// Works out the delay-chain settings of a PLL atom and puts them into a map owned by the caller.
// For counter-based PLLs, settings already on the atom win unless a recompute is forced; otherwise
// they come from tables for transceiver PLLs, or from a search that turns the compensation delay
// into a chain setting plus an M-counter setting. For fractional PLLs, a key read from the netlist
// picks a row of fixed times. Only the LVDS-compensation key leads on to a delay looked up by die
// position, passed through the override switches and then split into a coarse and a fine part.
CGA_INT_DATA_ENUM setting(int value)
{
    return static_cast<CGA_INT_DATA_ENUM>(value);
}
CGA_TIME_DATA_ENUM time_key(int value)
{
    return static_cast<CGA_TIME_DATA_ENUM>(value);
}
DTM_ENUM pll_util_delay_chains_de(int value)
{
    return static_cast<DTM_ENUM>(value);
}

// (a, b) of a transceiver PLL; false for a device of the speed-graded rows with another speed.
bool hssi_values(int device, int speed, bool corner, int* a, int* b)
{
    bool speed_graded = false;
    for (int i = 0; i < TIS_PLL_HSSI_ROW_COUNT; ++i)
    {
        const TIS_PLL_HSSI_ROW& row = TIS_PLL_HSSI_ROWS[i];
        if (device < row.m_first_device || device > row.m_last_device)
            continue;
        // Set before the corner and speed are compared, so a device that falls in a range but
        // matches no row is reported as unsupported and does not reach the device table below.
        speed_graded = true;
        if (row.m_corner != corner)
            continue;
        // Zeros only pad the speed list, so a speed of 0 matches no row.
        for (int s : row.m_speeds)
            if (s != 0 && s == speed)
            {
                *a = row.m_a;
                *b = row.m_b;
                return true;
            }
    }
    // From here on the speed does not matter. A device listed in neither table still succeeds,
    // with a and b both 0.
    if (speed_graded)
        return false;
    *a = 0;
    *b = 0;
    for (int i = 0; i < TIS_PLL_HSSI_DEVICE_ROW_COUNT; ++i)
        if (TIS_PLL_HSSI_DEVICE_ROWS[i].m_device == device && TIS_PLL_HSSI_DEVICE_ROWS[i].m_corner == corner)
        {
            *a = TIS_PLL_HSSI_DEVICE_ROWS[i].m_a;
            *b = TIS_PLL_HSSI_DEVICE_ROWS[i].m_b;
        }
    return true;
}

// Picks a row by device, a cell by PLL number and a setting by speed. For example, device 720, PLL
// 2 and speed 32 use the row 717 to 728 and its second cell, giving 19; another speed than 26 or
// 32 gives that cell's 18.
int m_counter_setting(int device, int pll_number, int speed)
{
    // PLL numbers 1 to 3 map to columns 0 to 2, and every other number shares column 3.
    const int column = pll_number >= 1 && pll_number <= 3 ? pll_number - 1 : 3;
    // The last row is the default and the loop stops short of it, so its 0 to 0 range is not
    // compared with the device.
    const TIS_PLL_M_COUNTER_ROW* found = &TIS_PLL_M_COUNTER_ROWS[TIS_PLL_M_COUNTER_ROW_COUNT - 1];
    for (int i = 0; i + 1 < TIS_PLL_M_COUNTER_ROW_COUNT; ++i)
        if (device >= TIS_PLL_M_COUNTER_ROWS[i].m_first_device && device <= TIS_PLL_M_COUNTER_ROWS[i].m_last_device)
            found = &TIS_PLL_M_COUNTER_ROWS[i];
    const TIS_PLL_M_COUNTER_CELL& cell = found->m_cells[column];
    // A pair whose speed is 0 is an unused slot and must not match, even when the speed passed in
    // is 0.
    for (const auto& speed_setting : cell.m_speed_setting)
        if (speed_setting[0] != 0 && speed_setting[0] == speed)
            return speed_setting[1];
    return cell.m_otherwise;
}

const DEV_BASIC_INFO* current_basic_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    return device->get_basic_info();
}
}  // namespace

// Splits an LVDS-compensation M-counter delay into its coarse (multiple of 200 ps) and fine part.
void tis_split_lvds_m_counter_delay(int lvds_delay_setting, int* coarse, int* fine)
{
    // The chain takes steps of 50 ps up to 1150 ps, so the fine part is 0, 50, 100 or 150 and the
    // coarse part at most 1000. For example, 550 splits into 400 coarse and 150 fine. A negative
    // delay would pass both checks, so callers have to rule it out first.
    TIS_ASSERT(lvds_delay_setting <= 1150);
    TIS_ASSERT(lvds_delay_setting % 50 == 0);
    *fine = lvds_delay_setting % 200;
    *coarse = lvds_delay_setting - *fine;
}

// The LVDS-compensation M-counter delay of the PLL at (column, row) after the override switches:
// the PLL at column 0, row 2 takes "gimbalo_jv_lvds_m_value" when "gimbalo_jv_lvds_m_fix" is on.
// The value is outside input: one the M-counter chain cannot take (negative, above 1150, not a
// multiple of 50) is refused with a warning and the table's delay stands.
int tis_override_lvds_m_counter_delay(int pll_column, int pll_row, int table_delay)
{
    // The table's delay may be negative here, meaning that no delay was found; it is handed back
    // unchanged so that the caller can still try its family fallback.
    if (!cfg_is_on("gimbalo_jv_lvds_m_fix", false) || pll_column != 0 || pll_row != 2)
        return table_delay;
    const int value = cfg_get_int_value("gimbalo_jv_lvds_m_value", 500);
    // Accepts exactly what tis_split_lvds_m_counter_delay can take, so a switch value cannot trip
    // its assertions.
    if (value >= 0 && value <= 1150 && value % 50 == 0)
        return value;
    MSG_W* warning = tis_create_ignored_switch_value_msg("gimbalo_jv_lvds_m_value", value);
    warning->post();
    delete warning;
    return table_delay;
}

// --- Counter-based PLLs -------------------------------------------------------------------------

void TIS_PLL_UTIL::get_pll_delay_chain_settings_vector(std::map<CGA_INT_DATA_ENUM, int>* settings, CDB_ATOM_NODE* pll,
                                                       TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                                       TIS_PLL_MODE_ENUM mode) const
{
    // Read once and kept for the life of the process, so changing the switch after the first call
    // has no effect.
    static const bool recompute = cfg_is_on_once("TIS_FORCE_PLL_DELAY_CHAINS_RECOMPUTE", false);
    int positive = 0;
    int negative = 0;
    const bool has_positive = cga_current_interface()->get_int_data(pll, setting(147), &positive);
    const bool has_negative = cga_current_interface()->get_int_data(pll, setting(146), &negative);
    if (!recompute)
    {
        // A value of -1 counts as not set. When both settings are present and set, the method
        // returns with the map untouched, so the values have to be read from the atom itself.
        if (has_positive && has_negative && positive != -1 && negative != -1)
        {
            tis_debug_printf("PLL delay chain bit settings were set.  Calculation code skipeed");
            return;
        }
        // Without a forced recompute, both settings must at least exist on the atom, if only as
        // -1. With a recompute they may be missing, since they are written at the end.
        if (!has_positive || !has_negative)
            TIS_INTERNAL_ERROR("Cannot find delay chain int data on atom");
    }
    std::map<CGA_INT_DATA_ENUM, int>& map = *settings;
    // A block type of 0 asks for it to be derived from the atom; this has to come before the test
    // that separates transceiver PLLs from the others.
    if (block_type == 0)
        block_type = get_pll_block_type(pll);
    if (block_type == 3)
    {
        const DEV_BASIC_INFO* basic_info = current_basic_info();
        const int device = static_cast<int>(basic_info->get_device_enum());
        const int speed = static_cast<int>(DEV_PART_MANAGER::get_speed_of(basic_info->get_part_enum()));
        int x = -1, y = -1, sub = -1, nx = 0, ny = 0;
        // A PLL whose location cannot be found counts as not at a corner and takes the non-corner
        // values.
        const bool corner =
            TIS_COMMON_UTIL::get_atom_location(pll, &x, &y, &sub, &nx, &ny) && is_closer_to_corner(x, y, nx, ny);
        int a = 0, b = 0;
        if (!hssi_values(device, speed, corner, &a, &b))
            TIS_INTERNAL_ERROR("Unsupported speed grade");
        // Settings 146 and 163 form one pair and 147 and 162 the other. Only one pair is used at a
        // time, and the unused one is written as 0 so that the map holds all four keys.
        map[setting(146)] = 0;
        map[setting(163)] = 0;
        map[setting(147)] = a;
        map[setting(162)] = b;
    }
    else
    {
        if (mode == 0)
            mode = get_pll_operation_mode(pll);
        const int comp = get_input_compensation_delay(false, pll, block_type, mode);
        // Has to be tested before the sign is looked at, because the illegal marker is an ordinary
        // integer and would otherwise be searched for as a delay.
        if (comp == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Illegal Expected Compensation Delay");
        int diff = DTM_ILLEGAL_DELAY;
        // The sign chooses the pair: zero or negative fills 146 and 163 from its magnitude,
        // positive fills 147 and 162. For example, a compensation of -300 searches for 300 in the
        // 910 chain and leaves 147 and 162 at 0.
        if (comp <= 0)
        {
            // The first search also fills diff, which then becomes the target of the M-counter
            // search, so the two searches cannot be swapped.
            const int chain = m_pll_info->find_closest_setting(block_type, pll_util_delay_chains_de(910), true, -comp, &diff);
            // No qualifying setting: both chains stay at 0 and no M-counter search runs.
            const int m = chain < 0 ? 0 : m_pll_info->find_closest_setting(block_type, pll_util_delay_chains_de(689), false, diff, nullptr);
            // A negative result means no setting was found and is stored as 0.
            map[setting(146)] = chain < 0 ? 0 : chain;
            map[setting(163)] = m < 0 ? 0 : m;
            map[setting(147)] = 0;
            map[setting(162)] = 0;
        }
        else
        {
            const int chain = m_pll_info->find_closest_setting(block_type, pll_util_delay_chains_de(911), true, comp, &diff);
            int m = chain < 0 ? 0 : m_pll_info->find_closest_setting(block_type, pll_util_delay_chains_de(689), false, diff, nullptr);
            if (m < 0)
                m = 0;
            // For this family and mode the M-counter setting comes from the table by device, PLL
            // number and speed. It replaces the searched value even when no chain setting was
            // found; the chain setting itself is kept.
            if (static_cast<int>(m_family) == 61 && mode == 5)
            {
                const DEV_BASIC_INFO* basic_info = current_basic_info();
                const int speed = static_cast<int>(DEV_PART_MANAGER::get_speed_of(basic_info->get_part_enum()));
                // A location index of -1 gives no name to take a number from, so such a PLL is
                // treated as PLL 1.
                const int pll_number = pll->get_location_index() == -1
                                           ? 1
                                           : TIS_COMMON_UTIL::get_pll_number_from_name(
                                                 static_cast<unsigned>(pll->get_location_index()));
                m = m_counter_setting(static_cast<int>(basic_info->get_device_enum()), pll_number, speed);
            }
            tis_debug_printf("PLL_M_CNT_DELAY_SETTING_DEBUG: m-cnt delay chain setting: %d", m);
            map[setting(162)] = m;
            map[setting(147)] = chain < 0 ? 0 : chain;
            map[setting(146)] = 0;
            map[setting(163)] = 0;
        }
    }
    // Only a forced recompute writes the results back to the atom. In the normal case they are
    // left in the caller's map alone.
    if (recompute)
        set_calculated_delay_chains_for_pll(settings, pll);
}

// Writes every entry of the map to the atom, including any that the caller had put there before
// the calculation.
void TIS_PLL_UTIL::set_calculated_delay_chains_for_pll(std::map<CGA_INT_DATA_ENUM, int>* settings,
                                                       CDB_ATOM_NODE* pll_atom) const
{
    TIS_ASSERT(pll_atom != 0 && pll_atom->is_pll());
    for (const auto& [key, value] : *settings)
    {
        CUT_PLL_UTIL::set_int_data(pll_atom, key, value);
        tis_debug_printf("Setting %s of PLL %s to %d", astr_get_debug_string(key),
                         pll_atom->get_instance_name().get_hierarchy_path().c_str(), value);
    }
}

// --- Fractional PLLs ----------------------------------------------------------------------------

bool TIS_PLL_UTIL::are_lvds_channels_on_pad_side(CDB_ATOM_NODE* pll_cdb_node, int side_flag) const
{
    TIS_ASSERT(pll_cdb_node->is_fractional_pll());
    std::vector<const CDB_ATOM_NODE*> pads;
    CUT_ATOM_IO* io = CUT_ATOM_IO::create_util(m_family, nullptr, false);
    // Returns the nodes reached from outputs of one port type through inputs of another. A node
    // reached through several such connections appears once for each.
    auto fanout_atoms = [](const CDB_ATOM_NODE* atom, int port, int input) {
        std::vector<CDB_ATOM_NODE*> atoms;
        for (const auto& oterm : atom->get_oterms())
            if (oterm->get_port_type() == port)
                for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
                    if (fanout->get_port_type() == input && fanout->get_my_node() != nullptr)
                        atoms.push_back(fanout->get_my_node());
        return atoms;
    };
    for (CDB_ATOM_NODE* pll_output_counter : fanout_atoms(pll_cdb_node, 4350, 7007))
    {
        TIS_ASSERT(pll_output_counter->is_pll_output_counter());
        for (CDB_ATOM_NODE* pll_lvds_output : fanout_atoms(pll_output_counter, 4427, 3311))
        {
            TIS_ASSERT(pll_lvds_output->is_pll_lvds_output());
            for (CDB_ATOM_NODE* serdes_atom : fanout_atoms(pll_lvds_output, 4359, 6913))
            {
                TIS_ASSERT(serdes_atom->is_ir_fifo_userdes());
                int autil_fifo_mode = 0;
                TIS_ASSERT(cga_current_interface()->get_enum_data(serdes_atom, CGA_ENUM_A_RB_FIFO_MODE, &autil_fifo_mode));
                // Only SERDES atoms in FIFO mode 2 contribute pads; the others are left out of the
                // count as well, so they cannot cause a mixed-side error.
                if (autil_fifo_mode != 2)
                    continue;
                const CDB_ATOM_NODE* buffer =
                    CUT_ATOM_UTIL::get_atom_via_atom_iterm(serdes_atom, static_cast<DB_INPUT_PORT_TYPE>(6905));
                if (buffer == nullptr || !buffer->is_io_ibuf())
                    continue;
                const CDB_ATOM_NODE* rx_pad = io->get_pad_from_buffer(buffer, true);
                TIS_ASSERT(rx_pad);
                TIS_ASSERT(rx_pad->is_io_pad());
                pads.push_back(rx_pad);
                // The second pad of a differential pair is optional, while the first one is
                // required.
                if (const CDB_ATOM_NODE* rx_pad_n = io->get_pad_from_buffer(buffer, false))
                {
                    TIS_ASSERT(rx_pad_n->is_io_pad());
                    pads.push_back(rx_pad_n);
                }
            }
        }
    }
    delete io;
    int with = 0;
    for (const CDB_ATOM_NODE* rx_pad : pads)
    {
        TIS_ASSERT(rx_pad->is_io_pad());
        const int gid = rx_pad->get_location_index();
        TIS_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
        const DEV_PAD* pad = CUT_ATOM_IO::get_pad_from_io_node(rx_pad);
        const auto side = static_cast<DEV_PAD_BOOL_DATA_ENUM>(side_flag);
        // A pad that is unknown, or does not support this flag, counts as not being on the side.
        // The validity test has to come before the flag is read.
        if (pad != nullptr && pad->is_valid_bool_enum(side) && pad->get_bool_data(side))
            ++with;
    }
    // All pads or none must be on the side. For example, 4 of 4 gives true and 0 of 4 false, but 2
    // of 4 is an internal error.
    if (with != 0 && with != static_cast<int>(pads.size()))
        TIS_INTERNAL_ERROR("LVDS channels cannot be placed on VIO and HIO at the same time.");
    return with != 0;
}

// The map's key type selects this overload. Block type and mode are unnamed because the result
// depends only on the atom, the device and the configuration.
void TIS_PLL_UTIL::get_pll_delay_chain_settings_vector(std::map<CGA_TIME_DATA_ENUM, BIG_TIME>* settings,
                                                       CDB_ATOM_NODE* fpll, TIS_PLL_BLOCK_TYPE_ENUM,
                                                       TIS_PLL_MODE_ENUM) const
{
    if (!fpll->is_fractional_pll())
        TIS_INTERNAL_ERROR("Time delay chain settings are only used with fractional plls");
    // Stays 0 when no assignment is found, which matches no fixed row and so ends in all times
    // being 0 ps.
    int k = 0;
    const CDB_ATOM_OTERM* term = fpll->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(4516), 0);
    if (term != nullptr)
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(598);
        if (CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(variable, false, {}, term, &pairs) && !pairs.empty())
            k = pairs.front().second;
        else
        {
            // With no assignment on the PLL's own output, the first fanout node that has a 4439
            // output decides. The search stops there even if that node has no assignment either.
            for (const CDB_ATOM_ITERM* fanout : term->get_fanouts())
            {
                const CDB_ATOM_NODE* companion = fanout->get_my_node();
                const CDB_ATOM_OTERM* companion_term =
                    companion != nullptr ? companion->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(4439), 0)
                                         : nullptr;
                if (companion_term == nullptr)
                    continue;
                pairs.clear();
                if (CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(variable, false, {}, companion_term, &pairs) &&
                    !pairs.empty())
                    k = pairs.front().second;
                break;
            }
        }
    }
    TIS_ASSERT(fpll->is_fractional_pll());
    // This comes after the assignments on purpose of precedence: mode 2 forces key 132, whatever
    // was assigned.
    int mode = 0;
    if (cga_current_interface()->get_enum_data(fpll, static_cast<CGA_ENUM_DATA_ENUM>(199), &mode) && mode == 2)
        k = 132;

    // One row serves up to two families, as with 9 and 51; a row for a single family repeats its
    // number. For example, family 51 with key 136 gets 2000 ps, 150 ps and 600 ps for keys 14, 15
    // and 12.
    struct FIXED
    {
        int family_a, family_b, k;
        const char* key14;
        const char* key15;
        const char* key12;
        const char* key10;
        const char* key11;
    };
    static const FIXED FIXED_TIMES[] = {
        {8, 8, 82, "1000 ps", "50 ps", "200 ps", "0 ps", "0 ps"},
        {8, 8, 134, "0 ps", "0 ps", "0 ps", "800 ps", "0 ps"},
        {8, 8, 135, "2000 ps", "50 ps", "800 ps", "0 ps", "0 ps"},
        {8, 8, 136, "3000 ps", "50 ps", "400 ps", "0 ps", "0 ps"},
        {9, 51, 82, "0 ps", "100 ps", "800 ps", "0 ps", "0 ps"},
        {9, 51, 134, "0 ps", "0 ps", "0 ps", "200 ps", "100 ps"},
        {9, 51, 135, "2000 ps", "0 ps", "600 ps", "0 ps", "0 ps"},
        {9, 51, 136, "2000 ps", "150 ps", "600 ps", "0 ps", "0 ps"},
        {18, 18, 82, "0 ps", "0 ps", "600 ps", "0 ps", "0 ps"},
        {18, 18, 134, "0 ps", "0 ps", "0 ps", "800 ps", "0 ps"},
    };
    const int family = static_cast<int>(m_family);
    // Other families return with the map untouched, not with zero times.
    if (family != 8 && family != 9 && family != 51 && family != 18)
        return;
    const FIXED* row = nullptr;
    for (const FIXED& candidate : FIXED_TIMES)
        if ((candidate.family_a == family || candidate.family_b == family) && candidate.k == k)
            row = &candidate;
    std::map<CGA_TIME_DATA_ENUM, BIG_TIME>& map = *settings;
    // All six times are written even without a matching row, so the LVDS branch below only has to
    // replace keys 12 and 15.
    map[time_key(14)] = BIG_TIME(row != nullptr ? row->key14 : "0 ps", true);
    map[time_key(15)] = BIG_TIME(row != nullptr ? row->key15 : "0 ps", true);
    map[time_key(12)] = BIG_TIME(row != nullptr ? row->key12 : "0 ps", true);
    map[time_key(10)] = BIG_TIME(row != nullptr ? row->key10 : "0 ps", true);
    map[time_key(11)] = BIG_TIME(row != nullptr ? row->key11 : "0 ps", true);
    map[time_key(20)] = BIG_TIME("0 ps", true);
    // The table has no row for key 132, so that key alone goes on to the LVDS calculation.
    if (row != nullptr || k != 132)
        return;

    // LVDS compensation: the M-counter delay by where the PLL sits on the die.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    // This also covers a missing device, which leaves die_info null.
    TIS_ASSERT(die_info != 0);
    DYGR_DIE_INFO* dygr_die_info = die_info->get_dygr_die_info();
    TIS_ASSERT(dygr_die_info != 0);
    const int ffpll_gid = fpll->get_location_index();
    TIS_ASSERT(ffpll_gid != DEV_ILLEGAL_GLOBAL_ID);
    int x = -1, y = -1, sub = -1, nx = 0, ny = 0;
    const bool ffpll_place_block = TIS_COMMON_UTIL::get_atom_location(fpll, &x, &y, &sub, &nx, &ny);
    if (!ffpll_place_block)
        TIS_INTERNAL_ERROR("ffpll_place_block != NULL");
    const int index = family == 18 ? 0 : CUT_FFPLL_LOC_INFO::get_fractional_pll_index(dygr_die_info, ffpll_gid);
    // The left 30 percent of the die is column 0, the right 30 percent column 2 and the middle
    // column 1. With nx = 100, x = 20, 50 and 80 give 0, 1 and 2.
    const int pll_column = x < 0.3 * nx ? 0 : x > 0.7 * nx ? 2 : 1;
    // Rows are mirrored in the upper half: index 1 is row 1 below the middle and row 2 above it.
    // Family 18 uses index 0, so its row is 0 or 3.
    const int pll_row = y < 0.5 * ny ? index : 3 - index;
    TIS_ASSERT(pll_column >= 0 && pll_row >= 0);
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    const int part = basic_info->get_part_enum();
    // A generic part has no speed grade to ask for, so 0 stands for it in the lookups.
    const int speed = part == DEV_PART_GENERIC ? 0 : static_cast<int>(DEV_PART_MANAGER::get_speed_of(part));
    bool right = false, left = false;
    // Only family 18 looks at where the LVDS pads are, and only for PLLs in the outer columns,
    // each with its own side flag. Other families go straight to the lookup by device.
    if (family == 18)
    {
        right = pll_column == 2 && are_lvds_channels_on_pad_side(fpll, 4);
        left = pll_column == 0 && are_lvds_channels_on_pad_side(fpll, 3);
    }
    int d = 0;
    if (right)
        d = pll_column == 2 && pll_row == 3 && cfg_is_on("tovrik_0T6R_fix_right_side_lvds_compensation", false)
                ? 150
                : get_lvds_compensation_m_counter_delay_by_location(pll_column, pll_row, speed);
    else if (left)
        d = get_lvds_compensation_m_counter_delay_by_location(2, pll_row, speed);
    else
        d = get_lvds_compensation_m_counter_delay_by_device(static_cast<int>(basic_info->get_device_enum()),
                                                            pll_column, pll_row, speed);
    // The override runs before the negative test, so an accepted switch value also stands in for a
    // delay the tables lack and the family lookup is skipped.
    d = tis_override_lvds_m_counter_delay(pll_column, pll_row, d);
    if (d < 0)
    {
        d = get_lvds_compensation_m_counter_delay_by_family(family, pll_column, pll_row, speed);
        // Both lookups report a missing delay as negative. Stopping here keeps a negative value
        // away from the split below.
        if (d < 0)
        {
            char text[4096];
            std::snprintf(text, sizeof(text), "Could not set PLL M-counter delay chain for PLL location X = %d, Y = %d",
                          x, y);
            TIS_INTERNAL_ERROR(text);
        }
    }
    int coarse = 0, fine = 0;
    tis_split_lvds_m_counter_delay(d, &coarse, &fine);
    // Replaces the 0 ps written earlier. A delay of 550 becomes 400 ps under key 12 and 150 ps
    // under key 15.
    map[time_key(12)] = BIG_TIME(coarse, BIG_TIME::TU_PS);
    map[time_key(15)] = BIG_TIME(fine, BIG_TIME::TU_PS);
    tis_debug_printf("FFPLL: LVDS_COMPENSATION: location: pll_column:|%d| pll_row:|%d| VCO:|%d| m_coarse:|%d| "
                     "m_fine:|%d|",
                     pll_column, pll_row, index, coarse, fine);
}
