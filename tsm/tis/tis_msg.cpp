// Message constructors of the timing service and the registration of its message ids.
// Maintained by hand; this file is the master copy of the texts, ids and kinds.
#include "tis_msg.h"

#include "cdb_atom_netlist.h"

namespace
{
template <class MSG, class MSG_NULL, class... ARGS>
MSG* tis_build_suppressible_msg(const char* text, unsigned int id, const ARGS&... args)
{
    // Asked anew for every message, before the text is filled in. A suppressed id still yields an
    // object, so callers can post and delete the result without testing for null.
    if (MSG_INDEX::get_default_index()->is_suppressed(id))
        return new MSG_NULL();
    MSG* msg = new MSG(nullptr);
    msg->fill_args(text, args...);
    msg->set_id(id);
    return msg;
}

// An error: never suppressed.
template <class... ARGS>
MSG_E* tis_build_error_msg(const char* text, unsigned int id, const ARGS&... args)
{
    // The suppression index is not consulted, so the caller gets a real MSG_E whatever ids are
    // suppressed.
    MSG_E* msg = new MSG_E(nullptr);
    msg->fill_args(text, args...);
    msg->set_id(id);
    return msg;
}
}  // namespace

// Takes over the message, so the caller's pointer is dead afterwards. It must not be null; a
// suppressed message arrives as its MSG_NULL object and goes the same way.
void tis_post_msg(MSG_POST* msg)
{
    msg->post();
    delete msg;
}

// Gives a message something to print for an atom whose path is empty: id 42 becomes "#42". The
// result is a copy, so it does not depend on the atom's lifetime.
std::string tis_atom_msg_name(const CDB_ATOM_NODE* atom)
{
    const std::string& path = atom->get_string_hpath();
    return path.empty() ? "#" + std::to_string(atom->get_id()) : path;
}

// An id used by a creator below belongs here, with its kind at the same position in the next
// array. 337025 is not in the list, so from 337026 on the position is no longer the id less
// 337000: 337026 stands at index 25.
const unsigned int TIS_MSG_REGISTERED_IDS[] = {337000, 337001, 337002, 337003, 337004, 337005, 337006,
                                               337007, 337008, 337009, 337010, 337011, 337012, 337013,
                                               337014, 337015, 337016, 337017, 337018, 337019, 337020,
                                               337021, 337022, 337023, 337024, 337026, 337027,
                                               337028, 337029};

// Matched to the ids by position alone. Index 22 is an INFO for 337022 and index 24 an INFO for
// 337024, while index 25 is the ERROR of 337026. Each kind has to agree with the type its creator
// returns.
const MSG_POST_TYPE TIS_MSG_REGISTERED_KINDS[] = {
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO,  MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO,    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,    MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
};

const std::size_t TIS_MSG_REGISTERED_COUNT = sizeof(TIS_MSG_REGISTERED_IDS) / sizeof(TIS_MSG_REGISTERED_IDS[0]);

// Catches an id added without a kind, or the reverse, when compiling. Two entries in the wrong
// order pass, so the order needs checking by eye.
static_assert(sizeof(TIS_MSG_REGISTERED_KINDS) / sizeof(TIS_MSG_REGISTERED_KINDS[0]) ==
              sizeof(TIS_MSG_REGISTERED_IDS) / sizeof(TIS_MSG_REGISTERED_IDS[0]));

// Registers the ids while the program or library loads. Both arrays hold constants and so are
// complete before this constructor runs.
static MSG_ID_REGISTRAR s_tis_msg_id_registrar(TIS_MSG_REGISTERED_IDS, TIS_MSG_REGISTERED_KINDS,
                                               sizeof(TIS_MSG_REGISTERED_IDS) / sizeof(TIS_MSG_REGISTERED_IDS[0]));

// The number reads as the limit that was passed, not as the delay that was found.
MSG_W* tis_create_board_delay_too_large_msg(unsigned delay_ns)
{
    return tis_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "Found board delay larger than %1!d! ns/WTIS_BOARD_DELAY_TOO_LARGE", 337000, delay_ns);
}

