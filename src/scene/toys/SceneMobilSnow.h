// CSceneMobilSnow: weather particles around a camera. A fixed number of small
// textured sprites fill the volume in front of the camera that looks at them
// and fall, drift, rise or twinkle by their kind: snow, rain, floating dust,
// falling glyphs, pollen or a dome of stars. The owner sets the mobil up once
// (SetupKind, SetupKindPlain), places it at the identity location and calls
// UpdateAroundCamera every frame: particle positions are world positions
// written into the mobil's own sprite visuals.
//
// Trees: the root tree holds the first group's sprite visual; each further
// group is a child tree of the root with its own visual and shader. Particle j
// is sprite j of the root visual, then of child 0, child 1, ... in order.
//
// The kind table (one row of start values per kind) and the rain speed
// Param1 are process-wide: setting a row member through one mobil changes it
// for every mobil. While the kind names no row (KindNone or above) the update
// does nothing, the row members read 0 and refuse sets, and SetupKind does
// nothing.
//
// Random draws come from the process-wide generator, in the order the update
// documents (a test seeds it to know the positions).
#pragma once

#include "foundation/base/ExactArray.h"
#include "geometry/GmVec3.h"
#include "scene/SceneMobil.h"

#include <span>

class CHmsCamera;
class CPlugBitmap;
class CPlugTree;
class CPlugVisualSprite;

class CSceneMobilSnow : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneMobilSnow, 0x0A070000)
    MW_DECLARE_MEMBERS();

public:
    enum EKind : u32
    {
        Kind_Snow = 0,
        Kind_Rain,
        Kind_Suspension,
        Kind_Kanji,
        Kind_Pollen,
        Kind_Stars,
        KindCount,
        // No kind chosen yet (a new mobil).
        Kind_None = KindCount,
    };
    enum : u32
    {
        Member_Kind = ClassId,
        Member_Intensity,
        Member_FarZ,
        Member_LifeSpan,
        Member_Diam,
        Member_XYRatio,
        Member_WindRotate,
        Member_Param1,
    };

    // (particle index, anchor position, age 0..1, out position, out colour).
    using MotionFunc = void (*)(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);

    struct SKindRow
    {
        f32 m_FarZ;        // depth of the volume; the star dome's radius
        u32 m_LifeSpan;    // ms of one life
        f32 m_Diam;        // sprite size
        f32 m_XYRatio;     // sprite width over height
        bool m_WindRotate; // sprites lean with the wind
        MotionFunc m_Motion;
    };

    struct SParticle
    {
        u32 m_EndTime = 0;                // game ms; 0: never started
        GmVec3 m_Position{0.f, 0.f, 0.f}; // world anchor of the current life
    };

    CSceneMobilSnow();
    // Frees the particle array, then the mobil.
    ~CSceneMobilSnow() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Builds one sprite group per texture (counts[i] sprites each) and one
    // particle record per sprite. Only groups that have both a texture and a
    // count are built. A second set-up replaces the first set of visuals.
    // Nothing for a kind above the last or without a texture.
    void SetupKind(u32 kind, std::span<CPlugBitmap* const> textures, std::span<const u32> counts);
    // One group of count sprites with no texture on its shader.
    void SetupKindPlain(u32 kind, u32 count);

    // Recycles, moves and writes every particle for the camera's view; no
    // allocation. Nothing without a kind or before a set-up.
    void UpdateAroundCamera(CHmsCamera* camera);

    // ---- Motions of the kinds ----
    static void MotionSnowFall(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);
    static void MotionRain(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);
    static void MotionSuspension(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);
    static void MotionPollen(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);
    static void MotionStars(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4]);

    // ---- Process-wide table ----
    // The row of the kind; null for KindNone and above.
    static SKindRow* GetKindRow(u32 kind);
    // The row of this mobil's current kind, or null.
    SKindRow* GetRow() const { return GetKindRow(m_Kind); }
    // The rain speed in units per second.
    static f32& RainSpeed();

    u32 GetKind() const { return m_Kind; }
    // Only stores the kind: visuals, textures and blend stay those of the set-up.
    void SetKind(u32 kind) { m_Kind = kind; }
    f32 GetIntensity() const { return m_Intensity; }
    void SetIntensity(f32 intensity) { m_Intensity = intensity; }
    u32 GetParticleCount() const { return m_Particles.GetCount(); }
    const SParticle& GetParticle(u32 index) const { return m_Particles[index]; }

    // Camera half angle of the volume: tan(pi x 0.2083333) x FarZ is its half height.
    static constexpr f32 HalfAngleTurns = 0.2083333f;

private:
    // Steps 1 to 4 of a set-up: kind, root visual and its shader, sprites.
    // Answers the root tree (not yet the mobil's).
    CPlugTree* BeginSetup(u32 kind, CPlugBitmap* texture, u32 count, bool additive);
    // Step 6: one record per sprite, all unstarted.
    void ResetParticles(u32 count);

    CExactArray<SParticle> m_Particles;
    u32 m_Kind = Kind_None;
    f32 m_Intensity = 1.0f;
};
