/*
 * Works out the delay a PLL compensates, from its netlist atom and the delay figures of the device
 * family. Construction creates m_pll_info, which supplies the figures to all the delay methods.
 * get_input_compensation_delay settles the block type and mode and hands over to one method per
 * mode; these walk from the PLL's terms to the IO atoms and add up cell and routing delays. A
 * missing figure (DTM_ILLEGAL_DELAY) is tested for and kept out of the sums. scale_p2p_delay looks
 * up the same IO delays again to scale a compensation into a pair of values.
 */
#include "tis_pll_util.h"

#include <string>

#include "astr_names.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_db_manager.h"
#include "tis_factory.h"
#include "tis_lent_tree.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_tables.h"

namespace
{
// Read while a TIS_PLL_UTIL is constructed and not afterwards: registering or clearing a provider
// changes later objects and leaves existing ones with the PLL information they have.
TIS_PLL_INFO_PROVIDER* g_pll_info_provider = nullptr;

DB_INPUT_PORT_TYPE pll_util_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE pll_util_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
TIS_PLL_BLOCK_TYPE_ENUM bt(int value)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(value);
}

bool pll_debug()
{
    static const bool on = cfg_is_on_once("TIS_PLL_DEBUG", false);
    return on;
}

// The arguments are evaluated only when debugging is on, so nothing may depend on their side
// effects. The do/while makes the macro one statement that fits an unbraced if.
#define PLL_DEBUG(...)                    \
    do                                    \
    {                                     \
        if (pll_debug())                  \
            tis_debug_printf(__VA_ARGS__); \
    } while (false)

int pll_util_zero_if_illegal(int value)
{
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}

// The atom that drives the atom's input (port, literal); null when undriven.
CDB_ATOM_NODE* driver_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal)
{
    const CDB_ATOM_ITERM* iterm = atom != nullptr ? atom->get_input_term_by_type(port, literal) : nullptr;
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source(1) : nullptr;
    return source != nullptr ? source->get_my_node() : nullptr;
}

// A board delay of the project: the text of the option read as a time; none when it does not read.
bool read_board_delay(int assignment, const HDB_INSTANCE_NAME& instance, int* delay)
{
    // *delay is written on success only, so the caller's default survives an option that is not
    // found or does not convert.
    std::string text;
    if (!HDB_DERIVED_OPTION::get_single_option(assignment, instance, true, text))
        return false;
    const int value = BIG_TIME(text.c_str(), true).convert_to_tsm_delay();
    if (value == DTM_ILLEGAL_DELAY)
        return false;
    *delay = value;
    return true;
}
}  // namespace

void tis_register_pll_info_provider(TIS_PLL_INFO_PROVIDER* provider)
{
    g_pll_info_provider = provider;
}

TIS_PLL_INFO_PROVIDER* tis_get_pll_info_provider()
{
    return g_pll_info_provider;
}

// --- Construction -------------------------------------------------------------------------------

TIS_PLL_UTIL::TIS_PLL_UTIL(const DTM_NODE* node, TIS_MANAGER_IMPL* manager)
    : m_family(static_cast<DEV_FAMILY_ENUM>(0)), m_pll_info(nullptr)
{
    if (node == nullptr)
        TIS_INTERNAL_ERROR("Must supply a timing node to TIS_PLL_UTIL");
    if (manager == nullptr)
        manager = TIS_DB_MANAGER::get_instance()->get_tis_manager_impl(static_cast<dat_timing_models>(0));
    init(node, manager);
}

TIS_PLL_UTIL::TIS_PLL_UTIL(dat_timing_models model) : m_family(static_cast<DEV_FAMILY_ENUM>(0)), m_pll_info(nullptr)
{
    if (model == static_cast<dat_timing_models>(-1))
        TIS_INTERNAL_ERROR("Must supply a valid timing model to TIS_PLL_UTIL");
    // A model with the same speed enum as model 0 is served by model 0's manager; any other model
    // keeps its own.
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const dat_timing_models chosen =
        DMGR_UTILITY::get_speed_enum_for_model(model) == DMGR_UTILITY::get_speed_enum_for_model(slow) ? slow : model;
    TIS_MANAGER_IMPL* manager = TIS_DB_MANAGER::get_instance()->get_tis_manager_impl(chosen);
    if (manager == nullptr)
        TIS_INTERNAL_ERROR("No timing manager");
    // The calculators that make one refuse such a store first.
    if (tis_refuses_released_tree(manager))
        TIS_INTERNAL_ERROR("The timing store's timing-model tree was deleted");
    init(manager->get_dtm_persistent_root_node(), manager);
}

