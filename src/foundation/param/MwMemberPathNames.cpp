// CMwMemberPath: building a path from member names (ParseNamesOnNod,
// ParseNames, ParseSubMember).
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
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
} // namespace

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
