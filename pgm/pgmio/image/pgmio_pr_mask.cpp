// Partial-reconfiguration, region, ASD and core masks.
#include "pgmio_pr_mask.h"

#include "vessick_internal_error.h"

namespace
{
// Keeps byte masks in objects that own them through raw pointers. A PGMIO_PR_MASK has nine
// separately replaceable buffers, the core, region and ASD masks have one or two, and the
// collections own the masks put into them. Buffers passed as pointers are adopted, those passed by
// reference are copied, and the destructors free whatever is still held. Setters free the old
// object, so a pointer fetched earlier from a getter is dead once its member is replaced.
typedef std::vector<unsigned char> BYTES;

// The caller owns the result. A length of 0 gives an empty vector, not null, so the getters that
// assert still accept it.
BYTES* pgmio_zeroed(unsigned long n)
{
    return new BYTES(n, 0);
}

// Frees what member owns (unless it is handed in again) and takes value.
template <class T>
void pgmio_take(T*& member, T* value)
{
    // Without this test, setting a member to its own current value would leave it pointing at
    // freed memory. Deleting null does nothing, so the first set needs no special case.
    if (value != member)
        delete member;
    member = value;
}
}  // namespace

// The other two constructors delegate here, so members they do not set are null and the destructor
// can delete all of them.
PGMIO_PR_MASK::PGMIO_PR_MASK(const std::string& name)
    : m_name(name),
      m_array(nullptr),
      m_eram_mask(nullptr),
      m_initialized_block_ram(nullptr),
      m_freeze_high_bits(nullptr),
      m_freeze_ram_high_bits(nullptr),
      m_ram_powerdown_high_bits(nullptr),
      m_lutram_high_bits(nullptr),
      m_lutram_prev_high_bits(nullptr),
      m_bidir_high_bits(nullptr)
{
}

PGMIO_PR_MASK::PGMIO_PR_MASK(const std::string& name, unsigned long mask_bytes, unsigned long block_ram_bytes)
    : PGMIO_PR_MASK(name)
{
    // Five buffers share the length mask_bytes, and the block RAM one has its own. The ERAM buffer
    // and both LUTRAM buffers stay null until their setters are called.
    m_array = pgmio_zeroed(mask_bytes);
    m_freeze_high_bits = pgmio_zeroed(mask_bytes);
    m_freeze_ram_high_bits = pgmio_zeroed(mask_bytes);
    m_ram_powerdown_high_bits = pgmio_zeroed(mask_bytes);
    m_bidir_high_bits = pgmio_zeroed(mask_bytes);
    m_initialized_block_ram = pgmio_zeroed(block_ram_bytes);
}

// Adopts the six buffers without copying: they must come from new, and the caller must not delete
// them. ram_powerdown_high comes before freeze_ram_high, and since all have one type the compiler
// does not catch a swap.
PGMIO_PR_MASK::PGMIO_PR_MASK(const std::string& name, BYTES* change_mask, BYTES* initialized_block_ram,
                             BYTES* freeze_high, BYTES* ram_powerdown_high, BYTES* freeze_ram_high, BYTES* bidir_high)
    : PGMIO_PR_MASK(name)
{
    m_array = change_mask;
    m_initialized_block_ram = initialized_block_ram;
    m_freeze_high_bits = freeze_high;
    m_ram_powerdown_high_bits = ram_powerdown_high;
    m_freeze_ram_high_bits = freeze_ram_high;
    m_bidir_high_bits = bidir_high;
}

PGMIO_PR_MASK::~PGMIO_PR_MASK()
{
    // One buffer must not be given to two members or two masks, as each would delete it.
    delete m_array;
    delete m_eram_mask;
    delete m_initialized_block_ram;
    delete m_freeze_high_bits;
    delete m_freeze_ram_high_bits;
    delete m_ram_powerdown_high_bits;
    delete m_lutram_high_bits;
    delete m_lutram_prev_high_bits;
    delete m_bidir_high_bits;
}

BYTES* PGMIO_PR_MASK::get_mask_buffer_ptr()
{
    // This getter and get_freeze_high_buffer_ptr assert that their buffer is there; the remaining
    // getters of this class return null for one that was not set.
    PGMIO_ASSERT(m_array != NULL);
    return m_array;
}

const BYTES* PGMIO_PR_MASK::get_mask_buffer_ptr() const
{
    PGMIO_ASSERT(m_array != NULL);
    return m_array;
}

// Takes ownership. Null is accepted and drops the current buffer, after which get_mask_buffer_ptr
// asserts.
void PGMIO_PR_MASK::set_mask_buffer(BYTES* buffer)
{
    pgmio_take(m_array, buffer);
}

BYTES* PGMIO_PR_MASK::get_eram_mask_buffer_ptr()
{
    // Null until set_eram_mask_buffer is called, since no constructor makes this buffer.
    return m_eram_mask;
}

