// CVisionViewportDx8: portals. The zone behind an accepted portal is drawn
// between BeginPortal and EndPortal, clipped to the portal's polygon by the
// stencil buffer (the stencil value inside the innermost open stencil portal
// equals m_StencilPortalDepth), clipped by a user clip plane at the portal's
// plane, and drawn into a back-buffer sized see-through texture that is laid
// over the opening at the end.
//
// Every portal-stack entry records exactly what its BeginPortal took (the
// stencil level, a device clip plane, a corpus added to the mirror list, a
// bound see-through target), and EndPortal gives back exactly that.
#include "hms/HmsCorpus.h"
#include "hms/HmsPortal.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

namespace
{
// Stencil portals nest at most 4 deep, and a deeper one is refused.
constexpr u32 MaxStencilPortalDepth = 4;
// Stencil clipping needs at least 8 stencil bits.
constexpr u32 MinStencilBits = 8;
constexpr u32 StencilOp_IncrSat = 4;
constexpr u32 StencilOp_DecrSat = 5;
// The slot in m_BuiltinShaders holding the shader that lays a see-through texture over the
// opening.
constexpr u32 BuiltinShader_SeeThrough = 4;

void SetState(u32 state, u32 value)
{
    Dx8StateCache::SetRenderState(state, value);
}
} // namespace

// Derived from the stack: the see-through flag comes from the top entry only, and the depth is the
// entry count. It must be called after each push and pop.
void CVisionViewportDx8::SyncPortalState()
{
    m_IsPortalSeeThrough = !m_PortalStack.empty() && m_PortalStack.back().m_IsSeeThrough;
    m_PortalDepth = static_cast<u32>(m_PortalStack.size());
}

// Drops every see-through texture and the whole portal stack, leaving depth 0 and no see-through.
void CVisionViewportDx8::ReleaseSeeThroughTextures()
{
    m_SeeThroughTextures.clear();
    m_SeeThroughFree = 0;
    m_PortalStack.clear();
    SyncPortalState();
}

// Loads the portal's model, then finds the visual's record or adds one. Gives null when there is
// no visual or the add fails.
Dx8VisualRecord* CVisionViewportDx8::PreparePortalPolygon(CHmsPortal* portal)
{
    LoadPortalModel(portal);
    CPlugVisual* visual = portal->GetVisual();
    if (visual == nullptr)
        return nullptr;
    Dx8VisualRecord* record = FindVisualRecord(visual);
    if (record == nullptr && VisualAdd(visual, 0, 0) != 0)
        record = FindVisualRecord(visual);
    return record;
}

// Does nothing if preparing the visual fails. The world matrix is the top model's location, or
// identity, transposed into the device's layout.
void CVisionViewportDx8::DrawPortalPolygon(Dx8VisualRecord* record)
{
    CRenderDevice* device = m_Device.Get();
    if (record == nullptr || device == nullptr || !PrepareVisual(record, nullptr, 0, nullptr, 0, 0))
        return;
    SetState(RenderState_VertexBlend, 0);
    SetState(RenderState_IndexedVertexBlendEnable, 0);
    const CHmsModelState* model = GetTopModel();
    const GmIso4 world = model != nullptr ? model->m_WorldLocation : GmIso4Identity;
    GmMat4 rowForm;
    rowForm.SetIso4Transposed(world);
    device->SetTransform(RenderTransform_World, Dx8RenderMatrix(rowForm));
    // Enables the first n clip planes, with n capped at 31 to keep the shift defined: 2 planes
    // give mask 3.
    const u32 n = std::min(m_ClipPlanesInUse, 31u);
    DrawVisual(record, (1u << n) - 1);
}

// The textures are used as a stack, where m_SeeThroughFree counts those bound by open portals. The
// next one is reused, or a new one is made at the first render target's size. Taking a texture
// does not count it; BeginPortal counts it only once it is bound.
CPlugBitmap* CVisionViewportDx8::TakeSeeThroughTexture()
{
    if (m_SeeThroughFree < m_SeeThroughTextures.size())
        return m_SeeThroughTextures[m_SeeThroughFree].Get();
    if (m_RenderTargets.empty())
        return nullptr;
    const SDx8RenderTarget& backBuffer = m_RenderTargets.front();
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->InitRenderImage(backBuffer.m_Width, backBuffer.m_Height, 0, true, CPlugBitmap::Kind_RenderTarget);
    bitmap->SetDynamicKind(CPlugBitmap::Kind_Static);
    // A texture the device refuses is released here (the reference goes).
    if (BitmapAdd(bitmap.Get()) == 0)
        return nullptr;
    m_SeeThroughTextures.push_back(bitmap);
    return bitmap.Get();
}

