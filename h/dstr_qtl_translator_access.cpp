/*
 * Forwards the access layer's mutex calls one for one to the thr functions and reports illegal
 * enumeration values with the file and line handed in by the translator.
 */
#include "dstr_qtl_translator_access.h"

#include "msg.h"
#include "sorbice_internal_error.h"
#include "thr.h"

THR_MUTEX_IMPL* dstr_qtl_mutex_create()
{
    return thr_mutex_create();
}

void dstr_qtl_mutex_lock(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_lock(mutex);
}

void dstr_qtl_mutex_unlock(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_unlock(mutex);
}

void dstr_qtl_mutex_destroy(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_destroy(mutex);
}

void dstr_qtl_report_illegal_value(const char* text, const char* file, int line)
{
    MSG_INTERNAL_ERROR::report(text, DSTR_MODULE_TAG, file, line);
}