// Creates the PLL information for the family of the current device. m_pll_info stays null when the
// family has none; the atom queries work without it, but the delay methods call through it
// directly and need it set.
void TIS_PLL_UTIL::init(const DTM_NODE* node, TIS_MANAGER_IMPL* manager)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("No device");
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("No BASIC_INFO");
    m_family = basic_info->get_family_enum();
    if (TIS_PLL_INFO_PROVIDER* provider = tis_get_pll_info_provider())
    {
        // A provider has the last word: its null is kept and the factory is not asked.
        m_pll_info = provider->create_pll_info(m_family, node, manager);
        return;
    }
    const TIS_FACTORY factory(m_family);
    if (factory.is_pll_info_supported())
        m_pll_info = factory.create_pll_info(node, manager);
}

TIS_PLL_UTIL::~TIS_PLL_UTIL()
{
    delete m_pll_info;
}

// --- Atom queries -------------------------------------------------------------------------------

TIS_PLL_BLOCK_TYPE_ENUM TIS_PLL_UTIL::get_pll_block_type(const CDB_ATOM_NODE* atom) const
{
    // Each accepted PLL type maps to a nonzero block type, which leaves 0 free to mean "derive it
    // from the atom" in get_input_compensation_delay and scale_p2p_delay.
    switch (CUT_PLL_UTIL::get_pll_type(atom))
    {
    case 0:
    case 2:
        return bt(static_cast<int>(m_family) == 47 ? 7 : 1);
    case 1:
        return bt(CUT_PLL_UTIL::is_used_as_hssi_pll(atom) &&
                          !CUT_PLL_UTIL::skip_set_pll_compensation_mode_to_lvds_check(atom)
                      ? 3
                      : 2);
    case 16:
        return bt(7);
    case 15:
        return bt(6);
    default:
        TIS_INTERNAL_ERROR("Unknown PLL type from CDB_ATOM");
    }
}

TIS_PLL_MODE_ENUM TIS_PLL_UTIL::get_pll_operation_mode(const CDB_ATOM_NODE* atom) const
{
    // The order is the priority: an atom with bits 20 and 18 both set is in mode 3, not 2. With
    // none set the mode is 1. No case gives 0, which callers pass for "derive it".
    static constexpr int BIT_MODES[][2] = {{20, 3}, {21, 4}, {18, 2}, {45, 5}};
    for (const auto& bit_mode : BIT_MODES)
        if (atom->test_bit(bit_mode[0]))
            return static_cast<TIS_PLL_MODE_ENUM>(bit_mode[1]);
    return static_cast<TIS_PLL_MODE_ENUM>(1);
}

void TIS_PLL_UTIL::get_pll_clock_port_and_index(CDB_PLL_CLOCK_TYPE_ENUM clock, DB_OUTPUT_PORT_TYPE* port,
                                                short* index) const
{
    // Clock 5 gives port 22 index 5, and clock 14 gives port 37 index 14 - 13 = 1. Clocks 10 to 12
    // have no port here and raise the error, so get_compensated_output_oterm sorts them out before
    // calling.
    if (clock >= 0 && clock <= 9)
    {
        *port = pll_util_out(22);
        *index = static_cast<short>(clock);
    }
    else if (clock >= 13 && clock <= 16)
    {
        *port = pll_util_out(37);
        *index = static_cast<short>(clock - 13);
    }
    else
        TIS_INTERNAL_ERROR("Unknown clock type");
}

DTM_NODE_ENUM TIS_PLL_UTIL::get_dtm_node_enum_from_tis_pll_block_type_enum(TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    return TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(block_type);
}

bool TIS_PLL_UTIL::is_closer_to_corner(int x, int y, int nx, int ny)
{
    // Both coordinates must lie outside the middle half, whose limits are inclusive. On a 100 by
    // 100 die (10, 90) is near a corner, (10, 50) is not, and 25 already counts as the middle.
    if (ny / 4 <= y && y <= 3 * ny / 4)
        return false;
    if (nx / 4 <= x && x <= 3 * nx / 4)
        return false;
    return true;
}

// Maps separate runs of setting numbers onto chain numbers and keeps the order within each run:
// 146-147 become 0-1, 162-163 become 6-7, 178-181 become 8-11 and 164-173 become 14-23. The runs
// do not overlap in the result. Other settings give -1.
int TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(CGA_INT_DATA_ENUM setting)
{
    const int s = static_cast<int>(setting);
    switch (s)
    {
    case 146: return 0;
    case 147: return 1;
    case 162: return 6;
    case 163: return 7;
    default: break;
    }
    if (s >= 164 && s <= 173)
        return s - 150;
    if (s >= 178 && s <= 181)
        return s - 170;
    return -1;
}

