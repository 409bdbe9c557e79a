/*
 * Makes the "C" locale once; a scope switches the calling thread to it and later restores the
 * previous locale.
 */
#include "foundation/base/NumericLocale.h"

locale_t NumericLocaleC()
{
    static const locale_t s_Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_Locale;
}

CNumericLocaleScope::CNumericLocaleScope() : m_Previous(uselocale(NumericLocaleC())) {}

CNumericLocaleScope::~CNumericLocaleScope()
{
    uselocale(m_Previous);
}
