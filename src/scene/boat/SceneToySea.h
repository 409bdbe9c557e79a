// CSceneToySea: the sea of a sailing scene. It answers the water height at a
// horizontal position (the sum of its swell table's swells at the sea's own
// clock) and draws the water as one grid rebuilt for every view that draws
// it: the view's frustum projected on the water, every vertex lifted to the
// swells' height, coloured by their foam, given texture coordinates that
// drift with the foam and turn with the wind. The sea has no per-frame
// command: its clock advances while its grid is built.
//
// Five drawing values (ClampMaxAmplitude, CoefMovTexture, MinTextureView,
// MaxTextureView, CoefMinView) are held twice, here and in the swell table:
// a reflected set writes both; loading and SetHouleTable copy the table's
// into the sea. The grid builder reads the sea's copies.
//
// The tree (a frustum tree) belongs to the item's solid: the sea keeps a
// plain pointer, watches the tree as one of its dependants and forgets it
// when the tree goes.
//
// Views the grid cannot follow: an orthographic view leaves the grid as the
// last perspective view laid it (the clock does not advance); a corner ray
// parallel to the water that has a usable neighbour is laid FarZ beyond
// that neighbour along its own direction; a view with a corner left without
// a position, or a sea without a swell table, draws nothing.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmMat2.h"
#include "scene/SceneToy.h"

struct CPlugVertex;
struct GmBox;
struct GmFrustum;
struct GmIso4;
class CPlugTreeFrustrum;
class CPlugVisualGrid;
class CSceneToyMeteo;
class CSceneToySeaHouleTable;

class CSceneToySea : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToySea, 0x0A101000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Meteo = ClassId,
        Member_Houles,
        Member_ClampMaxAmplitude,
        Member_CoefMovTexture,
        Member_MinTextureView,
        Member_MaxTextureView,
        Member_CoefMinView,
        Member_Valtest1,
        Member_Valtest2,
    };
    // Squared lengths at or below this are not normalised.
    static constexpr f32 SquaredEpsilon = 1e-10f;
    // A ray whose |y| is at or below this runs parallel to the water.
    static constexpr f32 ParallelLimit = 1e-5f;
    // Frames longer than this (seconds) do not advance the clock.
    static constexpr f32 LongestStep = 3600.0f;
    static constexpr f32 Widening = 1.02f;
    static constexpr f32 BoxHalfExtent = 1000.0f;
    static constexpr u32 GridPoints = 50;

    CSceneToySea();
    // Releases the wind field and the swell table; lets go of the tree.
    ~CSceneToySea() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // With a table: its swells told a wind of 0 and 0, its five drawing
    // values copied into the sea.
    void OnLoaded() override;
    // Detached from a model solid, the grid builder installed on the tree,
    // clock 0, the toy's entry, the tree's box (centre 0, half extents 1000)
    // never tested, the vertex colours reset at the next build.
    void OnAddedToScene() override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // A sea made from scratch: an empty swell table, a frustum tree of one
    // 50 x 50 grid with vertex colours drawn first (custom sort "Beginning",
    // index 0, depth test and write) in a new solid given to the item.
    virtual void CreateSurface();

    // The water height at (x, z) (world) and the sea clock, from the swells
    // used for floating objects; returns the number of swells. Without a
    // swell table: height 0 and 0 swells.
    u32 GetHeight(f32 x, f32 z, f32& height) const;

    // Replaces the swell table and copies its five drawing values into the
    // sea; nothing when table is null or the sea has no table yet.
    void SetHouleTable(CSceneToySeaHouleTable* table);
    // Sets the table whether or not the sea had one (for a sea made in code).
    void InitHouleTable(CSceneToySeaHouleTable* table);
    CSceneToySeaHouleTable* GetHouleTable() const { return m_HouleTable.Get(); }
    // Counted; the same field again does nothing.
    void SetMeteo(CSceneToyMeteo* meteo);
    CSceneToyMeteo* GetMeteo() const { return m_Meteo.Get(); }

    // The per-view grid: lays the tree's grid over the water the view sees
    // (frustum of the view, camera location in world space), advancing the
    // clock by the frame's game-time step. Answers false when nothing is to
    // be drawn (no table, or a view whose corners cannot all be placed).
    bool BuildViewGrid(CPlugTreeFrustrum* tree, const GmFrustum& frustum, const GmIso4& camera);
    // The tree's view callback: BuildViewGrid on the sea in context; clears
    // visible only when the sea draws nothing.
    static u32 ViewGridCallback(void* context, CPlugTreeFrustrum* tree, const GmFrustum& frustum,
                                const GmBox& viewBox, const GmIso4& view, const GmIso4& camera,
                                bool& visible);

    CPlugTreeFrustrum* GetSeaTree() const { return m_Tree; }
    // Watches the tree (null lets go of the current one).
    void SetSeaTree(CPlugTreeFrustrum* tree);

    // Seconds; 0 when the sea enters a scene.
    f32 GetClock() const { return m_Clock; }
    void SetClock(f32 seconds) { m_Clock = seconds; }
    const GmMat2& GetTextureRotation() const { return m_TextureRotation; }
    bool IsColourResetPending() const { return m_ResetColours; }

    // The sea's drawing values (mirrored in the table, see above).
    f32 m_ClampMaxAmplitude = 0.8f;
    f32 m_CoefMovTexture = 0.0f;
    f32 m_MinTextureView = 1500.0f;
    f32 m_MaxTextureView = 3000.0f;
    f32 m_CoefMinView = 0.0f;
    f32 m_Valtest1 = 0.6f;
    f32 m_Valtest2 = 0.3f;

private:
    // The four corners of the grid, far edge P1-P2, near edge P0-P3.
    struct SCorners;

    void CopyTableValues();
    // Writes one of the five mirrored values into the sea and the table.
    void SetMirrored(u32 memberId, f32 value);
    // The swell table chunks of the two older forms: a new table that
    // replaces the current one.
    CSceneToySeaHouleTable* ReplaceTable();
    void ArchiveTreeRef(CClassicArchive& ar);

    // Steps of BuildViewGrid.
    bool ComputeCorners(const GmFrustum& frustum, const GmIso4& camera, f32 farZ, SCorners& corners) const;
    void AdvanceClock();
    void UpdateWind();
    // Distance fade of a row at w along the left side of length s.
    f32 Fade(f32 s, f32 w) const;
    // Position, height, foam (faded by fade) and texture coordinates of the
    // grid point at row fraction w and column fraction v.
    f32 SamplePoint(const SCorners& corners, f32 w, f32 v, f32 fade, CPlugVertex& vertex, GmVec2* uv) const;
    void FillSingleGrid(CPlugVisualGrid& grid, const SCorners& corners);
    void FillTiles(CPlugTreeFrustrum& tree, const SCorners& corners);
    static void ComputeInteriorNormals(CPlugVisualGrid& grid);
    static void ComputeSeamNormals(CPlugVisualGrid& left, CPlugVisualGrid& right);

    CMwNodRef<CSceneToyMeteo> m_Meteo;
    CMwNodRef<CSceneToySeaHouleTable> m_HouleTable;
    CPlugTreeFrustrum* m_Tree = nullptr; // owned by the item's solid
    f32 m_Clock = 0.0f;
    f32 m_LastWindDirection = 0.0f;
    f32 m_LastWindStrength = 0.0f;
    GmMat2 m_TextureRotation = GmMat2Identity;
    bool m_ResetColours = true;
};