// Opens a list: the text says "Following" and gives the count, and 337002 names a single pin. The
// two have separate ids, so one can be suppressed without the other.
MSG_W* tis_create_output_pin_load_ignored_pins_msg(unsigned pin_count)
{
    return tis_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "Following %1!d! output pins have \"Output Pin Load\" capacitance assignments.  This assignment is "
        "obsolete -- use \"Board Model Far C\" capacitance assignment using the board trace model "
        "instead./WTIS_OUTPUT_PIN_LOAD_ASSINGMENTS_WILL_BE_IGNORED_ONE_OR_MORE_PINS",
        337001, pin_count);
}

MSG_I* tis_create_output_pin_load_ignored_on_pin_msg(const std::string& pin_name)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Ignored \"Output Pin Load\" capacitance assignment on \"%1!s!\".  Assignment is "
        "obsolete./ITIS_OUTPUT_PIN_LOAD_ASSINGMENTS_WILL_BE_IGNORED_ON_PIN",
        337002, pin_name);
}

// Another heading with a count, here for input pins; 337004 gives the details for one pin.
MSG_W* tis_create_input_transition_time_ignored_pins_msg(unsigned pin_count)
{
    return tis_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "Following %1!d! input pins have illegal \"Input Transition Time\" assignments.  Default values will be "
        "used instead/WTIS_INPUT_TRANSITION_TIME_WILL_BE_IGNORED_ONE_OR_MORE_PINS",
        337003, pin_count);
}

// The text uses its arguments out of order: label, assigned time, pin, minimum, default. For a
// minimum of 80, a default of 200 and an assigned 50 it says that 50 ps is ignored, 80 ps is the
// minimum and 200 ps is used. The three times are all ints, so the compiler does not notice when
// two are swapped.
MSG_I* tis_create_input_transition_time_too_small_msg(const std::string& pin_name, int minimum, int default_time,
                                                      int assigned_time, const std::string& label)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Input Transition Time \"%5!s!\" assignment of \"%4!d!\" ps on \"%1!s!\" is ignored because the value is "
        "too small. The minimum value of input transition time for the current I/O standard is \"%2!d!\" ps. Using "
        "the default input transition time, \"%3!d!\" ps, for this I/O "
        "standard./ITIS_INPUT_TRANSITION_TIME_IS_TOO_SMALL",
        337004, pin_name, minimum, default_time, assigned_time, label);
}

// Here the standard is the reason, whatever the value, so no minimum or default is given. The
// assigned time is the last argument but the first thing printed.
MSG_I* tis_create_unsupported_io_std_for_transition_time_msg(const std::string& pin_name,
                                                             const std::string& io_standard, int assigned_time)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Ignored \"Input Transition Time\" assignment of \"%3!d!\" ps on \"%1!s!\" for IO standard, \"%2!s!\". "
        "Input transition time dependent input buffer delays are not supported for differential I/O "
        "standards./ITIS_UNSUPPORTED_IO_STD_FOR_INPUT_TRANSITION_TIME_DEPENDENT_DELAYS",
        337005, pin_name, io_standard, assigned_time);
}

// This and the next three messages report a net whose routing cannot be followed, naming the
// element and the net's driver. Their texts say that the design's delays are not computed, so they
// fit callers that give up the whole computation, not just the net.
MSG_E* tis_create_routing_element_not_on_device_msg(unsigned gid, const std::string& driver)
{
    return tis_build_error_msg("Routing element %1!llu! of the net driven by %2!s! is not on the device: the design's "
                               "delays are not computed/ETIS_ROUTING_ELEMENT_NOT_ON_DEVICE",
                               337013, gid, driver);
}

// Covers a loop as well as a rejoin: if 5 feeds 7 and 8 and both feed 9, then 9 is reached twice
// although nothing loops.
MSG_E* tis_create_routing_element_reached_twice_msg(unsigned gid, const std::string& driver)
{
    return tis_build_error_msg("Routing element %1!llu! of the net driven by %2!s! is reached more than once: the "
                               "net's routing loops or rejoins itself, and the design's delays are not "
                               "computed/ETIS_ROUTING_ELEMENT_REACHED_TWICE",
                               337014, gid, driver);
}

// Stands for no output as well as for several, so the text does not tell which of the two was
// found.
MSG_E* tis_create_routing_element_without_one_output_msg(unsigned gid, const std::string& driver)
{
    return tis_build_error_msg("Routing element %1!llu! of the net driven by %2!s! does not have exactly one output: "
                               "the design's delays are not computed/ETIS_ROUTING_ELEMENT_WITHOUT_ONE_OUTPUT",
                               337015, gid, driver);
}

