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
// 337006: a routed net that leaves the device's routing graph: the element's global id and the
// name of the atom that drives the net (an error; never suppressed).
MSG_E* tis_create_routing_element_not_on_device_msg(unsigned gid, const std::string& driver);
// An INI switch value that the timing service refused (not registered; never suppressed).
MSG_W* tis_create_ignored_switch_value_msg(const std::string& key, int value);
// An atom of a type that the device family has no timing model for: the atom's name, its type's
// name and the family's name (not registered; never suppressed).
MSG_E* tis_create_atom_without_timing_model_msg(const std::string& atom, const std::string& type,
                                                const std::string& family);
// A saved timing store that is not read: the file's name (not registered; never suppressed).
MSG_I* tis_create_store_not_valid_on_disk_msg(const std::string& file);
