// A fresh process that reads saved timing stores: it makes the same generated design again,
// reads the store of every timing model of the device from the project folder and writes the
// digest of what each store answers about the design (ombrel_e2e_digest.h) to
// <output folder>/answers.md5, as the end-to-end test digests its answers before saving.
//
//   ombrel_e2e_query <part> <atoms> <project folder> <output folder> [move | invalidate | save_lock_lost |
//                                                                      create_first]
//
// move: two logic cells are moved (ombrel_e2e_move_logic_cells) and the design installed again
// before the stores are read, as by a caller whose design changed since the stores were saved;
// a store that is not read is computed (ombrel_e2e_annotate) and answers in its place.
// save_lock_lost: as move, then the slow store is saved while the list's lock file is replaced by
// another as soon as the save holds it, and the process ends normally; what
// is_tis_manager_valid_on_disk answers of each model after the save goes to
// <output folder>/valid_on_disk.txt ("<model> <0 or 1>", a line each).
// invalidate: once every store is read, invalidate_all_tis_managers, and the process kills
// itself (SIGKILL) at once, as a caller killed right after it invalidated the stores.
// create_first: nothing is read; the stores of the timing models 0 to 3 are created before the
// design is made and installed, then the device's models computed in them and saved, each
// declared valid (the others deleted).
// What the process is told (errors, warnings and infos) goes to <output folder>/told.txt, a line
// each.
//
// Exit status 0 when every store was read and answered and the digests were written, 1
// otherwise (with the reason on the standard error), 2 for wrong arguments.
#include "dmgr_utility.h"
#include "gen.h"
#include "msg.h"
#include "msg_test.h"
#include "ombrel_e2e_digest.h"
#include "ombrel_e2e_run.h"
#include "pdb_test.h"
#include "tis_db_manager.h"
#include "tis_manager.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The captured messages, a line each: "error 337010: <text>".
std::string told_lines(const MSG_TEST_CAPTURE& capture)
{
    std::string lines;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_WARNING || m.kind == MSG_TEST_INFO)
            lines += std::string(m.kind == MSG_TEST_ERROR ? "error " : m.kind == MSG_TEST_WARNING ? "warning " : "info ") +
                     std::to_string(m.id) + ": " + m.text + "\n";
    return lines;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 6 ? argv[5] : "";
    int part = 0;
    std::int64_t atoms = 0;
    if (!ombrel_e2e_design_arguments(argc == 6 ? 5 : argc, argv,
                                     "<output folder> [move | invalidate | save_lock_lost | create_first]", &part,
                                     &atoms))
        return 2;
    if (!mode.empty() && mode != "move" && mode != "invalidate" && mode != "save_lock_lost" && mode != "create_first")
    {
        std::fprintf(stderr, "%s: the last argument is move, invalidate, save_lock_lost or create_first, not %s\n",
                     argv[0], mode.c_str());
        return 2;
    }
    const bool moves = mode == "move" || mode == "save_lock_lost";
    // Before any design is open.
    if (mode == "create_first")
        for (int model = 0; model < 4; ++model)
            TIS_DB_MANAGER::get_instance("e2e")->create_tis_manager(0, static_cast<dat_timing_models>(model));
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, atoms);
    std::string error;
    std::vector<CDB_ATOM_NODE*> moved;
    if (made.design != nullptr && moves &&
        !(ombrel_e2e_move_logic_cells(*made.design, 2, &moved, nullptr, &error) && made.design->install(&error)))
        made.error = error;
    if (made.design == nullptr || !made.error.empty())
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], made.error.c_str());
        return 1;
    }
    gen_set_project_dir_path(argv[3]);
    const std::string output = argv[4];
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    std::string digests;
    std::string failure;
    int computed = 0;
    MSG_TEST_CAPTURE capture;
    try
    {
        TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
        if (mode == "create_first")
        {
            const std::vector<dat_timing_models> models = ombrel_e2e_models();
            for (int model = 0; model < 4; ++model)
            {
                const auto m = static_cast<dat_timing_models>(model);
                if (std::find(models.begin(), models.end(), m) == models.end())
                    db->delete_tis_manager(m);
                else if (failure.empty() && ombrel_e2e_annotate(*made.design, m, false, &error, -1, true))
                    db->write_tis_manager(m);
                else if (failure.empty())
                    failure = std::string("the ") + names[model] + " model cannot be computed: " + error;
            }
        }
        for (dat_timing_models model : mode == "create_first" ? std::vector<dat_timing_models>() : ombrel_e2e_models())
        {
            if (!db->read_tis_manager(model, DMGR_UTILITY::get_loaded_timing_model_enum(model)) ||
                db->get_tis_manager(model) == nullptr)
            {
                if (!moves)
                {
                    failure = std::string("no saved store of the ") + names[model] + " model in " + argv[3];
                    break;
                }
                ++computed;
                if (!ombrel_e2e_annotate(*made.design, model, false, &error))
                {
                    failure = std::string("the ") + names[model] + " model cannot be computed: " + error;
                    break;
                }
            }
            digests += ombrel_e2e_answer_digest(names[model], ombrel_e2e_dump(*made.design, db->get_tis_manager(model)));
        }
        if (failure.empty() && mode == "save_lock_lost")
        {
            // Once the save has read the list under its lock, another file takes the lock file's
            // name, as a process that removed it and took a new lock would leave it.
            const std::string lock = std::string(argv[3]) + "/top.tis_db_list.lock";
            bool armed = true;
            pdb_test_after_file([&](const std::string& file, bool read) {
                if (!armed || !read || file.find("tis_db_list") == std::string::npos)
                    return;
                armed = false;
                std::filesystem::rename(lock, lock + ".held");
                ombrel_e2e_write_file(lock, "");
                std::filesystem::remove(lock + ".held");
            });
            db->write_tis_manager(DAT_TIMING_MODEL_SLOW);
            pdb_test_after_file({});
            std::string valid;
            for (dat_timing_models model : ombrel_e2e_models())
                valid += std::string(names[model]) + " " +
                         (db->is_tis_manager_valid_on_disk(model, DMGR_UTILITY::get_loaded_timing_model_enum(model))
                              ? "1\n"
                              : "0\n");
            if (armed)
                failure = "the save did not read the list under its lock";
            else if (!ombrel_e2e_write_file(output + "/valid_on_disk.txt", valid))
                failure = "cannot write " + output + "/valid_on_disk.txt";
        }
        if (failure.empty() && mode == "invalidate")
        {
            db->invalidate_all_tis_managers();
            ombrel_e2e_write_file(output + "/told.txt", told_lines(capture));
            ::kill(::getpid(), SIGKILL);
        }
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        failure = "internal error " + e.text();
    }
    const std::string told = output + "/told.txt";
    if (!ombrel_e2e_write_file(told, told_lines(capture)))
        failure = "cannot write " + told;
    const std::string path = output + "/answers.md5";
    if (failure.empty() && !ombrel_e2e_write_file(path, digests))
        failure = "cannot write " + path;
    if (failure.empty() && computed != 0)
        failure = std::to_string(computed) + " stores were not read but computed";
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.c_str());
    return 1;
}
