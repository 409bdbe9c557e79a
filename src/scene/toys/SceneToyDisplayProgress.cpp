/*
 * A progress gauge that turns a value from 0 to 1 into shader settings. SetProgress clamps the
 * value, finds the tree named by m_ProgressTreeId in the item's solid and lets the function node
 * apply the value to that tree's shader. The member table exposes the progress, the function and
 * the tree id. The function and the id have no field, so they are read and written only through
 * the virtual calls. ArchiveChunk saves the id, then the function.
 */
#include "scene/toys/SceneToyDisplayProgress.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastString.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CSceneToyDisplayProgress, CSceneToy)

struct CSceneToyDisplayProgress::SMwMembers
{
    using C = CSceneToyDisplayProgress;
    static constexpr u32 Computed = MwAccess_VirtualGet | MwAccess_VirtualSet;
    // VirtualSet access routes writes through SetProgress, so they are clamped and applied, not
    // just stored.
    static inline CMwMemberInfoRealRange Progress = MwMemberRealRange(
        Member_Progress, "Progress", MW_FIELD(C, m_Progress), "Progress",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfoClass ProgressFuncShader =
        MwMemberClass(Member_ProgressFuncShader, "ProgressFuncShader", MW_NO_FIELD, "ProgressFuncShader",
                      MwAccess_Read | MwAccess_Write | Computed | MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &CFuncShader::s_MwClassInfo);
    static inline CMwMemberInfo ProgressTreeId =
        MwMemberValue(EMwType_String, Member_ProgressTreeId, "ProgressTreeId", MW_NO_FIELD, "ProgressTreeId",
                      MwAccess_Read | MwAccess_Write | Computed);
    static inline CMwMemberInfo* const Table[] = {&Progress, &ProgressFuncShader, &ProgressTreeId};
};
MW_REGISTER_MEMBERS(CSceneToyDisplayProgress, CSceneToyDisplayProgress::SMwMembers::Table)

CSceneToyDisplayProgress::CSceneToyDisplayProgress() = default;

CSceneToyDisplayProgress::~CSceneToyDisplayProgress() = default;

void CSceneToyDisplayProgress::SetProgress(f32 value)
{
    // A value that is not a number fails both comparisons and is stored unclamped.
    if (value < 0.f)
        value = 0.f;
    else if (value > 1.f)
        value = 1.f;
    m_Progress = value;

    // The tree is looked up by id on every call, so a changed id takes effect at the next
    // progress.
    CPlugSolid* solid = GetItem()->GetSolid();
    CPlugTree* node = solid ? solid->FindTreeById(m_ProgressTreeId) : nullptr;
    CPlugShader* shader = node ? node->GetShader() : nullptr;
    // A progress that is not a number is kept but never handed on.
    if (m_ProgressFuncShader && shader && !std::isnan(m_Progress))
        m_ProgressFuncShader->Apply(m_Progress, shader);
}

void CSceneToyDisplayProgress::SetProgressFuncShader(CFuncShader* function)
{
    m_ProgressFuncShader = function;
}

u32 CSceneToyDisplayProgress::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    // The id comes before the function node, and reading and writing must keep this order.
    m_ProgressTreeId.Archive(ar);
    // A node of another class fails the read (the load then lets go of every
    // node it made): the toy never holds it.
    CMwNod* nod = m_ProgressFuncShader.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncShader::ClassId);
    // The loaded node is handed to the toy only when reading; when writing, the call has written
    // the current node.
    if (!ar.IsWriting())
        SetProgressFuncShader(static_cast<CFuncShader*>(nod));
    return 0;
}

u32 CSceneToyDisplayProgress::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_ProgressFuncShader:
        return MwAnswerNod(path, out, m_ProgressFuncShader.Get());
    case Member_ProgressTreeId:
    {
        static CFastString s_Text; // shared by every gauge
        m_ProgressTreeId.GetNameInto(s_Text);
        // The answer points at the shared string, so it holds the name from the last gauge read.
        path->Pop(nullptr);
        if (out)
            out->m_Value = &s_Text;
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyDisplayProgress::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Progress:
    {
        f32 progress = 0.f;
        // A value MwTakeValue cannot take is refused; any value it takes is then clamped by
        // SetProgress.
        if (!MwTakeValue(path, value, progress))
            return MwParam_NullOrRange;
        SetProgress(progress);
        return MwParam_Ok;
    }
    case Member_ProgressFuncShader:
    {
        u32 result = MwParam_Ok;
        // When MwForwardPastNod handles the path, its result is the answer; otherwise the value is
        // taken as the new node itself.
        if (MwForwardPastNod(path, m_ProgressFuncShader.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null node clears the function; a node of another class is refused and the function is
        // kept.
        if (nod && !nod->IsKindOf(CFuncShader::ClassId))
            return MwParam_NotFound;
        SetProgressFuncShader(static_cast<CFuncShader*>(nod));
        return MwParam_Ok;
    }
    case Member_ProgressTreeId:
        // A null value is refused before the path is popped.
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        m_ProgressTreeId = MwId::CreateFromName(static_cast<const CFastString*>(value)->GetText());
        return MwParam_Ok;
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneToyDisplayProgress::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_ProgressFuncShader)
        return CSceneToy::VirtualAdd(path, value);
    u32 result = MwParam_Ok;
    // Add is only forwarded into the function node; the answer stays Ok unless forwarding sets
    // another result.
    MwForwardPastNod(path, m_ProgressFuncShader.Get(), result,
                     [&](CMwNod& nod) { return nod.ParamAdd(path, value); });
    return result;
}

u32 CSceneToyDisplayProgress::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_ProgressFuncShader)
        return CSceneToy::VirtualSub(path, value);
    u32 result = MwParam_Ok;
    // Sub works the same way as VirtualAdd, forwarding only into the function node.
    MwForwardPastNod(path, m_ProgressFuncShader.Get(), result,
                     [&](CMwNod& nod) { return nod.ParamSub(path, value); });
    return result;
}
