// Saved timing stores against a fresh computation, over generated changes.  Design A of a part is
// computed for every timing model, declared valid and saved; then a generated sequence of changes
// is made through the netlists' exported setters, the switches and every other input the store's
// record accounts for (a model's timing tree, the routing's corner factor, the I/O buffers'
// simulation results, a switch read again mid-process, a second design computed in the process)
// (each change may be undone at once: changed and changed back); a fresh reader of the project
// then reads every model's store.
// Each store it reads must answer, byte for byte, what a fresh computation of the design as it is
// now answers; a store it refuses is computed again, which is always allowed.  RapidCheck shrinks
// a failing sequence to the smallest one.
//
// CI runs a few cases on a part of every family group; OMBREL_STORE_PROPERTY_CASES (a whole
// number) asks for more (see the README's timing store section).
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_netlist_builder.h"
#include "cfg.h"
#include "cfg_test.h"
#include "design_gen_timing.h"
#include "dmgr_timing_data.h"
#include "dmgr_utility.h"
#include "e2e_process.h"
#include "gen.h"
#include "msg_test.h"
#include "nlspc.h"
#include "ombrel_e2e_digest.h"
#include "ombrel_e2e_run.h"
#include "sin.h"
#include "test_folder.h"
#include "tis_db_manager.h"
#include "tis_manager.h"

namespace
{
// The revision that ombrel_e2e_annotate's stores belong to.
const char* const REVISION = "e2e";
constexpr std::int64_t ATOMS = 400;

enum CHANGE_KIND : int
{
    UINT_SETTING,
    INT_SETTING,
    BOOL_SETTING,
    ATTRIBUTE,
    BIT,
    INPUT_INVERTED,
    INPUT_USAGE,
    POWER_UP,
    KIND_ADDED,
    FLOATS_HIGH,
    LUT_MASK,
    SWITCH,
    // The inputs beside the design, each through the interface that installs it.
    TIMING_TREE,       // the tree of another model of the family installed for a model
    CORNER_FACTOR,     // the routing's corner factor of a model
    SIMULATION,        // the I/O input buffers' simulation results of a model
    SWITCH_REREAD,     // the INI file says TIS_IGNORE_IORATE=on and is read again
    SECOND_DESIGN,     // a design of another family group built, installed and computed, then A again
    CHANGE_KINDS
};

// One change: of the atom `atom` (modulo the atom count), setting or attribute `number` (a few
// that calculators are known to read among the rest), value `value`; with `back`, the old value
// is put back at once where the atom had one.
struct CHANGE
{
    int kind;
    int atom;
    int number;
    int value;
    bool back;
};

std::ostream& operator<<(std::ostream& out, const CHANGE& c)
{
    static const char* const names[] = {"uint setting", "int setting", "bool setting", "attribute", "bit",
                                        "input inverted", "input usage", "power-up", "kind added", "floats high",
                                        "LUT mask", "switch", "timing tree", "corner factor",
                                        "simulation results", "switch read again", "second design",
                                        "the reader's INI file"};
    return out << names[c.kind] << " atom " << c.atom << " number " << c.number << " value " << c.value
               << (c.back ? " and back" : "");
}

rc::Gen<CHANGE> change_gen()
{
    // Every kind, atom and value alike at every size (the size tells how many changes): the
    // settings and attributes of the sweep first, then any.
    const rc::Gen<int> number = rc::gen::resize(
        rc::kNominalSize, rc::gen::oneOf(rc::gen::element(150, 95, 146, 14, 1), rc::gen::inRange(0, 200)));
    return rc::gen::construct<CHANGE>(rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, static_cast<int>(CHANGE_KINDS))),
                                      rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, 1 << 20)), number,
                                      rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, 8)), rc::gen::arbitrary<bool>());
}

using BUILDER = CDB_ATOM_NETLIST_BUILDER;

// The part of another family group than `part`'s, for a second design in the process.
int other_group_part(int part)
{
    return part == 645 ? 13672 : 645;
}

