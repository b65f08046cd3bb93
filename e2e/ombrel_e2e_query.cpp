// A fresh process that reads saved timing stores: it makes the same generated design again,
// reads the store of every timing model of the device from the project folder and writes the
// digest of what each store answers about the design (ombrel_e2e_digest.h) to
// <output folder>/answers.md5, as the end-to-end test digests its answers before saving.
//
//   ombrel_e2e_query <part> <atoms> <project folder> <output folder>
//
// Exit status 0 when every store was read and answered and the digests were written, 1
// otherwise (with the reason on the standard error), 2 for wrong arguments.
#include "dmgr_utility.h"
#include "gen.h"
#include "msg.h"
#include "ombrel_e2e_digest.h"
#include "ombrel_e2e_run.h"
#include "tis_db_manager.h"
#include "tis_manager.h"

#include <cstdio>
#include <cstdint>
#include <string>

int main(int argc, char** argv)
{
    int part = 0;
    std::int64_t atoms = 0;
    if (!ombrel_e2e_design_arguments(argc, argv, "<output folder>", &part, &atoms))
        return 2;
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, atoms);
    if (made.design == nullptr)
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], made.error.c_str());
        return 1;
    }
    gen_set_project_dir_path(argv[3]);
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    std::string digests;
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
            digests += ombrel_e2e_answer_digest(names[model], ombrel_e2e_dump(*made.design, db->get_tis_manager(model)));
        }
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        std::fprintf(stderr, "%s: internal error %s\n", argv[0], e.text().c_str());
        return 1;
    }
    const std::string path = std::string(argv[4]) + "/answers.md5";
    if (!ombrel_e2e_write_file(path, digests))
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
        return 1;
    }
    return 0;
}
