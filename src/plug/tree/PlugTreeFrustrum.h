// CPlugTreeFrustrum: a tree node whose grid visual is reshaped every frame to
// cover the part of a ground plane the camera sees, out to a far distance (a
// projected grid for the sea). The grid may be split over child nodes; the
// owner may replace the per-frame computation with a callback, or add
// callbacks before and after the grid is filled.
#pragma once

#include "geometry/GmPlane.h"
#include "geometry/GmVec3.h"
#include "plug/tree/PlugTree.h"

class CPlugVisualGrid;

class CPlugTreeFrustrum : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeFrustrum, 0x0906B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugTree, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Update = ClassId,
        Member_ResetGrid,
        Member_FarZ,
        Member_NbVisualX,
        Member_NbVisualZ,
        Member_NbPointX,
        Member_NbPointZ,
    };
    using ViewUpdateCallback = u32 (*)(void* context, CPlugTreeFrustrum* node, const GmFrustum& frustum,
                                       const GmBox& viewBox, const GmIso4& view, const GmIso4& camera,
                                       bool& visible);
    using BeforeFillCallback = void (*)(void* context, CPlugTreeFrustrum* node);
    using AfterFillCallback = u32 (*)(void* context, CPlugTreeFrustrum* node);

    CPlugTreeFrustrum();
    ~CPlugTreeFrustrum() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    void UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                       const GmIso4& camera, bool& visible) override;

    // Replaces the grid visuals: vx x vz grids (0 taken as 1) of px / vx x
    // pz / vz points (at least 2), keeping the shader and the vertex-colour
    // flag they had.
    void BuildGrid(u32 vx, u32 vz, u32 px, u32 pz);
    void ResetGrid();
    // Writes the node's own grid between the four corners, rows from the
    // edge P1-P2 to the edge P0-P3, corrected for perspective; answers the
    // after-fill callback's result (0 without one).
    u32 FillGrid(const GmVec3 corners[4]);

    void SetViewUpdateCallback(void* context, ViewUpdateCallback callback);
    void SetBeforeFillCallback(void* context, BeforeFillCallback callback);
    void SetAfterFillCallback(void* context, AfterFillCallback callback);

    const GmPlane& GetGroundPlane() const { return m_GroundPlane; }
    void SetGroundPlane(const GmPlane& plane) { m_GroundPlane = plane; }
    f32 GetFarZ() const { return m_FarZ; }
    void SetFarZ(f32 farZ) { m_FarZ = farZ; }
    u32 GetNbVisualX() const { return m_NbVisualX; }
    u32 GetNbVisualZ() const { return m_NbVisualZ; }
    u32 GetNbPointX() const { return m_NbPointX; }
    u32 GetNbPointZ() const { return m_NbPointZ; }
    bool IsUpdated() const { return m_IsUpdated != 0; }
    void SetIsUpdated(bool on) { m_IsUpdated = on; }
    void* GetCallbackContext() const { return m_CallbackContext; }

private:
    GmPlane m_GroundPlane;
    f32 m_FarZ;
    u32 m_NbVisualX;
    u32 m_NbVisualZ;
    u32 m_NbPointX;
    u32 m_NbPointZ;
    u32 m_IsUpdated;
    void* m_CallbackContext;
    ViewUpdateCallback m_ViewUpdateCallback;
    BeforeFillCallback m_BeforeFillCallback;
    AfterFillCallback m_AfterFillCallback;
};
