// CMwCmdParamAccess: archive forms, binding, the walk and the checks of the
// member-access record (see MwCmdParamAccess.h).
#include "script/MwCmdParamAccess.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "script/BlockVariable.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpNum.h"
#include "script/MwScriptArchive.h"

namespace
{
// The position of the path's final member element (nearest its end); -1
// when it has none.
s32 FinalMemberPosition(const CMwMemberPath& path)
{
    // Positions here count back from the path's end (position 0 is the element after a member in a
    // one-step selection). Scanning up from 0 therefore finds the member nearest the end first.
    for (u32 p = 0; p < path.GetCount(); ++p)
        if (path.GetKind(p) == MwPathKind_Member)
            return static_cast<s32>(p);
    return -1;
}

const CMwMemberInfo* MemberAt(const CMwMemberPath& path, s32 position)
{
    // The value of a member element is read as its CMwMemberInfo pointer.
    return reinterpret_cast<const CMwMemberInfo*>(path.GetValue(static_cast<u32>(position)));
}

// The value types whose components an index element picks (floats).
bool HasFloatComponents(u32 code)
{
    // These are the types whose components an index element picks; each component reads as
    // EMwType_Real.
    return code == EMwType_Color || code == EMwType_Iso4 || code == EMwType_Iso3 || code == EMwType_Vec2 ||
           code == EMwType_Vec3;
}

bool IsFourByteValue(u32 code)
{
    // Bool, Enum and Num expressions share these 4-byte codes.
    switch (code)
    {
    case EMwType_Bool:
    case EMwType_Enum:
    case EMwType_Integer:
    case EMwType_IntegerRange:
    case EMwType_Natural:
    case EMwType_NaturalRange:
    case EMwType_Real:
    case EMwType_RealRange:
        return true;
    default:
        return false;
    }
}

// The rights a member element grants: a container's element flags (its own
// flags when the container itself is acted on), else the member's flags.
u32 GrantedFlags(const CMwMemberInfo& member, bool containerItself)
{
    // For a container, element flags govern its entries, and its own flags govern acts on the
    // container itself.
    if (const CMwMemberInfoContainer* container = member.AsContainer(); container && !containerItself)
        return container->m_ElemFlags;
    return member.m_Flags;
}
} // namespace

u32 ScriptPathEndTypeCode(const CMwMemberPath& path)
{
    // A path without a member element gives the 0xFFFFFFFF code, which fits no kind.
    const s32 final = FinalMemberPosition(path);
    if (final < 0)
        return 0xFFFFFFFFu;
    const CMwMemberInfo* member = MemberAt(path, final);
    if (!member)
        return 0xFFFFFFFFu;
    const u32 code = member->m_TypeCode;
    const auto isSelector = [&](u32 position)
    { return path.GetKind(position) == MwPathKind_Index || path.GetKind(position) == MwPathKind_Id; };
    switch (final)
    {
    // When the member is the path's last element, its own code is returned, which may be a
    // container code.
    case 0:
        return code;
    // Example: a container member followed by Index 3 gives its base code, and a Vec3 member
    // followed by Index 2 gives EMwType_Real.
    case 1:
        // One element after the member: an entry of a container, or a
        // component of a struct value.
        if (MwContainerForm(code) != EMwForm_None && isSelector(0))
            return MwContainerBaseCode(code);
        if (HasFloatComponents(code) && path.GetKind(0) == MwPathKind_Index)
            return EMwType_Real;
        return 0xFFFFFFFFu;
    // Example: a container of Vec3 entries, with an entry picked by index or id and then Index 1
    // for a component, gives EMwType_Real.
    case 2:
        // A component of a struct entry of a container.
        if (MwContainerForm(code) != EMwForm_None && HasFloatComponents(MwContainerBaseCode(code)) &&
            isSelector(1) && path.GetKind(0) == MwPathKind_Index)
            return EMwType_Real;
        return 0xFFFFFFFFu;
    // Two or more elements after the member never describe a readable value here.
    default:
        return 0xFFFFFFFFu;
    }
}