int TIS_PLL_UTIL::get_eng_delay_chain_bit_setting_from_port_and_index(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                                      int index) const
{
    // The table is keyed by the counter that the PLL's parameters assign to this output, so port
    // and index are translated first. The port then picks the column; 112 and 113 share one, and
    // ports not named here use column 3.
    const int counter = CUT_PLL_UTIL::get_real_internal_parameters(atom).get_clk_counter(port, index);
    const int column = port == 22 ? 0 : port == 350 ? 1 : (port == 112 || port == 113) ? 2 : 3;
    int setting = 0;
    for (int i = 0; i < TIS_PLL_COUNTER_ROW_COUNT; ++i)
        if (TIS_PLL_COUNTER_ROWS[i].m_counter == counter)
            setting = TIS_PLL_COUNTER_ROWS[i].m_setting[column];
    // A 0 means that no row matched or that the row holds 0 in this column; neither is looked up.
    if (setting == 0)
        return 0;
    int value = 0;
    if (!cga_current_interface()->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(setting), &value))
    {
        tis_debug_printf("CGA enum %s not valid for PLL block yet",
                         astr_get_user_string(static_cast<CGA_INT_DATA_ENUM>(setting)));
        return 0;
    }
    return value;
}

void TIS_PLL_UTIL::get_pll_compensation_clk_type_from_flag(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int index,
                                                           bool* global_a, bool* global_b, bool* global_c) const
{
    bool a = false, b = false, c = false;
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, index);
    if (oterm != nullptr)
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            // The kind is the low five bits read as a signed number: the shift left puts bit 4 in
            // the sign position and the shift back extends it. Flags 0x25 give 5, while 0x1f gives
            // -1 and is refused below.
            const int kind = static_cast<int>(static_cast<signed char>((fanout->get_flags() & 0x1f) << 3) >> 3);
            if (kind < 0 || kind > 9)
                TIS_INTERNAL_ERROR("Unknown global type");
            // Different fanouts can set more than one result. Kinds 2, 6 and 8 are accepted but
            // set none.
            if (kind == 0 || kind == 1 || kind == 3 || kind == 4)
                a = true;
            else if (kind == 5 || kind == 9)
                b = true;
            else if (kind == 7)
                c = true;
        }
    }
    if (global_a != nullptr)
        *global_a = a;
    if (global_b != nullptr)
        *global_b = b;
    if (global_c != nullptr)
        *global_c = c;
}

// Follows the feedback input 57 back through its buffer to the pad and looks up the board delay
// assigned to the pad's name. Each step that finds nothing ends in 0, so scale_p2p_delay can add
// the result without a test.
int TIS_PLL_UTIL::get_user_board_delay(CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_NODE* buffer = driver_of(atom, pll_util_in(57), 0);
    if (buffer == nullptr)
        return 0;
    CUT_ATOM_IO* io = CUT_ATOM_IO::create_util(m_family, nullptr, false);
    const CDB_ATOM_NODE* pad = io->get_pad_from_buffer(buffer, true);
    delete io;
    if (pad == nullptr)
        return 0;
    bool named = false;
    for (const auto& oterm : pad->get_oterms())
        named = named || oterm != nullptr;
    if (!named || pad->get_instance_name().empty())
        return 0;
    // Outside input: a value that does not read as a delay counts as none.
    int delay = 0;
    // Option 240 is read only when 239 yields no delay, so 239 wins when both are set.
    if (read_board_delay(239, pad->get_instance_name(), &delay) || read_board_delay(240, pad->get_instance_name(), &delay))
        return delay;
    return 0;
}

bool TIS_PLL_UTIL::is_pll_fbin_driven_by_ibuf(CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("PLL CDB_ATOM should not be null in is_pll_fbout_driving_bidir_io()");
    const CDB_ATOM_NODE* driver = driver_of(atom, pll_util_in(57), 0);
    // An undriven feedback input is an error and not false, so ask only about a PLL whose port 57
    // is connected.
    if (driver == nullptr)
        TIS_INTERNAL_ERROR("PLL FBIN is not driven by anything");
    return driver->is_io_ibuf();
}

// Finds both IO ends of an external feedback path: the driver of input 57 and the atom reached
// from the compensated output. Both ids are written even when the result is false; -1 marks an end
// that was not found.
bool TIS_PLL_UTIL::get_ext_fb_io_atom_id(CDB_ATOM_NODE* atom, int* fbin_id, int* fbout_id) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("PLL node cannot be NULL to get the FB bidir pin");
    const CDB_ATOM_NODE* fbin = driver_of(atom, pll_util_in(57), 0);
    const CDB_ATOM_ITERM* extclk = get_extclk_output_iterm(atom);
    const CDB_ATOM_NODE* fbout = extclk != nullptr ? extclk->get_my_node() : nullptr;
    *fbin_id = fbin != nullptr ? fbin->get_id() : -1;
    *fbout_id = fbout != nullptr ? fbout->get_id() : -1;
    return fbin != nullptr && fbout != nullptr;
}

