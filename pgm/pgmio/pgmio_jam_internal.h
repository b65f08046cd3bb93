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

// STAPL strings and comments have no escape: '"' becomes '\'' and every control character a
// blank, so that a name cannot end a string or a comment line.
inline std::string pgmio_jam_safe_text(std::string text)
{
    for (char& c : text)
    {
        if (c == '"')
            c = '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return text;
}
