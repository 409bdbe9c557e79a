/*
 * Formats the failure text of a chunk read under the C numeric locale, then throws it as a buffer
 * exception.
 */
#include "anim/FuncKeysArchive.h"

#include "foundation/base/FastString.h"
#include "foundation/base/NumericLocale.h"

void FuncThrowRead(const char* what, const char* reason, u32 value)
{
    CFastString text;
    {
        CNumericLocaleScope locale;
        text.Format("%s: %s %u", what, reason, value);
    }
    throw CClassicBufferException(0, text);
}