// Unlike get_ext_fb_io_atom_id, this finds the output end through the pad: it is the output buffer
// on the same pad as the feedback's input buffer. A missing end again leaves -1.
bool TIS_PLL_UTIL::get_fb_bidir_atom_id(CDB_ATOM_NODE* atom, int* in_id, int* out_id) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("PLL node cannot be NULL to get the FB bidir pin");
    const CDB_ATOM_NODE* ibuf = driver_of(atom, pll_util_in(57), 0);
    const CDB_ATOM_NODE* obuf = nullptr;
    if (ibuf != nullptr)
    {
        CUT_ATOM_IO* io = CUT_ATOM_IO::create_util(m_family, nullptr, false);
        const CDB_ATOM_NODE* pad = io->get_pad_from_buffer(ibuf, true);
        obuf = pad != nullptr ? io->get_output_buffer(pad) : nullptr;
        delete io;
    }
    *in_id = ibuf != nullptr ? ibuf->get_id() : -1;
    *out_id = obuf != nullptr ? obuf->get_id() : -1;
    return ibuf != nullptr && obuf != nullptr;
}

// --- Terms of the compensated output -------------------------------------------------------------

CDB_ATOM_NODE* TIS_PLL_UTIL::get_clk_input_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) const
{
    // On port 7 the number of the primary clock selects the term; other ports use literal 0.
    return driver_of(atom, port, port == 7 ? CUT_PLL_UTIL::get_primary_clock(atom) : 0);
}

// Chooses the output term whose delay is compensated. Mode 3 takes port 486 without looking at the
// compensate clock. Otherwise clocks 0 to 9 become port 22 with that index. Clocks 10 to 12 name
// no single output, so modes 1, 4 and 5 get null, on which get_srcsync_data_iterms goes through
// the clock outputs instead.
CDB_ATOM_OTERM* TIS_PLL_UTIL::get_compensated_output_oterm(const CDB_ATOM_NODE* atom) const
{
    const TIS_PLL_MODE_ENUM mode = get_pll_operation_mode(atom);
    if (mode == 3)
        return atom->get_output_term_by_type(pll_util_out(486), 0);
    const int clock = CUT_PLL_UTIL::get_compensate_clock(atom);
    if (clock > 16 || clock < 0)
        TIS_INTERNAL_ERROR("Unknown clock type");
    if (clock >= 10 && clock <= 12)
    {
        if (mode == 1 || mode == 4 || mode == 5)
            return nullptr;
        if (mode == 2)
            TIS_INTERNAL_ERROR("Compensation clock type Global/Local/LVDS is not supported in ZDB/EXTFBK PLL");
        TIS_INTERNAL_ERROR("Unknown PLL mode");
    }
    if (clock >= 13)
        TIS_INTERNAL_ERROR("EXTCLK is not supported in Wickender");
    DB_OUTPUT_PORT_TYPE port = pll_util_out(0);
    short index = 0;
    get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(clock), &port, &index);
    return atom->get_output_term_by_type(port, index);
}

