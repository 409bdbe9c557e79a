// CSceneMobilParticlesFX: a fixed pool of particles drawn as the sprites of
// one sprite visual on the mobil's root tree (dust, sand, exhaust, splashes).
// Each particle is born with a jittered position, direction, speed, rotation
// and four colour keys, moves under a constant force with fluid friction,
// and follows piecewise-linear size and colour curves over its life.
//
// Two ways of use:
// - stand-alone (a file-loaded mobil): the per-frame step emits a burst
//   from the mobil's own location every BirthPeriod ms at SplashStrength,
//   and draws the particles in the mobil's frame;
// - as a component: the owner calls Init, switches stand-alone emission off
//   (SetStandAlone(false)) and calls EmitOne, EmitAlongSegment or EmitBurst
//   with world positions; the mobil steps and draws the particles itself.
//
// Particle i is sprite i of the root tree's sprite visual. The pool and the
// sprites are allocated when the pool is sized (Init, a chunk, the member
// MaxParticleCount), never while running; the pool size is capped at
// MaxParticles. Emission into an empty pool or without the sprite visual
// does nothing, and no sprite is written at or past the visual's count.
//
// Random draws come from the process-wide generator, 17 a particle in the
// order EmitOne documents, whatever the jitter settings (a zero jitter still
// draws), so that sequences do not depend on the settings. Booleans in the
// chunks are 32-bit words.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CMwCmdFastCall;
class CPlugBitmap;
class CPlugShader;
class CPlugShaderApply;
class CPlugVisual;
class CPlugVisualSprite;