bool CVisionViewportDx8::BeginPortal(CHmsPortal* portal)
{
    if (portal == nullptr)
        return false;
    // Needs the portal's flag and conditional non-power-of-two textures, since the texture has the
    // back buffer's size.
    const bool wantSeeThrough = portal->m_CanSeeThrough != 0 && m_ActiveCaps != nullptr &&
                                (m_ActiveCaps->m_TextureCaps & RenderTextureCaps_NonPow2Conditional) != 0;
    SDx8PortalEntry entry;

    if (portal->m_NeedClipping2D != 0)
    {
        // Refused before anything is taken. Example: with 8 stencil bits at level 4, a fifth
        // nested portal is refused.
        if (m_StencilBits < MinStencilBits || m_StencilPortalDepth >= MaxStencilPortalDepth)
            return false;
        Dx8VisualRecord* polygon = PreparePortalPolygon(portal);
        if (polygon == nullptr)
            return false;
        // This pass writes no depth and adds no colour. Stencil passes where it equals the level
        // and is incremented, so pixels of the opening at level d become d+1. Without see-through
        // the opening's colour becomes 0; with see-through it is kept.
        m_StateSets[0].Apply();
        SetState(RenderState_ZWriteEnable, 0);
        SetState(RenderState_AlphaBlendEnable, 1);
        SetState(RenderState_SrcBlend, RenderBlend_Zero);
        SetState(RenderState_DestBlend, wantSeeThrough ? RenderBlend_One : RenderBlend_Zero);
        SetState(RenderState_StencilEnable, 1);
        SetState(RenderState_StencilFunc, RenderCmp_Equal);
        SetState(RenderState_StencilRef, m_StencilPortalDepth);
        SetState(RenderState_StencilPass, StencilOp_IncrSat);
        DrawPortalPolygon(polygon);

        // From here only pixels at the new level pass, and Keep stops later draws from changing
        // the levels.
        ++m_StencilPortalDepth;
        SetState(RenderState_StencilRef, m_StencilPortalDepth);
        SetState(RenderState_StencilPass, RenderStencilOp_Keep);
        SetState(RenderState_ZWriteEnable, 1);

        // The opening's depth back to the far plane.
        const u32 zFunc = Dx8StateCache::GetRenderState(RenderState_ZFunc);
        SetState(RenderState_ZFunc, RenderCmp_Always);
        // A depth range of 1 to 1 with ZFunc Always writes the far plane inside the opening, so
        // depth drawn there before does not hide the zone behind. The rect's range is then
        // restored and sent again.
        if (CHmsViewRect* rect = GetTopViewRect())
        {
            const f32 zMin = rect->m_ZMin;
            const f32 zMax = rect->m_ZMax;
            rect->m_ZMin = 1.f;
            rect->m_ZMax = 1.f;
            ReapplyViewRect(*rect);
            DrawPortalPolygon(polygon);
            rect->m_ZMin = zMin;
            rect->m_ZMax = zMax;
            ReapplyViewRect(*rect);
        }
        SetState(RenderState_ZFunc, zFunc);
        // The states were set directly, so the cached shader memo no longer matches the device.
        ForgetShaderMemo();
        entry.m_IsStencilUsed = true;
    }

    if (portal->m_NeedClipping3D != 0)
    {
        GmPlane plane;
        portal->GetPlaneInZone(plane);
        // The plane always joins the extra clip planes, and EndPortal removes it; a device plane
        // is taken only when a slot is free.
        GetExtraClipPlanes().Add(plane);
        const u32 deviceLimit = m_ActiveCaps != nullptr ? m_ActiveCaps->m_MaxUserClipPlanes : 0;
        // The limit is the smaller of the device's maximum and the array's ClipPlaneCount.
        const u32 limit = std::min(deviceLimit, ClipPlaneCount);
        if (m_ClipPlanesInUse < limit)
        {
            f32* p = m_ClipPlanes[m_ClipPlanesInUse];
            p[0] = plane.m_Normal.x;
            p[1] = plane.m_Normal.y;
            p[2] = plane.m_Normal.z;
            p[3] = plane.m_D;
            if (CRenderDevice* device = m_Device.Get())
                device->SetClipPlane(m_ClipPlanesInUse, p);
            ++m_ClipPlanesInUse;
            entry.m_IsClipPlaneTaken = true;
        }
        else if (portal->IsMirror() && m_CurrentCorpus != nullptr)
        {
            GetExcludedCorpuses().Add(m_CurrentCorpus);
            entry.m_MirrorCorpus = m_CurrentCorpus;
        }
    }

    if (wantSeeThrough)
    {
        // A texture that cannot be made or bound leaves the portal drawn into
        // the current target; it is refused only when nothing else was taken.
        bool bound = false;
        if (CPlugBitmap* texture = TakeSeeThroughTexture(); texture != nullptr && PushRenderTarget() != 0)
        {
            bound = SetRenderTargetTexture(texture, 0, true) != 0;
            if (!bound)
                PopRenderTarget();
        }
        if (bound)
        {
            entry.m_IsSeeThrough = true;
            // Counted only after a successful bind, so a texture that failed to bind stays free
            // for the next portal.
            ++m_SeeThroughFree;
        }
        else if (!entry.m_IsStencilUsed && portal->m_NeedClipping3D == 0)
            return false;
    }

    m_PortalStack.push_back(entry);
    SyncPortalState();
    return true;
}

