// The command-line front end of the JTAG file writers.
#include "pgmio_command_line_interface.h"

#include "pgmio_jam.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "pgmio_svf.h"

#include "fio.h"

#include <memory>

// Turns command-line choices into a JAM or an SVF file, one overload per format. The short
// overload hands the chain and path straight to a JAM writer. The long one first translates the
// voltage text and flag bits into constructor arguments for an SVF writer, and returns false
// before making one if the voltage is unknown.
bool PGMIO_CMD_LN_INTERFACE::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output)
{
    PGMIO_JAM writer;
    return writer.create_output_file(chain, output, false);
}

bool PGMIO_CMD_LN_INTERFACE::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string max_tck_frequency,
                                                std::string voltage, const FIO_PATH& output, bool blank_check,
                                                unsigned flags)
{
    int code;
    // The match is exact, so "3.3V" or a plain "3.3" ends in the error branch below.
    if (voltage == "3.3v")
        code = 3;
    else if (voltage == "1.8v")
        code = 1;
    else if (voltage == "5.0v")
        code = 4;
    else
    {
        // The text comes from the command line: a user error, not a broken invariant.
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "programming voltage \"" + voltage + "\" is not one of 3.3v, 1.8v or 5.0v"));
        return false;
    }
    auto writer = std::make_unique<PGMIO_SVF>((flags & 2u) ? 3 : 0, blank_check, 10000, code, false);
    return writer->create_output_file(chain, max_tck_frequency, output);
}
