// PR front end: PR bitstreams from a setup (through the encryption tool for JOSTLEMAR images
// with a key), HPS data encryption and PMSF input.
#include "pgmio_pr_interface.h"

#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_bits.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <string.h>

#include <cerrno>

#include <string>
#include <vector>

namespace
{
bool is_compression_restricted(DEV_FAMILY_ENUM family)
{
    return family == DEV_FAMILY_WOLMERKV || family == DEV_FAMILY_JEBROVGZ || family == DEV_FAMILY_JEBROV ||
           family == DEV_FAMILY_ZENNOCKV;
}

PGM_CHAIN_ELEMENT* only_element(PGMIO_CCF* setup)
{
    PGMIO_ASSERT(setup != nullptr);
    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
    if (chain.size() != 1)
        PGMIO_INTERNAL_ERROR("chain.size() == 1");
    return chain.front();
}

// Puts the setup's output file back when the scope ends.
class OUTPUT_FILE_RESTORE
{
public:
    explicit OUTPUT_FILE_RESTORE(PGMIO_CCF* setup) : m_setup(setup), m_saved(setup->get_output_file()) {}
    ~OUTPUT_FILE_RESTORE() { m_setup->set_output_file(m_saved); }
    OUTPUT_FILE_RESTORE(const OUTPUT_FILE_RESTORE&) = delete;
    OUTPUT_FILE_RESTORE& operator=(const OUTPUT_FILE_RESTORE&) = delete;
    const FIO_PATH& saved() const { return m_saved; }

private:
    PGMIO_CCF* m_setup;
    FIO_PATH m_saved;
};

// The element's first key as text, wiped when the scope ends; never traced.
class KEY_TEXT
{
public:
    explicit KEY_TEXT(const PGM_CHAIN_ELEMENT* element) { element->get_key_string(PGM_AES_KEY_TYPE(0), m_text, true); }
    ~KEY_TEXT() { explicit_bzero(m_text.data(), m_text.size()); }
    KEY_TEXT(const KEY_TEXT&) = delete;
    KEY_TEXT& operator=(const KEY_TEXT&) = delete;
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Builds the PR bitstream of the element into the setup's output file.
bool generate_pr_bitstream(PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup)
{
    PGMIO_PR_BITS generator(element, setup);
    return generator.create_pr_bitstream() && generator.create_output_files();
}

// A new, exclusively created file in the temporary folder, removed when the scope ends.
GEN_TEMP_FILE new_temporary(const std::string& prefix, const std::string& extension)
{
    GEN_TEMP_FILE file(gen_create_temp_file_with_extension(gen_get_temp_path(), prefix, extension));
    if (file.empty())
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(
            gen_get_temp_path() + "/" + prefix + "." + extension, pgmio_folder_cause(gen_get_temp_path(), errno))));
    return file;
}
}  // namespace

bool PGMIO_PR_INTERFACE::process_pr_commands(PGMIO_CCF* setup)
{
    PGM_CHAIN_ELEMENT* element = only_element(setup);
    if (element == nullptr || element->get_pr_mask() == nullptr)
        PGMIO_INTERNAL_ERROR("element->get_pr_mask() != 0");
    const DEV_FAMILY_ENUM family = element->get_device()->get_user_family_type();

    bool ok = true;
    if (setup->get_use_scrub())
    {
        pgmio_debug_print("Using Scrub Instruction");
        if (!cfg_is_on("pgmio_ignore_pr_region_vertical_overlap", false) &&
            element->has_pr_regions_vertically_overlapped())
        {
            pgmio_post_message(msg_EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB());
            ok = false;
        }
    }
    if (setup->is_bitstream_cmp_enabled(0, 0, 0) && is_compression_restricted(family))
    {
        if (element->is_cvp_pcie_image() && !element->encrypt_bitstream())
        {
            pgmio_post_message(msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED_WHEN_CVP_ENABLED_AND_PR_ENCRYPTION_DISABLED());
            ok = false;
        }
        if (!cfg_is_on("pgm_allow_zv_pr_compression", false) &&
            (family == DEV_FAMILY_ZENNOCKV || family == DEV_FAMILY_JEBROV))
        {
            pgmio_post_message(msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED());
            return false;
        }
    }
    if (!ok)
        return false;

    if (!(element->encrypt_bitstream() && family == DEV_FAMILY_JOSTLEMAR))
        return generate_pr_bitstream(element, setup);

    // The tool path: the plain bitstream goes to a private intermediate file, the tool encrypts
    // it in a private folder, and its result is written whole at the final output.
    GEN_TEMP_FILE intermediate = new_temporary("RBF", "rbf");
    if (intermediate.empty())
        return false;
    OUTPUT_FILE_RESTORE restore(setup);
    setup->set_output_file(FIO_PATH(intermediate.path()));
    if (!generate_pr_bitstream(element, setup))
        return false;
    KEY_TEXT key(element);
    return PGMIO_F2P::run_encryption_tool("tcrypt", intermediate.path(), restore.saved().fullpath(),
                                          element->get_tcrypt_tlk_path().fullpath(), key.text(),
                                          element->get_configure_volatile_security_key(),
                                          element->get_tcrypt_lockto(), 0, 0, 0);
}

