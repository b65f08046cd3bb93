// What the image code asks of other parts of the library, as interfaces that a provider
// registers: the constant sets of a device, and the MEAB RAM column swap that untaints an image
// before its checksum.  Without a registered provider the device's own constant container
// answers (its sets under the device's constant-set name in lower case), and the swap is the library's pgmio_swap_meab_ram_columns.  Tests register doubles
// from the test folder.  Internal to the library; not exported.
//
// Threading: register before any image operation runs and withdraw after the last; the
// operations read the registered providers without locking.
#pragma once

#include <cstdint>
#include <vector>

class PGMIO_BITFIELD;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

class PGMIO_PCF_SOURCE
{
public:
    virtual ~PGMIO_PCF_SOURCE() = default;
    // Whether the device has a constant container.
    virtual bool has_pcf_info(const ZUR_UROICE& device) const = 0;
    // The device's constant sets by its PCF name, or null.
    virtual const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE& device) const = 0;
};

class PGMIO_MEAB_RAM_SWAP
{
public:
    virtual ~PGMIO_MEAB_RAM_SWAP() = default;
    // Mirrors the bit order inside each MEAB RAM column segment of the image's main bytes.
    virtual void swap_columns(const ZUR_UROICE* device, PGMIO_BITFIELD* image) const = 0;
};

// Each registers its provider (null withdraws it) and returns the one it replaces; the provider
// stays owned by the caller and must outlive its registration.
const PGMIO_PCF_SOURCE* pgmio_register_pcf_source(const PGMIO_PCF_SOURCE* source);
const PGMIO_MEAB_RAM_SWAP* pgmio_register_meab_ram_swap(const PGMIO_MEAB_RAM_SWAP* swap);

// Through the registered provider, or the default.
bool pgmio_device_has_pcf_info(const ZUR_UROICE& device);
const std::vector<PGMIO_PCF_FILE_INFO*>* pgmio_device_pcf_file_info(const ZUR_UROICE& device);
void pgmio_untaint_image(const ZUR_UROICE* device, PGMIO_BITFIELD* image);

// The column swap of the programming-file front end: mirrors the bit order of every MEAB RAM
// column segment of the image's main bytes for devices of user families 14, 15, 17, 47 and 53
// (others are left alone) and flips the image's tainted flag.  Missing constants of a handled
// family and segments outside the image are internal errors: the image must be of the
// device's size.
void pgmio_swap_meab_ram_columns(const ZUR_UROICE* device, PGMIO_BITFIELD* image);
// Whether the device's images are mirrored by the swap.
bool pgmio_meab_ram_family(const ZUR_UROICE* device);
// Whether every segment of the device's table lies inside an image of n_cram_bits bits, so
// that a file can be judged before the swap runs (true for families the swap leaves alone and
// where the device's constants lack what the swap needs: the swap reports that itself).
bool pgmio_meab_ram_fits(const ZUR_UROICE* device, std::uint64_t n_cram_bits);
// The swap on raw main-image bytes of n_cram_bits bits, without a flag.
void pgmio_mirror_meab_ram_bytes(const ZUR_UROICE* device, unsigned char* bytes, std::uint64_t n_cram_bits);
