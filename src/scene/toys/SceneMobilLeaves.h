// CSceneMobilLeaves: up to LeafMaxCount leaves falling through a box around
// the toy's origin. Each leaf is a textured quad swinging about its own axis
// while it glides down and drifts with the wind; it fades in after its birth
// and near the ground, and goes when it reaches the ground or leaves the
// sphere of MaxDistance around the origin. Leaves are spawned in batches at a
// random period (every RespawnPeriodBase + u(RespawnPeriodRandom) s).
//
// The toy builds its own solid, tree, quad visual and shader (ResetLeaves,
// also run when it enters a scene). The respawn clock starts at 20 s in a new
// toy and ResetLeaves leaves it alone. LeafMaxCount (member or file) is
// capped at MaxLeaves; LeafTexture accepts only a CPlugBitmap. Random draws
// come from the process-wide generator in the documented order.
//
// A leaf between MaxDistance - LeafFadeOutDistance and MaxDistance from the
// origin fades linearly to 0 at MaxDistance.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CPlugBitmap;
class CPlugShaderApply;
class CPlugTree;
class CPlugVisualQuads;

class CSceneMobilLeaves : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneMobilLeaves, 0x0A05E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST_OVERRIDING(CSceneToy, ({0x0A011005, MwChunk_Read}), {ClassId, MwChunk_ReadWrite},
                             {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_LeafZoneWidth = ClassId,
        Member_LeafZoneHeight,
        Member_MaxDistance,
        Member_GroundAltitude,
        Member_LeafFadeInDuration,
        Member_LeafFadeOutDistance,
        Member_RadiusBase,
        Member_RadiusRandom,
        Member_LeafMaxCount,
        Member_LeafTexture,
        Member_ResetLeaves,
        Member_Wind,
        Member_LeafFallingSpeed,
        Member_LeafAlphaSpeedMax,
        Member_LeafBetaSpeedlMax,
        Member_UseWindYDurationBase,
        Member_UseWindYDurationRandom,
        Member_StopUseWindYDuration,
        Member_RespawnPeriodBase,
        Member_RespawnPeriodRandom,
    };
    enum : u32
    {
        Chunk_Leaves = ClassId,
        Chunk_Respawn,
    };
    // The mobil's item-and-solid chunk: read, never written by this class.
    static constexpr u32 MobilSolidChunk = 0x0A011005;
    static constexpr u32 MaxLeaves = 4096;

    struct SLeaf
    {
        GmIso4 m_Placement = GmIso4Identity;
        f32 m_Radius = 0.f;
        f32 m_Age = 0.f;
        f32 m_Alpha = 0.f;
        f32 m_AlphaSpeed = 0.f;
        f32 m_Beta = 0.f;
        f32 m_BetaSpeed = 0.f;
        GmVec3 m_Position{0.f, 0.f, 0.f};
        f32 m_WindYDuration = 0.f;
    };

    CSceneMobilLeaves();
    // Releases the texture, frees the leaves.
    ~CSceneMobilLeaves() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // ResetLeaves, then the toy's entry.
    void OnAddedToScene() override;

    // The solid, tree, visual and shader made (or taken), the texture
    // coordinates and box laid for LeafMaxCount leaves; no leaf.
    void ResetLeaves();
    // Per frame (scheme 22): move, respawn, write the visual.
    void Update();
    // The move of one frame of dt seconds (removal, respawn, motion).
    void Move(f32 dt);
    // The quads from the leaves, then the tree's visibility.
    void WriteVisual();

    // Stores the texture (counted); only a CPlugBitmap or null. False when refused.
    bool SetLeafTexture(CMwNod* texture);
    CPlugBitmap* GetLeafTexture() const { return m_LeafTexture; }
    u32 GetLeafCount() const { return m_Leaves.GetCount(); }
    const SLeaf& GetLeaf(u32 index) const { return m_Leaves[index]; }
    SLeaf& GetLeaf(u32 index) { return m_Leaves[index]; }
    f32 GetRespawnPeriod() const { return m_RespawnPeriod; }
    f32 GetTimeSinceRespawn() const { return m_TimeSinceRespawn; }
    void SetTimeSinceRespawn(f32 seconds) { m_TimeSinceRespawn = seconds; }
    CPlugVisualQuads* GetQuads() const;
    // The alpha of a leaf as the visual shows it.
    f32 LeafAlpha(const SLeaf& leaf) const;

    // ---- Member fields ----
    f32 m_LeafZoneWidth = 10.0f;
    f32 m_LeafZoneHeight = 0.5f;
    f32 m_LeafRadiusBase = 0.05f;
    f32 m_LeafRadiusRandom = 0.03f;
    CPlugBitmap* m_LeafTexture = nullptr; // counted
    u32 m_LeafMaxCount = 10;
    f32 m_LeafFallingSpeed = 1.0f;
    f32 m_LeafAlphaSpeedMax = 4.0f;
    f32 m_LeafBetaSpeedMax = 4.0f;
    f32 m_LeafGroundAltitude = -2.0f;
    f32 m_LeafFadeInDuration = 0.5f;
    f32 m_LeafFadeOutDistance = 0.5f;
    GmVec3 m_Wind{0.f, 0.f, 0.f};
    f32 m_LeafMaxDistance = 10.0f;
    f32 m_UseWindYDurationBase = 20.0f;
    f32 m_UseWindYDurationRandom = 0.f;
    f32 m_StopUseWindYDuration = 1.0f;
    f32 m_RespawnPeriodBase = 20.0f;
    f32 m_RespawnPeriodRandom = 0.f;

private:
    void SpawnLeaf(SLeaf& leaf);
    static void Place(SLeaf& leaf);
    // The tree the toy draws into (null before ResetLeaves).
    CPlugTree* LeafTree() const;

    f32 m_RespawnPeriod = 20.0f;
    f32 m_TimeSinceRespawn = 20.0f;
    CFastBuffer<SLeaf> m_Leaves;
};
