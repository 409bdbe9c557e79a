/*
 * Keeps a light description and an optional light function in a tree node that stays hidden.
 * Setting a light removes the node's visual and hides it. The Make actions put in a fresh light of
 * one kind that keeps the colour, intensity and some flags of the old one. Copies share the
 * source's light and function, MakeResourcesUnique swaps in duplicates, and collection keeps the
 * node as a copy batch; both references are exposed as members and archived in chunk ClassId+1.
 */
#include "plug/tree/PlugTreeLight.h"

#include "anim/FuncLight.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLightAccess.h"
#include "light/GxLightBall.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "plug/shader/PlugReflect.h"
#include "plug/tree/PlugTreeDuplicate.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CPlugTreeLight, CPlugTree)

namespace
{
// The members have no field; VirtualGet and VirtualSet serve them from the two references.
constexpr u32 NodMember = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Flags carried from the old light to its replacement in TakeNewLight; the other bits come from
// the new light's defaults.
constexpr u32 KeptLightFlags = GxLight::Flag_DoLighting | GxLight::Flag_LightMapOnly |
                               GxLight::Flag_IsShadowGen | GxLight::Flag_DoSpecular;
} // namespace

struct CPlugTreeLight::SMwMembers
{
    static inline CMwMemberInfoClass Light =
        MwMemberClass(Member_Light, "Light", MW_NO_FIELD, "GxLight", NodMember, MwToolFlags_Default,
                      &GxLight::s_MwClassInfo);
    static inline CMwMemberInfoClass FuncLight =
        MwMemberClass(Member_FuncLight, "FuncLight", MW_NO_FIELD, "FuncLight", NodMember, MwToolFlags_Default,
                      &CFuncLight::s_MwClassInfo);
    static inline CMwMemberInfoAction MakePoint = MwMemberAction(
        Member_MakePoint, "MakePoint", MW_ACTION(CPlugTreeLight, MakePoint), "Make Point", MwAccess_Write);
    static inline CMwMemberInfoAction MakeBall = MwMemberAction(
        Member_MakeBall, "MakeBall", MW_ACTION(CPlugTreeLight, MakeBall), "Make Ball", MwAccess_Write);
    static inline CMwMemberInfoAction MakeFrustrum =
        MwMemberAction(Member_MakeFrustrum, "MakeFrustrum", MW_ACTION(CPlugTreeLight, MakeFrustrum),
                       "Make Frustrum", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Light, &FuncLight, &MakePoint, &MakeBall, &MakeFrustrum};
};
MW_REGISTER_MEMBERS(CPlugTreeLight, CPlugTreeLight::SMwMembers::Table)

CPlugTreeLight::CPlugTreeLight()
{
    // Hidden from construction on.
    SetFlag(Flag_IsVisible, false);
}

CPlugTreeLight::~CPlugTreeLight()
{
    m_GxLight.Reset();
    m_FuncLight.Reset();
}

// ---------------------------------------------------------------- the light

void CPlugTreeLight::SetLight(GxLight* light)
{
    m_GxLight = light;
    // A null light only clears the reference; the visual and visibility stay as they are.
    if (light)
    {
        SetVisual(nullptr, nullptr, false);
        SetFlag(Flag_IsVisible, false);
    }
}

void CPlugTreeLight::SetFuncLight(CFuncLight* func)
{
    m_FuncLight = func;
}

void CPlugTreeLight::TakeNewLight(GxLight* light)
{
    // Held by reference so the new light stays alive through the calls below.
    CMwNodRef<GxLight> made = light;
    // Defaults come first so the values copied from the old light override them.
    made->SetDefault();
    if (const GxLight* old = m_GxLight.Get())
    {
        made->SetColor(old->m_Color, old->m_Intensity);
        // For example, an old light with lighting and specular on gives the new one exactly those
        // kept bits, while its other bits stay at their defaults.
        made->m_Flags = (made->m_Flags & ~KeptLightFlags) | (old->m_Flags & KeptLightFlags);
    }
    SetLight(made.Get());
}

