// Shared setup of the fuzz targets of the saved timing stores: the project folder of the run
// and the file an input stands for.
#pragma once

#include "cdb_atom_test.h"
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "pdb_test_util.h"
#include "test_folder.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The process's scratch folder (in memory where it can be), set as the project path over a reset
// design database.  Hold it in a static made before the store database, so that the database
// ends before the folder goes at exit.
struct OMBREL_FUZZ_PROJECT
{
    explicit OMBREL_FUZZ_PROJECT(const char* prefix) : folder(fuzz_scratch_folder(prefix))
    {
        cdb_test_reset();
        gen_set_project_dir_path(folder);
    }
    const std::string& folder;
};

// The file of an input of at least one byte.  The first byte picks how the rest is used: bit 0
// clear, as a whole file; set, as the payload of a file whose header (lengths, checksums) is
// correct.
inline std::vector<unsigned char> ombrel_fuzz_file_of(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> rest(data + 1, data + size);
    return (data[0] & 1) == 0 ? rest : test_segment_file(rest);
}

// Loads the saved store of the model at the corner through the store database, with the list
// recording its file as existing and valid: the store read (the database's), or null when
// nothing was read.
inline TIS_MANAGER* ombrel_fuzz_load_saved_store(TIS_DB_MANAGER_IMPL* db, dat_timing_models model,
                                                 DEV_TIMING_MODEL_ENUM corner)
{
    auto& entry = db->get_persistent_info()->entry(model, corner);
    entry.m_exists_on_disk = true;
    entry.m_is_valid_on_disk = true;
    db->load_tis_manager(model, corner);
    return db->get_tis_manager(model);
}

// The same after writing the bytes as that store's file.
inline TIS_MANAGER* ombrel_fuzz_load_store(TIS_DB_MANAGER_IMPL* db, dat_timing_models model,
                                           DEV_TIMING_MODEL_ENUM corner, const std::vector<unsigned char>& bytes)
{
    const std::string file = db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(model, corner));
    if (!test_write_file(file, std::span<const unsigned char>(bytes)))
        return nullptr;
    return ombrel_fuzz_load_saved_store(db, model, corner);
}

// Opens the revision "fuzz" with a design of one atom as its chip entry, so that a store saved
// in this world carries a real design digest in its record, the same in every process.
inline void ombrel_fuzz_open_design()
{
    static CDB_TEST_NETLIST_BUILDER* const design = [] {
        auto* built = new CDB_TEST_NETLIST_BUILDER(static_cast<DEV_FAMILY_ENUM>(7));
        built->add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "fuzz");
        return built;
    }();
    cdb_test_open_revision("fuzz");
    CDB_TEST_CHIP_ENTRY chip;
    chip.part = DEV_PART_GENERIC;
    chip.atom_netlist = design->get_netlist();
    cdb_test_set_chip_entry(chip);
}

// Saves an empty store of the model at the corner, computed for the open design and valid, through
// the database, beside the record of that design: the store that record inputs are read with.  Answers the record's
// file.
inline std::string ombrel_fuzz_save_store_with_record(TIS_DB_MANAGER_IMPL* db, dat_timing_models model,
                                                      DEV_TIMING_MODEL_ENUM corner)
{
    db->create_tis_manager(1, model);
    db->get_tis_manager(model)->set_timing_corner(corner);
    // Computed for the open design, as a run would leave it.
    db->get_tis_manager_impl(model)->note_computed();
    db->set_valid_in_memory(model, corner);
    db->write_tis_manager(model);
    db->delete_tis_manager(model);
    return db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(model, corner)) + ".design";
}
