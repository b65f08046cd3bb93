// A caller of the installed fitter stand-in: a generated design installed as the running
// compile, then the installed family fitter plug-in loaded from the prefix and run on it, as the
// suite's fitter runs it.  The plug-in's own libraries are found beside it (its run path), with
// no setting that names them.  Usage: torvane_consumer_plugin PLUGIN; exit status 0 when the
// plug-in loads and places the design.
#include "design_gen_fitter.h"
#include "fitcc_fitter_plugin.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: torvane_consumer_plugin PLUGIN\n");
        return 1;
    }
    DESIGN_GEN_FIT_REQUEST request;
    request.io_logic_atoms = 200;
    std::string error;
    auto design = DESIGN_GEN_FIT::generate(request, &error);
    if (!design || !design->install(&error))
    {
        std::fprintf(stderr, "torvane_consumer_plugin: no design: %s\n", error.c_str());
        return 1;
    }
    const FITCC_PLUGIN_RUN run = fitcc_run_fitter_plugin(argv[1], design->facade());
    if (!run.called || !run.result || run.internal_error)
    {
        std::fprintf(stderr, "torvane_consumer_plugin: %s: called %d, result %d: %s\n", argv[1], run.called,
                     run.result, run.error.c_str());
        return 1;
    }
    std::printf("fitter plug-in %s placed the design\n", argv[1]);
    return 0;
}
