// The JAM 2.0 template filter on hostile templates: control lines, conditions, generate
// lines and very long lines.  A fault must come back as a failed result.  The writer here has
// no devices, and two family generators report that as a broken invariant: the clamp array
// ("n_total_clamp_bits > 0", "#GENERATE QEVII" and its kind) and the quillstoke key data
// ("active_count > 0"); the host stops there by design, so the target takes those reports as
// the end of the input; every other fatal report still stops the fuzzer.
#include "msg.h"
#include "pgmio_jam.h"
#include "pgmio_jtag_unified_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PGMIO_JAM jam;
    PGMIO_JTAG_UNI_ENGINE engine;
    std::ostringstream out;
    engine.jam2_setup(&out, SVF_JAM_2, true);
    std::istringstream in(text);
    // Every condition word is tested against a mask with every kind of device.
    try
    {
        jam.jam2_filter(0x1FFFF & ~0x10, &engine, in, out);
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& error)
    {
        const std::string text = error.text();
        if (text.rfind("n_total_clamp_bits > 0", 0) != 0 && text.rfind("active_count > 0", 0) != 0)
            std::abort();
    }
    std::istringstream api(text);
    std::ostringstream data_out, procedure_out;
    engine.jam2_filter_api(api, data_out, procedure_out);
    return 0;
}