// Goes two levels down from a PLL output: through each clock buffer it drives to the atoms on that
// buffer's output 22. An output buffer, or a register whose data input 20 comes from an input
// buffer, is preferred when its pad is found, and its term is also appended to iterms. Without a
// pad, the term is a fallback if its port type equals port. Within each class the last one found
// wins, so the result depends on fanout order.
CDB_ATOM_ITERM* TIS_PLL_UTIL::get_compensated_output_iterm_from_oterm(const CDB_ATOM_OTERM* oterm,
                                                                      std::vector<CDB_ATOM_ITERM*>* iterms,
                                                                      DB_INPUT_PORT_TYPE port) const
{
    if (oterm == nullptr)
        return nullptr;
    CUT_ATOM_IO* io = CUT_ATOM_IO::create_util(m_family, nullptr, false);
    CDB_ATOM_ITERM* preferred = nullptr;
    CDB_ATOM_ITERM* fallback = nullptr;
    for (CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
    {
        const CDB_ATOM_NODE* i_clkbuf_atom = fanout->get_my_node();
        if (i_clkbuf_atom == nullptr)
        {
            // Freed before the assertion, which may not return.
            delete io;
            TIS_ASSERT(i_clkbuf_atom != 0);
        }
        if (!i_clkbuf_atom->is_clkbuf())
            continue;
        const CDB_ATOM_OTERM* clkbuf_out = i_clkbuf_atom->get_output_term_by_type(pll_util_out(22), 0);
        if (clkbuf_out == nullptr)
            continue;
        for (CDB_ATOM_ITERM* t : clkbuf_out->get_fanouts())
        {
            const CDB_ATOM_NODE* n = t->get_my_node();
            const CDB_ATOM_NODE* pad = nullptr;
            if (n->is_ff() || n->is_io_reg() || n->is_ddio_in())
            {
                const CDB_ATOM_NODE* data_source = driver_of(n, pll_util_in(20), 0);
                if (data_source == nullptr || !data_source->is_io_ibuf())
                    continue;
                pad = io->get_pad_from_buffer(data_source, true);
            }
            else if (n->is_io_obuf())
                pad = io->get_pad_from_buffer(n, true);
            else
                continue;
            if (pad != nullptr && pad->is_io_pad())
            {
                if (iterms != nullptr)
                    iterms->push_back(t);
                preferred = t;
            }
            else if (t->get_port_type() == port)
                fallback = t;
        }
    }
    delete io;
    return preferred != nullptr ? preferred : fallback;
}

CDB_ATOM_ITERM* TIS_PLL_UTIL::get_extclk_output_iterm(const CDB_ATOM_NODE* atom) const
{
    return get_compensated_output_iterm_from_oterm(get_compensated_output_oterm(atom), nullptr, pll_util_in(20));
}

// Collects the terms whose data delays get_srcsync_input_data_delay averages. With a compensated
// output just its terms count; without one, the clock outputs on port 22 all contribute. The
// returned term is dropped, because iterms already receives those with a pad.
void TIS_PLL_UTIL::get_srcsync_data_iterms(const CDB_ATOM_NODE* atom, std::vector<CDB_ATOM_ITERM*>* iterms) const
{
    if (const CDB_ATOM_OTERM* compensated = get_compensated_output_oterm(atom))
    {
        get_compensated_output_iterm_from_oterm(compensated, iterms, pll_util_in(7));
        return;
    }
    const int clocks = CUT_PLL_UTIL::get_num_of_clk(atom);
    for (int index = 0; index < clocks; ++index)
        if (const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(pll_util_out(22), index))
            get_compensated_output_iterm_from_oterm(oterm, iterms, pll_util_in(7));
}

// --- Delays -------------------------------------------------------------------------------------

int TIS_PLL_UTIL::get_pll_inclk_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool) const
{
    CDB_ATOM_NODE* source = get_clk_input_atom(atom, pll_util_in(7));
    // A clock that does not come directly from an input buffer gets an estimated cell delay. If it
    // comes from a clock buffer, that buffer's input 71 is followed one step back, where an IO pin
    // must be.
    bool estimated = false;
    if (source != nullptr && !source->is_io_ibuf())
    {
        estimated = true;
        if (source->is_clkbuf())
        {
            source = driver_of(source, pll_util_in(71), 0);
            if (source == nullptr || !source->is_io_pin())
                TIS_INTERNAL_ERROR("ZDB/External Feedback PLL is not driven by an IO");
        }
    }
    const int cell = m_pll_info->get_atom_input_delay(source, block_type, estimated);
    const int routing = m_pll_info->get_input_routing_delay(atom, pll_util_in(7), true, block_type);
    PLL_DEBUG("PLL_DEBUG: input_cell_delay: %d", cell);
    PLL_DEBUG("PLL_DEBUG: input_routing_delay: %d", routing);
    // Tested before adding, because DTM_ILLEGAL_DELAY is an ordinary int that would disappear into
    // the sum. The result is then 0, so callers do not receive the marker through this path.
    if (cell == DTM_ILLEGAL_DELAY || routing == DTM_ILLEGAL_DELAY)
        return 0;
    return cell + routing;
}

int TIS_PLL_UTIL::get_pll_fbin_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool) const
{
    CDB_ATOM_NODE* fbin = driver_of(atom, pll_util_in(57), 0);
    // Stricter than get_pll_inclk_delay: a feedback that does not come straight from an input
    // buffer is an error, not a reason to estimate.
    if (fbin == nullptr || !fbin->is_io_ibuf())
        TIS_INTERNAL_ERROR("Input of External Feedback PLL is not an IBUF");
    const int cell = m_pll_info->get_atom_input_delay(fbin, block_type, false);
    const int routing = m_pll_info->get_input_routing_delay(atom, pll_util_in(57), true, block_type);
    PLL_DEBUG("PLL_DEBUG: fbin_cell_delay: %d", cell);
    PLL_DEBUG("PLL_DEBUG: fbin_routing_delay: %d", routing);
    if (cell == DTM_ILLEGAL_DELAY || routing == DTM_ILLEGAL_DELAY)
        return 0;
    return cell + routing;
}