// A design of another group made, installed and computed in this process (nothing saved), then
// design A installed again: A's world must be A's whole again.
void second_design(DESIGN_GEN_DESIGN& design)
{
    TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(static_cast<dat_timing_models>(5));
    {
        OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(other_group_part(design.get_part()), ATOMS);
        std::string error;
        MSG_TEST_CAPTURE quiet;
        if (made.design != nullptr)
            ombrel_e2e_annotate_all(*made.design, true, false, &error);
        TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(static_cast<dat_timing_models>(5));
    }
    std::string error;
    design.install(&error);
}

// The changes of the inputs beside the design; true when `c` is one.
bool apply_input(DESIGN_GEN_DESIGN& design, const CHANGE& c)
{
    std::vector<dat_timing_models> models;
    for (int m = 0; m < 4; ++m)
        if (DMGR_UTILITY::get_speed_enum_for_model(static_cast<dat_timing_models>(m)) != DEV_SPEED_INVALID)
            models.push_back(static_cast<dat_timing_models>(m));
    if (models.empty())
        return c.kind >= TIMING_TREE && c.kind < CHANGE_KINDS;
    const dat_timing_models model = models[static_cast<std::size_t>(c.number) % models.size()];
    switch (c.kind)
    {
    case TIMING_TREE:
    {
        const auto other = static_cast<dat_timing_models>((model + 1 + c.value % 3) % 4);
        dmgr_install_timing_info(model, design_gen_timing_tree(design.get_family(), other));
        dmgr_unload_timing_info(model);
        if (c.back)
        {
            dmgr_install_timing_info(model, design_gen_timing_tree(design.get_family(), model));
            dmgr_unload_timing_info(model);
        }
        return true;
    }
    case CORNER_FACTOR:
    {
        const double old = nlspc_get_corner_factor(model);
        nlspc_set_corner_factor(model, old * (1.5 + c.value / 4.0));
        if (c.back)
            nlspc_set_corner_factor(model, old);
        return true;
    }
    case SIMULATION:
    {
        const double ps = (300.0 + 60.0 * c.value) * 1e-12;
        sin_install_simulation_result(SIN_SIMULATION_INPUT, model, DMGR_UTILITY::get_loaded_timing_model_enum(model),
                                      {0, 0, 0, 0, ps, ps + 10e-12});
        return true;
    }
    case SWITCH_REREAD:
        if (const char* ini = std::getenv("OMBREL_STORE_REREAD_INI"))
            cfg_test_set_ini_file(ini);
        return true;
    case SECOND_DESIGN:
        second_design(design);
        return true;
    default:
        return false;
    }
}

void apply_scalar(CDB_ATOM_NODE* atom, CDB_ATOM_SETTING_KIND kind, const CHANGE& c)
{
    std::uint32_t old = 0;
    const bool had = atom->get_settings().find(kind, c.number, &old);
    const auto set = [&](std::uint32_t v) {
        if (kind == CDB_ATOM_SETTING_UINT)
            BUILDER::set_uint_setting(atom, c.number, v);
        else if (kind == CDB_ATOM_SETTING_INT)
            BUILDER::set_int_setting(atom, c.number, static_cast<int>(v));
        else
            BUILDER::set_bool_setting(atom, c.number, v != 0);
    };
    set(kind == CDB_ATOM_SETTING_BOOL ? c.value & 1 : static_cast<std::uint32_t>(c.value));
    if (c.back && had)
        set(old);
}

