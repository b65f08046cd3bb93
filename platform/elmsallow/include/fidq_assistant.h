// elmsallow: the fault-injection assistant.  For one device it loads the fault-injection data
// file "<device database>/programmer/fid/<PCF name in upper case>.fid" and translates between
// three frame numberings (bitstream CRAM frame, configuration-image frame, EDCRC frame), maps the
// bits of an EDCRC frame to bits of a bitstream frame and of an image frame, and tells which
// EDCRC bits may be flipped.  A user sensitivity map (set_smh) narrows that to sensitive bits.
//
// ".fid" layout (all numbers little-endian u32 unless stated):
//   "FID1"; img_frame_size, img_bit_size, bs_frame_size, bs_bit_size, edcrc_frame_size,
//   edcrc_bit_size; bs_frame_size entries bitstream frame -> image frame (0xFFFFFFFF: none);
//   img_frame_size entries image frame -> EDCRC frame (0xFFFFFFFF: none); edcrc_bit_size
//   entries EDCRC bit -> bitstream bit (0xFFFFFFFF: none); edcrc_bit_size entries EDCRC bit ->
//   image bit; then edcrc_frame_size x edcrc_bit_size flag bytes (frame-major): bit 0
//   flippable, bit 1 sensitive.  Nothing follows.
// The reader distrusts the file: every count is bounded by the bytes present before anything is
// allocated, every EDCRC frame of the table is below edcrc_frame_size and every image frame of
// the table below img_frame_size; a file that breaks any of this loads nothing (get_fid() null).
//
// Sensitivity map (set_smh): an Ulvek HEX file whose data bytes (types 00, with 02/04 address
// records) hold, from address 0, the image "ASD", one version byte and the u32 sensitivity ID.
//
// Threading: an assistant is used by one thread at a time.
#ifndef FIDQ_ASSISTANT_H
#define FIDQ_ASSISTANT_H

#include <cstdint>
#include <string>
#include <vector>

#define ELMSALLOW_EXPORT __attribute__((visibility("default")))

struct NPCF_FID
{
    std::uint32_t reserved = 0;
    std::uint32_t img_frame_size = 0;
    std::uint32_t img_bit_size = 0;
    std::uint32_t bs_frame_size = 0;
    std::uint32_t bs_bit_size = 0;
    std::uint32_t edcrc_frame_size = 0;
    std::uint32_t edcrc_bit_size = 0;
};

// Codes of set_smh.
enum : std::uint8_t
{
    FIDQ_SMH_OK = 0,
    FIDQ_SMH_UNREADABLE = 1,  // no file, or not a well-formed HEX file
    FIDQ_SMH_NO_IMAGE = 2,    // the data does not start with "ASD"
    FIDQ_SMH_NO_ID = 3,       // the image ends before its sensitivity ID
    FIDQ_SMH_OTHER_ID = 4,    // the ID is not the one given
};

class ELMSALLOW_EXPORT FIDQ_ASSISTANT
{
public:
    // Loads the data file of `pcf_name` from the device database; the image is not read.
    FIDQ_ASSISTANT(std::string pcf_name, const unsigned char* image, std::uint32_t image_bits, bool verbose,
                   std::uint16_t pof_id);
    ~FIDQ_ASSISTANT();
    FIDQ_ASSISTANT(const FIDQ_ASSISTANT&) = delete;
    FIDQ_ASSISTANT& operator=(const FIDQ_ASSISTANT&) = delete;

    // The path of the data file of `pcf_name`; empty when the name could leave the folder.
    static std::string fid_path(const std::string& pcf_name);

    std::uint8_t set_smh(std::string path, std::uint32_t crc32);
    bool is_valid_smh() const { return m_valid_smh; }
    // Null when the data file was missing or damaged.
    const NPCF_FID* get_fid() const { return m_loaded ? &m_fid : nullptr; }

    // Translations; a number outside the tables is not valid (and converts to 0xFFFFFFFF).
    bool valid_bs_to_img_frame(std::uint32_t frame) const;
    std::uint32_t convert_bs_to_img_frame(std::uint32_t frame) const;
    bool valid_img_to_edcrc_frame(std::uint32_t frame) const;
    std::uint32_t convert_img_to_edcrc_frame(std::uint32_t frame, bool verbose) const;
    std::uint32_t convert_edcrc_to_bs_bit(std::uint32_t bit, bool verbose) const;
    std::uint32_t convert_edcrc_to_img_bit(std::uint32_t bit, bool verbose) const;
    bool is_cram_bit(std::uint32_t frame, std::uint32_t bit, bool use_sensitivity) const;

    // Reads the bytes of a data file; false (record untouched) when they break the layout.
    bool load_bytes(const unsigned char* data, std::size_t size);

private:
    NPCF_FID m_fid;
    bool m_loaded = false;
    bool m_valid_smh = false;
    std::vector<std::uint32_t> m_bs_to_img, m_img_to_edcrc, m_edcrc_to_bs, m_edcrc_to_img;
    std::vector<std::uint8_t> m_flags;
};

#endif