int TIS_PLL_UTIL::get_pll_extclk_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM, bool estimated) const
{
    const CDB_ATOM_ITERM* term = get_extclk_output_iterm(atom);
    CDB_ATOM_NODE* io = term != nullptr ? term->get_my_node() : nullptr;
    const int cell = m_pll_info->get_atom_output_delay(io, false);
    const int routing = m_pll_info->get_output_routing_delay(term, estimated);
    PLL_DEBUG("PLL_DEBUG: output_cell_delay: %d", cell);
    PLL_DEBUG("PLL_DEBUG: output_routing_delay: %d", routing);
    if (cell == DTM_ILLEGAL_DELAY || routing == DTM_ILLEGAL_DELAY)
        return 0;
    return cell + routing;
}

// Takes a block type or mode given as 0 from the atom, lets the method for the mode compute the
// delay, then adds the family's adjustment: 1200 with an adjustment of -50 becomes 1150. Mode 4
// and unknown modes give 0, as does block type 3 in modes 1 and 5.
int TIS_PLL_UTIL::get_input_compensation_delay(bool, CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                               TIS_PLL_MODE_ENUM mode) const
{
    if (block_type == 0)
        block_type = get_pll_block_type(atom);
    if (mode == 0)
        mode = get_pll_operation_mode(atom);
    // Must come before the switch: clock 17 is outside the range get_compensated_output_oterm
    // accepts, and modes 2 and 5 can reach its error.
    if (CUT_PLL_UTIL::get_compensate_clock(atom) == 17 && block_type == 7)
        return 0;
    int compensation = 0;
    switch (static_cast<int>(mode))
    {
    case 1:
        compensation = block_type == 3 ? 0 : get_normal_input_compensation_delay(atom, block_type);
        break;
    case 2:
        compensation = get_zdb_input_compensation_delay(atom, block_type);
        break;
    case 3:
        compensation = get_extfbk_input_compensation_delay(atom, block_type);
        break;
    case 5:
        compensation = block_type == 3 ? 0 : get_srcsync_input_compensation_delay(atom, block_type);
        break;
    default:
        break;
    }
    PLL_DEBUG("PLL_DEBUG: input_compensation = %d", compensation);
    // The adjustment corrects a compensation that exists; a result of 0 stays exactly 0.
    if (compensation != 0)
    {
        const int adjustment = m_pll_info->get_input_compensation_adjustment(block_type, mode);
        PLL_DEBUG("PLL_DEBUG: input_compensation_adjustment_delay = %d", adjustment);
        compensation += adjustment;
    }
    PLL_DEBUG("PLL_DEBUG: final input_compensation = %d", compensation);
    return compensation;
}

int TIS_PLL_UTIL::get_output_compensation_delay(bool, CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, TIS_PLL_MODE_ENUM) const
{
    return 0;
}

namespace
{
// The shared test before a sum: one missing part makes the caller give up the whole result. The
// message is printed whether or not TIS_PLL_DEBUG is on.
bool any_missing(std::initializer_list<int> parts)
{
    for (int part : parts)
        if (part == DTM_ILLEGAL_DELAY)
        {
            tis_debug_printf("Missing PLL related delay. Setting input compensation to 0");
            return true;
        }
    return false;
}
}  // namespace

// Mode 1 compensates the clock's way in from the pin, so a clock that does not come from an input
// buffer gives 0. Otherwise a cell delay of 900, routing 300, clkin to PFD 150 and clock minus
// feedback 200 give 900 + 300 - 150 + 200 = 1250.
int TIS_PLL_UTIL::get_normal_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    PLL_DEBUG("PLL_DEBUG: get_normal_input_compensation_delay(), PLL atom id = %d", atom->get_id());
    CDB_ATOM_NODE* source = get_clk_input_atom(atom, pll_util_in(7));
    if (source == nullptr || !source->is_io_ibuf())
        return 0;
    const int input_cell_delay = m_pll_info->get_atom_input_delay(source, block_type, false);
    const int input_routing_delay = m_pll_info->get_input_routing_delay(atom, pll_util_in(7), true, block_type);
    const int clkin_to_pfd_delay = m_pll_info->get_clkin_mux_to_pfd_delay(block_type);
    const int clock_minus_fb_delay = m_pll_info->get_normal_io_clock_minus_fb_delay(atom, block_type);
    if (any_missing({input_cell_delay, input_routing_delay, clkin_to_pfd_delay, clock_minus_fb_delay}))
        return 0;
    const int result = input_cell_delay + input_routing_delay - clkin_to_pfd_delay + clock_minus_fb_delay;
    PLL_DEBUG("PLL_DEBUG: input_cell_delay: %d", input_cell_delay);
    PLL_DEBUG("PLL_DEBUG: input_routing_delay: %d", input_routing_delay);
    PLL_DEBUG("PLL_DEBUG: clkin_to_pfd_delay: %d", clkin_to_pfd_delay);
    PLL_DEBUG("PLL_DEBUG: clock_minus_fb_delay: %d", clock_minus_fb_delay);
    PLL_DEBUG("PLL_DEBUG: result = input_cell_delay + input_routing_delay - clkin_to_pfd_delay + "
              "clock_minus_fb_delay = %d\n",
              result);
    return result;
}

