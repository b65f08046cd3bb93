// Helpers shared by the JTAG file writer's sources.  Internal to vessick.
#pragma once

#include <memory>

// Posts a message built by one of the msg_* constructors and deletes it.
template <class MESSAGE>
void post_message(MESSAGE* message)
{
    std::unique_ptr<MESSAGE> owned(message);
    if (owned)
        owned->post();
}

#include <string>

// Folder of the JAM 2.0 templates: beside the library, unless a test set another one (empty
// restores the default).
std::string pgmio_jam_template_dir();
void pgmio_jam_set_template_dir(const std::string& dir);