void apply(DESIGN_GEN_DESIGN& design, const CHANGE& c)
{
    if (apply_input(design, c))
        return;
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    const int count = netlist->get_max_atom_id() + 1;
    // Half the changes go to the few atoms that are neither logic cells nor registers (pads, PLLs,
    // delay chains, SERDES: those whose settings the calculators read most).
    std::vector<int> rare;
    for (int id = 0; id < count; ++id)
        if (const CDB_ATOM_NODE* a = netlist->get_atom_node(id))
            if (!a->has_kind(CDB_ATOM_KIND_LCELL_COMB) && !a->has_kind(CDB_ATOM_KIND_FF))
                rare.push_back(id);
    const int id = c.atom % 2 == 0 && !rare.empty() ? rare[static_cast<std::size_t>(c.atom / 2) % rare.size()] : c.atom % count;
    CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
    if (atom == nullptr)
        return;
    CDB_ATOM_ITERM* input = atom->get_input_count() > 0 ? atom->get_input_term(c.number % atom->get_input_count()) : nullptr;
    switch (c.kind)
    {
    case UINT_SETTING:
        apply_scalar(atom, CDB_ATOM_SETTING_UINT, c);
        break;
    case INT_SETTING:
        apply_scalar(atom, CDB_ATOM_SETTING_INT, c);
        break;
    case BOOL_SETTING:
        apply_scalar(atom, CDB_ATOM_SETTING_BOOL, c);
        break;
    case ATTRIBUTE:
    {
        int old = 0;
        const bool had = atom->get_attribute(c.number % 16, &old);
        BUILDER::set_attribute(atom, c.number % 16, c.value);
        if (c.back && had)
            BUILDER::set_attribute(atom, c.number % 16, old);
        break;
    }
    case BIT:
    {
        const bool old = atom->test_bit(c.number);
        BUILDER::set_bit(atom, c.number, !old);
        if (c.back)
            BUILDER::set_bit(atom, c.number, old);
        break;
    }
    case INPUT_INVERTED:
        if (input != nullptr)
        {
            const bool old = input->is_inverted();
            BUILDER::set_inverted(input, !old);
            if (c.back)
                BUILDER::set_inverted(input, old);
        }
        break;
    case INPUT_USAGE:
        if (input != nullptr)
        {
            const DB_INPUT_PORT_TYPE old = input->get_any_usage_as();
            BUILDER::set_usage(input, static_cast<DB_INPUT_PORT_TYPE>(c.number % DB_MAX_INPUT_PORT_TYPE));
            if (c.back)
                BUILDER::set_usage(input, old);
        }
        break;
    case POWER_UP:
    {
        const bool old = atom->powers_up();
        BUILDER::set_powers_up(atom, !old);
        if (c.back)
            BUILDER::set_powers_up(atom, old);
        break;
    }
    case KIND_ADDED:
    {
        const auto kind = static_cast<CDB_ATOM_KIND>(c.number % CDB_ATOM_KIND_MAX);
        const bool had = atom->has_kind(kind);
        BUILDER::add_kind(atom, kind);
        if (c.back && !had)
            BUILDER::remove_kind(atom, kind);
        break;
    }
    case FLOATS_HIGH:
        if (input != nullptr)
        {
            const bool old = atom->floats_high(input->get_port_type());
            BUILDER::set_floats_high(atom, input->get_port_type(), !old);
            if (c.back)
                BUILDER::set_floats_high(atom, input->get_port_type(), old);
        }
        break;
    case LUT_MASK:
        if (CDB_ATOM_HULM_LCELL_COMB* cell = atom->cast_to_hulm_lcell_comb())
        {
            const CDB_LUTMASK old = cell->get_lutmask();
            cell->set_lutmask(CDB_LUTMASK(static_cast<std::uint16_t>(old.get_bits() ^ (1u << (c.number % 16)))));
            if (c.back)
                cell->set_lutmask(old);
        }
        break;
    case SWITCH:
    {
        const bool old = cfg_is_on("TIS_IGNORE_IORATE", false);
        cfg_set_on("TIS_IGNORE_IORATE", !old);
        if (c.back)
            cfg_set_on("TIS_IGNORE_IORATE", old);
        break;
    }
    default:
        // The reader's INI file (the examples' row): named in TORVANE_INI and read again.
        if (const char* ini = std::getenv("OMBREL_STORE_READER_INI"))
        {
            ::setenv("TORVANE_INI", ini, 1);
            cfg_reload();
        }
        break;
    }
}

