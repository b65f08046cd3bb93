// What the programmer sets up at load: its memory tag, its two message ids, the process-wide
// flags and the limit of status polls.
#include "kivo2_state.h"
#include "mem.h"
#include "msg.h"
#include "nandrel_internal_error.h"

namespace
{
// Entry i here pairs with entry i of the kinds array below, so 18927 registers as an error and
// 18932 as information; extend both in the same order.
const unsigned int KIVO2_MSG_REGISTERED_IDS[] = {18927, 18932};
const MSG_POST_TYPE KIVO2_MSG_REGISTERED_KINDS[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO};
// Catches a differing number of entries only; swapped kinds would still compile.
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
constexpr unsigned STATUS_POLLS = 100000;
unsigned s_status_polls = STATUS_POLLS;
}  // namespace

// volatile std::sig_atomic_t is what the language lets a signal handler write while normal code
// polls it.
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

// Replaces all three flags together, so a caller changing one must pass the current values of the
// others.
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

unsigned kivo2_status_polls()
{
    return s_status_polls;
}

void kivo2_test_set_status_polls(unsigned polls)
{
    // Zero restores the default instead of allowing no polls: 5 gives 5, 0 gives 100000.
    s_status_polls = polls != 0 ? polls : STATUS_POLLS;
}