// Adds the input path and the output path and takes off the feedback delay: input 1000, output
// cell 1500, output routing 400 and feedback 2700 give 200. The result is negative when the
// feedback is longer than both paths.
int TIS_PLL_UTIL::get_zdb_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    PLL_DEBUG("PLL_DEBUG: get_zdb_input_compensation_delay(), PLL atom id = %d", atom->get_id());
    const int input_delay = get_pll_inclk_delay(atom, block_type, false);
    const CDB_ATOM_ITERM* term = get_extclk_output_iterm(atom);
    CDB_ATOM_NODE* io = term != nullptr ? term->get_my_node() : nullptr;
    const int output_cell_delay = m_pll_info->get_atom_output_delay(io, false);
    int zdb_feedback = 0;
    CDB_ATOM_NODE* fbin = driver_of(atom, pll_util_in(57), 0);
    // With an input buffer on the feedback input the loop runs through a bidirectional pin, so the
    // feedback is summed from that pin's two buffers and a family figure. Otherwise one family
    // figure covers the entire feedback.
    if (fbin != nullptr && fbin->is_io_ibuf())
    {
        PLL_DEBUG("PLL_DEBUG: ZDB using BIDIR");
        CUT_ATOM_IO* io_util = CUT_ATOM_IO::create_util(m_family, nullptr, false);
        const CDB_ATOM_NODE* pad = io_util->get_pad_from_buffer(fbin, true);
        CDB_ATOM_NODE* obuf = pad != nullptr ? io_util->get_output_buffer(pad) : nullptr;
        delete io_util;
        const int fbin_cell_delay = m_pll_info->get_atom_input_delay(fbin, block_type, false);
        const int fbout_cell_delay = m_pll_info->get_atom_output_delay(obuf, false);
        const int bidir = m_pll_info->get_zdb_using_bidir_feedback_delay(block_type);
        if (any_missing({fbin_cell_delay, fbout_cell_delay, bidir}))
            return 0;
        zdb_feedback = fbin_cell_delay + fbout_cell_delay + bidir;
        PLL_DEBUG("PLL_DEBUG: zdb_feedback = fbin_cell_delay + fbout_cell_delay + zdb_feedback_using_bidir = %d\n",
                  zdb_feedback);
    }
    else
    {
        PLL_DEBUG("PLL_DEBUG: ZDB not using BIDIR");
        zdb_feedback = m_pll_info->get_zdb_feedback_delay(block_type);
    }
    const int output_routing_delay = m_pll_info->get_output_routing_delay(term, true);
    if (any_missing({input_delay, output_cell_delay, output_routing_delay, zdb_feedback}))
        return 0;
    return input_delay + output_cell_delay + output_routing_delay - zdb_feedback;
}

int TIS_PLL_UTIL::get_extfbk_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    PLL_DEBUG("PLL_DEBUG: get_extfbk_input_compensation_delay(), PLL atom id = %d", atom->get_id());
    const int inclk_delay = get_pll_inclk_delay(atom, block_type, false);
    const int fbin_delay = get_pll_fbin_delay(atom, block_type, false);
    // What the clock path and the feedback path have in common cancels out: 1300 on the clock and
    // 1100 on the feedback leave 200.
    return inclk_delay - fbin_delay;
}

// Prefers the delays of the data terms found in the netlist and takes the middle of their range:
// 400 and 700 give 550. The family's estimate is used when the option is off or the terms yield no
// range.
int TIS_PLL_UTIL::get_srcsync_input_data_delay(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* source,
                                               TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimate) const
{
    static const bool use_flag = cfg_is_on_once("TIS_USE_PLL_COMPENSATION_FLAG_IN_SOURCE_SYNCHRONOUS_MODE", true);
    if (use_flag)
    {
        std::vector<CDB_ATOM_ITERM*> iterms;
        get_srcsync_data_iterms(atom, &iterms);
        int max = DTM_ILLEGAL_DELAY;
        int min = DTM_ILLEGAL_DELAY;
        if (m_pll_info->get_max_and_min_data_delay_from_iterm_vec(iterms, &max, &min, estimate))
            return (min + max) / 2;
    }
    return m_pll_info->get_estimated_data_delay(source, block_type, estimate);
}

