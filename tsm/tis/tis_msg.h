// Constructors of the timing service's messages: one function per message.  Each returns a new
// message that the caller owns: it posts the message and deletes it.  A message whose id is
// suppressed comes back as a null message of its kind (MSG_W_NULL, MSG_I_NULL), which posts
// nothing; the result is never a null pointer.
//
// Maintained by hand: tis_msg.cpp is the master copy of the texts, ids and kinds.
#pragma once

#include <cstddef>
#include <string>

#include "msg.h"

class CDB_ATOM_NODE;

// Posts a message of one of the constructors below and deletes it.
void tis_post_msg(MSG_POST* msg);

// An atom as the messages name it: its hierarchy path, or "#" and its id for an atom without one.
std::string tis_atom_msg_name(const CDB_ATOM_NODE* atom);

// Ids and kinds registered with the message library when the library loads.
extern const unsigned int TIS_MSG_REGISTERED_IDS[];
extern const MSG_POST_TYPE TIS_MSG_REGISTERED_KINDS[];
extern const std::size_t TIS_MSG_REGISTERED_COUNT;

// 337000: the delay limit in ns.
MSG_W* tis_create_board_delay_too_large_msg(unsigned delay_ns);
// 337001: the number of output pins.
MSG_W* tis_create_output_pin_load_ignored_pins_msg(unsigned pin_count);
// 337002: the pin name.
MSG_I* tis_create_output_pin_load_ignored_on_pin_msg(const std::string& pin_name);
// 337003: the number of input pins.
MSG_W* tis_create_input_transition_time_ignored_pins_msg(unsigned pin_count);
// 337004: pin name, the standard's minimum (ps), the default used (ps), the assigned value (ps),
// the label of the assignment.
MSG_I* tis_create_input_transition_time_too_small_msg(const std::string& pin_name, int minimum, int default_time,
                                                      int assigned_time, const std::string& label);
// 337005: pin name, the I/O standard's name, the assigned value (ps).
MSG_I* tis_create_unsupported_io_std_for_transition_time_msg(const std::string& pin_name,
                                                             const std::string& io_standard, int assigned_time);
// 337006: an INI switch value that the timing service refused: the key and the value.
MSG_W* tis_create_ignored_switch_value_msg(const std::string& key, int value);
// Errors of a routed net whose delay tree cannot be built, each with the element's global id and
// the name of the atom that drives the net (never suppressed):
// 337013: an element that is not in the device's routing graph.
MSG_E* tis_create_routing_element_not_on_device_msg(unsigned gid, const std::string& driver);
// 337014: an element that the net reaches more than once (its routing loops or rejoins itself).
MSG_E* tis_create_routing_element_reached_twice_msg(unsigned gid, const std::string& driver);
// 337015: an element between the driver and the sinks without exactly one output.
MSG_E* tis_create_routing_element_without_one_output_msg(unsigned gid, const std::string& driver);
// 337016: a sink of the net without the atom, or the atom input, that it enters.
MSG_E* tis_create_routing_element_without_atom_input_msg(unsigned gid, const std::string& driver);
// 337017: an operation of an RC simulation holder that was refused when it was made (its
// design's routing leaves the device): the operation's name (an error: never suppressed).
MSG_E* tis_create_rc_simulation_refused_msg(const std::string& operation);
// 337018: a timing service object asked of the factory of one device family for a design of
// another: the factory's family and the design's (an error: never suppressed).
MSG_E* tis_create_design_of_other_family_msg(const std::string& factory_family, const std::string& design_family);
// 337007: an atom of a type that the device family has no timing model for: the atom's name, its
// type's name and the family's name (an error: never suppressed).
MSG_E* tis_create_atom_without_timing_model_msg(const std::string& atom, const std::string& type,
                                                const std::string& family);
// 337008: a saved timing store that is not read because the list does not record it as valid:
// the file's name.
MSG_I* tis_create_store_not_valid_on_disk_msg(const std::string& file);
// Errors of the store files (never suppressed):
// 337009: a timing store not saved: the store's file, the file that could not be written (the
// store's own or the list of saved stores) and why.
MSG_E* tis_create_store_not_saved_msg(const std::string& store, const std::string& file, const std::string& reason);
// 337010: a saved timing store not read: its file and why.
MSG_E* tis_create_store_not_read_msg(const std::string& store, const std::string& reason);
// 337011: the list of saved stores not saved: its file and why.
MSG_E* tis_create_store_list_not_saved_msg(const std::string& list, const std::string& reason);
// 337012: the list of saved stores not read (so none of them is read): its file and why.
MSG_E* tis_create_store_list_not_read_msg(const std::string& list, const std::string& reason);
// 337019: an atom whose configuration setting holds a value outside the setting's enumeration,
// which the store could not keep: the atom's name, the setting's name and the value (an error).
MSG_E* tis_create_atom_setting_refused_msg(const std::string& atom, const std::string& setting, int value);
// 337020: a timing corner that a caller passed and that is no corner of the timing models: the
// corner and what was refused (an error).
MSG_E* tis_create_timing_corner_refused_msg(int corner, const std::string& request);
// 337021: an entry of the list of saved stores whose model or corner names no store, skipped
// while the rest of the list is read: the list's file, the entry's model and corner (an error).
MSG_E* tis_create_store_list_entry_skipped_msg(const std::string& list, int model, int corner);
// 337022: a write of the list of saved stores that waits for another process's: the list's
// file and its lock file (an info).
MSG_I* tis_create_store_list_locked_msg(const std::string& list, const std::string& lock);
// 337023: a calculator that is not made because the timing store of timing model fastest_slow is
// in memory and that of timing model slow, whose PLL delay chain settings it takes, is not: the
// name of the timing model asked for (an error: never suppressed).
MSG_E* tis_create_slow_store_needed_msg(const std::string& model);
// 337024: a store declared valid that is saved as not valid, because it was computed again since
// it was declared, or no computation or read gave it a design: the store's file (an info).
MSG_I* tis_create_store_saved_not_valid_msg(const std::string& file);
// 337026: as 337023, while the store of timing model slow is in memory but has no timing root
// node yet (made, neither prepared nor computed): the name of the timing model asked for (an
// error: never suppressed).
MSG_E* tis_create_slow_store_without_root_msg(const std::string& model);
// 337027: an incremental run of the RC engine that is refused because the delay trees the
// store keeps are not those its last routing-delay run computed from: the timing model's number
// (an error: never suppressed).
MSG_E* tis_create_incremental_base_not_last_run_msg(int model);
// 337028: a timing store that is not used (no calculator, routing-delay engine or answer read of
// it): the store's file and why (an error: never suppressed).
MSG_E* tis_create_store_not_used_msg(const std::string& store, const std::string& reason);
// 337029: hard-block arcs that a caller added and whose ports have no logical equivalent in the
// block: they are not used.  The number of arcs and the block type (an error).
MSG_E* tis_create_hard_block_arcs_without_port_msg(std::size_t count, const std::string& block);
