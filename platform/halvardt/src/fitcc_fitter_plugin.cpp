#include "fitcc_fitter_plugin.h"
#include "fitcc_env.h"

#include "msg.h"
#include "suite_code_open.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

using FITCC_PLUGIN_ENTRY = bool (*)(CMP_FACADE*);

// Modules loaded so far by path; they stay loaded, as the fitter keeps its plug-ins.
std::mutex s_plugin_mutex;
std::map<std::string, void*> s_plugins;

void* load_plugin(const std::string& path, std::string& error)
{
    std::lock_guard<std::mutex> lock(s_plugin_mutex);
    const auto found = s_plugins.find(path);
    if (found != s_plugins.end())
        return found->second;
    // Opened through the walk and loaded by the real path it reached: a run as the superuser
    // loads no module that lies, or needs a library that lies, where another user controls it.
    std::string why;
    void* module = suite_load_module(path, RTLD_NOW | RTLD_LOCAL, &why);
    if (module == nullptr) {
        error = "cannot load the fitter plug-in " + why;
        return nullptr;
    }
    s_plugins.emplace(path, module);
    return module;
}

}  // namespace

FITCC_PLUGIN_RUN fitcc_run_fitter_plugin(const std::string& module_path, CMP_FACADE* facade)
{
    FITCC_PLUGIN_RUN run;
    if (module_path.empty()) {
        run.error = "no fitter plug-in named";
        return run;
    }
    if (!FITCC_ENV::has_env()) {
        run.error = "no fitter environment is installed";
        return run;
    }
    void* module = load_plugin(module_path, run.error);
    if (module == nullptr)
        return run;
    const auto entry = reinterpret_cast<FITCC_PLUGIN_ENTRY>(dlsym(module, "fhulm_execute"));
    if (entry == nullptr) {
        run.error = "the fitter plug-in " + module_path + " has no entry fhulm_execute";
        return run;
    }
    run.called = true;
    try {
        run.result = entry(facade);
    } catch (const MSG_FATAL_INTERNAL_ERROR& fatal) {
        run.result = false;
        run.internal_error = true;
        run.error = fatal.text() + " (" + fatal.tag() + ", " + fatal.file() + ":" + std::to_string(fatal.line()) + ")";
    }
    return run;
}
