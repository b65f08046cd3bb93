// Posts a message made by one of the msg_* constructors and frees it; a null message (the
// message library declined to build it) posts nothing.  Internal to the library.
#pragma once

#include <memory>

template <typename MESSAGE>
void pgmio_post_message(MESSAGE* message)
{
    std::unique_ptr<MESSAGE> owned(message);
    if (owned)
        owned->post();
}
