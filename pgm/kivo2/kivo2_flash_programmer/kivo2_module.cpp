// What the programmer sets up at load: its memory tag, its two message ids, and the
// process-wide flags.
#include "kivo2_state.h"
#include "mem.h"
#include "msg.h"
#include "nandrel_internal_error.h"

namespace
{
const unsigned int KIVO2_MSG_REGISTERED_IDS[] = {18927, 18932};
const MSG_POST_TYPE KIVO2_MSG_REGISTERED_KINDS[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO};
static_assert(sizeof(KIVO2_MSG_REGISTERED_IDS) / sizeof(KIVO2_MSG_REGISTERED_IDS[0]) ==
              sizeof(KIVO2_MSG_REGISTERED_KINDS) / sizeof(KIVO2_MSG_REGISTERED_KINDS[0]));

const MEM_INITIALIZER s_kivo2_module_mem_initializer(KIVO2_MODULE_TAG);
const MSG_ID_REGISTRAR s_kivo2_msg_id_registrar(KIVO2_MSG_REGISTERED_IDS, KIVO2_MSG_REGISTERED_KINDS,
                                                sizeof(KIVO2_MSG_REGISTERED_IDS) /
                                                    sizeof(KIVO2_MSG_REGISTERED_IDS[0]));

bool s_debug = false;
bool s_quiet = false;
bool s_console = false;
bool s_paired_x16 = false;
}  // namespace

volatile std::sig_atomic_t g_kivo2_user_stop = 0;

bool kivo2_user_stop()
{
    return g_kivo2_user_stop != 0;
}

bool kivo2_debug()
{
    return s_debug;
}

bool kivo2_quiet()
{
    return s_quiet;
}

bool kivo2_console()
{
    return s_console;
}

void kivo2_set_flags(bool debug, bool quiet, bool console)
{
    s_debug = debug;
    s_quiet = quiet;
    s_console = console;
}

bool kivo2_paired_x16()
{
    return s_paired_x16;
}

void kivo2_set_paired_x16(bool paired)
{
    s_paired_x16 = paired;
}
