// CMwMemberPath: storage, building from member ids and names, walking
// helpers, the archived form and the text form.
#include "foundation/param/MwMemberPath.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamColor.h"
#include "foundation/param/MwParamIso4.h"
#include "foundation/param/MwParamVec2.h"
#include "foundation/param/MwParamVec3.h"

#include <cstring>

namespace
{
// The struct types that have components in paths (iso3 is a struct type
// without named components).
bool IsNamedStruct(u32 typeCode)
{
    return typeCode == EMwType_Color || typeCode == EMwType_Iso4 || typeCode == EMwType_Vec2 ||
           typeCode == EMwType_Vec3;
}

bool IsStruct(u32 typeCode)
{
    return IsNamedStruct(typeCode) || typeCode == EMwType_Iso3;
}

// The component table's class of a struct type code; 0 for the others.
u32 ComponentClassOf(u32 typeCode)
{
    switch (typeCode)
    {
    case EMwType_Color:
        return CMwParamColor::ClassId;
    case EMwType_Iso4:
        return CMwParamIso4::ClassId;
    case EMwType_Vec2:
        return CMwParamVec2::ClassId;
    case EMwType_Vec3:
        return CMwParamVec3::ClassId;
    default:
        return 0;
    }
}

// The entry of a class's own member table with that name (exact comparison).
const CMwMemberInfo* FindOwnMember(const CMwClassInfo* info, const char* name, u32* index = nullptr)
{
    if (!info || !info->GetMemberTable() || !name)
        return nullptr;
    for (u32 i = 0; i < info->GetMemberCount(); ++i)
    {
        const CMwMemberInfo* member = info->GetMemberTable()[i];
        if (member && member->m_Name && std::strcmp(member->m_Name, name) == 0)
        {
            if (index)
                *index = i;
            return member;
        }
    }
    return nullptr;
}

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

CMwMemberPath::CMwMemberPath(u32 capacity) : CMwMemberPath()
{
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

void CMwMemberPath::NewArrays(u32 n)
{
    uptr* values = new uptr[n]();
    u32* kinds = new u32[n]();
    FreeArrays();
    m_Values = values;
    m_Kinds = kinds;
    m_Capacity = n;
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
    uptr* values = new uptr[n]();
    u32* kinds = new u32[n]();
    const u32 kept = m_Values ? (m_Count < n ? m_Count : n) : 0;
    for (u32 i = 0; i < kept; ++i)
    {
        values[i] = m_Values[i];
        kinds[i] = m_Kinds[i];
    }
    FreeArrays();
    m_Values = values;
    m_Kinds = kinds;
    m_Capacity = n;
    m_Count = kept;
    m_Cursor = static_cast<s32>(m_Count) - 1;
    return 0;
}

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
    return 0;
}

u32 CMwMemberPath::SetLast(uptr value)
{
    if (m_Count == 0)
        return MwParam_PathEmpty;
    m_Values[0] = value;
    return 0;
}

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
    return 0;
}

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
    FreeArrays();
    m_Values = values;
    m_Kinds = kinds;
    m_Capacity = total;
    m_Count = total;
    m_Cursor = static_cast<s32>(total) - 1;
    return 0;
}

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

CMwMemberPath* CMwMemberPath::Clone(u32 extra) const
{
    CMwMemberPath* path = new CMwMemberPath;
    path->CopyFrom(*this, extra);
    return path;
}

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

u32 CMwMemberPath::CopyWalkedPart(const CMwMemberPath& other)
{
    if (other.m_Count == 0)
        return CopyRange(other, 0, 1);
    const s32 low = other.m_Cursor + 1;
    return CopyRange(other, other.m_Count - 1, low < 0 ? 0u : static_cast<u32>(low));
}

u32 CMwMemberPath::CopyRemainingPart(const CMwMemberPath& other)
{
    if (other.m_Cursor < 0)
        return CopyRange(other, 0, 1);
    return CopyRange(other, static_cast<u32>(other.m_Cursor), 0);
}

