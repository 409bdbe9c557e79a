// The class registry: records, the start-up pass and the lookups.
#include "foundation/nod/MwClassInfo.h"

#include "foundation/base/Log.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParam.h"

namespace
{
bool s_InitAllDone = false;

// Descendant total of a record: its children plus their totals, depth first.
u32 ComputeDescendantTotals(CMwClassInfo* info)
{
    u32 total = info->m_Children.GetCount();
    for (CMwClassInfo* child : info->m_Children)
        total += ComputeDescendantTotals(child);
    info->m_DescendantTotal = total;
    return total;
}

// The log line of a lookup miss: "Trying to use a class (<class number>) from
// engine <engine byte>, which is not available in this exe.", numbers grouped.
void BuildMissLine(u32 classId)
{
    LogLine.Clear();
    LogLine << "Trying to use a class (" << MwClassNumberOf(classId) << ") from engine "
            << MwEngineByteOf(classId) << ", which is not available in this exe."
            << "\r\n";
}
} // namespace

// ---------------------------------------------------------------------------
CMwClassInfo::CMwClassInfo()
    : m_ClassId(0), m_Parent(nullptr), m_Name(""), m_Next(nullptr), m_DescendantTotal(0), m_Factory(nullptr),
      m_MemberTable(nullptr), m_MemberCount(0)
{
}

CMwClassInfo::CMwClassInfo(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory)
    : CMwClassInfo()
{
    Register(classId, parent, name, factory);
}

CMwClassInfo::~CMwClassInfo() = default;

void CMwClassInfo::Register(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory)
{
    Register(classId, parent, name, factory, CMwClassRegistry::s_ListHead);
}

void CMwClassInfo::Register(u32 classId, CMwClassInfo* parent, const char* name, MwNodFactory factory,
                            CMwClassInfo*& listHead)
{
    m_ClassId = classId;
    m_Parent = parent;
    m_Name = name ? name : "";
    m_Factory = factory;
    m_MemberTable = nullptr;
    m_MemberCount = 0;
    m_Next = listHead;
    listHead = this;
}

void CMwClassInfo::SetMemberTable(CMwMemberInfo* const* table, u32 count)
{
    m_MemberTable = table;
    m_MemberCount = table ? count : 0;
}

// The start-up pass, in this order:
//  1. attach CMwNod's member table ({IdName}) to its record;
//  2. file every record of the list under its engine byte and class number;
//  3. append every record to its parent's children (a parent that is not
//     filed in the registry takes no children);
//  4. root = the list head's last ancestor;
//  5. descendant totals from the root, depth first;
//  6. bind every descriptor of every member table to the parameter type of
//     its type code.
void CMwClassInfo::InitAll()
{
    if (s_InitAllDone)
        return;
    s_InitAllDone = true;
    CMwNod::s_MwClassInfo.SetMemberTable(CMwNod::GetOwnMemberTable(), CMwNod::GetOwnMemberCount());
    CMwClassRegistry::Global().Build(CMwClassRegistry::s_ListHead);
}

bool CMwClassInfo::IsInitialised()
{
    return s_InitAllDone;
}

CMwClassInfo* CMwClassInfo::FromClassId(u32 classId)
{
    CMwClassInfo* info = CMwClassRegistry::Global().Find(classId);
    if (info)
        return info;
    BuildMissLine(classId);
    LogFlush();
    BuildMissLine(classId);
    LogWriteToFile();
    return nullptr;
}

s32 CMwClassInfo::FindKindIndex(const CMwClassInfo* info, u32 count, const u32* classIds)
{
    for (const CMwClassInfo* r = info; r; r = r->m_Parent)
        for (u32 i = 0; i < count; ++i)
            if (classIds[i] == r->m_ClassId)
                return static_cast<s32>(i);
    return -1;
}

bool CMwClassInfo::IsKindOf(u32 classId) const
{
    for (const CMwClassInfo* r = this; r; r = r->m_Parent)
        if (r->m_ClassId == classId)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
CMwClassRegistry::CMwClassRegistry() : m_Root(nullptr) {}

CMwClassRegistry::~CMwClassRegistry()
{
    for (CMwEngineClassTable* table : m_EngineTables)
        delete table;
    m_EngineTables.Clear();
}

CMwClassRegistry& CMwClassRegistry::Global()
{
    static CMwClassRegistry s_Registry;
    return s_Registry;
}

void CMwClassRegistry::Build(CMwClassInfo* listHead)
{
    for (CMwClassInfo* info = listHead; info; info = info->m_Next)
        AddClass(info);

    for (CMwClassInfo* info = listHead; info; info = info->m_Next)
    {
        CMwClassInfo* parent = info->m_Parent;
        if (!parent || Find(parent->m_ClassId) != parent)
            continue;
        const u32 n = parent->m_Children.GetCount();
        parent->m_Children.AddCount(1);
        parent->m_Children[n] = info;
    }

    m_Root = listHead;
    while (m_Root && m_Root->m_Parent)
        m_Root = m_Root->m_Parent;
    if (m_Root)
        ComputeDescendantTotals(m_Root);

    for (CMwClassInfo* info = listHead; info; info = info->m_Next)
    {
        for (u32 i = 0; i < info->m_MemberCount; ++i)
        {
            CMwMemberInfo* member = info->m_MemberTable[i];
            if (member)
                member->m_Param = MwParamFromTypeCode(member->m_TypeCode);
        }
    }
}

void CMwClassRegistry::AddClass(CMwClassInfo* info)
{
    const u32 engineByte = MwEngineByteOf(info->m_ClassId);
    const u32 classNumber = MwClassNumberOf(info->m_ClassId);
    if (m_EngineTables.GetCount() < engineByte + 1)
    {
        const u32 old = m_EngineTables.GetCount();
        m_EngineTables.SetCount(engineByte + 1);
        for (u32 i = old; i <= engineByte; ++i)
            m_EngineTables[i] = nullptr;
    }
    CMwEngineClassTable*& table = m_EngineTables[engineByte];
    if (!table)
        table = new CMwEngineClassTable;
    if (table->m_Classes.GetCount() < classNumber + 1)
    {
        const u32 old = table->m_Classes.GetCount();
        table->m_Classes.SetCount(classNumber + 1);
        for (u32 i = old; i <= classNumber; ++i)
            table->m_Classes[i] = nullptr;
    }
    table->m_Classes[classNumber] = info;
}

CMwClassInfo* CMwClassRegistry::Find(u32 classId) const
{
    CMwEngineClassTable* table = GetEngineClassTable(MwEngineByteOf(classId));
    if (!table)
        return nullptr;
    const u32 classNumber = MwClassNumberOf(classId);
    return classNumber < table->m_Classes.GetCount() ? table->m_Classes[classNumber] : nullptr;
}

CMwEngineClassTable* CMwClassRegistry::GetEngineClassTable(u32 engineByte) const
{
    return engineByte < m_EngineTables.GetCount() ? m_EngineTables[engineByte] : nullptr;
}

// ---------------------------------------------------------------------------
CMwNod* NewNodFromClassId(u32 classId)
{
    CMwClassInfo* info = CMwClassInfo::FromClassId(classId);
    return info && info->m_Factory ? info->m_Factory() : nullptr;
}

CMwEngineClassTable* GetEngineClassTable(u32 engineByte)
{
    return CMwClassRegistry::Global().GetEngineClassTable(engineByte);
}

bool IsClassKindOf(u32 a, u32 b)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(a);
    return info && info->IsKindOf(b);
}
