// CSceneToyMeteo: the wind ("Vent") or current ("Courant") field of a race
// area. It answers, for a point of the water, the direction and speed of the
// flow there: a global direction and force, optional rectangular zones read
// from a "METEO_HEADER" text (each a regular grid of force factors and
// angles), the drifting gusts and lulls of its CSceneToyMeteoElements, the
// wind shadows of the boats registered with it and a slow oscillation of
// direction and force.
//
// A direction angle a stands for the horizontal vector (sin a, -cos a) in
// (x, z). DirectionGlobale and OscillationAmplitude are held in radians and
// shown in degrees; the chunks store radians.
//
// The registered boats are not counted: the field is one of each boat's
// dependants and drops a boat that dies or is released.
//
// Outside bytes: a "METEO_HEADER" text or chunk ClassId whose zone or point
// counts exceed what remains, whose grid is empty or whose rectangle is
// empty is refused before anything is sized by it: the text keeps the
// field's zones (one log line), the chunk fails the read.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

#include <memory>
#include <numbers>
#include <vector>

class CBoatTokens;
class CClassicArchive;
class CPlugFileText;
struct CPlugVertex;
class CPlugTree;
class CPlugVisualTriangles;
class CSceneToyBoat;
class CSceneToyMeteoElements;

// ---- The process-wide random hook of the weather ----
using MeteoRandomIntFunction = s32 (*)(void* context, s32 a, s32 b);
using MeteoRandomRealFunction = f32 (*)(void* context, f32 a, f32 b);
// Stores the three values as given; a null context means no hook.
void SetMeteoRandomHook(void* context, MeteoRandomIntFunction intFunction,
                        MeteoRandomRealFunction realFunction);
// With a hook, its integer draw; without, a + trunc(r / 32768 x (b - a + 1))
// with r the next value of the process generator (0..32767).
s32 MeteoRandomInt(s32 a, s32 b);
// With a hook, its real draw; without, a + r / 32767 x (b - a).
f32 MeteoRandomReal(f32 a, f32 b);

// Shader of the flat additive displays (zones, wind shadow): the tree's
// shader becomes an apply shader without ambient or diffuse lighting,
// double-sided, depth bias 15, blend (one, one), receiving no shadow or
// projector.
void SetAdditiveDisplayShader(CPlugTree* tree);

// One point of a zone's grid.
struct CMeteoGridPoint
{
    f32 m_Force = 0.0f;
    f32 m_Angle = 0.0f;
    f32 m_X = 0.0f; // relative to the zone's min corner (display only)
    f32 m_Z = 0.0f;
    // Arrow vectors: the tip and the two base corners, from force and angle.
    f32 m_Tip[2] = {0.0f, 0.0f};
    f32 m_Left[2] = {0.0f, 0.0f};
    f32 m_Right[2] = {0.0f, 0.0f};
    u32 m_bDirty = 1;
    u32 m_VertexIndex[3] = {0, 0, 0};

    void ComputeArrow();
};

// One rectangle of the field, a grid of nx x nz points (x fastest).
class CMeteoZone
{
public:
    static constexpr u32 NotFound = 0xFFFFFFFFu;

    CMeteoZone() = default;
    // Deletes the display tree from its parent.
    ~CMeteoZone();
    CMeteoZone(const CMeteoZone&) = delete;
    CMeteoZone& operator=(const CMeteoZone&) = delete;

    bool Contains(f32 x, f32 z) const { return x >= m_X0 && x <= m_X1 && z >= m_Z0 && z <= m_Z1; }
    // Factor and angle at (x, z), bilinear over the grid (the angles on the
    // shortest arc); -1 and -1 outside the rectangle.
    void GetFlow(f32 x, f32 z, f32& angle, f32& factor) const;

    // Rectangle, defaults and cell size; nx = trunc(size x / cell) + 1 and
    // likewise nz; every point at the defaults. Nothing for a cell size that
    // is not positive.
    void SetGrid(const GmVec3& corner, const GmVec3& size, f32 defaultAngle, f32 defaultForce, f32 cellSize);
    // New rectangle from corner1 to corner2 at the current cell size; each
    // new point resampled from the old grid (the defaults outside it).
    void Resize(const GmVec3& corner1, const GmVec3& corner2);
    // Nothing when s <= 0; otherwise the grid resampled at the new spacing.
    void SetCellSize(f32 s);
    void Translate(f32 dx, f32 dz);
    void CopyFrom(const CMeteoZone& zone);
    bool OverlapsBox(const GmVec3& a, const GmVec3& b) const;
    // Brushes the points near the segment a-b towards the targets (-1
    // leaves that value alone).
    void Paint(const GmVec3& a, const GmVec3& b, f32 radius, f32 targetAngle, f32 targetForce, f32 strength,
               f32 innerFraction);

