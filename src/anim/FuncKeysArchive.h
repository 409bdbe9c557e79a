// Array helpers of the keyed functions: the chunk bodies "u32 count, then the
// elements as raw little-endian bytes" (both archive forms) and "u32 count,
// then one node reference per element", and insertion into an exact array.
//
// Readers check every count against the bytes left in the stream before they
// allocate: a count the stream cannot hold throws CClassicBufferException,
// the chunk loop's failure path.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

#include <type_traits>

// Throws the failure of a chunk read with a formatted text ("C" locale).
// "<what>: <reason> <value>"
[[noreturn]] void FuncThrowRead(const char* what, const char* reason, u32 value);

// Bytes left to read in the archive's stream (0 without a stream).
inline u64 FuncRemainingBytes(const CClassicArchive& ar)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    return stream ? stream->GetRemaining() : 0;
}

// Fails the read when count elements of elemBytes each exceed the stream.
inline void FuncCheckCount(const CClassicArchive& ar, u32 count, u32 elemBytes, const char* what)
{
    if (static_cast<u64>(count) * elemBytes > FuncRemainingBytes(ar))
        FuncThrowRead(what, "count beyond the stream:", count);
}

// u32 count then the raw bytes of the elements. Reading resizes the array to
// exactly the count read.
template <typename T>
void FuncArchiveRawArray(CClassicArchive& ar, CExactArray<T>& array, const char* what)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0,
                  "raw arrays hold floats and words only");
    u32 count = array.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        FuncCheckCount(ar, count, sizeof(T), what);
        array.SetCount(count);
    }
    if (count != 0)
        ar.ArchiveData(array.GetData(), count * static_cast<u32>(sizeof(T)));
}

// u32 count then one node reference per element, each held counted. A read
// takes the references only once all are read and each is null or a kind of
// T; otherwise it throws, holding nothing of what it read.
template <typename T>
void FuncArchiveRefArray(CClassicArchive& ar, CExactArray<CMwNodRef<T>>& array, const char* what)
{
    u32 count = array.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = array[i].Get();
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, what);
    CFastBuffer<CMwNod*> read;
    read.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        read[i] = nullptr;
    for (u32 i = 0; i < count; ++i)
    {
        ar.ArchiveNodRef(read[i]);
        if (read[i] && !read[i]->IsKindOf(T::ClassId))
            FuncThrowRead(what, "reference of a wrong class at", i);
    }
    array.Clear();
    array.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        array[i] = static_cast<T*>(read[i]);
}

// Inserts value at index (the count at most), the array one element longer.
template <typename T>
void FuncArrayInsert(CExactArray<T>& array, u32 index, const T& value)
{
    const u32 count = array.GetCount();
    if (index > count)
        index = count;
    array.SetCount(count + 1);
    for (u32 i = count; i > index; --i)
        MwContainerDetail::CarryOver(array[i], array[i - 1]);
    array[index] = value;
}

// Removes element index when the array has it.
template <typename T>
void FuncArrayRemove(CExactArray<T>& array, u32 index)
{
    if (index < array.GetCount())
        array.RemoveRange(index, 1);
}

// Element index, or null past the end.
template <typename T>
const T* FuncArrayAt(const CExactArray<T>& array, u32 index)
{
    return index < array.GetCount() ? &array[index] : nullptr;
}
