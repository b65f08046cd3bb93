// Export macro of the fitter plug-in: the plug-in is built with hidden visibility, and only what
// carries this macro is seen by the fitter that loads it.
#pragma once

#ifdef PELLORY_BUILD
#define PELLORY_EXPORT __attribute__((visibility("default")))
#else
#define PELLORY_EXPORT
#endif