bool CMwMemberPath::IsEqual(const CMwMemberPath& other) const
{
    if (m_Count != other.m_Count)
        return false;
    for (u32 i = 0; i < m_Count; ++i)
        if (m_Kinds[i] != other.m_Kinds[i] || m_Values[i] != other.m_Values[i])
            return false;
    return true;
}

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
    if (!HasCurrent())
        return MwParam_PathEmpty;
    if (out)
        *out = m_Values[m_Cursor];
    --m_Cursor;
    return 0;
}

u32 CMwMemberPath::PopIndex(u32* out)
{
    if (!HasCurrent())
        return MwParam_PathEmpty;
    if (m_Kinds[m_Cursor] != MwPathKind_Index)
        return MwParam_NotFound;
    if (out)
        *out = static_cast<u32>(m_Values[m_Cursor]);
    --m_Cursor;
    return 0;
}

CMwMemberInfo* CMwMemberPath::GetCurrentMember() const
{
    if (!HasCurrent() || m_Kinds[m_Cursor] != MwPathKind_Member)
        return nullptr;
    return reinterpret_cast<CMwMemberInfo*>(m_Values[m_Cursor]);
}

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
// Building from names.

u32 CMwMemberPath::ParseNamesOnNod(CMwNod* nod, u32 n, const char* const* names, u32 classId)
{
    if (!nod)
        return 1;
    if (classId == 0xFFFFFFFFu)
        classId = nod->GetClassId();
    m_Count = 0;
    return ParseNamesFrom(nod, true, n, names, classId);
}

u32 CMwMemberPath::ParseNames(u32 classId, u32 n, const char* const* names)
{
    m_Count = 0;
    return ParseNamesFrom(nullptr, false, n, names, classId);
}

// One parse: the names from the first, starting at the class (and, with
// nodes, at the node). A name absent from the class's own table is looked
// for in the parent class: for the first name the parse simply starts again
// there; for a later one the rest of the names is parsed from the parent
// class into a path of its own, appended to this one.
u32 CMwMemberPath::ParseNamesFrom(CMwNod* nod, bool withNodes, u32 n, const char* const* names, u32 classId)
{
    if (withNodes && !nod)
        return 1;
    Reserve(n);
    CMwNod* current = nod;
    const CMwClassInfo* info = CMwClassInfo::FromClassId(classId);
    u32 i = 0;
    while (i < n)
    {
        const CMwMemberInfo* member = FindOwnMember(info, names ? names[i] : nullptr);
        if (!member)
        {
            if (!info || !info->GetParent())
                return i + 1;
            if (i == 0)
            {
                info = info->GetParent(); // the same name again, from the parent class
                continue;
            }
            CMwMemberPath rest;
            const u32 result =
                rest.ParseNamesFrom(current, withNodes, n - i, names + i, info->GetParent()->GetClassId());
            if (result != 0)
                return result;
            AppendPath(rest);
            return 0;
        }

        if (Append(reinterpret_cast<uptr>(member), MwPathKind_Member) != 0)
            return i + 1;
        const u32 type = member->m_TypeCode;
        if (type == EMwType_Class)
        {
            // Go on in the declared class, or in the class of the node held.
            const CMwMemberInfoClass* ref = member->AsClass();
            info = ref->m_ClassInfo ? ref->m_ClassInfo : &CMwNod::s_MwClassInfo;
            if (withNodes && current)
            {
                CMwMemberPath one(1);
                one.Append(reinterpret_cast<uptr>(member), MwPathKind_Member);
                one.ResetCursor();
                CMwValueHolder out;
                CMwNod* held = nullptr;
                if (current->ParamGet(&one, &out) == 0)
                    held = static_cast<CMwNod*>(const_cast<void*>(out.m_Value));
                current = held;
                if (current)
                    info = current->GetClassInfo();
            }
            ++i;
            continue;
        }

        if (i + 1 == n)
            return 0;
        const bool oneLeft = i + 2 == n;
        const char* next = names[i + 1];
        if (withNodes)
            return IsNamedStruct(type) && oneLeft && ParseSubMember(type, next) == 0 ? 0 : i + 1;
        if (IsStruct(type))
            return oneLeft ? ParseSubMember(type, next) : i + 1;
        if (type == EMwType_String || type == EMwType_Proc)
            return i + 1;
        if (oneLeft && next &&
            (std::strcmp(next, "count") == 0 || std::strcmp(next, "add") == 0 ||
             std::strcmp(next, "remove") == 0))
            return 0;
        return i + 1;
    }
    return 0;
}

