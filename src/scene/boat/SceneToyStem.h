// CSceneToyStem: the spray a moving hull throws up at its bow. A ribbon of
// points laid on the water behind an emitter point fixed to the hull,
// widening with age and fading out; in its wide form (UseWaveProjection) two
// side sheets of water flank it, thrown sideways, falling under gravity until
// they land on the waves, which they then follow.
//
// The stem is carried by an object link of its boat: the mobil of its first
// holding link gives the emitter's frame. The water height comes from the
// sea (its GetHeight) when the stem has one, else it is flat at 0. One fast
// call in per-frame buffer 34 (EMwScheme_PreRender) adds a point at most once
// per point interval (StemDuration / (NbPointZ - 1) ms, truncated) and
// rewrites the ribbon every frame, after the boats moved and before the
// frame is drawn.
//
// The grid visual (4 or 2 columns, NbPointZ + 1 rows) and the ring of points
// are made by BuildGeometry and reused in place: nothing is allocated by the
// per-frame work. The geometry is never stored: loading builds it again.
//
// NbPointZ is held between MinPointCount and MaxPointCount: a smaller value
// (from a member or a file) is raised to MinPointCount, a larger one is
// refused with a log line, so that a file cannot size the ring without bound.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CMwCmdFastCall;
class CPlugShader;
class CPlugTree;
class CPlugVisualGrid;
class CSceneToySea;

class CSceneToyStem : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyStem, 0x0A104000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsActive = ClassId,
        Member_UseWaveProjection,
        Member_OnlyUnderSea,
        Member_Sea,
        Member_NbPointZ,
        Member_Gravity,
        Member_InitialSpeedDir,
        Member_MaxCoefSize,
        Member_SpeedCoef,
        Member_VarCoef,
        Member_SplashCoef,
        Member_StemDuration,
        Member_RelativePos,
        Member_UseRelativePos2,
        Member_RelativePos2,
        Member_StartWidth,
        Member_EndWidth,
        Member_TextureSizeInMeter,
        Member_ValTest1,
        Member_StemColor,
    };
    enum : u32
    {
        Chunk_Sea = ClassId,
        Chunk_Values,
        Chunk_SecondEmitter,
        Chunk_Shader,
        Chunk_WaveProjection,
    };
    // The mobil's item-and-solid chunk: read (older files), never written.
    static constexpr u32 MobilSolidChunk = 0x0A011005;
    static constexpr u32 MinPointCount = 2;
    static constexpr u32 MaxPointCount = 4096;

    // The water height at (x, z) (world); answers a count the stem ignores.
    using HeightFunction = u32 (*)(const void* context, f32 x, f32 z, f32& height);

    // One point of the ribbon.
    struct SPoint
    {
        bool m_LeftLanded = false;
        bool m_RightLanded = false;
        GmVec3 m_LeftOffset{0, 0, 0};
        GmVec3 m_RightOffset{0, 0, 0};
        bool m_Alive = true;
        GmVec3 m_LeftPosition{0, 0, 0};
        GmVec3 m_RightPosition{0, 0, 0};
        GmVec3 m_LeftVelocity{0, 0, 0};
        GmVec3 m_RightVelocity{0, 0, 0};
        GmIso4 m_Location = GmIso4Identity;
        f32 m_TextureOffset = 0;
        f32 m_Splash = 0;
        f32 m_StartHalfWidth = 0;
        f32 m_WidthGrowth = 0;
        GmVec3 m_Emitter{0, 0, 0};
    };

    CSceneToyStem();
    // Destroys the geometry and releases the sea.
    ~CSceneToyStem() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 GetChunkCount() const override;
    u32 GetChunkId(u32 index) const override;
    u32 GetChunkFlags(u32 chunkId) const override;
    // The toy's after-load work, then the geometry built again and the gap
    // between the emitters recomputed.
    void OnLoaded() override;
    // The toy's entry, then Start.
    void OnAddedToScene() override;
    // Stop, then the toy's leaving.
    void OnRemovedFromScene() override;

    // With a sea its GetHeight becomes the height source (a reference taken),
    // with none the flat height; the previous sea is released.
    void SetSea(CSceneToySea* sea);
    CSceneToySea* GetSea() const { return m_Sea; }
    // Another height source (vehicles, tests); null goes back to the flat one.
    void SetHeightSource(const void* context, HeightFunction function);

    // Nothing while running or without a holding link; otherwise the ring
    // restarted at the holding mobil's position, the tree shown, the
    // commands switched on and IsActive set.
    void Start();
    // While running: the tree hidden, the commands switched off, IsActive cleared.
    void Stop();
    void SetRelativePos(f32 x, f32 y, f32 z);
    void SetRelativePos2(f32 x, f32 y, f32 z);
    void SetStemColor(f32 r, f32 g, f32 b, f32 a);
    // A new tree and grid for n points (n held to the limits above), the
    // emission command added, the ring sized and reset.
    void BuildGeometry(u32 pointCount, const GmVec3& gravity, u32 durationMs);
    // Frees the ring and removes the emission command.
    void DestroyGeometry();

    // The per-frame emission (scheme 34): a point when strictly more than the
    // point interval passed since the last one, then the ribbon.
    void Emit();
    // Rewrites the grid from the ring; dt in seconds.
    void UpdateRibbon(f32 dt);

    u32 GetPointInterval() const { return m_PointInterval; }
    f32 GetGap() const { return m_Gap; }
    u32 GetRingIndex() const { return m_RingIndex; }
    u32 GetPointCount() const { return m_Points.GetCount(); }
    const SPoint& GetPoint(u32 index) const { return m_Points[index]; }
    // The point i emissions old (0 the newest).
    const SPoint& GetPointByAge(u32 age) const { return m_Points[(m_RingIndex + age) % m_Points.GetCount()]; }
    f32 GetRandomPhase() const { return m_RandomPhase; }
    f32 GetSplashPhase() const { return m_SplashPhase; }
    f32 GetTextureOffset() const { return m_TextureOffset; }
    u32 GetLastEmissionTime() const { return m_LastEmissionTime; }
    bool IsOutOfWater() const { return m_OutOfWater; }
    bool IsEmittingFromSecond() const { return m_CurrentEmitter == 1; }
    CPlugTree* GetStemTree() const { return m_StemTree; }
    CPlugVisualGrid* GetGrid() const { return m_Grid; }
    CMwCmdFastCall* GetEmitCmd() const { return m_EmitCmd; }
    // The mobil of the first holding link, or null.
    CSceneMobil* GetHoldingMobil() const;
    // The water height at (x, z) from the height source.
    f32 HeightAt(f32 x, f32 z) const;
    // The flat height source: 0 everywhere.
    static u32 GetFlatHeight(const void* context, f32 x, f32 z, f32& height);

    // The reflected flags are 32-bit words (0 or 1).
    u32 m_IsActive = 0;
    u32 m_UseWaveProjection = 1;
    u32 m_OnlyUnderSea = 0;
    CSceneToySea* m_Sea = nullptr; // counted (SetSea)
    u32 m_NbPointZ = 80;
    GmVec3 m_Gravity{-0.1f, -10.0f, 0.0f};
    GmVec3 m_InitialSpeedDir{0.6f, 0.6f, 0.0f};
    f32 m_fMaxCoefSize = 1.5f;
    f32 m_SpeedCoef = 4.0f;
    f32 m_VarCoef = 2.5f;
    f32 m_SplashCoef = 16.0f;
    u32 m_StemDuration = 4000;
    GmVec3 m_RelativePos{0.0f, 0.0f, 9.0f};
    u32 m_bUseRelativePos2 = 0;
    GmVec3 m_RelativePos2{0.0f, 0.0f, 0.0f};
    f32 m_fStartWidth = 0.25f;
    f32 m_fEndWidth = 6.0f;
    f32 m_TextureSize = 100.0f;
    f32 m_fValTest1 = 0.0f;
    // The member carries red, green and blue; the alpha is kept beside them.
    SMwColor m_StemColor{0.0f, 0.0f, 0.0f};
    f32 m_StemColorAlpha = 1.0f;

