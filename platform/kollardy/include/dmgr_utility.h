// The device manager: the current device of the running tool, devices made for a part from
// the device data of the device database (tamselt), and the timing models loaded for it
// (their timing-model trees, speed grades, grade revisions and timing corners).
//
// The current device is the device that the tool works on.  create_device makes a
// device for a part and makes it the current device; destroy_device deletes that
// device again, and the device that was current before becomes current again.  Any
// thread may ask for the current device and the timing-model data; creating and destroying devices belongs to
// one thread at a time, and no thread may keep using a device after it is destroyed.
#pragma once

#include "dat_timing_models.h"
#include "dev_device.h"

#include <cstdint>
#include <string>

class DTM_NODE;

#define KOLLARDY_EXPORT __attribute__((visibility("default")))

class KOLLARDY_EXPORT DMGR_UTILITY
{
public:
    // The current device, or null when there is none.
    static DEV_DEVICE* get_current_device();

    // Makes the device of a part from the installed device data and makes it the
    // current device.  On failure (the value is no part, or the data of its device,
    // package kind and pin count is not installed) an error is posted, the current
    // device stays as it was and the answer is false.
    static bool create_device(int part);
    // Deletes the device that the last successful create_device made, if it is still
    // there, and makes the device current that was current before it.  False when
    // there is no such device.
    static bool destroy_device();

    // Whether create_device loads the floorplan (die) data of a device; on by default.
    // Devices of this database carry no floorplan data yet, so the setting only keeps
    // the caller's choice.
    static void set_load_fdi_when_creating_device(bool load);
    static bool get_load_fdi_when_creating_device();

    // The timing data of a timing model (dat_timing_models): the root of its timing-model
    // tree, the speed grade and grade revision it describes, and the timing corner whose
    // data is loaded.  The manager owns the trees.  Values of a model that has no data
    // answer null, DEV_SPEED_INVALID, DEV_GRADE_REVISION_INVALID and
    // DEV_TIMING_MODEL_INVALID.

    // The root of the tree loaded for a model; null when none is loaded.
    static DTM_NODE* retrieve_dtm_root_node_for_model(dat_timing_models timing_model);
    // A number that names a loaded tree while it stays loaded: the tree is deleted when it is
    // replaced or unloaded, and a tree loaded later (even at the same address) gets another
    // number.  0 for a root that is no tree loaded now.  A holder of a lent root learns so
    // whether the root is still there.
    static std::uint64_t get_loaded_tree_serial(const DTM_NODE* root);
    // The root of the tree loaded for the slow model, or with `fast_model` for the fast one.
    static DTM_NODE* retrieve_dtm_root_node(bool fast_model);
    // Loads the tree of a model from the device's timing data, unless one is loaded already.
    // False, with an error, when the device has no timing data of the model.
    static bool load_timing_info_for_model(dat_timing_models timing_model);
    static DEV_TIMING_MODEL_ENUM get_loaded_timing_model_enum(dat_timing_models timing_model);
    // The digest of the content of the tree that the model's computations read: the tree loaded
    // for the model, else the tree installed for loading, else the default tree a load would
    // read; zero when there is none.  A loaded or installed tree's digest is that of its content
    // as it was installed, set or read, kept beside it (taken once then); the default tree's is
    // kept per archive while its file is the same.  The same content gives the same digest in
    // every process.
    static void get_timing_data_digest(dat_timing_models timing_model, std::uint64_t (&digest)[2]);
    static DEV_SPEED_ENUM get_speed_enum_for_model(dat_timing_models timing_model);
    static DEV_GRADE_REVISION_ENUM get_grade_revision_enum_for_model(dat_timing_models timing_model);
    // The name of a model's speed grade, the model and a timing corner, as
    // "<speed grade>_<model>_<corner>" of their debug strings in upper case (speed grade 6,
    // the slow model and corner 1100MV_85C give "6_SLOW_1100MV_85C"); names of files are made
    // from it.  When the model is not 0 to 3, has no speed grade or the corner is no timing
    // corner: the empty text and, unless `quiet`, an error.
    static std::string get_speed_grade_timing_model_string(dat_timing_models timing_model,
                                                           DEV_TIMING_MODEL_ENUM timing_corner, bool quiet);
    // The timing corner that the device database gives a part's model under the operating
    // conditions (core voltage in millivolts, junction temperatures in degrees Celsius).
    // When it gives none: DEV_TIMING_MODEL_INVALID and, unless `quiet`, an error.
    static DEV_TIMING_MODEL_ENUM get_timing_corner_for_operating_conditions(int part, dat_timing_models timing_model,
                                                                            int core_voltage, int min_temperature,
                                                                            int max_temperature, bool quiet);
};