u32 CMwMemberPath::ParseSubMember(u32 typeCode, const char* name)
{
    if (!name)
        return 1;
    if ((typeCode == EMwType_Vec2 || typeCode == EMwType_Vec3) && std::strcmp(name, "length") == 0)
        return Append(MwPathIndex_Length, MwPathKind_Index) == 0 ? 0 : 1;
    const u32 componentClass = ComponentClassOf(typeCode);
    if (!componentClass)
        return 1;
    u32 index = 0;
    if (!FindOwnMember(CMwClassInfo::FromClassId(componentClass), name, &index))
        return 1;
    return Append(index, MwPathKind_Index) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Archived form: count; the kinds in storage order (last element first);
// then each element's value in storage order: member id, index, or (for an
// id) a boolean and the id's text; arguments carry nothing.
u32 CMwMemberPath::Archive(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        u32 count = m_Count;
        ar.ArchiveNat32(&count);
        if (m_Count)
            ar.ArchiveNat32(m_Kinds, m_Count);
        for (u32 i = 0; i < m_Count; ++i)
        {
            switch (m_Kinds[i])
            {
            case MwPathKind_Member:
            {
                const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(m_Values[i]);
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
                u32 flag = 1;
                ar.ArchiveBool(&flag);
                CFastString name = MwId(static_cast<u32>(m_Values[i])).GetName();
                ar.ArchiveString(&name);
                break;
            }
            default:
                break;
            }
        }
        return 0;
    }

    const u32 oldCount = m_Count;
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // Every element takes at least its kind: 4 bytes in binary, a line (2
    // bytes at least) in text. A count beyond that is refused before anything
    // is allocated.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u32 remaining = stream ? stream->GetRemaining() : 0;
    if (count > remaining / (ar.IsText() ? 2u : 4u))
    {
        Reserve(0);
        m_Cursor = -1;
        RefusePath("count", count);
    }
    Reserve(count);
    m_Count = count;
    m_Cursor = static_cast<s32>(oldCount < count ? oldCount : count) - 1;
    try
    {
        if (count)
            ar.ArchiveNat32(m_Kinds, count);
        for (u32 i = 0; i < count; ++i)
            if (!MwPathKindIsValid(m_Kinds[i]))
                RefusePath("kind", m_Kinds[i]);
        for (u32 i = 0; i < count; ++i)
        {
            switch (m_Kinds[i])
            {
            case MwPathKind_Member:
            {
                u32 memberId = 0;
                ar.ArchiveNat32(&memberId);
                const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(memberId);
                if (!member)
                    RefusePath("member id", memberId);
                m_Values[i] = reinterpret_cast<uptr>(member);
                break;
            }
            case MwPathKind_Index:
            {
                u32 index = 0;
                ar.ArchiveNat32(&index);
                m_Values[i] = index;
                break;
            }
            case MwPathKind_Id:
            {
                u32 flag = 0;
                ar.ArchiveBool(&flag);
                CFastString name;
                ar.ArchiveString(&name);
                m_Values[i] = MwId::CreateFromName(name.GetText()).GetValue();
                break;
            }
            default:
                m_Values[i] = 0;
                break;
            }
        }
    }
    catch (...)
    {
        // Nothing half-read stays behind.
        Reserve(0);
        m_Cursor = -1;
        throw;
    }
    return 0;
}

// ---------------------------------------------------------------------------
void CMwMemberPath::ToText(CFastString& text) const
{
    CNumericLocaleScope locale;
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
