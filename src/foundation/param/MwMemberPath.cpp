// CMwMemberPath: storage, building from member ids, walking helpers, the
// archived form and the text form (building from names: MwMemberPathNames.cpp).
#include "foundation/param/MwMemberPath.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <cstring>

namespace
{
// Fails the read of a path as a short read does.
[[noreturn]] void RefusePath(const char* what, u32 value)
{
    CFastString text;
    {
        CNumericLocaleScope locale;
        text.Format("Member path refused: %s %08x", what, value);
    }
    throw CClassicBufferException(0, text);
}
} // namespace

// ---------------------------------------------------------------------------
CMwMemberPath::CMwMemberPath() : m_Count(0), m_Capacity(0), m_Values(nullptr), m_Kinds(nullptr), m_Cursor(0)
{
}

// Delegates first so both arrays are null and the count is zero; Reserve then has nothing to keep
// and leaves an empty path with room for capacity elements.
CMwMemberPath::CMwMemberPath(u32 capacity) : CMwMemberPath()
{
    Reserve(capacity);
}

CMwMemberPath::~CMwMemberPath()
{
    FreeArrays();
}

// Nulls both pointers so a second call, or the destructor after Reserve(0), deletes nothing twice.
// Count and capacity are left as they are, so callers reset them.
void CMwMemberPath::FreeArrays()
{
    delete[] m_Values;
    delete[] m_Kinds;
    m_Values = nullptr;
    m_Kinds = nullptr;
}

// Replaces the arrays with zeroed ones of n elements without copying anything. m_Count and
// m_Cursor keep their old values, so the caller must set them.
void CMwMemberPath::NewArrays(u32 n)
{
    uptr* values = new uptr[n]();
    u32* kinds = new u32[n]();
    TakeArrays(values, kinds, n);
}

// Takes ownership of both arrays, which must hold capacity elements; the old arrays are freed
// first.
void CMwMemberPath::TakeArrays(uptr* values, u32* kinds, u32 capacity)
{
    FreeArrays();
    m_Values = values;
    m_Kinds = kinds;
    m_Capacity = capacity;
}

// Reallocates to exactly n elements, and may shrink. It keeps positions 0 to min(count, n) - 1,
// which are the path's last elements. Example: count 5 and n 3 keep positions 0 to 2, giving count
// 3 and cursor 2, so the walk restarts. Reserve(0) leaves m_Cursor untouched.
u32 CMwMemberPath::Reserve(u32 n)
{
    if (n == 0)
    {
        if (m_Values || m_Kinds)
        {
            FreeArrays();
            m_Count = 0;
            m_Capacity = 0;
        }
        return 0;
    }
    uptr* values = new uptr[n]();
    u32* kinds = new u32[n]();
    const u32 kept = m_Values ? (m_Count < n ? m_Count : n) : 0;
    for (u32 i = 0; i < kept; ++i)
    {
        values[i] = m_Values[i];
        kinds[i] = m_Kinds[i];
    }
    TakeArrays(values, kinds, n);
    m_Count = kept;
    m_Cursor = static_cast<s32>(m_Count) - 1;
    return 0;
}

// Example: a/b is stored as [b, a]; appending c gives [c, b, a]. m_Cursor keeps its number, so
// after the shift it names the element one step nearer the start of the path.
u32 CMwMemberPath::Append(uptr value, u32 kind)
{
    if (m_Count >= m_Capacity)
        return MwParam_PathFull;
    // The last element lives at position 0: the others move up one position.
    for (u32 i = m_Count; i > 0; --i)
    {
        m_Values[i] = m_Values[i - 1];
        m_Kinds[i] = m_Kinds[i - 1];
    }
    m_Values[0] = value;
    m_Kinds[0] = kind;
    ++m_Count;
    return MwParam_Ok;
}

// Replaces only the value of the last element; its kind is kept.
u32 CMwMemberPath::SetLast(uptr value)
{
    if (m_Count == 0)
        return MwParam_PathEmpty;
    m_Values[0] = value;
    return MwParam_Ok;
}