// What each model's store answers, read by a fresh reader; "" for a store it did not read.
std::vector<std::string> read_answers(const DESIGN_GEN_DESIGN& design, const std::vector<dat_timing_models>& models)
{
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
    std::vector<std::string> answers;
    for (dat_timing_models model : models)
    {
        db->read_tis_manager(model, DMGR_UTILITY::get_loaded_timing_model_enum(model));
        TIS_MANAGER* store = db->get_tis_manager(model);
        answers.push_back(store != nullptr ? ombrel_e2e_dump(design, store) : std::string());
    }
    return answers;
}

int cases_asked()
{
    const char* asked = std::getenv("OMBREL_STORE_PROPERTY_CASES");
    char* end = nullptr;
    const long cases = asked != nullptr ? std::strtol(asked, &end, 10) : 0;
    return asked != nullptr && end != asked && *end == '\0' && cases > 0 && cases <= 100000 ? static_cast<int>(cases) : 4;
}

// Design A of the part computed, declared and saved; the changes made; a fresh reader's answers
// compared with a fresh computation's.  Empty when every store read answers as the fresh
// computation (or none was read: `read` counts those read), else what differs.
std::string check_against_fresh(int part, std::int64_t atoms, const std::vector<CHANGE>& changes, int* read_count)
{
    TEST_FOLDER folder("ombrel_store_property_");
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
    db->delete_tis_manager(static_cast<dat_timing_models>(5));
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, atoms);
    if (made.design == nullptr)
        return "no design: " + made.error;
    DESIGN_GEN_DESIGN& design = *made.design;
    gen_set_project_dir_path(folder.path());
    const std::vector<dat_timing_models> models = ombrel_e2e_models();
    std::string error;
    {
        MSG_TEST_CAPTURE quiet;
        if (!ombrel_e2e_annotate_all(design, true, true, &error))
            return "design A not computed: " + error;
    }
    // The saved stores stay; the process's stores go, as in a fresh reader.
    TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(static_cast<dat_timing_models>(5));
    for (const CHANGE& c : changes)
        apply(design, c);
    std::vector<std::string> read;
    {
        MSG_TEST_CAPTURE quiet;
        read = read_answers(design, models);
    }
    *read_count = 0;
    std::string differs;
    for (std::size_t i = 0; i < models.size() && differs.empty(); ++i)
    {
        if (read[i].empty())
            continue;
        ++*read_count;
        std::string fresh;
        {
            MSG_TEST_CAPTURE quiet;
            TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(models[i]);
            if (!ombrel_e2e_annotate(design, models[i], true, &error))
                return "fresh computation failed: " + error;
            fresh = ombrel_e2e_dump(design, ombrel_e2e_store(models[i]));
        }
        if (read[i] == fresh)
            continue;
        std::size_t at = 0;
        while (at < read[i].size() && at < fresh.size() && read[i][at] == fresh[at])
            ++at;
        const std::size_t line = at == 0 ? std::string::npos : read[i].rfind('\n', at - 1);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        differs = "model " + std::to_string(models[i]) + " read as valid answers otherwise than a fresh run: read \"" +
                  read[i].substr(from, read[i].find('\n', from) - from) + "\", fresh \"" +
                  fresh.substr(from, fresh.find('\n', from) - from) + "\"";
    }
    TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(static_cast<dat_timing_models>(5));
    cfg_test_clear_overrides();
    cfg_test_set_ini_file(nullptr);
    return differs;
}

class OmbrelE2eStoreProperty : public ::testing::TestWithParam<int>
{
};

