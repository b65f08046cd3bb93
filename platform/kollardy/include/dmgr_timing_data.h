// The timing data of the device manager as a caller provides it: the timing-model tree in the
// device's timing data of each timing model (which DMGR_UTILITY::load_timing_info_for_model
// loads), the speed grade, grade revision and timing corner a model describes, and the rows of
// the timing-corner table (DMGR_UTILITY::get_timing_corner_for_operating_conditions).
//
// Default data: when no tree is installed for a model, load_timing_info_for_model reads the
// family's tree of the model from the device database folder (gen_get_device_db_fullpath:
// TORVANE_DEVICE_DB, else "<installation>/devices"), the archive dmgr_timing_data_path names;
// the build writes these archives (tools/design_gen) and installs them.  An archive whose file
// or contents (inflated, when it is compressed) are larger than 8 MiB is refused, and so is a
// damaged one: the framework's message names the file and why, and nothing is loaded.
//
// The manager owns every tree handed to it.  Threads: as DMGR_UTILITY; each call takes the
// manager's lock.
#pragma once

#include "dmgr_utility.h"

#include <string>

// Makes `root` (a tree of pewthorn, e.g. from DTM_TREE_BUILDER::take, or null) the tree in the
// device's timing data of the model; the tree installed before is deleted.  A tree already
// loaded for the model stays loaded (see dmgr_unload_timing_info).
KOLLARDY_EXPORT void dmgr_install_timing_info(dat_timing_models timing_model, DTM_NODE* root);
// Deletes the tree loaded for the model, so that the next load_timing_info_for_model loads the
// installed one.
KOLLARDY_EXPORT void dmgr_unload_timing_info(dat_timing_models timing_model);
KOLLARDY_EXPORT void dmgr_set_speed_enum_for_model(dat_timing_models timing_model, DEV_SPEED_ENUM speed);
KOLLARDY_EXPORT void dmgr_set_grade_revision_enum_for_model(dat_timing_models timing_model,
                                                            DEV_GRADE_REVISION_ENUM grade_revision);
KOLLARDY_EXPORT void dmgr_set_loaded_timing_model_enum(dat_timing_models timing_model,
                                                       DEV_TIMING_MODEL_ENUM timing_corner);
// A row of the timing-corner table (a later row with the same conditions replaces it).
KOLLARDY_EXPORT void dmgr_add_timing_corner(int part, dat_timing_models timing_model, int core_voltage,
                                            int min_temperature, int max_temperature,
                                            DEV_TIMING_MODEL_ENUM timing_corner);

// The archive of a family's tree of a model in the folder `folder` (without the archive
// extension): "<folder>/timing/<family>_<model>", the family's debug string and the model's name
// in lower case; "" for a model outside 0 .. 3 or a value that is no family.
KOLLARDY_EXPORT std::string dmgr_timing_data_path(const std::string& folder, DEV_FAMILY_ENUM family,
                                                  dat_timing_models timing_model);
// Writes `root` as that archive of `folder` (making "<folder>/timing"); false, with an error
// posted, when it cannot be written.
KOLLARDY_EXPORT bool dmgr_write_timing_data(const std::string& folder, DEV_FAMILY_ENUM family,
                                            dat_timing_models timing_model, DTM_NODE* root);
