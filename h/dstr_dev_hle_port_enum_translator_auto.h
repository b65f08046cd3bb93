// Maintained by hand, like every per-enumeration translator (see dstr_qtl_enums_auto.h).
#pragma once

#include "dstr_qtl_enums_auto.h"
#include "qtl_enum_translator.h"
#include "qtl_hash.h"
#include "dstr_qtl_translator_access.h"

// Translates DEV_HLE_PORT_ENUM to and from its strings.
class DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR final : public QTL_ENUM_TRANSLATOR
{
public:
    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR();
    ~DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR() override;

    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR(const DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR&) = delete;
    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR& operator=(const DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR&) = delete;

    bool exists_by_string(const char* text) const override;
    int get_value_by_string(const char* text) const override;
    const char* get_debug_string(int value) const override;
    const char* get_user_string(int value) const override;

    // The one object of the class, built on first use.
    static DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* get_instance();

private:
    friend struct DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR>;

    QTL_HASH<const char*, int> m_hash;

    static THR_MUTEX_IMPL* m_mutex;
    static DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* m_instance;
    static DSTR_QTL_READY_FLAG m_ready;
};