class CSceneMobilParticlesFX : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneMobilParticlesFX, 0x0A080000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_MaxParticleCount = ClassId,
        Member_SplashStrength,
        Member_BirthPeriod,
        Member_LifeSpanBase,
        Member_LifeSpanCoef,
        Member_Diam0,
        Member_Diam1,
        Member_DiamTime1,
        Member_Diam2,
        Member_DiamTime2,
        Member_Diam3,
        Member_DiamCoef,
        Member_Col0,
        Member_Col0Alpha,
        Member_Col1,
        Member_Col1Alpha,
        Member_ColTime1,
        Member_Col2,
        Member_Col2Alpha,
        Member_ColTime2,
        Member_Col3,
        Member_Col3Alpha,
        Member_ColHueJitter,
        Member_ColIntensJitter,
        Member_PosJitter,
        Member_SpeedNormBase,
        Member_SpeedDirJitter,
        Member_SpeedNormJitter,
        Member_SpeedNormCoef,
        Member_RotBase,
        Member_RotJitter,
        Member_RotSpeedBase,
        Member_RotSpeedJitter,
        Member_Force,
        Member_FluidFriction,
        Member_PartCountBase,
        Member_PartCountCoef,
        Member_Texture,
    };
    static constexpr u32 MemberCount = 38;
    enum : u32
    {
        Chunk_V0 = ClassId,
        Chunk_V1,
        Chunk_V2,
        Chunk_V3,
        Chunk_V4,
        Chunk_V5,
        Chunk_V6,
    };
    // The largest pool a chunk or the member may ask for; more fails the read
    // (or the set).
    static constexpr u32 MaxParticles = 65536;
    // The scheme of the per-frame step.
    static constexpr u32 UpdateScheme = 26;

    // One particle. End time 0: free.
    struct SParticle
    {
        u32 m_EndTime = 0;
        u32 m_BirthTime = 0;
        GmVec3 m_Velocity{0.f, 0.f, 0.f};
        GmVec3 m_Position{0.f, 0.f, 0.f}; // world
        f32 m_Colors[4][4] = {};          // keys 0 to 3, r g b a
        f32 m_Angle = 0.f;
        f32 m_RotSpeed = 0.f;
        f32 m_SizeFactor = 0.f; // the strength the particle was born with
    };

    CSceneMobilParticlesFX();
    // Frees the pool, then the toy.
    ~CSceneMobilParticlesFX() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Stores the location as the emitter location, clears every sprite and
    // record (Clear), then the toy's entry.
    void OnAddedToScene() override;

    // A sprite visual of count sprites in the render mode on a new root tree
    // (the tree chooses its shader), the texture on that shader when given,
    // the tree's TestBBoxVisibility flag, then ResizeParticles (count, capped).
    void Init(u32 count, CPlugBitmap* texture, u32 renderMode);
    // Init with 64 particles, no texture, render mode Quad.
    void InitDefault();
    // The visual's vertex count set to count, every sprite cleared, then the
    // pool resized. Nothing without the sprite visual or above MaxParticles
    // (answers false then).
    bool SetMaxParticleCount(u32 count);
    // The pool sized to count records (kept up to the new size), every end
    // time 0, next slot 0, the item's collision group None; the sprite visual,
    // when there is one, sized alike. The per-frame step is added to m_Mechs
    // the first time only.
    void ResizeParticles(u32 count);

    // One particle (17 draws), born at `birth`, stepped once at now with dt 0.
    void EmitOne(const GmVec3& position, const GmVec3& direction, f32 strength, u32 birth, u32 now);
    // Emissions every BirthPeriod ms (0 counts as 1) from nextTime while
    // below now, interpolated between A and B; nextTime becomes the first
    // emission time not below now. Nothing when nextTime = now.
    void EmitAlongSegment(u32& nextTime, u32 now, const GmVec3& posA, const GmVec3& posB, const GmVec3& dirA,
                          const GmVec3& dirB, f32 strengthA, f32 strengthB);
    // Groups of PartCountCoef x strength + PartCountBase particles (at most
    // MaxParticles a group), one every step ms from firstTime (now when 0)
    // while below now, the group position stepping from previous to position.
    void EmitBurst(const GmVec3& position, const GmVec3& previous, const GmVec3& direction, f32 strength,
                   u32 step, u32 firstTime);
    // A hue moved by its jitter, brought back once: +1 below 0, -1 above 1
    // (1.25 becomes 0.25, exactly 1 stays 1).
    static f32 WrapHue(f32 hue) { return hue < 0.f ? hue + 1.f : hue > 1.f ? hue - 1.f : hue; }
    // Every sprite cleared and every record freed; the next slot stays.
    void Clear();
    // The per-frame step (scheme 26).
    void Update();

    // The root tree's shader and visual (null without).
    CPlugShader* GetShader() const;
    CPlugVisual* GetVisual() const;
    // The root visual when it is a sprite visual.
    CPlugVisualSprite* GetSpriteVisual() const;
    // The bitmap of the first bitmap apply of the root shader, or null.
    CPlugBitmap* GetTexture() const;
    // Gives the first bitmap apply the bitmap, adding one (with the lighting
    // and blend of a textured effect) when the shader has none; a shared
    // sprite shader is duplicated first. Only a CPlugBitmap (or null).
    void SetTexture(CPlugBitmap* bitmap);

    bool IsStandAlone() const { return m_StandAlone != 0; }
    void SetStandAlone(bool on) { m_StandAlone = on ? 1 : 0; }
    u32 GetParticleCount() const { return m_Particles.GetCount(); }
    const SParticle& GetParticle(u32 index) const { return m_Particles[index]; }
    u32 GetNextSlot() const { return m_NextSlot; }
    u32 GetLastEmissionTime() const { return m_LastEmissionTime; }
    const GmIso4& GetEmitterLocation() const { return m_EmitterLocation; }
    // The per-frame step in m_Mechs (added by the first pool sizing only).
    CMwCmdFastCall* GetUpdateCmd() const { return m_UpdateCmd; }

    // ---- Parameters (the member fields) ----
    u32 m_BirthPeriod = 200;
    u32 m_LifeSpanBase = 1000;
    u32 m_LifeSpanCoef = 2000;
    f32 m_Diam0 = 0.1f;
    f32 m_Diam1 = 0.1f;
    f32 m_Diam2 = 0.1f;
    f32 m_Diam3 = 0.1f;
    f32 m_DiamTime1 = 1.0f;
    f32 m_DiamTime2 = 1.0f;
    f32 m_DiamCoef = 1.0f;
    SMwColor m_Col0{1.0f, 0.8f, 0.3f};
    f32 m_Col0Alpha = 1.0f;
    SMwColor m_Col1{0.5f, 0.3f, 0.1f};
    f32 m_Col1Alpha = 0.f;
    f32 m_ColTime1 = 1.0f;
    SMwColor m_Col2{0.5f, 0.3f, 0.1f};
    f32 m_Col2Alpha = 0.f;
    f32 m_ColTime2 = 1.0f;
    SMwColor m_Col3{0.5f, 0.3f, 0.1f};
    f32 m_Col3Alpha = 0.f;
    f32 m_ColHueJitter = 0.f;
    f32 m_ColIntensJitter = 0.f;
    f32 m_PosJitter = 0.25f;
    f32 m_SpeedNormBase = 10.0f;
    f32 m_SpeedNormCoef = 5.0f;
    f32 m_SpeedDirJitter = 0.5f;
    f32 m_SpeedNormJitter = 0.2f;
    f32 m_RotBase = 0.f;
    f32 m_RotJitter = 0.f;
    f32 m_RotSpeedBase = 0.f;
    f32 m_RotSpeedJitter = 0.f;
    GmVec3 m_Force{0.f, -1.5f, 0.f};
    f32 m_FluidFriction = 0.f;
    u32 m_PartCountBase = 60;
    u32 m_PartCountCoef = 40;
    u32 m_LastEmissionTime = 0;
    u32 m_StandAlone = 1;
    f32 m_StandAloneSplashStrength = 0.f;
    GmIso4 m_EmitterLocation = GmIso4Identity;

private:
    // Step H of one record: whether it lives. The sprite is written only
    // into a sprite visual holding index i.
    // The written position goes to out when it lives.
    bool StepParticle(u32 i, u32 now, f32 dt, const GmIso4* frame, CPlugVisualSprite* visual, GmVec3* out);
    // Writes sprite i as a cleared sprite (when the visual holds it).
    static void ClearSprite(CPlugVisualSprite* visual, u32 i);
    // The free-record search; the index taken.
    u32 TakeSlot();
    // The fields of a chunk of the given version; false when its count is
    // refused.
    void ArchiveFields(CClassicArchive& ar, u32 version);
    // The shader that may be written (a shared sprite shader duplicated
    // first); null when the root shader is not an apply shader.
    CPlugShaderApply* OwnApplyShader();

    CExactArray<SParticle> m_Particles;
    u32 m_NextSlot = 0;
    CMwCmdFastCall* m_UpdateCmd = nullptr; // held by m_Mechs
};