private:
    // NbPointZ as a file or a member gives it: false (logged) above the limit.
    static bool AcceptPointCount(u32& count, const char* source);
    void Rebuild();
    void UpdateGap();
    void UpdatePointInterval();
    // Splash phase, texture offset and ring index to 0, a new random phase,
    // every point reset at the last emitter position.
    void ResetRing();
    const GmVec3& EmitterPoint(u32 which) const { return which == 1 ? m_RelativePos2 : m_RelativePos; }

    const void* m_HeightContext = nullptr;
    HeightFunction m_HeightFunction = &CSceneToyStem::GetFlatHeight;
    u32 m_PointInterval = 50;
    f32 m_Gap = 9.0f;
    u32 m_CurrentEmitter = 0; // 0 RelativePos, 1 RelativePos2
    f32 m_SplashPhase = 0;
    f32 m_TextureOffset = 0;
    f32 m_EmitTextureOffset = 0;
    f32 m_EmitSplash = 0;
    f32 m_RandomPhase = 0;
    bool m_OutOfWater = false;
    u32 m_LastEmissionTime = 0;
    GmVec3 m_LastEmitterPos{0, 0, 0};
    CExactArray<SPoint> m_Points;
    u32 m_RingIndex = 0;
    CPlugTree* m_StemTree = nullptr;     // owned by the item's solid
    CPlugVisualGrid* m_Grid = nullptr;   // held by the tree
    CMwCmdFastCall* m_EmitCmd = nullptr; // held by m_Mechs
    CMwNodRef<CPlugShader> m_ArchivedShader;
};
