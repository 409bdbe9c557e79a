// Number texts are always written and read in the "C" locale, whatever locale
// the process (or a library it loads) has set. Wrap every printf/scanf-family
// call on numbers in a CNumericLocaleScope.
#pragma once

#include <locale.h>

class CNumericLocaleScope
{
public:
    CNumericLocaleScope();
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t m_Previous;
};

// The process-wide "C" locale object (created once, never freed).
locale_t NumericLocaleC();