bool ScriptTypeCodeFitsKind(u32 typeCode, s32 expKind)
{
    switch (expKind)
    {
    case MwExpKind_Bool:
    case MwExpKind_Enum:
    case MwExpKind_Num:
        return IsFourByteValue(typeCode);
    case MwExpKind_Class:
        return typeCode == EMwType_Class;
    case MwExpKind_String:
        return typeCode == EMwType_String;
    case MwExpKind_Vec2:
        return typeCode == EMwType_Vec2;
    case MwExpKind_Vec3:
        return typeCode == EMwType_Vec3 || typeCode == EMwType_Color;
    case MwExpKind_Iso4:
        return typeCode == EMwType_Iso4;
    default:
        return false;
    }
}

bool ScriptPathFitsKind(const CMwMemberPath& path, s32 expKind, u32 numKind)
{
    const u32 code = ScriptPathEndTypeCode(path);
    // Num access kinds above 2 skip the type check. Kinds 10 to 12 only need a container code at
    // the end, so a path ending in 0xFFFFFFFF fails.
    if (expKind == MwExpKind_Num && numKind > 2)
    {
        if (numKind >= 10 && numKind <= 12)
            return code != 0xFFFFFFFFu && MwContainerForm(code) != EMwForm_None;
        return true;
    }
    return ScriptTypeCodeFitsKind(code, expKind);
}

bool ScriptPathElementFitsKind(const CMwMemberPath& path, s32 expKind)
{
    const u32 code = ScriptPathEndTypeCode(path);
    // The element type is the container's base code, so a list of reals fits a Num expression.
    return code != 0xFFFFFFFFu && MwContainerForm(code) != EMwForm_None &&
           ScriptTypeCodeFitsKind(MwContainerBaseCode(code), expKind);
}

u32 ScriptPathFinalRights(const CMwMemberPath& path, u32 mask, bool containerItself)
{
    const s32 final = FinalMemberPosition(path);
    const CMwMemberInfo* member = final < 0 ? nullptr : MemberAt(path, final);
    // A missing member element or null member info grants nothing: 0.
    return member ? mask & GrantedFlags(*member, containerItself) : 0;
}

