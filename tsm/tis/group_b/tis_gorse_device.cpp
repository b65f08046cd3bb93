// The util registry of group B.
#include "tis_gorse_device.h"

#include "ombrel_internal_error.h"
#include "tis_family_classes.h"

// Leaves m_utils null, so the object holds no lists: the destructor returns at once, and a lookup
// meets the null assertion in utils_of.
TIS_GORSE_DEVICE::TIS_GORSE_DEVICE() = default;

TIS_GORSE_DEVICE::TIS_GORSE_DEVICE(short size)
{
    TIS_ASSERT(size >= 0);
    m_utils = std::make_unique<UTIL_VECTOR[]>(TIS_GORSE_UTIL_TYPE_MAX);
    // Reserving allots room without adding slots, so after a size of 10 get_num_utils still gives
    // 0 and index 0 stays out of range until add_util runs.
    for (int type = 0; type < TIS_GORSE_UTIL_TYPE_MAX; ++type)
        m_utils[type].reserve(static_cast<std::size_t>(size));
}

// The registry owns the utils it holds and deletes them here; a null slot is harmless to delete.
TIS_GORSE_DEVICE::~TIS_GORSE_DEVICE()
{
    if (!m_utils)
        return;
    for (int type = 0; type < TIS_GORSE_UTIL_TYPE_MAX; ++type)
    {
        for (TIS_UTIL*& util : m_utils[type])
        {
            delete util;
            util = nullptr;
        }
    }
    m_utils.reset();
}

const TIS_GORSE_DEVICE::UTIL_VECTOR& TIS_GORSE_DEVICE::utils_of(TIS_GORSE_UTIL_TYPE util_enum) const
{
    TIS_ASSERT(util_enum >= 0 && util_enum < TIS_GORSE_UTIL_TYPE_MAX);
    TIS_ASSERT(m_utils != nullptr);
    return m_utils[util_enum];
}

int TIS_GORSE_DEVICE::get_num_utils(TIS_GORSE_UTIL_TYPE util_enum) const
{
    return static_cast<int>(utils_of(util_enum).size());
}

TIS_UTIL* TIS_GORSE_DEVICE::get_util(TIS_GORSE_UTIL_TYPE util_enum, int index) const
{
    const UTIL_VECTOR& utils = utils_of(util_enum);
    if (index < 0 || index >= static_cast<int>(utils.size()))
        TIS_INTERNAL_ERROR("(index >= 0) && (index < static_cast<short>(m_utils[util_enum].size()))");
    return utils[static_cast<std::size_t>(index)];
}

bool TIS_GORSE_DEVICE::set_util(TIS_GORSE_UTIL_TYPE util_enum, int index, TIS_UTIL* util)
{
    const UTIL_VECTOR& utils = utils_of(util_enum);
    if (index < 0 || index >= static_cast<int>(utils.size()))
        TIS_INTERNAL_ERROR("(index >= 0) && (index < static_cast<short>(m_utils[util_enum].size()))");
    TIS_UTIL*& slot = m_utils[util_enum][static_cast<std::size_t>(index)];
    // The replaced util is deleted because the registry owns it. Passing the pointer the slot
    // already holds must skip this, or the slot would keep a freed util.
    if (slot != util)
        delete slot;
    slot = util;
    return true;
}

int TIS_GORSE_DEVICE::add_util(TIS_GORSE_UTIL_TYPE util_enum, TIS_UTIL* util)
{
    // Called just for its range and null assertions; the list is fetched again below because
    // utils_of returns it const.
    utils_of(util_enum);
    UTIL_VECTOR& utils = m_utils[util_enum];
    utils.push_back(util);
    // The new util's index, ready for get_util: the first add to an empty list returns 0.
    return static_cast<int>(utils.size() - 1);
}

void TIS_GORSE_DEVICE::dump_tis_utils(std::ostream& out)
{
    out << "\nDumping TIS_UTILs...\n";
    for (int type = 0; type < TIS_GORSE_UTIL_TYPE_MAX; ++type)
    {
        for (TIS_UTIL* util : utils_of(static_cast<TIS_GORSE_UTIL_TYPE>(type)))
        {
            if (util != nullptr)
                util->dump_util(out);
        }
    }
}
