// CHmsPortal: a flat rectangular opening in a zone, given by a polygon tree
// of an item's solid. The viewer sees the linked portal's zone through it (a
// portal linked to itself is a mirror), point objects and items pass
// through it, sound passes with the given occlusion values.
//
// The portal is carried by its item's first corpus, taken again at every use
// so that a corpus list that changes never leaves it pointing at a dead
// corpus; without a carrier it has no zone. A polygon without two distinct
// vertices and a third off their line gives no frame: the portal then has an
// identity frame and zero half sizes, nothing crosses it and it is never
// visible.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmPlane.h"
#include "plug/tree/PlugTreeRef.h"

class CHmsCorpus;
class CHmsItem;
class CHmsZone;
class CPlugTree;
class CPlugVisual;
struct GmFrustum;

class CHmsPortal : public CMwNod
{
    MW_DECLARE_CLASS(CHmsPortal, 0x06006000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})
public:
    CHmsPortal();
    ~CHmsPortal() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // Carried by the item's first corpus, the polygon given by the tree of
    // the item's solid.
    void Attach(CHmsItem* item, CPlugTree* tree);
    void Detach();
    // Resolves the tree reference, takes the tree's visual, then ComputePlane.
    void BuildPolygonVisual();
    // The local frame, plane and half sizes from the polygon visual.
    void ComputePlane();
    // The same from positions; false (no frame) for a degenerate polygon.
    bool ComputePlaneFromPositions(const GmVec3* positions, u32 count);

    void LinkTo(CHmsPortal* other);
    static void LinkBoth(CHmsPortal* a, CHmsPortal* b);
    static void UpdateTransfers(CHmsPortal* a, CHmsPortal* b);
    void ComputeTransfer(CHmsPortal* other);
    void TransferLocation(GmIso4& out, u32& outParity, const GmIso4& location, u32 parity) const;
    void TransferLocationInPlace(GmIso4& location, u32& parity) const;
    void TransferLocationInPlace(GmIso4& location) const;

    void GetPlaneInZone(GmPlane& out) const;
    void GetPlaneIn(GmPlane& out, const GmIso4& m) const;
    // The opening's frame in zone space: carrier location * local frame.
    GmIso4 GetOpeningInZone() const;
    bool IsVisibleFrom(const GmFrustum& frustum, const GmIso4& view, bool& inOpening);
    // Narrows the frustum to the portal's projection; always true.
    bool ProjectToScreen(const GmIso4& view, GmFrustum& frustum) const;
    // Behind the opening by more than 1e-5 and less than 5, strictly inside.
    bool IsCrossedBy(const GmVec3& position) const;
    // Moves each vertex of this polygon and its nearest vertex of the other's
    // onto their average.
    void WeldToPortal(CHmsPortal* other);

    CHmsItem* GetItem() const { return m_Item; }
    // The item's first corpus, or null.
    CHmsCorpus* GetCarrierCorpus() const;
    // Identity without a carrier.
    GmIso4 GetCarrierLocation() const;
    // The carrier's zone, or null.
    CHmsZone* GetZone() const;
    CHmsPortal* GetLinkedPortal() const { return m_LinkedPortal; }
    // The zone of the linked portal, or null without one.
    CHmsZone* GetLinkedZone() const;
    bool IsActive() const { return m_IsActive; }
    void SetActive(bool active) { m_IsActive = active; }
    bool HasFrame() const { return m_HasFrame; }
    const GmIso4& GetLocalFrame() const { return m_LocalFrame; }
    const GmPlane& GetPlane() const { return m_Plane; }
    const GmIso4& GetTransfer() const { return m_Transfer; }
    bool IsMirror() const { return m_IsMirror; }
    f32 GetHalfWidth() const { return m_HalfWidth; }
    f32 GetHalfHeight() const { return m_HalfHeight; }
    CPlugTree* GetTree() const { return m_Tree; }
    CPlugVisual* GetVisual() const { return m_Visual; }
    const CPlugTreeRef& GetTreeRef() const { return m_TreeRef; }

    u32 m_NeedClipping2D = 0;
    u32 m_NeedClipping3D = 0;
    u32 m_CanSeeThrough = 0;
    f32 m_SeeThroughOpacity = 0.5f;
    u32 m_IsVisualVisible = 1;
    u32 m_IsPickingPossible = 0;
    u32 m_CanPassThrough = 0;
    u32 m_SoundCanPassThrough = 1;
    u32 m_IsDirectPathSet = 0;
    s32 m_DirectOcclusion = 0;
    f32 m_DirectOcclusionSpectralRatio = 0.25f;
    f32 m_DirectOcclusionRatio = 0.5f;
    s32 m_IndirectOcclusion = 0;
    f32 m_IndirectOcclusionSpectralRatio = 0.25f;
    f32 m_IndirectOcclusionRatio = 0.5f;
    s32 m_IndirectObstruction = 0;
    f32 m_IndirectObstructionSpectralRatio = 0.f;

private:
    void DropDependencies();
    void ClearFrame();

    u32 m_Words[2] = {0, 0};
    CHmsPortal* m_LinkedPortal = nullptr;
    bool m_IsActive = true;
    CPlugTreeRef m_TreeRef;
    // Not counted: the item holds the portal and detaches it.
    CHmsItem* m_Item = nullptr;
    CPlugTree* m_Tree = nullptr;
    CPlugVisual* m_Visual = nullptr;
    bool m_HasFrame = false;
    GmIso4 m_LocalFrame = GmIso4Identity;
    GmPlane m_Plane{{0.f, 0.f, 1.f}, 0.f};
    GmIso4 m_Transfer = GmIso4Identity;
    bool m_IsMirror = false;
    f32 m_HalfWidth = 0.f;
    f32 m_HalfHeight = 0.f;
};