void CVisionViewportDx8::EndPortal(CHmsPortal* portal)
{
    if (portal == nullptr || m_PortalStack.empty())
        return;
    // The entry is popped first, so the see-through flag and depth seen from here on are those of
    // the outer level.
    const SDx8PortalEntry entry = m_PortalStack.back();
    m_PortalStack.pop_back();
    SyncPortalState();
    // Returns with nothing to undo and nothing to draw: no visible visual, no 3D clipping, no
    // stencil, no see-through.
    if (portal->m_IsVisualVisible == 0 && portal->m_NeedClipping3D == 0 && !entry.m_IsStencilUsed &&
        !entry.m_IsSeeThrough)
        return;
    ApplyViewState();

    if (portal->m_NeedClipping3D != 0)
    {
        // The extra clip plane is removed in every 3D case, matching the unconditional Add in
        // BeginPortal.
        if (entry.m_IsClipPlaneTaken && m_ClipPlanesInUse > 0)
            --m_ClipPlanesInUse;
        else if (entry.m_MirrorCorpus != nullptr)
        {
            CFastBuffer<CHmsCorpus*>& mirrors = GetExcludedCorpuses();
            for (u32 i = 0; i < mirrors.GetCount(); ++i)
                if (mirrors[i] == entry.m_MirrorCorpus)
                {
                    // Swap-with-last removal, so the order of the excluded list is not kept.
                    mirrors[i] = mirrors[mirrors.GetCount() - 1];
                    mirrors.RemoveLast();
                    break;
                }
        }
        GetExtraClipPlanes().RemoveLast();
    }

    Dx8VisualRecord* polygon = PreparePortalPolygon(portal);
    if (polygon == nullptr)
    {
        // Nothing to draw with, but the target and the stencil level go back.
        if (entry.m_IsSeeThrough)
        {
            PopRenderTarget();
            --m_SeeThroughFree;
        }
        if (entry.m_IsStencilUsed && m_StencilPortalDepth > 0)
        {
            --m_StencilPortalDepth;
            SetState(RenderState_StencilEnable, m_StencilPortalDepth != 0 ? 1 : 0);
            SetState(RenderState_StencilRef, m_StencilPortalDepth);
            SetState(RenderState_StencilPass, RenderStencilOp_Keep);
        }
        return;
    }

    // The polygon drawn next decrements the stencil where it equals the inner level, taking the
    // opening back to the outer level.
    if (entry.m_IsStencilUsed)
        SetState(RenderState_StencilPass, StencilOp_DecrSat);

    if (entry.m_IsSeeThrough)
    {
        // The view state is sent again for the restored target before drawing over the opening.
        PopRenderTarget();
        ApplyViewState();
        --m_SeeThroughFree;
        // The texture of this level is the one at the count just decremented, because the textures
        // are taken in stack order.
        CPlugBitmap* texture = m_SeeThroughTextures[m_SeeThroughFree].Get();
        CPlugShaderApply* shader = m_BuiltinShaders[BuiltinShader_SeeThrough].Get();
        CPlugTree* tree = portal->GetTree();
        if (shader != nullptr && tree != nullptr)
        {
            // Black diffuse with the opacity as alpha; the white emissive colour
            // keeps the texture's colours as they are.
            const f32 colour[4] = {0.f, 0.f, 0.f, portal->m_SeeThroughOpacity};
            shader->SetDiffuse(false, colour);
            if (shader->GetBitmapApplyCount() != 0)
                shader->GetBitmapApply(0)->SetBitmap(texture);
            shader->SetDirty(true, true);
            if (CVisionShaderRecord* record = GetShaderRecord(shader, portal->GetVisual()))
            {
                const u32 n = std::min(m_ClipPlanesInUse, 31u);
                DrawTreeWithRecord(tree, shader, polygon, record, (1u << n) - 1);
            }
        }
    }
    else if (portal->m_IsVisualVisible != 0)
    {
        // Deferred mode is forced to draw now, so the tree is drawn while this portal's stencil
        // state is still set, then restored.
        const u32 mode = m_DeferredMode;
        m_DeferredMode = Deferred_DrawNow;
        RenderTree(portal->GetTree());
        m_DeferredMode = mode;
    }

    if (portal->m_IsVisualVisible == 0)
    {
        // The opening sealed in depth, its colour left alone.
        m_StateSets[0].Apply();
        SetState(RenderState_AlphaBlendEnable, 1);
        SetState(RenderState_SrcBlend, RenderBlend_Zero);
        SetState(RenderState_DestBlend, RenderBlend_One);
        DrawPortalPolygon(polygon);
        ForgetShaderMemo();
    }

    // At level 0 the stencil test is switched off; otherwise the reference goes back to the outer
    // level with Keep.
    if (entry.m_IsStencilUsed && m_StencilPortalDepth > 0)
    {
        --m_StencilPortalDepth;
        if (m_StencilPortalDepth == 0)
            SetState(RenderState_StencilEnable, 0);
        else
        {
            SetState(RenderState_StencilRef, m_StencilPortalDepth);
            SetState(RenderState_StencilPass, RenderStencilOp_Keep);
        }
    }
}