TEST_P(OmbrelE2eStoreProperty, ReadStoreAnswersAsAFreshComputationOrIsRefused)
{
    const int part = GetParam();
    // The INI file that a switch read again mid-process meets.
    TEST_FOLDER ini_folder("ombrel_store_reread_");
    const std::string ini = ini_folder.path() + "/torvane.ini";
    ASSERT_TRUE(ombrel_e2e_write_file(ini, "TIS_IGNORE_IORATE=on\n"));
    ::setenv("OMBREL_STORE_REREAD_INI", ini.c_str(), 1);
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    params.maxSuccess = cases_asked();
    params.maxSize = 12;
    rc::detail::TestMetadata metadata;
    metadata.id = "OmbrelE2eStoreProperty/" + std::to_string(part);
    metadata.description = metadata.id;
    const auto result = rc::detail::checkTestable(
        [part](void) {
            const std::vector<CHANGE> changes = *rc::gen::container<std::vector<CHANGE>>(change_gen());
            int read = 0;
            const std::string differs = check_against_fresh(part, ATOMS, changes, &read);
            RC_TAG(read == 0 ? "every store refused" : "some store read", changes.size());
            if (!differs.empty())
                RC_FAIL(differs);
        },
        metadata, params);
    if (result.template is<rc::detail::SuccessResult>())
        rc::detail::printResultMessage(result, std::cout);
    else
    {
        std::ostringstream text;
        rc::detail::printResultMessage(result, text);
        FAIL() << text.str();
    }
}

// A part of each family group (A: families 14 and 47, B: 7, C: 9).
INSTANTIATE_TEST_SUITE_P(Parts, OmbrelE2eStoreProperty, ::testing::Values(3426, 13672, 645, 5786));
}  // namespace