// For a net whose last element should lead into an atom but has no atom input recorded.
MSG_E* tis_create_routing_element_without_atom_input_msg(unsigned gid, const std::string& driver)
{
    return tis_build_error_msg("Routing element %1!llu! of the net driven by %2!s! ends the net without the atom input "
                               "it enters: the design's delays are not computed/ETIS_ROUTING_ELEMENT_WITHOUT_ATOM_INPUT",
                               337016, gid, driver);
}

// Reports a later request, named by operation, on a simulation that was already refused when it
// was made. It gives no gid, since the text puts the cause in the earlier refusal.
MSG_E* tis_create_rc_simulation_refused_msg(const std::string& operation)
{
    return tis_build_error_msg("The RC simulation of the routing was refused when it was made, because the design's "
                               "routing leaves the device: %1!s! is not done/ETIS_RC_SIMULATION_REFUSED",
                               337017, operation);
}

// Both arguments are strings, so a swap compiles: the family of the timing models goes first, the
// design's second.
MSG_E* tis_create_design_of_other_family_msg(const std::string& factory_family, const std::string& design_family)
{
    return tis_build_error_msg("Timing models of device family %1!s! cannot time a design of device family %2!s!: the "
                               "design's delays are not computed/ETIS_DESIGN_OF_OTHER_FAMILY",
                               337018, factory_family, design_family);
}

// A warning and not an error, because the run has a value to go on with: the timing model's own.
MSG_W* tis_create_ignored_switch_value_msg(const std::string& key, int value)
{
    return tis_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "Ignored INI setting %1!s!=%2!d!: the value is not valid; the timing model's value is used "
        "instead/WTIS_IGNORED_INI_SETTING",
        337006, key, value);
}

// tis_atom_msg_name gives a usable first argument even for an atom with an empty path.
MSG_E* tis_create_atom_without_timing_model_msg(const std::string& atom, const std::string& type,
                                                const std::string& family)
{
    return tis_build_error_msg("Atom %1!s! of type %2!s! has no timing model in device family %3!s!: its delays are "
                               "not computed/ETIS_ATOM_WITHOUT_TIMING_MODEL",
                               337007, atom, type, family);
}

// Only informs: a store not marked valid on disk is an expected state, unlike the failure to read
// that 337010 reports.
MSG_I* tis_create_store_not_valid_on_disk_msg(const std::string& file)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Timing store %1!s! is not read: it was saved before the store was marked valid, or invalidated "
        "since/ITIS_STORE_NOT_VALID_ON_DISK",
        337008, file);
}

// The store and the file are separate arguments because the text says which file stood in the way
// of saving which store.
MSG_E* tis_create_store_not_saved_msg(const std::string& store, const std::string& file, const std::string& reason)
{
    return tis_build_error_msg("Timing store %1!s! is not saved: %2!s! cannot be used: %3!s!/ETIS_STORE_NOT_SAVED",
                               337009, store, file, reason);
}

MSG_E* tis_create_store_not_read_msg(const std::string& store, const std::string& reason)
{
    return tis_build_error_msg("Timing store %1!s! is not read: %2!s!/ETIS_STORE_NOT_READ", 337010, store, reason);
}

MSG_E* tis_create_store_list_not_saved_msg(const std::string& list, const std::string& reason)
{
    return tis_build_error_msg("List of saved timing stores %1!s! is not saved: %2!s!/ETIS_STORE_LIST_NOT_SAVED",
                               337011, list, reason);
}

// Wider than 337010: without the list no saved store is read at all, whereas 337010 concerns a
// single store.
MSG_E* tis_create_store_list_not_read_msg(const std::string& list, const std::string& reason)
{
    return tis_build_error_msg("List of saved timing stores %1!s! is not read: %2!s!; no saved timing store is "
                               "read/ETIS_STORE_LIST_NOT_READ",
                               337012, list, reason);
}

// The value is printed as a plain number, since a refused value is not one that the setting knows.
MSG_E* tis_create_atom_setting_refused_msg(const std::string& atom, const std::string& setting, int value)
{
    return tis_build_error_msg("Atom %1!s! has %2!s! %3!d!, which is not a value of that setting: its delays are not "
                               "computed/ETIS_ATOM_SETTING_REFUSED",
                               337019, atom, setting, value);
}

