/*
 * Settles which source the mux for one data input of an input register selects, by following the
 * netlist and the routing. The constructor turns the group type into `m_cdatain_index`, which
 * process_atom's three paths share: one for an atom with an I/O index, one for a receiver without,
 * and an extra pass for deserializers unless the user-family flag is set. The last two work on a
 * four-I/O module, whose setting indexes come from a table of the die and are picked by pad name.
 * ASM_MODEL's static pointers and current indexes must be set before process_atom runs.
 */
#include "asmio_reg_jebrov.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "dev_data_record.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>
#include <string>

using namespace asmio_reg;

namespace
{

using REG_JEBROV_CDATAIN_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr DEV_ELEMENT_ENUM IO_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(163);
constexpr DEV_ELEMENT_ENUM IO_PAD_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(610);
constexpr int TEST_PATH_VALUE = 36;
// Compared with what read_enum returns for 5051; a deserializer found through the netlist in any
// other mode is fatal.
constexpr int FIFO_MODE_DESERIALIZER = 3;

constexpr auto reg_jebrov_cdatain_block(int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); }
constexpr auto out(int number) { return static_cast<DB_OUTPUT_PORT_TYPE>(number); }

const char* const DESERIALIZER_MODE_CHECK =
    "atom_node->is_ir_fifo_userdes() && fifo_mode_enum ==CDB_A_RB_FIFO_MODE_DESERIALIZER_MODE";

// One possible driver: when output `port` at index `literal` reaches the wanted data input,
// `value` is written to the mux.
struct REG_JEBROV_CDATAIN_CANDIDATE
{
    int value;
    int port;
    int literal;
};

const DEV_DIE_INFO* die_info()
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != nullptr);
    return die;
}

// Both callers run this before io_pad_of, which looks up ids of the pad element that is checked
// here.
void require_io_pad_desc()
{
    const DEV_BASIC_INFO* basic =
        ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_basic_info() : nullptr;
    if (basic == nullptr || basic->get_element_by_enum(IO_PAD_ELEMENT) == nullptr)
        ASMIO_INTERNAL_ERROR("io_pad_desc != NULL");
}

// The global id of the I/O pad of the I/O element that encloses `gid`; -1 when there is none.
int io_pad_of(unsigned gid)
{
    ASMIO_ASSERT(ASM_MODEL::s_chip_model != nullptr);
    const int io_gid = ASM_MODEL::s_chip_model->get_enclosing_element_gid(gid, IO_ELEMENT);
    if (io_gid == DEV_ILLEGAL_GLOBAL_ID)
        return DEV_ILLEGAL_GLOBAL_ID;
    // The I/O and its pad are paired by internal index: the number of the I/O within its own type
    // is used again for the pad type, so both types must be numbered alike.
    const int index = die_info()->get_internal_index(static_cast<unsigned>(io_gid));
    return index == -1 ? DEV_ILLEGAL_GLOBAL_ID : die_info()->get_global_id_of_element(IO_PAD_ELEMENT, index);
}

// The register (0 to 3) of a four-I/O module that pad name `name` stands for.
int module_register(const std::string& name)
{
    if (name == "A0")
        return 0;
    if (name == "A1")
        return 1;
    if (name == "B0")
        return 2;
    if (name == "B1")
        return 3;
    // Any other name is fatal, so callers can use the result as an index into the four registers
    // without a check.
    ASMIO_INTERNAL_ERROR("Unknown io4moudle pin name");
}

// The register of the module that the pad at `pad_gid` stands for.
int register_of_pad(int pad_gid)
{
    const DEV_PAD_INFO* pads = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_pad_info() : nullptr;
    const DEV_PAD* pad = pads != nullptr ? pads->get_pad_by_global_id(pad_gid) : nullptr;
    const auto key = static_cast<DEV_PAD_STRING_DATA_ENUM>(8);
    // Missing pad data, an unknown pad and a pad without this string all end in the same error.
    if (pad == nullptr || !pad->is_valid_string_enum(key))
        ASMIO_INTERNAL_ERROR("Unknown io4moudle pin name");
    return module_register(pad->get_string_data(key));
}