    // The display: three vertices a point (the first point's arrow doubled),
    // created with its tree on first use, built hidden.
    void BuildVisual();
    void UpdatePointVisual(u32 index);
    void SetColour(const f32 (&colour)[4]);
    void SetHeight(f32 height);
    void SetZoneVisible(bool visible) { m_ZoneVisible = visible ? 1 : 0; }

    // The zone record of chunk ClassId (nine reals, nx, nz, colour, points
    // as x, z, force, angle). Reading throws on a refused record.
    void Archive(CClassicArchive& ar);
    // The zone record of a "METEO_HEADER" text (defaults, cell, rectangle,
    // nx, nz, points as x, z, angle, force); false for a refused record.
    bool ReadText(CBoatTokens& tokens);

    CPlugTree* GetTree() const { return m_Tree; }
    u32 GetPointCount() const { return m_Points.GetCount(); }
    CMeteoGridPoint& GetPoint(u32 i) { return m_Points[i]; }
    const CMeteoGridPoint& GetPoint(u32 i) const { return m_Points[i]; }

    f32 m_X0 = 0.0f, m_Z0 = 0.0f, m_X1 = 0.0f, m_Z1 = 0.0f;
    f32 m_SizeX = 0.0f, m_SizeZ = 0.0f;
    f32 m_CellSize = 0.0f;
    f32 m_DefaultAngle = 0.0f;
    f32 m_DefaultForce = 0.0f;
    u32 m_Nx = 0, m_Nz = 0;
    f32 m_Height = 0.0f;
    f32 m_Colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    u32 m_ZoneVisible = 0;

private:
    // Checks a grid read from outside: nx, nz >= 1, x1 > x0, z1 > z0 and
    // nx x nz (no overflow) at most limit.
    static bool IsSoundGrid(u32 nx, u32 nz, f32 x0, f32 z0, f32 x1, f32 z1, u64 limit);
    void SetCounts(u32 nx, u32 nz);
    // Every value and the points, not the display.
    void CopyGridFrom(const CMeteoZone& zone);
    // The three vertices of point k's arrow, scaled by t.
    void WritePointVertices(CPlugVertex* vertices, u32 k, f32 t);
    // The old grid's flow at (x, z), or the defaults outside it.
    void SampleOrDefaults(const CMeteoZone& old, f32 x, f32 z, f32& angle, f32& force) const;
    // Counts from the size at cell size s and every point from sample.
    template <class Sample>
    void Regrid(f32 s, Sample sample);

    CExactArray<CMeteoGridPoint> m_Points;
    CPlugTree* m_Tree = nullptr; // owned by its parent (the field's tree)
};

