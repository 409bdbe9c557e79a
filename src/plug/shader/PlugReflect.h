// Steps shared by the resource classes' computed member access and chunks:
// the member at a path's cursor, taking an assigned value, answering a
// computed one, raw words, typed node references, counts checked against the
// bytes left, and enumerated values kept in range.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

// Id of the member at the path's cursor; 0 when there is none.
inline u32 PlugCurrentMemberId(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}

// Takes the member element and reads the assigned value; false (nothing
// taken) when there is no value.
template <class T>
bool PlugTakeValue(CMwMemberPath* path, const void* value, T& out)
{
    if (!value)
        return false;
    path->Pop(nullptr);
    out = *static_cast<const T*>(value);
    return true;
}

// Takes the member element and answers a computed value from the holder.
template <class T>
u32 PlugAnswerValue(CMwMemberPath* path, CMwValueHolder* out, T value)
{
    path->Pop(nullptr);
    if (out)
    {
        *out->Scratch<T>() = value;
        out->m_Value = out->Scratch<T>();
    }
    return MwParam_Ok;
}

// A 32-bit word as four raw little-endian bytes, in both archive forms.
inline void PlugArchiveRawWord(CClassicArchive& ar, u32& word)
{
    u8 bytes[4] = {static_cast<u8>(word), static_cast<u8>(word >> 8), static_cast<u8>(word >> 16),
                   static_cast<u8>(word >> 24)};
    ar.ArchiveData(bytes, 4);
    if (!ar.IsWriting())
        word = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<u32>(bytes[3]) << 24);
}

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

// A count read from a stream: a count of items of at least itemBytes each
// (binary; one byte each in text) beyond the bytes left fails the read as a
// short read does, before anything is sized by it.
inline void PlugCheckCount(CClassicArchive& ar, u32 count, u32 itemBytes)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    if (ar.IsWriting() || !stream)
        return;
    const u64 least = static_cast<u64>(count) * (ar.IsText() ? 1u : itemBytes);
    if (least > stream->GetRemaining())
        throw CClassicBufferException(0, CFastString("count beyond the bytes left"));
}

// An enumerated value read from a stream: outside 0..count-1 it takes the
// field's default.
inline u32 PlugEnumInRange(u32 value, u32 count, u32 fallback)
{
    return value < count ? value : fallback;
}
