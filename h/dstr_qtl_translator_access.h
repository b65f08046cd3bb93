// Access layer shared by the per-enumeration translators.
//
// Every translator class T keeps three private statics, all zero before any
// initialiser of the library runs:
//   static THR_MUTEX_IMPL* m_mutex;      harnisk mutex, created at load, destroyed at unload
//   static T* m_instance;                the one object, built on first use
//   static DSTR_QTL_READY_FLAG m_ready;  set once a later caller found the object
// and declares DSTR_QTL_TRANSLATOR_ACCESS<T> its friend. One static object of
// DSTR_QTL_TRANSLATOR_ACCESS<T> in the translator's source creates the mutex at
// load and destroys it at unload; get_instance() hands out the object.
//
// The translator sources include this header only; the mutex calls go through
// the small functions below so that those sources stay quick to compile.
#pragma once

#include <cstring>
#include <new>

struct THR_MUTEX_IMPL;

THR_MUTEX_IMPL* dstr_qtl_mutex_create();
void dstr_qtl_mutex_lock(THR_MUTEX_IMPL* mutex);
void dstr_qtl_mutex_unlock(THR_MUTEX_IMPL* mutex);
void dstr_qtl_mutex_destroy(THR_MUTEX_IMPL* mutex);

// Reports the fatal internal error of an illegal enumeration value (module tag
// "DSTR"); does not return.
[[noreturn]] void dstr_qtl_report_illegal_value(const char* text, const char* file, int line);

// A flag that is set once and never cleared: read with acquire ordering and set
// with release ordering, so a reader that finds it set sees everything written
// before it was set.
class DSTR_QTL_READY_FLAG
{
public:
    constexpr DSTR_QTL_READY_FLAG() : m_set(false) {}
    DSTR_QTL_READY_FLAG(const DSTR_QTL_READY_FLAG&) = delete;
    DSTR_QTL_READY_FLAG& operator=(const DSTR_QTL_READY_FLAG&) = delete;

    bool is_set() const { return __atomic_load_n(&m_set, __ATOMIC_ACQUIRE); }
    void set() { __atomic_store_n(&m_set, true, __ATOMIC_RELEASE); }

private:
    bool m_set;
};

template <class T>
struct DSTR_QTL_TRANSLATOR_ACCESS
{
    DSTR_QTL_TRANSLATOR_ACCESS() { T::m_mutex = dstr_qtl_mutex_create(); }

    ~DSTR_QTL_TRANSLATOR_ACCESS()
    {
        if (T::m_mutex != nullptr)
        {
            dstr_qtl_mutex_destroy(T::m_mutex);
            T::m_mutex = nullptr;
        }
    }

    DSTR_QTL_TRANSLATOR_ACCESS(const DSTR_QTL_TRANSLATOR_ACCESS&) = delete;
    DSTR_QTL_TRANSLATOR_ACCESS& operator=(const DSTR_QTL_TRANSLATOR_ACCESS&) = delete;

    // The first caller builds the object under the mutex; the next holder of the
    // mutex that finds it there sets the ready flag; from then on the object is
    // returned without locking. A construction that fails leaves no object behind
    // and lets the failure through with the mutex released, so a later call
    // builds anew.
    static T* get_instance()
    {
        if (T::m_ready.is_set())
        {
            return T::m_instance;
        }
        LOCK lock(T::m_mutex);
        if (T::m_instance != nullptr)
        {
            T::m_ready.set();
        }
        else
        {
            T::m_instance = build();
        }
        return T::m_instance;
    }

private:
    struct LOCK
    {
        explicit LOCK(THR_MUTEX_IMPL* mutex) : m_mutex(mutex) { dstr_qtl_mutex_lock(m_mutex); }
        ~LOCK() { dstr_qtl_mutex_unlock(m_mutex); }
        LOCK(const LOCK&) = delete;
        LOCK& operator=(const LOCK&) = delete;
        THR_MUTEX_IMPL* m_mutex;
    };

    // The object lives in zero-filled heap storage and is never destroyed.
    static T* build()
    {
        void* storage = ::operator new(sizeof(T));
        std::memset(storage, 0, sizeof(T));
        try
        {
            return new (storage) T();
        }
        catch (...)
        {
            ::operator delete(storage);
            throw;
        }
    }
};