bool ScriptPathWalkReadable(const CMwMemberPath& path)
{
    const s32 final = FinalMemberPosition(path);
    // Only members after the final one (further from the end) are walked through. A path without a
    // member element has nothing to check and returns true.
    for (u32 p = static_cast<u32>(final + 1); final >= 0 && p < path.GetCount(); ++p)
    {
        if (path.GetKind(p) != MwPathKind_Member)
            continue;
        const CMwMemberInfo* member = MemberAt(path, static_cast<s32>(p));
        // Null member info counts as unreadable.
        if (!member || !(GrantedFlags(*member, false) & MwAccess_Read))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
CMwCmdParamAccess::~CMwCmdParamAccess()
{
    m_StartExp.Reset();
    m_Paths.Clear();
    m_Indexes.Clear();
}

void CMwCmdParamAccess::Archive(CClassicArchive& ar, u32 chunkId)
{
    ArchiveBody(ar, chunkId, true);
}

void CMwCmdParamAccess::ArchiveOld(CClassicArchive& ar, u32 chunkId)
{
    ArchiveBody(ar, chunkId, false);
}

void CMwCmdParamAccess::ArchiveBody(CClassicArchive& ar, u32 chunkId, bool current)
{
    if (current)
    {
        // The version is written as 0 and read without being used.
        u32 version = 0;
        ar.ArchiveNat32(&version);
    }
    ar.ArchiveBool(&m_FromThis);
    // The variable name is only present when the record does not start from this.
    if (!m_FromThis)
        ar.ArchiveString(&m_VariableName);
    // The old form has no start expression, so reading it drops any earlier one; writing it writes
    // nothing.
    if (current)
        ScriptArchiveChild(ar, m_StartExp, CMwCmdExpClass::ClassId, false, m_Owner, chunkId);
    else if (!ar.IsWriting())
        m_StartExp.Reset();
    ScriptArchiveChildren(ar, m_Indexes, CMwCmdExpNum::ClassId, false, m_Owner, chunkId);
    ArchivePaths(ar, chunkId);
    // Everything below only runs after a read.
    if (ar.IsWriting())
        return;
    // A read replaces the paths, so the resolved node and the variable found at the last binding
    // no longer apply; Bind must run again.
    m_ResolvedNod = nullptr;
    m_StartVariable = nullptr;
    const u32 paths = m_Paths.GetCount();
    if (paths == 0)
        ScriptReadFail(m_Owner, chunkId, "a member access without path");
    // Example: 3 paths need 3 or 2 index entries, so 1 or 4 fails the read.
    if (m_Indexes.GetCount() != paths && m_Indexes.GetCount() + 1 != paths)
        ScriptReadFail(m_Owner, chunkId, "index expressions not matching the member paths");
}

void CMwCmdParamAccess::ArchivePaths(CClassicArchive& ar, u32 chunkId)
{
    // On write, this stores the current path count; on read, it gives the stored count.
    const u32 count = ScriptArchiveCount(ar, m_Paths.GetCount(), m_Owner, chunkId);
    if (!ar.IsWriting())
    {
        // A read builds fresh empty paths for the archive to fill.
        m_Paths.Clear();
        for (u32 i = 0; i < count; ++i)
            m_Paths.Add(CMwNodRef<CMwMemberPath>(new CMwMemberPath));
    }
    for (u32 i = 0; i < count; ++i)
    {
        CMwMemberPath* path = m_Paths[i].Get();
        // A null path is written as an empty path's form so that the count still matches; reading
        // it back fails as an empty path.
        if (ar.IsWriting() && !path)
        {
            CMwMemberPath empty;
            empty.Archive(ar);
        }
        else
        {
            path->Archive(ar);
        }
        // On write, the end mark follows each path; on read, the value found there must equal the
        // mark.
        u32 end = MwChunk_End;
        ar.ArchiveNat32(&end, 1, true);
        if (ar.IsWriting())
            continue;
        if (end != MwChunk_End)
            ScriptReadFail(m_Owner, chunkId, "a member path without its end mark");
        if (path->GetCount() == 0)
            ScriptReadFail(m_Owner, chunkId, "an empty member path");
    }
}

// ---------------------------------------------------------------------------
void CMwCmdParamAccess::Bind(CMwCmdBlock* block)
{
    // Null index slots are skipped.
    for (CMwNodRef<CMwCmdExpNum>& index : m_Indexes)
        if (index)
            index->SetParentBlock(block);
    if (m_StartExp)
        m_StartExp->SetParentBlock(block);
    m_StartVariable = nullptr;
    // Only a record starting from a variable looks it up, and without a block the variable stays
    // null.
    if (!m_FromThis && !m_StartExp && block)
        m_StartVariable = block->LookupVariable(m_VariableName);
}

void CMwCmdParamAccess::SetThisNod(CMwNod* nod)
{
    for (CMwNodRef<CMwCmdExpNum>& index : m_Indexes)
        if (index)
            index->SetThisNod(nod);
    if (m_StartExp)
        m_StartExp->SetThisNod(nod);
}

u32 CMwCmdParamAccess::RunIndexes()
{
    // The result is 1 whatever the expressions produce.
    for (CMwNodRef<CMwCmdExpNum>& index : m_Indexes)
        if (index)
            index->Run();
    return 1;
}

void CMwCmdParamAccess::ApplyIndex(u32 i)
{
    // A missing slot, expression or path leaves the path with its own last element.
    if (i >= m_Indexes.GetCount() || !m_Indexes[i] || i >= m_Paths.GetCount() || !m_Paths[i])
        return;
    CMwMemberPath* path = m_Paths[i].Get();
    if (path->GetCount() == 0)
        return;
    // The value word read as a signed integer, kept as the index element's
    // 32-bit value (-1 stands for a vector's length).
    const u32 index = static_cast<u32>(m_Indexes[i]->GetInteger());
    // The last element is dropped and replaced by an index element. Example: an expression
    // yielding 3 makes it Index 3, and -1 becomes 0xFFFFFFFF.
    path->RemoveLast();
    path->Append(index, MwPathKind_Index);
}

CMwNod* CMwCmdParamAccess::StartNod()
{
    if (m_FromThis)
    {
        // Without an owner or owner block, the start node is null.
        CMwCmdBlock* block = m_Owner ? m_Owner->GetParentBlock() : nullptr;
        return block ? block->GetThisNod() : nullptr;
    }
    if (m_StartExp)
    {
        // The start expression is run on each resolve, so its node is current.
        m_StartExp->Run();
        return m_StartExp->GetValue();
    }
    // A variable no block declared reads as a null node.
    return m_StartVariable ? m_StartVariable->GetNod() : nullptr;
}

namespace
{
u32 NullNod()
{
    // This line is logged at every null node, not once per record. It returns 0 so that callers
    // can return it directly.
    LogLine.Clear();
    LogLine.Append(ScriptParamNullNodText);
    LogLine.Append("\r\n");
    LogFlush();
    return 0;
}
} // namespace

u32 CMwCmdParamAccess::Resolve()
{
    // The resolved node is cleared first, so any failure leaves it null.
    m_ResolvedNod = nullptr;
    const u32 count = m_Paths.GetCount();
    if (count == 0)
        return 0;
    // Example: with 2 paths, the loop runs only for path 0, and path 1 stays for the owner.
    CMwNod* nod = StartNod();
    for (u32 i = 0; i + 1 < count; ++i)
    {
        // Each intermediate path takes its index before it is checked and followed.
        ApplyIndex(i);
        if (!nod)
            return NullNod();
        CMwMemberPath* path = m_Paths[i].Get();
        if (!path || path->GetCount() == 0)
            return 0;
        // The cursor is reset before each call that walks the path.
        path->ResetCursor();
        if (nod->ParamCheckPath(path) != MwParam_Ok)
            return 0;
        // A step hands a node on: a path ending at a value does not fit.
        if (ScriptPathEndTypeCode(*path) != EMwType_Class)
            return 0;
        // The walked members and the final member must grant the read right. A refusal logs once
        // with bit 1, shared with TestRights.
        if (!ScriptPathWalkReadable(*path) || !ScriptPathFinalRights(*path, MwAccess_Read, false))
        {
            LogOnce(1, ScriptParamRightFormat, MwAccess_Read, path);
            return 0;
        }
        path->ResetCursor();
        CMwValueHolder holder;
        if (nod->ParamGet(path, &holder) != MwParam_Ok)
            return 0;
        // The node the get produced becomes the start of the next step.
        nod = static_cast<CMwNod*>(const_cast<void*>(holder.m_Value));
    }
    // With one index fewer than paths, the last path keeps its own last element.
    if (m_Indexes.GetCount() == count)
        ApplyIndex(count - 1);
    if (!nod)
        return NullNod();
    CMwMemberPath* last = m_Paths[count - 1].Get();
    if (!last || last->GetCount() == 0)
        return 0;
    // Only the walked members of the last path are checked here; the owner tests the final
    // member's rights with TestRights.
    if (!ScriptPathWalkReadable(*last))
    {
        LogOnce(1, ScriptParamRightFormat, MwAccess_Read, last);
        return 0;
    }
    // The cursor is reset before the check and again after it, so the last path is left on its
    // first element for the owner.
    last->ResetCursor();
    const u32 check = nod->ParamCheckPath(last);
    last->ResetCursor();
    if (check != MwParam_Ok)
        return 0;
    m_ResolvedNod = nod;
    return 1;
}

u32 CMwCmdParamAccess::WriteBack()
{
    // The last path is fetched with its cursor on its first element.
    CMwMemberPath* last = PrepareLastPath();
    // The value comes from the owner expression, so an owner that is not an expression is refused.
    if (!m_ResolvedNod || !last || !m_Owner || !m_Owner->IsKindOf(CMwCmdExp::ClassId))
        return MwParam_NotFound;
    CMwCmdExp* owner = static_cast<CMwCmdExp*>(m_Owner);
    // A set needs the write right 0x02 and a value fitting the expression kind.
    if (!TestRights(MwAccess_Write) || !TestValueFits(owner->GetKind()))
        return MwParam_NotFound;
    last->ResetCursor();
    // A non-zero check answer is returned as it is.
    if (const u32 check = m_ResolvedNod->ParamCheckPath(last))
        return check;
    last->ResetCursor();
    void* value = owner->GetValuePtr();
    // A Class expression's value holds a node pointer, which is dereferenced so that ParamSet
    // receives the node.
    if (owner->IsKindOf(CMwCmdExpClass::ClassId))
        value = *static_cast<CMwNod**>(value);
    return m_ResolvedNod->ParamSet(last, value);
}

// ---------------------------------------------------------------------------
u32 CMwCmdParamAccess::TestRights(u32 mask, bool containerItself)
{
    CMwMemberPath* last = GetLastPath();
    // Every bit of the mask is needed. Example: mask 0x03 against flags 0x01 grants 0x01, which is
    // not 0x03, so the test fails.
    if (last && ScriptPathFinalRights(*last, mask, containerItself) == mask)
        return 1;
    // Without a last path, the line carries empty path text.
    LogOnce(1, ScriptParamRightFormat, static_cast<s32>(mask), last);
    return 0;
}

u32 CMwCmdParamAccess::TestValueFits(s32 expKind, u32 numKind)
{
    CMwMemberPath* last = GetLastPath();
    if (last && ScriptPathFitsKind(*last, expKind, numKind))
        return 1;
    // Bit 2 is shared with TestElementFits, so only the first type mismatch of a record is logged.
    LogOnce(2, ScriptParamTypeFormat, expKind, last);
    return 0;
}

u32 CMwCmdParamAccess::TestElementFits(s32 expKind)
{
    CMwMemberPath* last = GetLastPath();
    if (last && ScriptPathElementFitsKind(*last, expKind))
        return 1;
    LogOnce(2, ScriptParamTypeFormat, expKind, last);
    return 0;
}

void CMwCmdParamAccess::LogOnce(u32 bit, const char* format, s32 value, CMwMemberPath* about)
{
    // Once a bit is set, that bit's lines stay silent for the record's life.
    if (m_Logged & bit)
        return;
    m_Logged |= bit;
    CFastString path;
    if (about)
    {
        // The text without the cursor mark.
        const s32 cursor = about->GetCursor();
        about->SetCursor(-1);
        about->ToText(path);
        about->SetCursor(cursor);
    }
    LogLine.Clear();
    LogLine.AppendFormat(format, value, path.GetText());
    LogLine.Append("\r\n");
    LogFlush();
}

CMwMemberPath* CMwCmdParamAccess::PrepareLastPath()
{
    CMwMemberPath* last = GetLastPath();
    if (last)
        last->ResetCursor();
    return last;
}

CMwMemberPath* CMwCmdParamAccess::GetLastPath() const
{
    const u32 count = m_Paths.GetCount();
    // With no path, the result is null.
    return count ? m_Paths[count - 1].Get() : nullptr;
}

void CMwCmdParamAccess::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The start expression comes first, then the non-null index expressions.
    if (m_StartExp)
        children.Add(m_StartExp.Get());
    for (const CMwNodRef<CMwCmdExpNum>& index : m_Indexes)
        if (index)
            children.Add(index.Get());
}

// The paths stay, since they are not script children.
void CMwCmdParamAccess::DropScriptChildren()
{
    m_StartExp.Reset();
    m_Indexes.Clear();
}

// ---------------------------------------------------------------------------
CMwMemberPath* CMwCmdParamAccess::AddPath(std::initializer_list<u32> memberIds, bool indexed)
{
    return AddPath(static_cast<u32>(memberIds.size()), memberIds.begin(), indexed);
}

CMwMemberPath* CMwCmdParamAccess::AddPath(u32 count, const u32* memberIds, bool indexed)
{
    CMwMemberPath* path = new CMwMemberPath;
    // The path is added before the slots are filled, so the count includes it. Example: a third
    // path with no slots gets two null slots, and its own slot comes only from SetIndex.
    m_Paths.Add(CMwNodRef<CMwMemberPath>(path));
    // Every path but the last has its index expression slot (null).
    while (m_Indexes.GetCount() + 1 < m_Paths.GetCount())
        m_Indexes.Add(CMwNodRef<CMwCmdExpNum>());
    path->SetFromMemberIds(count, memberIds);
    // The index element 0 is a placeholder that ApplyIndex replaces.
    if (indexed)
    {
        path->Reserve(path->GetCount() + 1);
        path->Append(0, MwPathKind_Index);
        path->ResetCursor();
    }
    return path;
}

void CMwCmdParamAccess::SetIndex(u32 pathIndex, CMwCmdExpNum* index)
{
    // Example: SetIndex(2, e) on an empty list adds three null slots, then fills slot 2.
    while (m_Indexes.GetCount() <= pathIndex)
        m_Indexes.Add(CMwNodRef<CMwCmdExpNum>());
    m_Indexes[pathIndex] = index;
}

void CMwCmdParamAccess::SetStartExpression(CMwCmdExpClass* start)
{
    // The variable name is kept but unused, since Bind skips the lookup while a start expression
    // exists.
    m_FromThis = 0;
    m_StartExp = start;
}

void CMwCmdParamAccess::SetStartVariable(const char* name)
{
    m_FromThis = 0;
    // The start expression is dropped so that Bind looks the variable up.
    m_StartExp.Reset();
    m_VariableName.Set(name);
}