// Shifts the remaining elements down one position. As in Append, m_Cursor is not adjusted.
u32 CMwMemberPath::RemoveLast()
{
    if (m_Count == 0)
        return MwParam_PathEmpty;
    for (u32 i = 1; i < m_Count; ++i)
    {
        m_Values[i - 1] = m_Values[i];
        m_Kinds[i - 1] = m_Kinds[i];
    }
    --m_Count;
    return MwParam_Ok;
}

// Allocates exactly the combined size. Example: this [b, a] plus other [d, c] gives [d, c, b, a],
// which is a/b/c/d. The cursor is reset so the whole path is unwalked.
u32 CMwMemberPath::AppendPath(const CMwMemberPath& other)
{
    if (other.m_Count == 0)
        return 0;
    const u32 total = m_Count + other.m_Count;
    uptr* values = new uptr[total]();
    u32* kinds = new u32[total]();
    // Other's elements end the path: they take the low positions.
    for (u32 i = 0; i < other.m_Count; ++i)
    {
        values[i] = other.m_Values[i];
        kinds[i] = other.m_Kinds[i];
    }
    for (u32 i = 0; i < m_Count; ++i)
    {
        values[other.m_Count + i] = m_Values[i];
        kinds[other.m_Count + i] = m_Kinds[i];
    }
    TakeArrays(values, kinds, total);
    m_Count = total;
    m_Cursor = static_cast<s32>(total) - 1;
    return 0;
}

// Copying onto itself only grows the path. Reserve would reset the cursor, so the cursor is saved
// and restored around it. For another path, the capacity is other's capacity plus extra, and
// other's elements and cursor are copied.
u32 CMwMemberPath::CopyFrom(const CMwMemberPath& other, u32 extra)
{
    if (&other == this)
    {
        if (extra)
        {
            const s32 cursor = m_Cursor;
            Reserve(m_Capacity + extra);
            m_Cursor = cursor;
        }
        return 0;
    }
    const u32 capacity = other.m_Capacity + extra;
    if (capacity == 0)
    {
        Reserve(0);
    }
    else
    {
        NewArrays(capacity);
        for (u32 i = 0; i < other.m_Count; ++i)
        {
            m_Values[i] = other.m_Values[i];
            m_Kinds[i] = other.m_Kinds[i];
        }
    }
    m_Count = other.m_Count;
    m_Cursor = other.m_Cursor;
    return 0;
}

// The caller owns the returned path.
CMwMemberPath* CMwMemberPath::Clone(u32 extra) const
{
    CMwMemberPath* path = new CMwMemberPath;
    path->CopyFrom(*this, extra);
    return path;
}

// Copies positions low to high (inclusive) of other into positions 0 upward. Example: high 3 and
// low 1 copy three elements. A bad range gives an empty path, which callers get by passing (0, 1).
// Arrays that are already large enough are reused, so the capacity may exceed the count.
u32 CMwMemberPath::CopyRange(const CMwMemberPath& other, u32 high, u32 low)
{
    if (low > high || high >= other.m_Count)
    {
        m_Count = 0;
        m_Cursor = -1;
        return 0;
    }
    const u32 count = high - low + 1;
    if (m_Capacity < count)
        NewArrays(count); // never for this path itself: its capacity holds the range
    // Low positions first: safe when other is this path.
    for (u32 i = 0; i < count; ++i)
    {
        m_Values[i] = other.m_Values[low + i];
        m_Kinds[i] = other.m_Kinds[low + i];
    }
    m_Count = count;
    m_Cursor = static_cast<s32>(count) - 1;
    return count;
}

