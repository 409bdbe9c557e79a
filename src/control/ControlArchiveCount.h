// The check every count read from a control chunk passes before anything is
// allocated: count records of at least least bytes each (in binary; one
// byte each in text) must fit in the bytes that remain, or the read fails
// as a short read does.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"

inline void ControlCheckCount(CClassicArchive& ar, u32 count, u32 leastBinary, u32 leastText,
                              const char* what)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    const u64 least = ar.IsText() ? leastText : leastBinary;
    if (stream && static_cast<u64>(count) * least <= stream->GetRemaining())
        return;
    CFastString text;
    text.Format("Control: %u %s, beyond the bytes that remain", count, what);
    throw CClassicBufferException(0, text);
}