// The setting indexes of the four registers of module `module` through the die's table `map`;
// 4 × module + j is formed in 64 bits, so that a module of -1 asks for negative numbers.
std::array<long, 4> module_registers(std::int64_t module, const char* map)
{
    // Module 5 asks the table for entries 20 to 23. The position in the array is the register
    // number that module_register returns.
    ASMIO_ASSERT(ASM_MODEL::s_die != nullptr);
    std::array<long, 4> registers{};
    for (int j = 0; j < 4; ++j)
        registers[static_cast<std::size_t>(j)] =
            ASM_MODEL::s_die->convert_index(static_cast<long>(4 * module + j), map);
    return registers;
}

// The caller keeps one set per walk and calls this before stepping on, so that a cycle in the
// routing cannot loop forever.
void meet(std::set<const CDB_RE_NODE*>& met, const CDB_RE_NODE* node)
{
    if (!met.insert(node).second)
        ASMIO_INTERNAL_ERROR("routing loop");
}

// The first atom that an output drives, or null.
CDB_ATOM_NODE* first_driven_atom(const CDB_ATOM_OTERM* oterm)
{
    // Only the first fanout counts, so the result depends on the fanout order.
    if (oterm == nullptr || oterm->get_fanouts().empty() || oterm->get_fanouts().front() == nullptr)
        return nullptr;
    return oterm->get_fanouts().front()->get_my_node();
}

}  // namespace

ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(const ASMDB_ARCH_GROUP_BASE* group,
                                                                                 bool is_jebrov_user_family)
    : ASM_ARCH_GROUP(group), m_cdatain_index(0), m_is_jebrov_user_family(is_jebrov_user_family)
{
    const int type = static_cast<int>(group->get_type());
    // Type 4502 gives index 3. Refusing other types here lets the methods rely on an index of 0 to
    // 4.
    if (type < 4499 || type > 4503)
        ASMIO_INTERNAL_ERROR("Unhandled arch type");
    m_cdatain_index = type - 4499;
}

ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::~ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER() = default;

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (resolve_io_index_for_block() == -1)
    {
        // An atom that has an I/O index never gets here, even if a receiver index is set.
        if (ASM_MODEL::s_rx_index != -1)
            process_rx_atom(atom, streams);
    }
    else
        process_register_atom(atom, streams);
    // Runs in addition to the branch above: a deserializer with an I/O index has already been
    // through process_register_atom.
    if (!m_is_jebrov_user_family && atom->is_ir_fifo_userdes())
        process_deserializer_atom(atom, streams);
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::mux_select_if_connected(const CDB_ATOM_OTERM* oterm, long index,
                                                                      int value, ASMDB_SETTING_STREAMS& streams)
{
    // The direct and partner outputs are tested separately, so one can be written while the other
    // is skipped.
    if (cdb_is_connected(oterm, 1))
        mux_select(index, value, streams);
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::process_register_atom(CDB_ATOM_NODE* atom,
                                                                    ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const int k = m_cdatain_index;

    // Index 4 is settled from the output buffer's data input back to its source, while the lower
    // indexes look forward from the atom's outputs.
    if (atom->is_io_obuf() && k == 4)
    {
        const CDB_ATOM_ITERM* data = atom->get_input_term_by_type(PORT_OBUF_DATA, 0);
        if (data == nullptr)
            return;
        // A constant input needs no walk and is written at the atom's own I/O.
        if (data->is_vcc_or_gnd())
        {
            mux_select(io_index, TEST_PATH_VALUE, streams);
            return;
        }
        const CDB_ATOM_OTERM* oterm = data->get_source();
        if (oterm == nullptr || oterm->get_my_node() == nullptr)
            ASMIO_INTERNAL_ERROR("oterm != NULL");
        require_io_pad_desc();
        CDB_ATOM_NODE* source = oterm->get_my_node();
        if (!source->is_delay_chain() && !source->is_dqs_delay_chain())
            return;
        const int usage = static_cast<int>(usage_of(source));
        if (usage != 10 && usage != 11 && usage != 23 && usage != 63 && usage != 64)
            return;
        const CDB_RE_OBJECT* re_iterm = data->get_equivalent_re_iterm();
        // Walks upstream one element per turn until a line name contains "DFT". Only delay chains
        // with one of the five usages get this far, and for them a path without such a line is an
        // error.
        std::set<const CDB_RE_NODE*> met;
        while (re_iterm != nullptr)
        {
            const CDB_RE_OBJECT* source_oterm = re_iterm->get_source();
            const CDB_RE_NODE* node = source_oterm != nullptr ? source_oterm->get_re_node() : nullptr;
            if (node == nullptr)
                ASMIO_INTERNAL_ERROR("re_source != NULL");
            meet(met, node);
            DEV_ELEMENT_ENUM element{};
            std::string name;
            std::string line_name;
            int block_index = 0;
            asmcc_get_blc_re_string_name(node, element, name, line_name, block_index);
            if (line_name.find("DFT") != std::string::npos)
            {
                const unsigned gid = node->get_global_id();
                if (static_cast<int>(gid) == DEV_ILLEGAL_GLOBAL_ID)
                    ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
                const int pad_gid = io_pad_of(gid);
                if (pad_gid == DEV_ILLEGAL_GLOBAL_ID)
                    ASMIO_INTERNAL_ERROR("Unknown IO gid");
                ASMDB_ARCH_GROUP_BLOCK_TYPE block_type{};
                // The write goes to the I/O that encloses the element found, so the index comes
                // from its pad and not from `io_index`.
                const std::uint32_t index =
                    pin_model().look_up_io_block_type_and_index(static_cast<std::uint32_t>(pad_gid), block_type);
                mux_select(static_cast<std::int32_t>(index), TEST_PATH_VALUE, streams);
                return;
            }
            re_iterm = node->get_single_iterm();
        }
        // Reached when the routing ends, or was null from the start, before a DFT line was met.
        ASMIO_INTERNAL_ERROR("re_is_useful");
    }
    if (k > 3)
        return;

    bool use = false;
    std::vector<REG_JEBROV_CDATAIN_CANDIDATE> candidates;
    // The first usage set in the mask decides, even if its atom test then fails: with usage 42
    // set, an atom that is no deserializer writes nothing, whatever other usages are set.
    if (mask.is_set(static_cast<USAGE>(42)))
    {
        use = atom->is_ir_fifo_userdes();
        candidates = {{6, 4198, 0}, {8, 4198, 1}, {10, 4198, 2}, {12, 4198, 3}};
    }
    else if (mask.is_set(REG_JEBROV_CDATAIN_PM::ASMIO_IN_FF))
    {
        assert_absent(mask, REG_JEBROV_CDATAIN_PM::ASMIO_DDIO_IN);
        use = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_IN_FF);
        candidates = {{2, 10, 0}};
    }
    else if (mask.is_set(REG_JEBROV_CDATAIN_PM::ASMIO_DDIO_IN))
    {
        use = atom->is_ddio_in();
        // Indexes 0 and 3 look at port 510, indexes 1 and 2 at port 509; the value is 2 either
        // way.
        candidates = {{2, k == 0 || k == 3 ? 510 : 509, 0}};
    }
    else if (mask.is_set(REG_JEBROV_CDATAIN_PM::ASMIO_IBUF))
    {
        use = atom->is_io_ibuf() && (k == 0 || k == 1);
        candidates = {{0, 114, 0}};
    }
    if (!use)
        return;
    const std::string wanted = "CDATA" + std::to_string(k) + "IN";
    for (const REG_JEBROV_CDATAIN_CANDIDATE& candidate : candidates)
    {
        if (!cdb_is_connected(atom->get_output_term_by_type(out(candidate.port), candidate.literal)))
            continue;
        // Being connected is not enough: the output's path must also contain the named element,
        // CDATA2IN for index 2, because the same output may lead to a different data input.
        if (asmcc_check_for_specific_re_on_output_path(atom, out(candidate.port), candidate.literal,
                                                       static_cast<CDB_RE_TYPE>(591), wanted, -1, true, nullptr))
            mux_select(io_index, candidate.value, streams);
    }
}

