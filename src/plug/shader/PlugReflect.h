// Steps shared by the resource classes' chunks: words as bytes, typed node
// references, counts checked against the bytes left, and enumerated values
// kept in range. The steps of computed member access (the member at a path's
// cursor, taking and answering values, raw words) are those of
// light/GxLightAccess.h.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLightAccess.h"
#include "system/SystemNodArchive.h"

// A 32-bit word as four unsigned bytes through the byte operation
// (hexadecimal lines in text archives).
inline void PlugArchiveByteWord(CClassicArchive& ar, u32& word)
{
    u8 bytes[4] = {static_cast<u8>(word), static_cast<u8>(word >> 8), static_cast<u8>(word >> 16),
                   static_cast<u8>(word >> 24)};
    ar.ArchiveNat8(bytes, 4, true);
    if (!ar.IsWriting())
        word = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<u32>(bytes[3]) << 24);
}

// A node reference of the class into a slot holding a counted reference: a
// read node of another class fails the read.
template <class T>
void PlugArchiveRef(CClassicArchive& ar, T*& slot, u32 classId)
{
    CMwNod* nod = slot;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
    if (!ar.IsWriting())
        MwStoreRef(slot, static_cast<T*>(nod));
}

// The same into a handle.
template <class T>
void PlugArchiveRef(CClassicArchive& ar, CMwNodRef<T>& ref, u32 classId)
{
    CMwNod* nod = ref.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
    if (!ar.IsWriting())
        ref = static_cast<T*>(nod);
}

// A count read from a stream: a count of records of at least recordBytes
// each, as the stream's form stores them, beyond the bytes left fails the
// read as a short read does, before anything is sized by it (no product
// that could overflow is formed).
inline void PlugCheckRecordCount(CClassicArchive& ar, u32 count, u64 recordBytes)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    if (ar.IsWriting() || !stream || recordBytes == 0)
        return;
    if (count > stream->GetRemaining() / recordBytes)
        throw CClassicBufferException(0, CFastString("count beyond the bytes left"));
}

// The same for items of at least itemBytes each in binary, one byte each in
// text.
inline void PlugCheckCount(CClassicArchive& ar, u32 count, u32 itemBytes)
{
    PlugCheckRecordCount(ar, count, ar.IsText() ? 1u : itemBytes);
}

// An enumerated value read from a stream: outside 0..count-1 it takes the
// field's default.
inline u32 PlugEnumInRange(u32 value, u32 count, u32 fallback)
{
    return value < count ? value : fallback;
}
