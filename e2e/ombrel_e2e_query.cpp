// A fresh process that reads saved timing stores: it makes the same generated design again,
// reads the store of every timing model of the device from the project folder and writes what
// each store answers about the design, as the end-to-end test wrote it before saving.
//
//   ombrel_e2e_query <part> <atoms> <project folder> <output folder>
//
// Exit status 0 when every store was read and answered, 1 otherwise (with the reason on the
// standard error), 2 for wrong arguments.
#include "dmgr_utility.h"
#include "gen.h"
#include "msg.h"
#include "ombrel_e2e_run.h"
#include "tis_db_manager.h"
#include "tis_manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <part> <atoms> <project folder> <output folder>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long part = std::strtol(argv[1], &end, 10);
    const long long atoms = *end == '\0' ? std::strtoll(argv[2], &end, 10) : -1;
    if (*end != '\0' || part < 0 || atoms <= 0)
    {
        std::fprintf(stderr, "%s: part and atoms are numbers\n", argv[0]);
        return 2;
    }
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(static_cast<int>(part), atoms);
    if (made.design == nullptr)
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], made.error.c_str());
        return 1;
    }
    gen_set_project_dir_path(argv[3]);
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    try
    {
        TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
        for (dat_timing_models model : ombrel_e2e_models())
        {
            if (!db->read_tis_manager(model, DMGR_UTILITY::get_loaded_timing_model_enum(model)) || db->get_tis_manager(model) == nullptr)
            {
                std::fprintf(stderr, "%s: no saved store of the %s model in %s\n", argv[0], names[model], argv[3]);
                return 1;
            }
            std::ofstream(std::string(argv[4]) + "/answers_" + names[model] + ".txt", std::ios::binary)
                << ombrel_e2e_dump(*made.design, db->get_tis_manager(model));
        }
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        std::fprintf(stderr, "%s: internal error %s\n", argv[0], e.text().c_str());
        return 1;
    }
    return 0;
}