namespace
{

// The direct and partner values of a group type.
std::pair<int, int> cdatain_value_pair(int type)
{
    if (type < 4499 || type > 4503)
        ASMIO_INTERNAL_ERROR("unknown arch type on cdatain mux of input register");
    // Type 4501 gives 28 and 33. The partner value is 5 above the direct one, just as the callers
    // read the partner's output 5 places higher.
    return {26 + (type - 4499), 31 + (type - 4499)};
}

}  // namespace

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::process_rx_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    ASMIO_ASSERT(ASM_MODEL::s_chip_model != nullptr);
    const auto hsio = static_cast<std::int32_t>(
        ASM_MODEL::s_chip_model->convert_index(ASM_MODEL::s_rx_index, reg_jebrov_cdatain_block(355), reg_jebrov_cdatain_block(132)));
    const char* map = "io_4iomodule_to_gpio";
    std::int64_t module = pin_model().convert_index(hsio, reg_jebrov_cdatain_block(132), reg_jebrov_cdatain_block(269));
    // The table must change together with the block type, since the module number counts within
    // its own type.
    if (module == -2)
    {
        map = "io_4iomodule_vref_to_gpio_vref";
        module = pin_model().convert_index(hsio, reg_jebrov_cdatain_block(132), reg_jebrov_cdatain_block(273));
    }
    // Here an I/O that is not the first of its module is fatal, while process_deserializer_atom
    // just returns.
    if (pin_model().convert_index(hsio, reg_jebrov_cdatain_block(132), reg_jebrov_cdatain_block(270)) != 0)
        ASMIO_INTERNAL_ERROR("io_4iomodule_subindex == 0");
    const std::array<long, 4> registers = module_registers(module, map);
    const auto [direct, partner] = cdatain_value_pair(static_cast<int>(get_arch_group()->get_type()));

    const CDB_ATOM_OTERM* rx_out = atom->get_output_term_by_type(out(4627), 0);
    if (!cdb_is_connected(rx_out))
        return;
    // Both outputs are walked for every index, so bad routing is fatal in each group, although
    // only index 4 writes the test path value.
    for (int output : {4352, 4628})
    {
        const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(out(output), 0);
        if (!cdb_is_connected(oterm))
            continue;
        const CDB_RE_OBJECT* re_oterm = oterm->get_equivalent_re_oterm();
        if (re_oterm == nullptr || re_oterm->get_fanouts().empty() || re_oterm->get_fanouts().front().next == nullptr)
            ASMIO_INTERNAL_ERROR("re_oterm != NULL");
        const CDB_RE_NODE* node = re_oterm->get_fanouts().front().next;
        std::set<const CDB_RE_NODE*> met;
        const CDB_RE_NODE* io_re = nullptr;
        for (;;)
        {
            meet(met, node);
            // Tested before the end of the path, so an element that is both still counts as found.
            if (static_cast<int>(node->get_re_type()) == 591)
            {
                io_re = node;
                break;
            }
            if (node->is_src_or_dest())
                break;
            const CDB_RE_OBJECT* next = node->get_single_oterm();
            if (next == nullptr)
                ASMIO_INTERNAL_ERROR("re_oterm != NULL");
            // The path may not branch after its first element, or the next step would be
            // ambiguous.
            if (next->get_fanouts().size() != 1 || next->get_fanouts().front().next == nullptr)
                ASMIO_INTERNAL_ERROR("re_oterm->has_fanout_exactly(1)");
            node = next->get_fanouts().front().next;
        }
        if (io_re == nullptr || m_cdatain_index != 4)
            continue;
        require_io_pad_desc();
        const unsigned gid = io_re->get_global_id();
        const int pad_gid = static_cast<int>(gid) == DEV_ILLEGAL_GLOBAL_ID ? DEV_ILLEGAL_GLOBAL_ID : io_pad_of(gid);
        if (pad_gid == DEV_ILLEGAL_GLOBAL_ID)
            ASMIO_INTERNAL_ERROR("Cannot find valid IO pin");
        mux_select(registers[static_cast<std::size_t>(register_of_pad(pad_gid))], TEST_PATH_VALUE, streams);
    }

    // The deserializer is two hops away: the first atom on the receiver's output, then the first
    // atom on that one's port 7878.
    const CDB_ATOM_NODE* driven = first_driven_atom(rx_out);
    const CDB_ATOM_OTERM* atom_oterm = driven != nullptr ? driven->get_output_term_by_type(out(7878), 0) : nullptr;
    if (atom_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("atom_oterm != NULL");
    const CDB_ATOM_NODE* deserializer = first_driven_atom(atom_oterm);
    if (deserializer == nullptr || !deserializer->is_ir_fifo_userdes() ||
        read_enum(deserializer, 5051, DESERIALIZER_MODE_CHECK) != FIFO_MODE_DESERIALIZER)
        ASMIO_INTERNAL_ERROR(DESERIALIZER_MODE_CHECK);
    // The location index serves as the global id of the pad, so it must be valid before the
    // register can be looked up.
    if (deserializer->get_location_index() == DEV_ILLEGAL_GLOBAL_ID)
        ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
    const int r = register_of_pad(deserializer->get_location_index());
    // Flipping the lowest bit pairs A0 with A1 and B0 with B1: register 2 has partner 3.
    const int p = r ^ 1;
    if (m_cdatain_index > 4)
        ASMIO_INTERNAL_ERROR("Unhandled arch type for CDATA#IN");
    // For type 4500, output 1 writes 27 at the deserializer's register and output 6 writes 32 at
    // its partner.
    mux_select_if_connected(deserializer->get_output_term_by_type(out(7888), m_cdatain_index),
                            registers[static_cast<std::size_t>(r)], direct, streams);
    mux_select_if_connected(deserializer->get_output_term_by_type(out(7888), m_cdatain_index + 5),
                            registers[static_cast<std::size_t>(p)], partner, streams);
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER::process_deserializer_atom(CDB_ATOM_NODE* atom,
                                                                        ASMDB_SETTING_STREAMS& streams)
{
    struct MODULE_MAP
    {
        int block;
        const char* map;
        int sub_block;
    };
    // Tried in this order, and the first block type that yields a module wins. Each row's table
    // and sub-block belong to its block type and must stay together.
    static constexpr MODULE_MAP maps[] = {{269, "io_4iomodule_to_gpio_a", 270},
                                          {468, "io_4iomodule_to_gpio", 469},
                                          {470, "io_4iomodule_h_z5_to_gpio", 471},
                                          {275, "io_4iomodule_vref_h_to_gpio", 276},
                                          {271, "io_4iomodule_h_to_gpio", 272}};
    const auto gpio = static_cast<std::int32_t>(ASM_MODEL::s_gpio_index);
    const MODULE_MAP* found = nullptr;
    std::int64_t module = -1;
    for (const MODULE_MAP& m : maps)
    {
        const std::int32_t index = pin_model().convert_index(gpio, reg_jebrov_cdatain_block(132), reg_jebrov_cdatain_block(m.block));
        // Read as unsigned, -8 to -1 become 0xFFFFFFF8 to 0xFFFFFFFF, so one comparison rejects
        // all eight.
        if (static_cast<std::uint32_t>(index) < 0xFFFFFFF8u)
        {
            found = &m;
            module = index;
            break;
        }
    }
    if (found == nullptr)
        ASMIO_INTERNAL_ERROR("Bad Io index");
    // The I/O at sub-index 0 acts for the module; the others leave without a write.
    if (pin_model().convert_index(gpio, reg_jebrov_cdatain_block(132), reg_jebrov_cdatain_block(found->sub_block)) != 0)
        return;
    const std::array<long, 4> registers = module_registers(module, found->map);
    const auto [direct, partner] = cdatain_value_pair(static_cast<int>(get_arch_group()->get_type()));

    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(out(7878), 0);
    if (!cdb_is_connected(oterm))
        return;
    // The pad and outputs that count are those of the deserializer driven by `atom`, not of `atom`
    // itself.
    const CDB_ATOM_NODE* deserializer = first_driven_atom(oterm);
    if (deserializer == nullptr || !deserializer->is_ir_fifo_userdes() ||
        read_enum(deserializer, 5051, DESERIALIZER_MODE_CHECK) != FIFO_MODE_DESERIALIZER)
        ASMIO_INTERNAL_ERROR(DESERIALIZER_MODE_CHECK);
    if (deserializer->get_location_index() == DEV_ILLEGAL_GLOBAL_ID)
        ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
    const int r = register_of_pad(deserializer->get_location_index());
    const int p = r ^ 1;
    if (m_cdatain_index > 4)
        ASMIO_INTERNAL_ERROR("Unhandled arch type for CDATA#IN");
    // Outputs 0 to 4 go to the deserializer's own register and 5 to 9 to its partner: type 4503
    // takes 4 and 9 and writes 30 and 35.
    mux_select_if_connected(deserializer->get_output_term_by_type(out(7888), m_cdatain_index),
                            registers[static_cast<std::size_t>(r)], direct, streams);
    mux_select_if_connected(deserializer->get_output_term_by_type(out(7888), m_cdatain_index + 5),
                            registers[static_cast<std::size_t>(p)], partner, streams);
}
