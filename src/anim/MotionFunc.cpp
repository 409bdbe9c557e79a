/*
 * Implements the function track: the Func member, a helper that finds the value type a member path
 * ends on, a path check that logs once, and the run that copies a value through the function. Run
 * takes the clock's normed value and hands it to RunAt. RunAt checks the paths, sets the input,
 * reads the output and sets the owner's member. Loading a chunk and setting Func both pass the new
 * function through SetFunc.
 */
#include "anim/MotionFunc.h"

#include "anim/MotionCmdBase.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberSteps.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionFunc, CMotionTrack)

struct CMotionFunc::SMwMembers
{
    using C = CMotionFunc;
    static inline CMwMemberInfoClass Func = MwMemberClass(
        MemberFunc, "Func", MW_FIELD(C, m_Func), "Func", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet,
        MwToolFlags_Default, &CFunc::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Func};
};
MW_REGISTER_MEMBERS(CMotionFunc, CMotionFunc::SMwMembers::Table)

namespace
{
// The type of the value a path ends on, and for a node member the class it
// takes: the last member's own type (a range as its plain type), a
// component of a colour, vector or location (a real) or an element of a
// container (the container's element type). None (false) for a path that
// ends on anything else.
bool PathValueType(const CMwMemberPath& path, u32& type, const CMwClassInfo*& classInfo)
{
    // Cleared first so that a path not ending on a node member leaves it null.
    classInfo = nullptr;
    if (path.GetCount() == 0)
        return false;
    // Gives member info only at a position that holds a member step, and null past the end.
    const auto memberAt = [&path](u32 position) -> const CMwMemberInfo*
    {
        if (position >= path.GetCount() || path.GetKind(position) != MwPathKind_Member)
            return nullptr;
        return reinterpret_cast<const CMwMemberInfo*>(path.GetValue(position));
    };
    const CMwMemberInfo* member = memberAt(0);
    if (member)
        type = member->m_TypeCode;
    else if (path.GetKind(0) == MwPathKind_Index && (member = memberAt(1)) != nullptr)
    {
        type = member->m_TypeCode;
        if (MwContainerForm(type) != EMwForm_None)
            type = MwContainerBaseCode(type);
        else if (type == EMwType_Color || type == EMwType_Vec2 || type == EMwType_Vec3 ||
                 type == EMwType_Iso4 || type == EMwType_Iso3)
            return (type = EMwType_Real), true;
        else
            return false;
    }
    else
        return false;
    // Ranges count as their plain type, so a range member matches a plain member of the same type.
    switch (type)
    {
    case EMwType_IntegerRange:
        type = EMwType_Integer;
        break;
    case EMwType_NaturalRange:
        type = EMwType_Natural;
        break;
    case EMwType_RealRange:
        type = EMwType_Real;
        break;
    case EMwType_Class:
        // A node member keeps its class for the IsKindOf check in CheckPaths.
        if (const CMwMemberInfoClass* node = member->AsClass())
            classInfo = node->m_ClassInfo;
        break;
    default:
        break;
    }
    // Only the values a set takes whole.
    switch (type)
    {
    case EMwType_Bool:
    case EMwType_Class:
    case EMwType_Color:
    case EMwType_Enum:
    case EMwType_Integer:
    case EMwType_Iso4:
    case EMwType_Iso3:
    case EMwType_Natural:
    case EMwType_Real:
    case EMwType_String:
    case EMwType_Vec2:
    case EMwType_Vec3:
        return true;
    default:
        return false;
    }
}
} // namespace

CMotionFunc::CMotionFunc()
{
    // Registers Run in per-frame buffer 18.
    AddFastCall(this, &CMotionFunc::Run, RunScheme);
}

CMotionFunc::~CMotionFunc() = default;

void CMotionFunc::SetFunc(CFunc* func)
{
    // The owner path is kept, since it names a member of the owner and not of the function.
    m_Func = func;
    m_InputPath.Reserve(0);
    m_OutputPath.Reserve(0);
}

bool CMotionFunc::CheckPaths()
{
    u32 input = 0;
    u32 output = 0;
    u32 owner = 0;
    const CMwClassInfo* inputClass = nullptr;
    const CMwClassInfo* outputClass = nullptr;
    const CMwClassInfo* ownerClass = nullptr;
    // Example: a real input, an output node member of class X and an owner node member of class Y
    // pass only when X is kind of Y. A real output with a natural owner member fails.
    const bool ok = PathValueType(m_InputPath, input, inputClass) && input == EMwType_Real &&
                    PathValueType(m_OutputPath, output, outputClass) &&
                    PathValueType(m_OwnerPath, owner, ownerClass) && owner == output &&
                    (output != EMwType_Class ||
                     (outputClass && ownerClass && outputClass->IsKindOf(ownerClass->GetClassId())));
    // Logged at most once until ArchiveChunk clears m_Logged again.
    if (!ok && !m_Logged)
    {
        m_Logged = true;
        LogLine.Clear();
        LogLine.Append("CMotionFunc: the function's members and the owner's member do not match: nothing is "
                       "copied.\r\n");
        LogFlush();
    }
    return ok;
}

void CMotionFunc::Run()
{
    // Without a clock nothing runs and m_ClockValue keeps its old value.
    const CMotionCmdBase* clock = GetBaseCmd();
    if (clock)
        RunAt(clock->GetNormedValue());
}

void CMotionFunc::RunAt(f32 value)
{
    // Stored even when the run stops early. The input set reads the value from this field's
    // address.
    m_ClockValue = value;
    CMwNod* owner = GetOwner();
    if (!owner || !m_Func || !CheckPaths())
        return;
    // The function stays alive for the run even when a set drops it.
    CMwNodRef<CFunc> func = m_Func;
    m_InputPath.ResetCursor();
    m_OutputPath.ResetCursor();
    m_OwnerPath.ResetCursor();
    // The input is set before the output is read, so the output reflects this run's clock value.
    if (func->ParamSet(&m_InputPath, &m_ClockValue) != MwParam_Ok)
        return;
    CMwValueHolder out;
    // A failed read or an empty value leaves the owner's member untouched.
    if (func->ParamGet(&m_OutputPath, &out) != MwParam_Ok || !out.m_Value)
        return;
    owner->ParamSet(&m_OwnerPath, out.m_Value);
}

u32 CMotionFunc::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkFunc)
        return CMotionTrack::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_Func.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFunc::ClassId);
    // SetFunc empties the input and output paths, so it must run before those paths are read
    // below, or it would wipe them.
    if (!ar.IsWriting())
        SetFunc(static_cast<CFunc*>(nod));
    m_OwnerPath.Archive(ar);
    m_InputPath.Archive(ar);
    m_OutputPath.Archive(ar);
    // Newly loaded paths get a fresh chance to log one refusal.
    m_Logged = false;
    return 0;
}

u32 CMotionFunc::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFunc)
        return CMotionTrack::VirtualSet(path, value);
    // The local reference keeps the function alive while the set is forwarded to it.
    CMwNodRef<CFunc> func = m_Func;
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, func.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A null value clears the function, and a node of another class is refused without a change.
    if (nod && !nod->IsKindOf(CFunc::ClassId))
        return MwParam_NullOrRange;
    SetFunc(static_cast<CFunc*>(nod));
    return MwParam_Ok;
}