// Walking lowers the cursor, so the walked elements sit above it. Example: count 5 and cursor 2
// copy positions 3 to 4. If nothing is walked yet (cursor = count - 1), low exceeds high and the
// result is empty.
u32 CMwMemberPath::CopyWalkedPart(const CMwMemberPath& other)
{
    if (other.m_Count == 0)
        return CopyRange(other, 0, 1);
    const s32 low = other.m_Cursor + 1;
    return CopyRange(other, other.m_Count - 1, low < 0 ? 0u : static_cast<u32>(low));
}

// Copies positions 0 to cursor, the elements not walked yet. A finished walk gives an empty path.
u32 CMwMemberPath::CopyRemainingPart(const CMwMemberPath& other)
{
    if (other.m_Cursor < 0)
        return CopyRange(other, 0, 1);
    return CopyRange(other, static_cast<u32>(other.m_Cursor), 0);
}

// Compares only the elements. Cursor and capacity are ignored.
bool CMwMemberPath::IsEqual(const CMwMemberPath& other) const
{
    if (m_Count != other.m_Count)
        return false;
    for (u32 i = 0; i < m_Count; ++i)
        if (m_Kinds[i] != other.m_Kinds[i] || m_Values[i] != other.m_Values[i])
            return false;
    return true;
}

// An empty id list empties a path that has arrays, but returns 1 without change when it has none.
// Example: ids {7, 9} put member 7 at position 1 and member 9 at position 0, with the cursor at 1.
u32 CMwMemberPath::SetFromMemberIds(u32 n, const u32* memberIds)
{
    if (n == 0 && !m_Values)
        return 1;
    if (m_Capacity < n)
        Reserve(n);
    // The first id is the path's first element, stored at position n - 1.
    for (u32 i = 0; i < n; ++i)
    {
        m_Values[n - 1 - i] = reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(memberIds[i]));
        m_Kinds[n - 1 - i] = MwPathKind_Member;
    }
    m_Count = n;
    m_Cursor = static_cast<s32>(n) - 1;
    return 0;
}

u32 CMwMemberPath::SetFromMemberIds(std::initializer_list<u32> memberIds)
{
    return SetFromMemberIds(static_cast<u32>(memberIds.size()), memberIds.begin());
}

// ---------------------------------------------------------------------------
u32 CMwMemberPath::Pop(uptr* out)
{
    // Returns the element at the cursor and moves one step toward the last element. The value is
    // read without checking its kind, and out may be null to just skip the element.
    if (!HasCurrent())
        return MwParam_PathEmpty;
    if (out)
        *out = m_Values[m_Cursor];
    --m_Cursor;
    return MwParam_Ok;
}

u32 CMwMemberPath::PopIndex(u32* out)
{
    if (!HasCurrent())
        return MwParam_PathEmpty;
    // On a kind mismatch the cursor is not moved, so the caller can try another kind.
    if (m_Kinds[m_Cursor] != MwPathKind_Index)
        return MwParam_NotFound;
    if (out)
        *out = static_cast<u32>(m_Values[m_Cursor]);
    --m_Cursor;
    return MwParam_Ok;
}

CMwMemberInfo* CMwMemberPath::GetCurrentMember() const
{
    if (!HasCurrent() || m_Kinds[m_Cursor] != MwPathKind_Member)
        return nullptr;
    return reinterpret_cast<CMwMemberInfo*>(m_Values[m_Cursor]);
}

// On the first call (cache -1) the scan finds the first argument position below last, or leaves
// last. Callers keep the cache between calls. Example: count 4 with arguments at positions 1 and
// 2: cache 1; k 1 reads position 2; k 2 reaches 3, which equals last, so null. An empty path
// yields null.
void* CMwMemberPath::GetProcArg(u32 k, u32 kind, s32& cache) const
{
    const s64 last = static_cast<s64>(m_Count) - 1;
    if (cache == -1)
    {
        cache = static_cast<s32>(last);
        for (u32 i = 0; static_cast<s64>(i) < last; ++i)
        {
            if (m_Kinds[i] >= MwPathKind_FirstArg)
            {
                cache = static_cast<s32>(i);
                break;
            }
        }
    }
    // The argument number comes from the caller (or a path): compared in 64
    // bits, so that no number reaches past the arguments.
    const s64 position = static_cast<s64>(cache) + k;
    if (cache < 0 || position >= last || m_Kinds[position] != kind)
        return nullptr;
    return reinterpret_cast<void*>(m_Values[position]);
}