bool PGMIO_PR_INTERFACE::process_hps_data_encryption(PGMIO_CCF* setup, FIO_PATH data_file)
{
    const bool debug_fbin = cfg_is_on("pgmio_gen_fbin_for_debug", false);
    const bool lockto_switch = cfg_is_on("pgmio_enable_lockto_for_hps_data_encryption", false);
    PGM_CHAIN_ELEMENT* element = only_element(setup);
    if (element == nullptr)
        PGMIO_INTERNAL_ERROR("element != 0");
    if (!element->encrypt_bitstream())
        PGMIO_INTERNAL_ERROR("element->encrypt_bitstream() != 0");

    const bool add_header = element->get_add_header_to_hps_data();
    OUTPUT_FILE_RESTORE restore(setup);
    const FIO_PATH& final_output = restore.saved();
    GEN_TEMP_FILE generated;  // the generated data file when it is a temporary
    FIO_PATH work = data_file;
    bool ok = true;
    if (add_header)
    {
        if (debug_fbin)
        {
            work = final_output;
            work.set_extension("rbf");
        }
        else
        {
            generated = new_temporary("HPS_DATA", "rbf");
            if (generated.empty())
                return false;
            work = FIO_PATH(generated.path());
        }
        setup->set_output_file(work);
        {
            PGMIO_PR_BITS generator(setup);
            ok = generator.process_hps_data() && generator.create_output_files();
        }
        setup->set_output_file(final_output);
        if (FIO_FILE_SYSTEM::exists(work.fullpath()))
        {
            // The generated data keeps the "fbin" extension: beside the output with the debug
            // switch, else as a new temporary of its own.
            FIO_PATH fbin = work;
            fbin.set_extension("fbin");
            GEN_TEMP_FILE fbin_temporary;
            if (!debug_fbin)
            {
                fbin_temporary = new_temporary("HPS_DATA", "fbin");
                ok = ok && !fbin_temporary.empty();
                fbin = FIO_PATH(fbin_temporary.path());
            }
            ok = ok && FIO_FILE_SYSTEM::rename(work.fullpath(), fbin.fullpath());
            FIO_FILE_SYSTEM::remove_if_exists(work.fullpath());
            work = fbin;
            if (!debug_fbin)
                generated = std::move(fbin_temporary);
        }
    }

    // The tool writes into a private folder of its own; what it wrote reaches the final output
    // whole, only when it ran well (else the output is as it was).
    const bool lockto = element->get_tcrypt_lockto() && lockto_switch;
    if (ok)
    {
        KEY_TEXT key(element);
        ok = PGMIO_F2P::run_encryption_tool("tcrypt", work.fullpath(), final_output.fullpath(),
                                            element->get_tcrypt_tlk_path().fullpath(), key.text(),
                                            element->get_configure_volatile_security_key(), lockto, 0, 0, 0);
    }
    if (!ok)
        pgmio_post_message(msg_EPGMIO_FAIL_TO_GENERATE_ABIN_FILE());
    return ok;
}

bool PGMIO_PR_INTERFACE::read_pmsf_file(PGMIO_CCF* setup, FIO_PATH& file, bool compress, bool dynamic_compression)
{
    if (setup == nullptr)
        PGMIO_INTERNAL_ERROR("ccf_options != 0");
    // A file that cannot be read as the image posted its message; the setup gains nothing.
    if (!setup->add_sof_file(&file, 0, 0, 0))
        return false;
    const bool enforce = cfg_is_on("pgmio_enforce_pr_bitstream_compression", false);
    if (enforce)
        pgmio_debug_print("PGMIO_PR_INTERFACE: Using INI to enforce PR bitstream compression!");
    if (compress || enforce)
        setup->set_compress_bitstream(0, 0, 0);
    if (dynamic_compression)
        setup->set_dynamic_cmp(true);
    return true;
}