const BYTES* PGMIO_PR_MASK::get_eram_mask_buffer_ptr() const
{
    return m_eram_mask;
}

void PGMIO_PR_MASK::set_eram_mask_buffer(BYTES* buffer)
{
    pgmio_take(m_eram_mask, buffer);
}

BYTES* PGMIO_PR_MASK::get_initialized_block_ram_ptr()
{
    return m_initialized_block_ram;
}

const BYTES* PGMIO_PR_MASK::get_initialized_block_ram_ptr() const
{
    return m_initialized_block_ram;
}

void PGMIO_PR_MASK::set_initialized_block_ram(BYTES* buffer)
{
    pgmio_take(m_initialized_block_ram, buffer);
}

BYTES* PGMIO_PR_MASK::get_freeze_high_buffer_ptr()
{
    PGMIO_ASSERT(m_freeze_high_bits != NULL);
    return m_freeze_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_freeze_high_buffer_ptr() const
{
    PGMIO_ASSERT(m_freeze_high_bits != NULL);
    return m_freeze_high_bits;
}

void PGMIO_PR_MASK::set_freeze_high_buffer(BYTES* buffer)
{
    pgmio_take(m_freeze_high_bits, buffer);
}

BYTES* PGMIO_PR_MASK::get_freeze_ram_high_buffer_ptr()
{
    return m_freeze_ram_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_freeze_ram_high_buffer_ptr() const
{
    return m_freeze_ram_high_bits;
}

void PGMIO_PR_MASK::set_freeze_ram_high_buffer(BYTES* buffer)
{
    pgmio_take(m_freeze_ram_high_bits, buffer);
}

BYTES* PGMIO_PR_MASK::get_ram_powerdown_high_buffer_ptr()
{
    return m_ram_powerdown_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_ram_powerdown_high_buffer_ptr() const
{
    return m_ram_powerdown_high_bits;
}

void PGMIO_PR_MASK::set_ram_powerdown_high_buffer(BYTES* buffer)
{
    pgmio_take(m_ram_powerdown_high_bits, buffer);
}

// No constructor fills this, so callers have to allow for null.
BYTES* PGMIO_PR_MASK::get_lutram_high_buffer_ptr()
{
    return m_lutram_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_lutram_high_buffer_ptr() const
{
    return m_lutram_high_bits;
}

// The old buffer is freed, not moved to m_lutram_prev_high_bits; the two members are set
// independently.
void PGMIO_PR_MASK::set_lutram_high_buffer(BYTES* buffer)
{
    pgmio_take(m_lutram_high_bits, buffer);
}

BYTES* PGMIO_PR_MASK::get_lutram_prev_high_buffer_ptr()
{
    return m_lutram_prev_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_lutram_prev_high_buffer_ptr() const
{
    return m_lutram_prev_high_bits;
}

void PGMIO_PR_MASK::set_lutram_prev_high_buffer(BYTES* buffer)
{
    pgmio_take(m_lutram_prev_high_bits, buffer);
}

BYTES* PGMIO_PR_MASK::get_bidir_high_buffer_ptr()
{
    return m_bidir_high_bits;
}

const BYTES* PGMIO_PR_MASK::get_bidir_high_buffer_ptr() const
{
    return m_bidir_high_bits;
}

void PGMIO_PR_MASK::set_bidir_high_buffer(BYTES* buffer)
{
    pgmio_take(m_bidir_high_bits, buffer);
}

// ---------------------------------------------------------------------------
// Core, region and ASD masks
// ---------------------------------------------------------------------------

PGMIO_CORE_MASK::PGMIO_CORE_MASK(const std::string& name, const BYTES& mask) : m_name(name), m_mask(new BYTES(mask))
{
}

PGMIO_CORE_MASK::PGMIO_CORE_MASK(const std::string& name, unsigned long mask_bytes)
    : m_name(name), m_mask(pgmio_zeroed(mask_bytes))
{
}

// Adopts the vector, whereas the constructor that takes a reference copies it.
PGMIO_CORE_MASK::PGMIO_CORE_MASK(const std::string& name, BYTES* mask) : m_name(name), m_mask(mask)
{
}

PGMIO_CORE_MASK::~PGMIO_CORE_MASK()
{
    delete m_mask;
}

PGMIO_REGION_MASK::PGMIO_REGION_MASK(const std::string& name, const BYTES& mask, const BYTES& cff)
    : PGMIO_CORE_MASK(name, mask), m_cff_buffer(new BYTES(cff))
{
}

PGMIO_REGION_MASK::PGMIO_REGION_MASK(const std::string& name, unsigned long mask_bytes, unsigned long cff_bytes)
    : PGMIO_CORE_MASK(name, mask_bytes), m_cff_buffer(pgmio_zeroed(cff_bytes))
{
}

// Takes over both buffers: the base class frees the mask and this class the CFF buffer.
PGMIO_REGION_MASK::PGMIO_REGION_MASK(const std::string& name, BYTES* mask, BYTES* cff)
    : PGMIO_CORE_MASK(name, mask), m_cff_buffer(cff)
{
}

PGMIO_REGION_MASK::~PGMIO_REGION_MASK()
{
    delete m_cff_buffer;
}

// Passes ownership to the caller, who must delete the buffer. The member is cleared so that the
// destructor does not free it as well; a second call gives null.
BYTES* PGMIO_REGION_MASK::extract_cff_buffer_ptr()
{
    BYTES* buffer = m_cff_buffer;
    m_cff_buffer = nullptr;
    return buffer;
}

PGMIO_ASD_MASK::PGMIO_ASD_MASK(const BYTES& mask, int region_id) : PGMIO_CORE_MASK("", mask), m_region_id(region_id)
{
}

PGMIO_ASD_MASK::PGMIO_ASD_MASK(unsigned long mask_bytes, int region_id)
    : PGMIO_CORE_MASK("", mask_bytes), m_region_id(region_id)
{
}

// ---------------------------------------------------------------------------
// Collections
// ---------------------------------------------------------------------------

PGMIO_ASD_DATA::PGMIO_ASD_DATA(const BYTES& mask)
{
    // The mask is a copy, so the caller keeps its own vector; the single entry gets region id 1.
    push_back(new PGMIO_ASD_MASK(mask, 1));
}

PGMIO_ASD_DATA::~PGMIO_ASD_DATA()
{
    // The vector would destroy only its pointers, so the masks are deleted here first.
    clear();
}

// Hides the vector's own clear, which is not virtual: called through a reference to the base
// vector, clear drops the pointers without deleting the masks.
void PGMIO_ASD_DATA::clear()
{
    for (PGMIO_ASD_MASK* mask : *this)
        delete mask;
    // The qualified name is needed, as a plain clear() would call this method again.
    std::vector<PGMIO_ASD_MASK*>::clear();
}

PGMIO_PRESERVATION_DATA::~PGMIO_PRESERVATION_DATA()
{
    flush_all_region_mask();
}

// Frees the masks but keeps their slots, so the size and the indexes stay and the entries read as
// null. Calling it twice is harmless.
void PGMIO_PRESERVATION_DATA::flush_all_region_mask()
{
    // The loop variable is a reference to the pointer, so that the slot itself becomes null and
    // not a copy of it.
    for (PGMIO_REGION_MASK*& mask : *this)
    {
        delete mask;
        mask = nullptr;
    }
}

void PGMIO_PRESERVATION_DATA::clear()
{
    flush_all_region_mask();
    std::vector<PGMIO_REGION_MASK*>::clear();
}

PGMIO_PR_DATA::PGMIO_PR_DATA()
    : m_region_masks(nullptr), m_static_mask(nullptr), m_second_mask(nullptr), m_revision_data(nullptr),
      m_pr_regions_vertical_overlap(false)
{
}

PGMIO_PR_DATA::~PGMIO_PR_DATA()
{
    // The vector holds plain pointers, so each mask is deleted before the vector is.
    if (m_region_masks != nullptr)
        for (PGMIO_PR_MASK* mask : *m_region_masks)
            delete mask;
    delete m_region_masks;
    delete m_static_mask;
    delete m_second_mask;
    delete m_revision_data;
}

std::vector<PGMIO_PR_MASK*>& PGMIO_PR_DATA::get_region_masks()
{
    std::vector<PGMIO_PR_MASK*>* mask_set = m_region_masks;
    // Null until set_region_masks has been called with a vector.
    PGMIO_ASSERT(mask_set != NULL);
    return *mask_set;
}

void PGMIO_PR_DATA::set_region_masks(std::vector<PGMIO_PR_MASK*>* masks)
{
    // Handing in the current vector must change nothing, or its masks would be freed while in use.
    // Only the vectors are compared: a new vector must not hold masks of the old one, because
    // those are deleted below.
    if (masks == m_region_masks)
        return;
    if (m_region_masks != nullptr)
        for (PGMIO_PR_MASK* mask : *m_region_masks)
            delete mask;
    delete m_region_masks;
    m_region_masks = masks;
}

BYTES* PGMIO_PR_DATA::get_static_buffer_ptr()
{
    PGMIO_PR_MASK* static_mask = m_static_mask;
    // Needs a static mask that also has its main buffer; get_mask_buffer_ptr asserts the second
    // part.
    PGMIO_ASSERT(static_mask != NULL);
    return static_mask->get_mask_buffer_ptr();
}

void PGMIO_PR_DATA::set_static_mask(PGMIO_PR_MASK* mask)
{
    pgmio_take(m_static_mask, mask);
}

void PGMIO_PR_DATA::set_second_mask(PGMIO_PR_MASK* mask)
{
    pgmio_take(m_second_mask, mask);
}

void PGMIO_PR_DATA::set_revision_data(PGMIO_PR_REVISION_DATA* data)
{
    pgmio_take(m_revision_data, data);
}
