// Zero-filled construction: the object's storage is cleared before its constructor runs, as the
// timing service does for everything its factory creates.  A constructor that does not return
// releases the storage on the way out.
#pragma once

#include <new>
#include <utility>

#include "tis_common.h"

template <class T, class... ARGS>
T* tis_create_zeroed(ARGS&&... args)
{
    struct STORAGE
    {
        void* m_block;
        ~STORAGE() { ::operator delete(m_block); }
    } storage{tis_new_zeroed(sizeof(T))};
    T* object = new (storage.m_block) T(std::forward<ARGS>(args)...);
    storage.m_block = nullptr;
    return object;
}