u32 CMwMemberPath::TestAccessFlags(u32 mask) const
{
    // Starts at the most recently walked element and moves toward the first element. Index and id
    // elements are skipped, and the first member found decides the result. A container answers
    // with its element flags.
    for (s64 i = static_cast<s64>(m_Cursor) + 1; i < static_cast<s64>(m_Count); ++i)
    {
        if (i < 0 || m_Kinds[i] != MwPathKind_Member)
            continue;
        const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(m_Values[i]);
        if (!member)
            return 0;
        if (const CMwMemberInfoContainer* container = member->AsContainer())
            return mask & container->m_ElemFlags;
        return mask & member->m_Flags;
    }
    return 0;
}

// True when the walk is done. Otherwise true only if one or two elements remain and each is an
// index or an id.
bool CMwMemberPath::IsIndexOnly() const
{
    if (m_Cursor < 0)
        return true;
    if (m_Cursor > 1 || static_cast<u32>(m_Cursor) >= m_Count)
        return false;
    for (s32 i = 0; i <= m_Cursor; ++i)
        if (m_Kinds[i] != MwPathKind_Index && m_Kinds[i] != MwPathKind_Id)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
namespace
{
// With no element left, 0; otherwise the operation on the node the field
// holds, with the rest of the path (2 when it holds none).
u32 ForwardToNod(void* field, CMwMemberPath* path, const void* value,
                 u32 (CMwNod::*operation)(CMwMemberPath*, const void*))
{
    // The node receives the same path object and continues from its current cursor.
    if (!path || path->GetCursor() < 0)
        return 0;
    CMwNod* nod = field ? *static_cast<CMwNod**>(field) : nullptr;
    if (!nod)
        return MwParam_NullOrRange;
    return (nod->*operation)(path, value);
}
} // namespace

u32 ForwardParamAdd(void* field, CMwMemberPath* path, const void* value)
{
    return ForwardToNod(field, path, value, &CMwNod::ParamAdd);
}

u32 ForwardParamSub(void* field, CMwMemberPath* path, const void* value)
{
    return ForwardToNod(field, path, value, &CMwNod::ParamSub);
}

// ---------------------------------------------------------------------------
// Archived form: count; the kinds in storage order (last element first);
// then each element's value in storage order: member id, index, or (for an
// id) a boolean and the id's text; arguments carry nothing.
u32 CMwMemberPath::Archive(CClassicArchive& ar)
{
    // Read errors leave ReadFrom as exceptions; the return value is 0 either way.
    if (ar.IsWriting())
        WriteTo(ar);
    else
        ReadFrom(ar);
    return 0;
}

void CMwMemberPath::WriteTo(CClassicArchive& ar) const
{
    // Copied because the member is const here and the archive call takes a writable pointer.
    u32 count = m_Count;
    ar.ArchiveNat32(&count);
    if (m_Count)
        ar.ArchiveNat32(m_Kinds, m_Count);
    for (u32 i = 0; i < m_Count; ++i)
        WriteElement(ar, i);
}

void CMwMemberPath::WriteElement(CClassicArchive& ar, u32 i) const
{
    switch (m_Kinds[i])
    {
    case MwPathKind_Member:
    {
        const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(m_Values[i]);
        // A null member is written as 0xFFFFFFFF rather than a real member id.
        u32 memberId = member ? member->m_MemberId : 0xFFFFFFFFu;
        ar.ArchiveNat32(&memberId);
        break;
    }
    case MwPathKind_Index:
    {
        u32 index = static_cast<u32>(m_Values[i]);
        ar.ArchiveNat32(&index);
        break;
    }
    case MwPathKind_Id:
    {
        // The flag is always written as 1. The reader reads it and does not use it.
        u32 flag = 1;
        ar.ArchiveBool(&flag);
        // An id is written as its name and rebuilt from the name on reading, not from its number.
        CFastString name = MwId(static_cast<u32>(m_Values[i])).GetName();
        ar.ArchiveString(&name);
        break;
    }
    default:
        break;
    }
}

void CMwMemberPath::ReadFrom(CClassicArchive& ar)
{
    const u32 oldCount = m_Count;
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // Every element takes at least its kind: 4 bytes in binary, a line (2
    // bytes at least) in text. A count beyond that is refused before anything
    // is allocated.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u32 remaining = stream ? stream->GetRemaining() : 0;
    // Example: 40 bytes left allows 10 elements in binary or 20 in text. The path is emptied
    // before the refusal is thrown.
    if (count > remaining / (ar.IsText() ? 2u : 4u))
    {
        Reserve(0);
        m_Cursor = -1;
        RefusePath("count", count);
    }
    Reserve(count);
    m_Count = count;
    // The cursor is set from the smaller of the old and new counts.
    m_Cursor = static_cast<s32>(oldCount < count ? oldCount : count) - 1;
    try
    {
        // All kinds are checked before any value is read, so ReadElementValue only sees valid
        // kinds.
        if (count)
            ar.ArchiveNat32(m_Kinds, count);
        for (u32 i = 0; i < count; ++i)
            if (!MwPathKindIsValid(m_Kinds[i]))
                RefusePath("kind", m_Kinds[i]);
        for (u32 i = 0; i < count; ++i)
            m_Values[i] = ReadElementValue(ar, m_Kinds[i]);
    }
    catch (...)
    {
        // Nothing half-read stays behind.
        Reserve(0);
        // Reserve(0) does not touch the cursor, so it is cleared here.
        m_Cursor = -1;
        throw;
    }
}

uptr CMwMemberPath::ReadElementValue(CClassicArchive& ar, u32 kind)
{
    switch (kind)
    {
    case MwPathKind_Member:
    {
        u32 memberId = 0;
        ar.ArchiveNat32(&memberId);
        // An unknown member id stops the read instead of storing a null member.
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(memberId);
        if (!member)
            RefusePath("member id", memberId);
        return reinterpret_cast<uptr>(member);
    }
    case MwPathKind_Index:
    {
        u32 index = 0;
        ar.ArchiveNat32(&index);
        return index;
    }
    case MwPathKind_Id:
    {
        u32 flag = 0;
        ar.ArchiveBool(&flag);
        CFastString name;
        ar.ArchiveString(&name);
        return MwId::CreateFromName(name.GetText()).GetValue();
    }
    default:
        // Argument kinds carry no archived value.
        return 0;
    }
}

// ---------------------------------------------------------------------------
void CMwMemberPath::ToText(CFastString& text) const
{
    CNumericLocaleScope locale;
    // Goes from the first element to the last and appends to whatever text already holds. Example:
    // [index 3, member b, member a] with cursor 1 gives "/a<*>/b[3]".
    for (s64 i = static_cast<s64>(m_Count) - 1; i >= 0; --i)
    {
        if (i == m_Cursor)
            text.Append("<*>");
        switch (m_Kinds[i])
        {
        case MwPathKind_Member:
        {
            const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(m_Values[i]);
            text.AppendFormat("/%s", member && member->m_Name ? member->m_Name : "");
            break;
        }
        case MwPathKind_Index:
            // Printed as signed, so an index of 0xFFFFFFFF shows as -1.
            text.AppendFormat("[%d]", static_cast<s32>(static_cast<u32>(m_Values[i])));
            break;
        case MwPathKind_Id:
        {
            const CFastString name = MwId(static_cast<u32>(m_Values[i])).GetName();
            text.AppendFormat("[##%s]", name.GetText());
            break;
        }
        default:
            break;
        }
    }
}