// The single-atom changes that were once answered stale from a store read as valid, and a
// switch set in the reader's INI file: each store is refused or answers as a fresh run.
TEST(OmbrelE2eStoreChanges, EveryStoreReadAfterTheChangeAnswersAsAFreshRun)
{
    const struct
    {
        const char* name;
        int part;
        CHANGE change;
        const char* ini;  // the reader's INI file, when given
    } rows[] = {
        {"PLL attribute CUT_ATTR_PLL_TYPE 0 to 1", 13672, {ATTRIBUTE, 466, 1, 1, false}, nullptr},
        {"pad delay chain uint setting 150, 3 to 4", 5786, {UINT_SETTING, 461, 150, 4, false}, nullptr},
        {"output pad CGA_UINT_TCO_DELAY_CHAIN 0 to 1", 3426, {UINT_SETTING, 481, 14, 1, false}, nullptr},
        {"PLL int setting 146, 0 to 1", 645, {INT_SETTING, 464, 146, 1, false}, nullptr},
        {"SERDES DPA int setting 95, 0 to 1", 5786, {INT_SETTING, 487, 95, 1, false}, nullptr},
        {"TIS_IGNORE_IORATE on in the reader's INI file", 5786, {CHANGE_KINDS, 0, 0, 0, false}, "TIS_IGNORE_IORATE=on\n"},
        {"the fast model's tree installed for the slow model", 5786, {TIMING_TREE, 0, 0, 0, false}, nullptr},
        {"the slow model's corner factor 2.0", 5786, {CORNER_FACTOR, 0, 0, 2, false}, nullptr},
        {"other input buffer simulation results of the slow model", 3426, {SIMULATION, 0, 0, 5, false}, nullptr},
        {"a design of another group computed in the process", 13672, {SECOND_DESIGN, 0, 0, 0, false}, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<CHANGE> changes{row.change};
        std::string differs;
        int read = 0;
        if (row.ini != nullptr)
        {
            TEST_FOLDER ini_folder("ombrel_store_ini_");
            const std::string ini = ini_folder.path() + "/torvane.ini";
            ASSERT_TRUE(ombrel_e2e_write_file(ini, row.ini));
            // Named once design A is saved (the change CHANGE_KINDS): the INI file the reader's
            // process meets.
            ::setenv("OMBREL_STORE_READER_INI", ini.c_str(), 1);
            differs = check_against_fresh(row.part, 500, changes, &read);
            ::unsetenv("OMBREL_STORE_READER_INI");
            ::unsetenv("TORVANE_INI");
            cfg_reload();
        }
        else
            differs = check_against_fresh(row.part, 500, changes, &read);
        EXPECT_EQ(differs, "");
    }
}

namespace
{
// The digests of what every model's store answers (ombrel_e2e_answer_digest), a line each.
std::string answer_digests(const DESIGN_GEN_DESIGN& design)
{
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    std::string digests;
    for (dat_timing_models model : ombrel_e2e_models())
        if (TIS_MANAGER* store = ombrel_e2e_store(model))
            digests += ombrel_e2e_answer_digest(names[model], ombrel_e2e_dump(design, store));
    return digests;
}

// The part computed for every model in this process (1,000 atoms: output buffers whose delays
// the simulation results give); with a project folder, each store is saved there, declared
// valid.  Its answer digests, or "" with `error`.
std::string compute(int part, const std::string& project, std::string* error)
{
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, 1000);
    if (made.design == nullptr)
    {
        *error = made.error;
        return "";
    }
    if (!project.empty())
        gen_set_project_dir_path(project);
    MSG_TEST_CAPTURE quiet;
    if (!ombrel_e2e_annotate_all(*made.design, true, !project.empty(), error))
        return "";
    const std::string digests = answer_digests(*made.design);
    TIS_DB_MANAGER::get_instance(REVISION)->delete_tis_manager(static_cast<dat_timing_models>(5));
    return digests;
}

// What the part's stores answer in a process that computes it alone: a child forked before this
// process computes anything.
std::string computed_alone(int part, const std::string& folder, bool save = false)
{
    const std::string out = folder + "/alone_" + std::to_string(part) + ".md5";
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::string error;
        const std::string digests = compute(part, save ? folder : "", &error);
        ::_exit(!digests.empty() && ombrel_e2e_write_file(out, digests) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return e2e::read_bytes(out);
}
}  // namespace

// Two designs of different family groups computed one after the other in one process answer as
// each does computed alone, and the second's saved stores answer so in a fresh process: the
// install of a design replaces the whole world the computation reads (the I/O simulation
// results of the first design's group do not stay).
TEST(OmbrelE2eStoreChanges, DesignsOfTwoGroupsInOneProcessAnswerAsEachAlone)
{
    TEST_FOLDER folder("ombrel_store_two_designs_");
    const int first = 645, second = 13672;
    const std::string first_alone = computed_alone(first, folder.path());
    const std::string second_alone = computed_alone(second, folder.path());
    ASSERT_FALSE(first_alone.empty());
    ASSERT_FALSE(second_alone.empty());
    std::string error;
    EXPECT_EQ(compute(first, folder.path(), &error), first_alone) << error;
    EXPECT_EQ(compute(second, folder.path(), &error), second_alone) << error;
    const std::string reread = folder.path() + "/reread";
    ASSERT_TRUE(std::filesystem::create_directories(reread));
    ASSERT_EQ(e2e::run({E2E_QUERY_PROGRAM, std::to_string(second), "1000", folder.path(), reread}), 0);
    EXPECT_EQ(e2e::read_bytes(reread + "/answers.md5"), second_alone);
}

// A design of a family that forces a switch for the rest of its process (the local clock delay
// of group C's input buffers) reads its saved stores in a fresh process, with the answers it was
// computed with: the switch set a store records is what the INI file gave, the forced value
// standing for the design's family.
TEST(OmbrelE2eStoreChanges, ADesignWhoseFamilyForcesASwitchReadsItsStoresInAFreshProcess)
{
    for (const int part : {5031, 900})
    {
        SCOPED_TRACE(part);
        TEST_FOLDER folder("ombrel_store_forced_switch_");
        const std::string computed = computed_alone(part, folder.path(), true);
        ASSERT_FALSE(computed.empty());
        const std::string reread = folder.path() + "/reread";
        ASSERT_TRUE(std::filesystem::create_directories(reread));
        ASSERT_EQ(e2e::run({E2E_QUERY_PROGRAM, std::to_string(part), "1000", folder.path(), reread}), 0);
        EXPECT_EQ(e2e::read_bytes(reread + "/answers.md5"), computed);
    }
}
