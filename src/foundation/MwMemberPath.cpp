// CMwMemberPath: storage, building from member ids and the walking step.
#include "foundation/MwMemberPath.h"

#include "foundation/MwMemberInfo.h"

CMwMemberPath::CMwMemberPath()
    : m_Count(0)
    , m_Capacity(0)
    , m_Values(nullptr)
    , m_Kinds(nullptr)
    , m_Cursor(0)
{
}

CMwMemberPath::CMwMemberPath(u32 capacity)
    : CMwMemberPath()
{
    // Delegating first leaves both arrays null, so Reserve has nothing old to copy; a capacity of
    // 0 allocates nothing.
    Reserve(capacity);
}

CMwMemberPath::~CMwMemberPath()
{
    FreeArrays();
}

void CMwMemberPath::FreeArrays()
{
    delete[] m_Values;
    delete[] m_Kinds;
    m_Values = nullptr;
    m_Kinds = nullptr;
}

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
    uptr* values = new uptr[n];
    u32* kinds = new u32[n];
    // Only elements in use survive, at most n. Example: count 5 and n 3 keep positions 0 to 2, the
    // path's last three elements, because elements are stored last first.
    const u32 kept = m_Values ? (m_Count < n ? m_Count : n) : 0;
    for (u32 i = 0; i < kept; ++i)
    {
        values[i] = m_Values[i];
        kinds[i] = m_Kinds[i];
    }
    // The new arrays are filled before the old ones are freed, since the copy reads from them.
    FreeArrays();
    m_Values = values;
    m_Kinds = kinds;
    m_Capacity = n;
    m_Count = kept;
    // The cursor goes back to the first element; with nothing kept it becomes -1.
    m_Cursor = static_cast<s32>(m_Count) - 1;
    return 0;
}

u32 CMwMemberPath::Append(uptr value, u32 kind)
{
    // A full path is left untouched; grow it with Reserve before appending.
    if (m_Count >= m_Capacity)
        return MwParam_PathFull;
    m_Values[m_Count] = value;
    m_Kinds[m_Count] = kind;
    ++m_Count;
    return 0;
}

u32 CMwMemberPath::SetFromMemberIds(u32 n, const u32* memberIds)
{
    // With n 0 and arrays present, the path empties: count 0, cursor -1.
    if (n == 0 && !m_Values)
        return 1;
    if (m_Capacity < n)
        Reserve(n);
    // The first id is the path's first element, stored at position n - 1.
    for (u32 i = 0; i < n; ++i)
    {
        // Example: ids {A, B, C} put A at position 2, B at 1 and C at 0; the cursor at 2 makes the
        // first Pop yield A.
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

u32 CMwMemberPath::Pop(uptr* out)
{
    if (!HasCurrent())
        return MwParam_PathEmpty;
    if (out)
        *out = m_Values[m_Cursor];
    --m_Cursor;
    return 0;
}

CMwMemberInfo* CMwMemberPath::GetCurrentMember() const
{
    // HasCurrent tests both bounds, so a cursor put out of range by SetCursor yields null here
    // instead of reading past the arrays.
    if (!HasCurrent() || m_Kinds[m_Cursor] != MwPathKind_Member)
        return nullptr;
    return reinterpret_cast<CMwMemberInfo*>(m_Values[m_Cursor]);
}