class CSceneToyMeteo : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyMeteo, 0x0A105000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr f32 Pi = std::numbers::pi_v<f32>;
    enum EMeteoType : u32
    {
        MeteoType_Vent = 0,
        MeteoType_Courant = 1,
    };
    enum : u32
    {
        Member_MeteoType = ClassId,
        Member_MeteoFile,
        Member_DirectionGlobale,
        Member_ForceGlobale,
        Member_SiteIntensity,
        Member_VisualHeight,
        Member_ZoneVisible,
        Member_UseMeteoElements,
        Member_MeteoElements,
        Member_UseOscillation,
        Member_OscillationAmplitude,
        Member_OscillationSpeed,
    };
    static constexpr u32 ChunkZones = ClassId;
    static constexpr u32 ChunkElements = ClassId + 1;
    static constexpr u32 ChunkOscillation = ClassId + 2;
    static constexpr u32 ChunkForceOscillation = ClassId + 3;
    static constexpr u32 ChunkType = ClassId + 4;

    CSceneToyMeteo();
    ~CSceneToyMeteo() override;

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 GetChunkId(u32 index) const override;
    u32 GetChunkCount() const override;
    void OnLoaded() override;
    void OnAddedToScene() override;

    // ---- The flow query ----
    // Direction (radians) and speed at the x and z of position; the speed
    // before the boats' shadows (and before the oscillation); the asking
    // boat's own shadow is skipped. True when the oscillation was added.
    bool GetFlowAt(const GmVec3& position, f32& direction, f32& speed, f32& speedBeforeShadows,
                   const CSceneToyBoat* askingBoat) const;

    // ---- Boats casting shadows ----
    void AddBoat(CSceneToyBoat* boat);
    // The boat must be registered.
    void RemoveBoat(CSceneToyBoat* boat);
    u32 GetBoatCount() const { return m_Boats.GetCount(); }
    CSceneToyBoat* GetBoat(u32 i) const { return m_Boats[i]; }
    u32 GetBoatCapacity() const { return m_Boats.GetCapacity(); }

    // ---- Setters ----
    void SetForceGlobale(f32 force);
    void SetSiteIntensity(f32 intensity);
    void SetDirectionGlobale(f32 radians);
    void SetMeteoType(u32 type);
    void SetZoneVisible(bool visible);
    void ReadMeteoFile(CPlugFileText* file);
    void SetZoneColor(const f32 (&colour)[4]);
    void SetVisualHeight(f32 height);
    void SetMeteoElementCount(u32 n);

    // ---- Zone editing ----
    CMeteoZone* AddZone(const GmVec3& corner, const GmVec3& size, f32 cellSize);
    void RemoveZone(CMeteoZone* zone);
    CMeteoZone* FindZone(f32 x, f32 z, u32& index) const;
    CMeteoZone* FindZoneAt(const GmVec3& position, u32& index) const
    {
        return FindZone(position.x, position.z, index);
    }
    u32 GetZoneCount() const { return static_cast<u32>(m_Zones.size()); }
    CMeteoZone* GetZone(u32 i) const { return m_Zones[i].get(); }

    // ---- The oscillation (fast call of scheme 22) ----
    void UpdateOscillation();

    // ---- State ----
    u32 GetMeteoType() const { return m_MeteoType; }
    CPlugFileText* GetMeteoFile() const { return m_TextMeteoFile; }
    CSceneToyMeteoElements* GetMeteoElements() const { return m_pMeteoElements; }
    f32 GetDirectionGlobale() const { return m_DirectionGlobale; }
    f32 GetForceGlobale() const { return m_ForceGlobale; }
    f32 GetSiteIntensity() const { return m_SiteIntensity; }
    f32 GetForceOscillationAmplitude() const { return m_ForceOscillationAmplitude; }
    f32 GetDirectionOffset() const { return m_DirectionOffset; }
    f32 GetForceOffset() const { return m_ForceOffset; }

    u32 m_bUseMeteoElements = 0;
    u32 m_bUseOscillation = 1;
    f32 m_OscillationAmplitude = Pi / 36.0f; // radians
    f32 m_OscillationSpeed = 0.1f;
    f32 m_ForceOscillationSpeed = 0.1f;
    f32 m_VisualHeight = 0.0f;
    u32 m_ZoneAreVisible = 0;
    f32 m_ZoneColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
    // The elements made when absent and attached (force, direction, placed
    // in the field's sector); both flags set.
    void AttachElements();
    // Out of their sector and released; both flags cleared.
    void DetachElements();
    void RemoveBoatAt(u32 index);
    s32 FindBoat(const CMwNod* boat) const;
    // Replaces the zone list by fresh, each zone's tree added to the field's.
    void TakeZones(std::vector<std::unique_ptr<CMeteoZone>>& fresh);
    void ArchiveZones(CClassicArchive& ar);
    // Reads the header and zones of a "METEO_HEADER" text; false (the field
    // untouched) for a wrong first token or a refused count or zone.
    bool ParseMeteoText(const CPlugFileText& file);

    u32 m_MeteoType = MeteoType_Vent;
    CPlugFileText* m_TextMeteoFile = nullptr; // counted
    f32 m_DirectionGlobale = 0.0f;
    f32 m_ForceGlobale = 15.0f;
    f32 m_SiteIntensity = 0.5f;
    CSceneToyMeteoElements* m_pMeteoElements = nullptr; // counted
    std::vector<std::unique_ptr<CMeteoZone>> m_Zones;
    CFastBuffer<CSceneToyBoat*> m_Boats; // not counted
    u32 m_LastTime = 0;                  // ms of the game clock
    u32 m_AccumulatedTime = 0;           // ms
    f32 m_ForceOscillationAmplitude = Pi / 36.0f;
    f32 m_DirectionOffset = 0.0f;
    f32 m_ForceOffset = 0.0f;
};