// Mode 5 also takes the data delay off the clock path: cell 900 + routing 300 - clkin to PFD 150 -
// data 550 + clock minus feedback 100 = 600. Without an input buffer on the clock, just the
// negated data delay is left.
int TIS_PLL_UTIL::get_srcsync_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    PLL_DEBUG("PLL_DEBUG: get_srcsync_input_compensation_delay(), PLL atom id = %d", atom->get_id());
    CDB_ATOM_NODE* source = get_clk_input_atom(atom, pll_util_in(7));
    const int input_data_delay = get_srcsync_input_data_delay(atom, source, block_type, false);
    if (source == nullptr || !source->is_io_ibuf())
    {
        PLL_DEBUG("PLL_DEBUG: input clk is PLL?");
        if (any_missing({input_data_delay}))
            return 0;
        return -input_data_delay;
    }
    PLL_DEBUG("PLL_DEBUG: input clk is IOIBUF");
    const int input_clk_cell_delay = m_pll_info->get_atom_input_delay(source, block_type, false);
    const int input_clk_routing_delay = m_pll_info->get_input_routing_delay(atom, pll_util_in(7), true, block_type);
    const int clkin_to_pfd_delay = m_pll_info->get_clkin_mux_to_pfd_delay(block_type);
    const int clock_minus_fb_delay = m_pll_info->get_srcsync_io_clock_minus_fb_delay(atom, block_type);
    if (any_missing({input_data_delay, input_clk_cell_delay, input_clk_routing_delay, clkin_to_pfd_delay,
                     clock_minus_fb_delay}))
        return 0;
    return input_clk_cell_delay + input_clk_routing_delay - clkin_to_pfd_delay - input_data_delay +
           clock_minus_fb_delay;
}

// Turns a compensation delay into a pair, first scaled with true and second with false. A
// compensation is a difference of paths, so with flag set the IO delays are put back before
// scaling and removed afterwards. Both results start as the plain delay, which stands in mode 4
// and for block type 3 in modes 1 and 5.
void TIS_PLL_UTIL::scale_p2p_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, TIS_PLL_MODE_ENUM mode,
                                   int delay, int& first, int& second, bool flag) const
{
    first = delay;
    second = delay;
    if (block_type == 0)
        block_type = get_pll_block_type(atom);
    if (mode == 0)
        mode = get_pll_operation_mode(atom);
    if (!flag)
    {
        first = m_pll_info->scale_clock_ocv(delay, true);
        second = m_pll_info->scale_clock_ocv(delay, false);
        return;
    }
    auto clock_cell = [&]() {
        CDB_ATOM_NODE* source = get_clk_input_atom(atom, pll_util_in(7));
        return source != nullptr && source->is_io_ibuf()
                   ? pll_util_zero_if_illegal(m_pll_info->get_atom_input_delay(source, block_type, false))
                   : 0;
    };
    // Scaling happens with the offset included: for delay -800, offset 1000 and a scaling of 10
    // percent up, 200 becomes 220 and the result is -780, where scaling the delay alone would give
    // -880.
    auto scaled = [&](int base, int offset) {
        first = m_pll_info->scale_clock_ocv(base + offset, true) - offset;
        second = m_pll_info->scale_clock_ocv(base + offset, false) - offset;
    };
    switch (static_cast<int>(mode))
    {
    case 1:
        if (block_type != 3)
            scaled(delay, clock_cell());
        break;
    case 2:
    case 3: {
        // Follows the clock back as get_pll_inclk_delay does, so that the cell delay put back
        // matches the one in the compensation.
        CDB_ATOM_NODE* source = get_clk_input_atom(atom, pll_util_in(7));
        bool estimated = source != nullptr && !source->is_io_ibuf();
        if (estimated && source->is_clkbuf())
            source = driver_of(source, pll_util_in(71), 0);
        const int g = pll_util_zero_if_illegal(m_pll_info->get_atom_input_delay(source, block_type, estimated));
        const CDB_ATOM_ITERM* term = get_extclk_output_iterm(atom);
        const int h = pll_util_zero_if_illegal(m_pll_info->get_atom_output_delay(term != nullptr ? term->get_my_node() : nullptr, false));
        // The feedback of mode 3 runs over the board, so the delay assigned to its pad belongs to
        // the path; mode 2 adds none.
        const int b = mode == 3 ? get_user_board_delay(atom) : 0;
        scaled(delay, g + h + b);
        break;
    }
    case 5:
        if (block_type != 3)
        {
            const int c = clock_cell();
            const int m = pll_util_zero_if_illegal(get_srcsync_input_data_delay(atom, get_clk_input_atom(atom, pll_util_in(7)), block_type, true));
            // The clock cell delay goes in and the data delay comes out before scaling, and both
            // steps are undone after it. Delay 600, c 900 and m 550 scale 950; 10 percent up gives
            // 550 + 1045 - 900 = 695. If scaling changes nothing, the delay comes back as it was.
            first = m + m_pll_info->scale_clock_ocv(delay + c - m, true) - c;
            second = m + m_pll_info->scale_clock_ocv(delay + c - m, false) - c;
        }
        break;
    default:
        break;
    }
}

#undef PLL_DEBUG