// The cast matches the int that %1!d! prints, so the count has to stay within INT_MAX. The message
// takes the highest id in the list although it stands in the middle of the file.
MSG_E* tis_create_hard_block_arcs_without_port_msg(std::size_t count, const std::string& block)
{
    return tis_build_error_msg("%1!d! timing arcs of hard block type %2!s! have ports with no logical equivalent in "
                               "the block: they are not used/ETIS_HARD_BLOCK_ARCS_WITHOUT_PORT",
                               337029, static_cast<int>(count), block);
}

// The corner is printed as a number because it matches no corner of the timing models; request
// says what was asked for.
MSG_E* tis_create_timing_corner_refused_msg(int corner, const std::string& request)
{
    return tis_build_error_msg("Timing corner %1!d! is not a corner of the timing models: %2!s! is "
                               "refused/ETIS_TIMING_CORNER_REFUSED",
                               337020, corner, request);
}

// One entry is dropped and the rest of the list still counts, unlike 337012, where the whole list
// is lost. Model and corner are plain ints because together they name no store.
MSG_E* tis_create_store_list_entry_skipped_msg(const std::string& list, int model, int corner)
{
    return tis_build_error_msg("List of saved timing stores %1!s! has an entry of timing model %2!d! and corner "
                               "%3!d!, which names no timing store: the entry is skipped/ETIS_STORE_LIST_ENTRY_SKIPPED",
                               337021, list, model, corner);
}

// Posted while waiting, so it announces a delay and not a failure. The lock is named so that a
// user can see what the run is waiting for.
MSG_I* tis_create_store_list_locked_msg(const std::string& list, const std::string& lock)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "List of saved timing stores %1!s! is being written by another process: waiting for its lock "
        "%2!s!/ITIS_STORE_LIST_LOCKED",
        337022, list, lock);
}

// For a slow store that is not in memory. The need arises while the fastest_slow store is in
// memory, and the way out is to create or read the slow store first.
MSG_E* tis_create_slow_store_needed_msg(const std::string& model)
{
    return tis_build_error_msg("The delays of timing model %1!s! are not computed: while the timing store of timing "
                               "model fastest_slow is in memory they take its PLL delay chain settings from the "
                               "timing store of timing model slow, which is not in memory; create or read that "
                               "store first/ETIS_SLOW_STORE_NEEDED",
                               337023, model);
}

// The saving side of 337008: a store saved as not valid is one that a later read turns down with
// that message.
MSG_I* tis_create_store_saved_not_valid_msg(const std::string& file)
{
    return tis_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Timing store %1!s! is saved as not valid: it was declared valid before its last computation, or it was "
        "computed or read for no design/ITIS_STORE_SAVED_NOT_VALID",
        337024, file);
}

// The companion of 337023: here the slow store is in memory but has no timing root node yet, so
// the remedy is to prepare or compute it, not to read it.
MSG_E* tis_create_slow_store_without_root_msg(const std::string& model)
{
    return tis_build_error_msg("The delays of timing model %1!s! are not computed: while the timing store of timing "
                               "model fastest_slow is in memory they take its PLL delay chain settings from the "
                               "timing store of timing model slow, which has no timing root node yet; prepare that "
                               "store (set_dat_run) or compute it first/ETIS_SLOW_STORE_WITHOUT_ROOT",
                               337026, model);
}

// An incremental run builds on the trees of the last run, so the trees kept in the store have to
// be those. The text offers two ways on: store the trees after each run, or compute in full.
MSG_E* tis_create_incremental_base_not_last_run_msg(int model)
{
    return tis_build_error_msg("The incremental computation of the routing delays of timing model %1!d! is refused: "
                               "the delay trees its timing store keeps are not those the store's last routing-delay "
                               "computation ran on; keep each run's trees in the store "
                               "(set_tis_re_delay_tree_netlist) before the next incremental run, or compute the "
                               "delays in full/ETIS_INCREMENTAL_BASE_NOT_LAST_RUN",
                               337027, model);
}

// Not the same as 337010: that one says a store could not be read, this one that a store is not
// used, for the reason given.
MSG_E* tis_create_store_not_used_msg(const std::string& store, const std::string& reason)
{
    return tis_build_error_msg("Timing store %1!s! is not used: %2!s!/ETIS_STORE_NOT_USED", 337028, store, reason);
}