void CPlugTreeLight::MakePoint()
{
    TakeNewLight(new GxLightPoint);
}

void CPlugTreeLight::MakeBall()
{
    TakeNewLight(new GxLightBall);
}

void CPlugTreeLight::MakeFrustrum()
{
    TakeNewLight(new GxLightFrustrum);
}

void CPlugTreeLight::MakeDefaultLight()
{
    MakeBall();
}

// ---------------------------------------------------------------- tree operations

void CPlugTreeLight::CopyFrom(const CPlugTree* source, bool withLocation)
{
    CPlugTree::CopyFrom(source, withLocation);
    // With a source of another kind, only the tree part is copied.
    if (!source || !source->IsKindOf(ClassId))
        return;
    const CPlugTreeLight* light = static_cast<const CPlugTreeLight*>(source);
    // The source's light and function are shared, not duplicated.
    SetLight(light->GetLight());
    SetFuncLight(light->GetFuncLight());
}

bool CPlugTreeLight::MakeResourcesUnique(bool force)
{
    // Replaced only when the duplicate succeeds; otherwise the shared light stays.
    if (m_GxLight)
        if (CMwNodRef<GxLight> light = DuplicateTreeResource(m_GxLight.Get()))
            SetLight(light.Get());
    if (m_FuncLight)
        if (CMwNodRef<CFuncLight> func = DuplicateTreeResource(m_FuncLight.Get()))
            SetFuncLight(func.Get());
    return CPlugTree::MakeResourcesUnique(force);
}

void CPlugTreeLight::CollectByShader(TreeBatchList& list, const TreeMergeParams&,
                                     const TreeCollectLocation& parent)
{
    AddTreeBatch(list, TreeBatch::Kind_Copy, true, this, AccumulateLocation(parent));
}

// ---------------------------------------------------------------- members and chunks

u32 CPlugTreeLight::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Light:
        return MwAnswerNod(path, out, m_GxLight.Get());
    case Member_FuncLight:
        return MwAnswerNod(path, out, m_FuncLight.Get());
    default:
        return CPlugTree::VirtualGet(path, out);
    }
}

u32 CPlugTreeLight::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_Light && id != Member_FuncLight)
        return CPlugTree::VirtualSet(path, value);
    CMwNod* held = id == Member_Light ? static_cast<CMwNod*>(m_GxLight.Get()) : m_FuncLight.Get();
    u32 result = MwParam_Ok;
    // A path going on past the member is forwarded to the held node, and its answer is returned.
    if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node of the wrong kind is refused; null is accepted and clears the reference.
    if (nod && !nod->IsKindOf(id == Member_Light ? GxLight::ClassId : CFuncLight::ClassId))
        return MwParam_NullOrRange;
    // The light is stored as it is; the function through SetFuncLight.
    if (id == Member_Light)
        m_GxLight = static_cast<GxLight*>(nod);
    else
        SetFuncLight(static_cast<CFuncLight*>(nod));
    return MwParam_Ok;
}

u32 CPlugTreeLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The old chunk is read only and carries no data.
    case ClassId:
        return 0;
    case Chunk_Light:
    {
        // Local copies let the archive write the references on read; the members are set only
        // after both are read.
        CMwNodRef<GxLight> light = m_GxLight;
        CMwNodRef<CFuncLight> func = m_FuncLight;
        PlugArchiveRef(ar, light, GxLight::ClassId);
        PlugArchiveRef(ar, func, CFuncLight::ClassId);
        if (!ar.IsWriting())
        {
            m_GxLight = light;
            SetFuncLight(func.Get());
        }
        // The node is hidden after both reading and writing.
        SetFlag(Flag_IsVisible, false);
        return 0;
    }
    default:
        return CPlugTree::ArchiveChunk(ar, chunkId);
    }
}
