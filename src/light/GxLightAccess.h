// The raw words of the light descriptions' chunks; the member steps they
// share with every node are in foundation/param/MwMemberSteps.h.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberSteps.h"

// A 32-bit word as four raw little-endian bytes, in both archive forms.
inline void GxArchiveRawWord(CClassicArchive& ar, u32& word)
{
    u8 bytes[4] = {static_cast<u8>(word), static_cast<u8>(word >> 8), static_cast<u8>(word >> 16),
                   static_cast<u8>(word >> 24)};
    ar.ArchiveData(bytes, 4);
    if (!ar.IsWriting())
        word = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<u32>(bytes[3]) << 24);
}
