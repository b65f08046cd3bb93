/*
 * Keeps the state that the setting objects share during a compile and drives the phases that use
 * it. ASM_COMPILE_CONTEXT fills the statics of ASM_MODEL, mostly with borrowed pointers, and
 * empties them at its end. ASM_PHASE_RUNNER collects atoms with their placements; a run copies
 * each atom's placement into the index statics and then hands the atom to its models.
 * ASM_ARCH_GROUP reads the index for its block from there and writes its selections to the
 * streams. The order is: fill the context, add the atoms, run. All of this is process-wide and
 * without locks, so it serves one compile at a time.
 */
#include "asm_model.h"

#include "asm_phase.h"
#include "asmio_pin_model.h"
#include "cdb_atom_netlist.h"
#include "dev_device.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <cctype>
#include <climits>

namespace
{

// The current atom's index per block type, as the framework placed it: a run of (block type,
// index) pairs of the runner's placements while the atom is handed round (no copy per atom),
// none between atoms.
struct BLOCK_INDICES
{
    // Points into the runner's m_block_indices and owns nothing; with a count of 0 it is not read.
    const std::pair<int, long>* first = nullptr;
    std::uint32_t count = 0;
};

BLOCK_INDICES& current_block_indices()
{
    // One run for the whole process: place() sets it and resolve_io_index_for_block() reads it, so
    // a setting object needs no handle on the runner.
    static BLOCK_INDICES indices;
    return indices;
}

// Puts each index static back to -1, the value for an atom without a place of that kind, and drops
// the current run. An index static added to ASM_MODEL has to be listed here too, or an atom could
// see the index left by the one before it.
void clear_index_statics()
{
    for (long* index : {&ASM_MODEL::s_dqs_index, &ASM_MODEL::s_hio_index, &ASM_MODEL::s_hio_ddr_index,
                        &ASM_MODEL::s_hio_ddr_clk_div_index, &ASM_MODEL::s_hack_io_index, &ASM_MODEL::s_vio_index,
                        &ASM_MODEL::s_clk_index, &ASM_MODEL::s_clka_index, &ASM_MODEL::s_clkn_index,
                        &ASM_MODEL::s_miio_index, &ASM_MODEL::s_jtag_pad_index, &ASM_MODEL::s_hsio_index,
                        &ASM_MODEL::s_gpio_index, &ASM_MODEL::s_leveling_index, &ASM_MODEL::s_pd_index,
                        &ASM_MODEL::s_phyclk_index, &ASM_MODEL::s_rx_index, &ASM_MODEL::s_tx_index,
                        &ASM_MODEL::s_hc_index, &ASM_MODEL::s_io_clock_div_index})
        *index = -1;
    current_block_indices() = BLOCK_INDICES{};
}

// Copies one block index to the statics that stand for its block type; types 60, 61 and 132 feed
// two statics each. A type without a case sets no static but can still be read through
// resolve_io_index_for_block(), since the current run keeps every pair of the placement.
void place_in_block(int block, long index)
{
    switch (block)
    {
    case 5: ASM_MODEL::s_hio_index = index; break;
    case 504: ASM_MODEL::s_hio_ddr_index = index; break;
    case 505: ASM_MODEL::s_hio_ddr_clk_div_index = index; break;
    case 509: ASM_MODEL::s_hack_io_index = index; break;
    case 6: ASM_MODEL::s_vio_index = index; break;
    case 60: ASM_MODEL::s_clk_index = ASM_MODEL::s_miio_index = index; break;
    case 61: ASM_MODEL::s_clka_index = ASM_MODEL::s_clkn_index = index; break;
    case 9: ASM_MODEL::s_jtag_pad_index = index; break;
    case 132: ASM_MODEL::s_hsio_index = ASM_MODEL::s_gpio_index = index; break;
    case 52: ASM_MODEL::s_dqs_index = index; break;
    default: break;
    }
}

// True when a placement holds no index at all; add_atom() then stores NOWHERE instead of a record.
// An index field added to ASM_ATOM_PLACEMENT must be tested here as well, or a placement with only
// that field would be lost.
bool places_nowhere(const ASM_ATOM_PLACEMENT& p)
{
    return p.block_indices.empty() && p.leveling_index == -1 && p.pd_index == -1 && p.phyclk_index == -1 &&
           p.rx_index == -1 && p.tx_index == -1 && p.hc_index == -1 && p.io_clock_div_index == -1;
}

// The value of a digit run [begin, end) of `text`; 0 when it does not fit an int.
int digit_run_value(const std::string& text, std::size_t begin, std::size_t end)
{
    // The sum is wider than int and is tested after each digit, so it cannot overflow itself
    // before the test sees it. "2147483647" gives 2147483647, "2147483648" gives 0, and an empty
    // run gives 0 because the loop does not start.
    long long value = 0;
    for (std::size_t i = begin; i < end; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(value);
}

// std::isdigit is undefined for negative values other than EOF, which a plain char above 127 can
// become; the cast prevents that.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Zero and null mean that no compile context has set the value; reset() returns to these same
// values.
DEV_FAMILY_ENUM ASM_MODEL::s_base_family = static_cast<DEV_FAMILY_ENUM>(0);
DEV_FAMILY_ENUM ASM_MODEL::s_user_family = static_cast<DEV_FAMILY_ENUM>(0);
const CDB_CHIP_DB_ENTRY* ASM_MODEL::s_chip = nullptr;
const ASM_DDB_PROXY* ASM_MODEL::s_ddb_proxy = nullptr;
const CGA_INTERFACE* ASM_MODEL::s_cga_interface = nullptr;
ASMIO_MODULAR_IO_PIN_MODEL* ASM_MODEL::s_modular_io_pin_model = nullptr;
const ASMDB_DIRT* ASM_MODEL::s_dirt = nullptr;
const ASMDB_DIE* ASM_MODEL::s_die = nullptr;
CUT_ATOM_IO* ASM_MODEL::s_cut_io_util = nullptr;
FIO_PATH ASM_MODEL::s_project_path;
const ASM_RE_PROXY* ASM_MODEL::s_re_proxy = nullptr;
const ASMCC_CADDY_SHACK_BASE* ASM_MODEL::s_caddy_shack = nullptr;
const ASMCC_CHIP_MODEL* ASM_MODEL::s_chip_model = nullptr;
const ASMCC_NETLIST_FAQ* ASM_MODEL::s_netlist_faq = nullptr;
const ASM_IO_ATOM_PROXY* ASM_MODEL::s_io_atom_proxy = nullptr;
// Absence is -1 rather than 0, in line with places_nowhere() and clear_index_statics().
long ASM_MODEL::s_dqs_index = -1;
long ASM_MODEL::s_hio_index = -1;
long ASM_MODEL::s_hio_ddr_index = -1;
long ASM_MODEL::s_hio_ddr_clk_div_index = -1;
long ASM_MODEL::s_hack_io_index = -1;
long ASM_MODEL::s_vio_index = -1;
long ASM_MODEL::s_clk_index = -1;
long ASM_MODEL::s_clka_index = -1;
long ASM_MODEL::s_clkn_index = -1;
long ASM_MODEL::s_miio_index = -1;
long ASM_MODEL::s_jtag_pad_index = -1;
long ASM_MODEL::s_hsio_index = -1;
long ASM_MODEL::s_gpio_index = -1;
long ASM_MODEL::s_leveling_index = -1;
long ASM_MODEL::s_pd_index = -1;
long ASM_MODEL::s_phyclk_index = -1;
long ASM_MODEL::s_rx_index = -1;
long ASM_MODEL::s_tx_index = -1;
long ASM_MODEL::s_hc_index = -1;
long ASM_MODEL::s_io_clock_div_index = -1;

// A proxy without a device answers null, here and in the three getters below, so the result needs
// a test before use.
const DEV_BASIC_INFO* ASM_DDB_PROXY::get_basic_info() const { return m_device ? m_device->get_basic_info() : nullptr; }
const DEV_DIE_INFO* ASM_DDB_PROXY::get_die_info() const { return m_device ? m_device->get_die_info() : nullptr; }
const DEV_PAD_INFO* ASM_DDB_PROXY::get_pad_info() const { return m_device ? m_device->get_pad_info() : nullptr; }
const DEV_PKG_INFO* ASM_DDB_PROXY::get_pkg_info() const { return m_device ? m_device->get_pkg_info() : nullptr; }

ASM_MODEL::~ASM_MODEL() = default;
// The default hooks do nothing and the default queries answer 0, while run() calls a hook only
// when its query answers nonzero. A model that overrides a hook has to override the matching query
// too, or the hook is not reached.
void ASM_MODEL::process_beginning_of_phase() {}
void ASM_MODEL::process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) {}
void ASM_MODEL::process_routing_element(CDB_RE_NODE*, ASMDB_SETTING_STREAMS&) {}
void ASM_MODEL::process_end_of_phase(ASMDB_SETTING_STREAMS&) {}
int ASM_MODEL::query_beginning_of_phase() { return 0; }
int ASM_MODEL::query_atom() { return 0; }
int ASM_MODEL::query_routing_element() { return 0; }
int ASM_MODEL::query_end_of_phase() { return 0; }

// The last model registered wins, and it is kept without ownership. add_atom_of_io() needs it, and
// run_arch_groups() falls back on it, so registration has to come before either.
void ASM_MODEL::register_modular_io_pin_model(ASMIO_MODULAR_IO_PIN_MODEL* model) { s_modular_io_pin_model = model; }

ASM_ARCH_GROUP::~ASM_ARCH_GROUP() = default;

long ASM_ARCH_GROUP::resolve_index() { return resolve_io_index_for_block(); }

ASMDB_ARCH_GROUP_BLOCK_TYPE ASM_ARCH_GROUP::get_block_type() const
{
    return m_group != nullptr ? m_group->get_block_type() : BLOCK_NO_TYPE;
}

// Searches the current atom's run for the group's block type. The answer holds only while run()
// hands that atom round; in the beginning and end hooks the run is empty and the result is -1. A
// run of (5, 12) and (52, 3) gives 12 to a group of type 5, 3 to one of type 52 and -1 to one of
// type 6.
long ASM_ARCH_GROUP::resolve_io_index_for_block() const
{
    const BLOCK_INDICES& indices = current_block_indices();
    const int block_type = get_block_type();
    for (std::uint32_t i = 0; i < indices.count; ++i)
        if (indices.first[i].first == block_type)
            return indices.first[i].second;
    return -1;
}

// Writes one record for the group, or nothing for an object without a group. mux_select_cga_enum()
// differs only in the kind it marks the record with.
void ASM_ARCH_GROUP::mux_select(long index, int value, ASMDB_SETTING_STREAMS& streams) const
{
    if (m_group != nullptr)
        streams.write(*m_group, index, value, ASMDB_SETTING_RECORD::MUX_SELECT);
}

void ASM_ARCH_GROUP::mux_select_cga_enum(long index, int value, ASMDB_SETTING_STREAMS& streams) const
{
    if (m_group != nullptr)
        streams.write(*m_group, index, value, ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM);
}

// Reads the first run of digits: "IO12_B7N" gives 12. Text without a digit leaves an empty run and
// gives 0, which the caller cannot tell from a real 0.
int asm_get_index_from_string(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && !is_digit(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return digit_run_value(text, begin, end);
}

// Scans from the back for the last run of digits, which need not end the text: "IO12_B7N" gives 7.
// Both loops test against 0 before they subtract, because an unsigned position would wrap round.
int asm_get_index_from_string_at_end(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && !is_digit(text[end - 1]))
        --end;
    std::size_t begin = end;
    while (begin > 0 && is_digit(text[begin - 1]))
        --begin;
    return digit_run_value(text, begin, end);
}

// The statics belong to the process, so making a context wipes what another live context has set.
// Only one should be alive at a time.
ASM_COMPILE_CONTEXT::ASM_COMPILE_CONTEXT() { reset(); }

ASM_COMPILE_CONTEXT::~ASM_COMPILE_CONTEXT()
{
    // The statics are emptied first, so that s_ddb_proxy does not point at the proxy once it is
    // deleted.
    reset();
    delete m_proxy;
}

// Deletes nothing: m_proxy lives on until the next set_device() or the destructor, and the
// pointers passed to the setters stay with their owners. A new compile-wide static needs a line
// here, or its value would carry over into the next compile.
void ASM_COMPILE_CONTEXT::reset()
{
    ASM_MODEL::s_base_family = ASM_MODEL::s_user_family = static_cast<DEV_FAMILY_ENUM>(0);
    ASM_MODEL::s_chip = nullptr;
    ASM_MODEL::s_ddb_proxy = nullptr;
    ASM_MODEL::s_cga_interface = nullptr;
    ASM_MODEL::s_modular_io_pin_model = nullptr;
    ASM_MODEL::s_dirt = nullptr;
    ASM_MODEL::s_die = nullptr;
    ASM_MODEL::s_cut_io_util = nullptr;
    ASM_MODEL::s_project_path = FIO_PATH();
    ASM_MODEL::s_re_proxy = nullptr;
    ASM_MODEL::s_caddy_shack = nullptr;
    ASM_MODEL::s_chip_model = nullptr;
    ASM_MODEL::s_netlist_faq = nullptr;
    ASM_MODEL::s_io_atom_proxy = nullptr;
    clear_index_statics();
}

void ASM_COMPILE_CONTEXT::set_families(DEV_FAMILY_ENUM base_family, DEV_FAMILY_ENUM user_family)
{
    ASM_MODEL::s_base_family = base_family;
    ASM_MODEL::s_user_family = user_family;
}

void ASM_COMPILE_CONTEXT::set_chip(const CDB_CHIP_DB_ENTRY* chip) { ASM_MODEL::s_chip = chip; }

void ASM_COMPILE_CONTEXT::set_device(const DEV_DEVICE* device, bool soc_device)
{
    // The new proxy is published before the old one is deleted, so s_ddb_proxy at no moment points
    // at freed memory. m_num_pia_lines_per_io is read here and must have its value before this
    // call.
    ASM_DDB_PROXY* proxy = new ASM_DDB_PROXY(device, soc_device, m_num_pia_lines_per_io);
    ASM_MODEL::s_ddb_proxy = proxy;
    delete m_proxy;
    m_proxy = proxy;
}

// This setter and the pointer setters below keep the caller's pointer without owning it, so the
// object has to live until reset() or until another takes its place. set_project_path() assigns
// the path's value instead.
void ASM_COMPILE_CONTEXT::set_cga_interface(const CGA_INTERFACE* cga) { ASM_MODEL::s_cga_interface = cga; }
void ASM_COMPILE_CONTEXT::set_dirt(const ASMDB_DIRT* dirt) { ASM_MODEL::s_dirt = dirt; }
void ASM_COMPILE_CONTEXT::set_die(const ASMDB_DIE* die) { ASM_MODEL::s_die = die; }
void ASM_COMPILE_CONTEXT::set_cut_io_util(CUT_ATOM_IO* util) { ASM_MODEL::s_cut_io_util = util; }
void ASM_COMPILE_CONTEXT::set_project_path(const FIO_PATH& path) { ASM_MODEL::s_project_path = path; }
void ASM_COMPILE_CONTEXT::set_re_proxy(const ASM_RE_PROXY* proxy) { ASM_MODEL::s_re_proxy = proxy; }
void ASM_COMPILE_CONTEXT::set_caddy_shack(const ASMCC_CADDY_SHACK_BASE* caddy_shack)
{
    ASM_MODEL::s_caddy_shack = caddy_shack;
}
void ASM_COMPILE_CONTEXT::set_chip_model(const ASMCC_CHIP_MODEL* chip_model) { ASM_MODEL::s_chip_model = chip_model; }
void ASM_COMPILE_CONTEXT::set_netlist_faq(const ASMCC_NETLIST_FAQ* faq) { ASM_MODEL::s_netlist_faq = faq; }
void ASM_COMPILE_CONTEXT::set_io_atom_proxy(const ASM_IO_ATOM_PROXY* proxy) { ASM_MODEL::s_io_atom_proxy = proxy; }

// Runs one phase: the beginning hooks, then the atom hooks for one atom after another, then the
// end hooks. Within each step the models take turns in list order with the pin model in front, so
// it has handled an atom before the others get it. query_atom() is asked again for each atom, so a
// model may change its answer during the phase.
void ASM_PHASE_RUNNER::run(ASMDB_SETTING_STREAMS& streams)
{
    // A copy of the list, so a model added to the runner during the phase takes part only from the
    // next run on.
    std::vector<ASM_MODEL*> all;
    if (m_pin_model != nullptr)
        all.push_back(m_pin_model);
    all.insert(all.end(), m_models.begin(), m_models.end());

    // The index statics name no atom once the phase ends, also when it ends in an error.
    struct CLEAR_INDICES
    {
        ~CLEAR_INDICES() { clear_index_statics(); }
    } clear_at_end;
    for (ASM_MODEL* model : all)
        if (model->query_beginning_of_phase() != 0)
            model->process_beginning_of_phase();
    // The atoms lie wherever the netlist put them: each is asked for while the models work on
    // the ones before it, so that a design larger than the cache does not wait for every atom.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < m_atoms.size(); ++i)
    {
        const PLACED& placed = m_atoms[i];
        if (i + AHEAD < m_atoms.size())
        {
            const char* next = reinterpret_cast<const char*>(m_atoms[i + AHEAD].atom);
            // Covers the whole atom object in strides of 64 bytes. A prefetch is only a hint and
            // does not fault on a bad address, so the pointer needs no test.
            for (std::size_t line = 0; line < sizeof(CDB_ATOM_NODE); line += 64)
                __builtin_prefetch(next + line);
        }
        // Has to come before the hooks, which read the atom's indices from the statics.
        place(placed.placement);
        for (ASM_MODEL* model : all)
            if (model->query_atom() != 0)
                model->process_atom(placed.atom, streams);
    }
    // The end hooks belong to no atom, so the last atom's indices go first; clear_at_end would act
    // only after those hooks.
    clear_index_statics();
    for (ASM_MODEL* model : all)
        if (model->query_end_of_phase() != 0)
            model->process_end_of_phase(streams);
}

// Turns a pad location into a placement through the registered pin model and adds the atom with
// it. False means that nothing was added: no pin model, a null atom, or a location for which the
// lookup gives no block type.
bool ASM_PHASE_RUNNER::add_atom_of_io(CDB_ATOM_NODE* atom, std::uint32_t pad_location)
{
    const ASMIO_MODULAR_IO_PIN_MODEL* pin_model = ASM_MODEL::s_modular_io_pin_model;
    if (pin_model == nullptr || atom == nullptr)
        return false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const std::uint32_t io_index = pin_model->look_up_io_block_type_and_index(pad_location, block_type);
    if (block_type == BLOCK_NO_TYPE)
        return false;
    ASM_ATOM_PLACEMENT placement;
    placement.at(static_cast<int>(block_type), static_cast<long>(io_index));
    constexpr auto BLOCK_DQS = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(52);
    // A pad may lack this second index. The lookup then answers -1 as an unsigned 32-bit value,
    // 4294967295, so the test comes before the widening to long, and the atom is added with its
    // first index alone.
    const std::uint32_t dqs_index = pin_model->look_up_advanced_io_index(pad_location, BLOCK_DQS);
    if (dqs_index != static_cast<std::uint32_t>(-1))
        placement.at(static_cast<int>(BLOCK_DQS), static_cast<long>(dqs_index));
    add_atom(atom, placement);
    return true;
}

// Neighbouring atoms with equal placements share one record: placements A, A, none, A, B get the
// record numbers 0, 0, NOWHERE, 0, 1. Another A after B makes a new record, as only the last one
// is compared.
void ASM_PHASE_RUNNER::add_atom(CDB_ATOM_NODE* atom, const ASM_ATOM_PLACEMENT& placement)
{
    std::uint32_t index = NOWHERE;
    if (!places_nowhere(placement))
    {
        if (!is_last_placement(placement))
        {
            // first_block is the size of m_block_indices before the insertion below, so the record
            // has to be pushed first.
            m_placements.push_back({static_cast<std::uint32_t>(m_block_indices.size()),
                                    static_cast<std::uint32_t>(placement.block_indices.size()), placement.leveling_index,
                                    placement.pd_index, placement.phyclk_index, placement.rx_index, placement.tx_index,
                                    placement.hc_index, placement.io_clock_div_index});
            m_block_indices.insert(m_block_indices.end(), placement.block_indices.begin(),
                                   placement.block_indices.end());
        }
        // Fits both cases: the last record is either the one just pushed or the equal one found
        // there.
        index = static_cast<std::uint32_t>(m_placements.size() - 1);
    }
    m_atoms.push_back({atom, index});
}

bool ASM_PHASE_RUNNER::is_last_placement(const ASM_ATOM_PLACEMENT& p) const
{
    if (m_placements.empty())
        return false;
    const KEPT_PLACEMENT& last = m_placements.back();
    // The counts come first because this form of std::equal has no end for its second range. The
    // last record's pairs lie at the tail of m_block_indices, so a longer placement would be read
    // past the end.
    return last.block_count == p.block_indices.size() &&
           std::equal(p.block_indices.begin(), p.block_indices.end(), m_block_indices.begin() + last.first_block,
                      [](const std::pair<const int, long>& a, const std::pair<int, long>& b) {
                          return a.first == b.first && a.second == b.second;
                      }) &&
           last.leveling_index == p.leveling_index && last.pd_index == p.pd_index &&
           last.phyclk_index == p.phyclk_index && last.rx_index == p.rx_index && last.tx_index == p.tx_index &&
           last.hc_index == p.hc_index && last.io_clock_div_index == p.io_clock_div_index;
}

void ASM_PHASE_RUNNER::place(std::uint32_t placement) const
{
    // Clearing first leaves -1 in each static that this placement does not name, where the
    // previous atom's index would otherwise remain.
    clear_index_statics();
    if (placement == NOWHERE)
        return;
    const KEPT_PLACEMENT& p = m_placements[placement];
    const std::pair<int, long>* blocks = m_block_indices.data() + p.first_block;
    for (std::uint32_t i = 0; i < p.block_count; ++i)
        place_in_block(blocks[i].first, blocks[i].second);
    ASM_MODEL::s_leveling_index = p.leveling_index;
    ASM_MODEL::s_pd_index = p.pd_index;
    ASM_MODEL::s_phyclk_index = p.phyclk_index;
    ASM_MODEL::s_rx_index = p.rx_index;
    ASM_MODEL::s_tx_index = p.tx_index;
    ASM_MODEL::s_hc_index = p.hc_index;
    ASM_MODEL::s_io_clock_div_index = p.io_clock_div_index;
    // The run points into m_block_indices, so no atom may be added while it is current: growth of
    // the vector could move the pairs and leave the pointer dangling.
    current_block_indices() = BLOCK_INDICES{blocks, p.block_count};
}

// Makes the setting objects, then runs up to two phases over the same atoms: one for the pin model
// alone, if there is one, and one for the runner's models followed by the objects. With five
// groups, two of which get null from the factory, it returns 3 and sets `skipped` to 2.
std::size_t ASM_PHASE_RUNNER::run_arch_groups(ASM_ARCH_GROUP_FACTORY factory,
                                              const std::vector<ASMDB_ARCH_GROUP_BASE>& groups,
                                              ASMDB_SETTING_STREAMS& streams, std::size_t* skipped)
{
    // Owns the objects and is declared before `restore`, so on leaving, the runner's list is put
    // back first and the objects it pointed to are deleted after that.
    std::vector<std::unique_ptr<ASM_ARCH_GROUP>> objects;
    std::size_t none = 0;
    for (const ASMDB_ARCH_GROUP_BASE& group : groups)
    {
        ASM_ARCH_GROUP* object = factory(&group, ASM_MODEL::s_chip, &ASM_MODEL::s_project_path);
        if (object == nullptr)
            ++none;
        else
            objects.emplace_back(object);
    }
    if (skipped != nullptr)
        *skipped = none;

    // The pin model's phase comes first, so that the setting objects see every I/O's usage;
    // then the models and the objects.  The runner is left as it was, also when a phase ends in
    // an error.
    struct RESTORE
    {
        ASM_PHASE_RUNNER& runner;
        ASM_MODEL* pin_model;
        std::vector<ASM_MODEL*> models;
        ~RESTORE()
        {
            runner.m_pin_model = pin_model;
            runner.m_models = std::move(models);
        }
    } restore{*this, m_pin_model, m_models};
    ASM_MODEL* const pin_model = m_pin_model != nullptr ? m_pin_model : ASM_MODEL::s_modular_io_pin_model;
    // run() puts m_pin_model in front of its list. Left set, the pin model would take each atom
    // twice in the first phase and once more in the second.
    m_pin_model = nullptr;
    if (pin_model != nullptr)
    {
        m_models = {pin_model};
        run(streams);
    }
    // Copied rather than moved, because `restore` still needs its list to put the runner back.
    m_models = restore.models;
    for (const std::unique_ptr<ASM_ARCH_GROUP>& object : objects)
        add_model(object.get());
    run(streams);
    return objects.size();
}
