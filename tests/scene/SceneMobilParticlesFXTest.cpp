// Particle effects: the pool and its sprites, the seeded emission order, the
// curves of the per-frame step, stand-alone bursts and the chunk versions.
#include "scene/toys/SceneMobilParticlesFX.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmColor.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualSprite.h"

#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include "SceneTestUtil.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using CFx = CSceneMobilParticlesFX;

// One sprite as read back from the sprite visual. Its members start at zero, so a sprite that was
// never written reads as size 0.
struct SFxSprite
{
    GmVec3 m_Position;
    f32 m_Size = 0.f;
    f32 m_Colour[4] = {};
    f32 m_Angle = 0.f;
    f32 m_Ratio = 0.f;
};

SFxSprite ReadFxSprite(CFx& fx, u32 index)
{
    SFxSprite s;
    // GetSpriteEx fills every field of the record for the sprite at this index.
    fx.GetSpriteVisual()->GetSpriteEx(index, s.m_Position, s.m_Size, s.m_Colour, s.m_Angle, s.m_Ratio);
    return s;
}

// A uniform draw of the reference generator, as the mobil makes it.
f32 FxDraw(CMwRandom& r, f32 a)
{
    // The result of Next() in [0, 32767] is mapped onto [−a, a]. For example, with a = 0.5, a draw
    // of 0 gives −0.5, 32767 gives +0.5, and 16384 gives about 0.000015.
    return -a + 2.f * a * static_cast<f32>(r.Next()) / 32767.f;
}

class SceneMobilParticlesFXTest : public CSceneFixture
{
protected:
    // The seed makes every emission repeatable. Tests that compare against a local generator seed
    // again just before they emit.
    SceneMobilParticlesFXTest() { GetMwRandom().Seed(777); }

    // A component effect: pool of count, rotated sprites, no stand-alone emission.
    CMwNodRef<CFx> Component(u32 count)
    {
        CMwNodRef<CFx> fx(new CFx);
        // Init builds the pool and a sprite visual with one sprite per record.
        fx->Init(count, nullptr, CPlugVisualSprite::ERenderMode_RotatedQuad);
        fx->SetStandAlone(false);
        return fx;
    }
    u32 LiveCount(const CFx& fx)
    {
        // A record counts as live while its end time is not zero; freed records are set back to 0.
        u32 n = 0;
        for (u32 i = 0; i < fx.GetParticleCount(); ++i)
            n += fx.GetParticle(i).m_EndTime != 0 ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(SceneMobilParticlesFXTest, NewMobilDefaultsAndMembers)
{
    const CMwNodRef<CFx> fx(new CFx);
    EXPECT_EQ(fx->m_BirthPeriod, 200u);
    EXPECT_EQ(fx->m_LifeSpanBase, 1000u);
    EXPECT_EQ(fx->m_LifeSpanCoef, 2000u);
    EXPECT_FLOAT_EQ(fx->m_Diam0, 0.1f);
    EXPECT_FLOAT_EQ(fx->m_DiamTime1, 1.f);
    EXPECT_FLOAT_EQ(fx->m_Col0.g, 0.8f);
    EXPECT_FLOAT_EQ(fx->m_Col0Alpha, 1.f);
    EXPECT_FLOAT_EQ(fx->m_Col3Alpha, 0.f);
    EXPECT_FLOAT_EQ(fx->m_PosJitter, 0.25f);
    EXPECT_EQ(fx->m_Force, (GmVec3{0.f, -1.5f, 0.f}));
    EXPECT_EQ(fx->m_PartCountBase, 60u);
    EXPECT_EQ(fx->m_PartCountCoef, 40u);
    EXPECT_TRUE(fx->IsStandAlone());
    EXPECT_EQ(fx->GetParticleCount(), 0u);

    const CMwClassInfo& info = CFx::s_MwClassInfo;
    // Member ids run on from ClassId, one per member, up to MemberCount.
    ASSERT_EQ(info.GetMemberCount(), CFx::MemberCount);
    for (u32 i = 0; i < CFx::MemberCount; ++i)
        EXPECT_EQ(info.GetMemberTable()[i]->m_MemberId, CFx::ClassId + i);
    EXPECT_STREQ(info.GetMemberTable()[16]->m_Label, "Col2Time1");
    EXPECT_STREQ(info.GetMemberTable()[19]->m_Label, "Col2Time2");
    EXPECT_STREQ(info.GetMemberTable()[37]->m_Name, "Texture");
    // The class info's parent is the toy class, so the toy's members come before these.
    EXPECT_EQ(info.GetParent(), &CSceneToy::s_MwClassInfo);
}

TEST_F(SceneMobilParticlesFXTest, InitBuildsSpritesPoolAndOneUpdate)
{
    const CMwNodRef<CFx> fx = Component(8);
    CPlugVisualSprite* visual = fx->GetSpriteVisual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetVertexCount(), 8u);
    EXPECT_EQ(visual->GetRenderMode(), u32(CPlugVisualSprite::ERenderMode_RotatedQuad));
    // The tree is marked to be culled by its bounding box, which the step keeps around the live
    // particles.
    EXPECT_TRUE(fx->GetTree()->HasFlag(CPlugTree::Flag_TestBBoxVisibility));
    EXPECT_EQ(fx->GetParticleCount(), 8u);
    EXPECT_EQ(fx->m_Mechs.GetCmdCount(), 1u);
    // Resizing again never adds a second step (each particle stepped once a frame).
    fx->ResizeParticles(4);
    u32 count = 4;
    EXPECT_EQ(MemberSet(*fx, CFx::Member_MaxParticleCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(fx->m_Mechs.GetCmdCount(), 1u);
    EXPECT_EQ(visual->GetVertexCount(), 4u) << "the sprites follow the pool";
    EXPECT_EQ(MemberGet<u32>(*fx, CFx::Member_MaxParticleCount), 4u);
    count = CFx::MaxParticles + 1;
    // A count of MaxParticles + 1 is refused and the pool stays at 4.
    EXPECT_NE(MemberSet(*fx, CFx::Member_MaxParticleCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetParticleCount(), 4u);
}

TEST_F(SceneMobilParticlesFXTest, LandingBurstKeepsTheLastParticlesOfAFullPool)
{
    // The motorbike's landing: strength 1 asks for 60 + 40 particles living
    // 1000 + 2000 ms at speed 10 + 5.
    const CMwNodRef<CFx> big = Component(100);
    GetMwRandom().Seed(99);
    big->EmitBurst({1.f, 2.f, 3.f}, {1.f, 2.f, 3.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    const u32 now = GameTime();
    EXPECT_EQ(LiveCount(*big), 100u);
    for (u32 i = 0; i < 100; ++i)
    {
        const CFx::SParticle& p = big->GetParticle(i);
        // Life 1000 + 1 × 2000 = 3000 ms for every particle, all born at the current game time.
        EXPECT_EQ(p.m_EndTime - p.m_BirthTime, 3000u);
        EXPECT_EQ(p.m_BirthTime, now);
        const f32 speed = p.m_Velocity.GetLength();
        // The speed 10 + 1 × 5 = 15 is scaled by the jitter. The test bounds it between 15 × 0.8 =
        // 12 and 15 × 1.2 = 18, with a small tolerance.
        EXPECT_GE(speed, 15.f * 0.8f - 1e-3f);
        EXPECT_LE(speed, 15.f * 1.2f + 1e-3f);
    }

    const CMwNodRef<CFx> small = Component(50);
    // The same seed gives the same 100 draws. Into 50 slots, emission i lands in slot i mod 50, so
    // the later 50 overwrite the first 50 and the next slot wraps to 0.
    GetMwRandom().Seed(99);
    small->EmitBurst({1.f, 2.f, 3.f}, {1.f, 2.f, 3.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    EXPECT_EQ(LiveCount(*small), 50u);
    EXPECT_EQ(small->GetNextSlot(), 0u);
    for (u32 i = 0; i < 50; ++i)
        EXPECT_EQ(small->GetParticle(i).m_Position, big->GetParticle(50 + i).m_Position) << i;
}

TEST_F(SceneMobilParticlesFXTest, FullPoolTakesTheNextSlotInOrder)
{
    const CMwNodRef<CFx> fx = Component(3);
    // A 5000 ms life keeps all three records taken, so the next emissions must overwrite records.
    fx->m_LifeSpanBase = 5000;
    const u32 now = GameTime();
    for (u32 k = 0; k < 3; ++k)
        fx->EmitOne({f32(k), 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f, now, now);
    EXPECT_EQ(fx->GetNextSlot(), 0u);
    // With no jitter, each overwritten x is exactly the position given.
    fx->m_PosJitter = 0.f;
    fx->EmitOne({10.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f, now, now);
    fx->EmitOne({11.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f, now, now);
    EXPECT_FLOAT_EQ(fx->GetParticle(0).m_Position.x, 10.f);
    EXPECT_FLOAT_EQ(fx->GetParticle(1).m_Position.x, 11.f);
    // A full pool takes slot 0, then slot 1, and the next slot moves on to 2.
    EXPECT_EQ(fx->GetNextSlot(), 2u);
    // A freed record is found from the next slot on, wrapping once.
    fx->Clear();
    EXPECT_EQ(fx->GetNextSlot(), 2u) << "Clear leaves the next slot";
    fx->EmitOne({12.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f, now, now);
    EXPECT_FLOAT_EQ(fx->GetParticle(2).m_Position.x, 12.f);
    EXPECT_EQ(fx->GetNextSlot(), 0u);
}

TEST_F(SceneMobilParticlesFXTest, EmitOneDrawsSeventeenTimesInTheStatedOrder)
{
    const CMwNodRef<CFx> fx = Component(4);
    fx->m_PosJitter = 0.5f;
    fx->m_SpeedDirJitter = 0.3f;
    fx->m_SpeedNormJitter = 0.1f;
    fx->m_RotBase = 1.f;
    fx->m_RotJitter = 0.2f;
    fx->m_RotSpeedBase = 2.f;
    fx->m_RotSpeedJitter = 0.4f;
    // A hue jitter of 0 still uses its draws, so the count and order of draws do not depend on the
    // jitter values.
    fx->m_ColHueJitter = 0.f; // still drawn
    GetMwRandom().Seed(4242);
    const u32 now = GameTime();
    const GmVec3 p{1.f, 2.f, 3.f};
    const GmVec3 d{0.f, 0.f, 1.f};
    fx->EmitOne(p, d, 0.5f, now, now);
    fx->EmitOne(p, d, 0.5f, now, now);

    // A local generator with the same seed repeats the draws of each particle in order. Position
    // and direction are each drawn z, then y, then x.
    CMwRandom r(4242);
    for (u32 k = 0; k < 2; ++k)
    {
        GmVec3 pos;
        pos.z = p.z + FxDraw(r, 0.5f);
        pos.y = p.y + FxDraw(r, 0.5f);
        pos.x = p.x + FxDraw(r, 0.5f);
        GmVec3 dir;
        dir.z = d.z + FxDraw(r, 0.3f);
        dir.y = d.y + FxDraw(r, 0.3f);
        dir.x = d.x + FxDraw(r, 0.3f);
        dir.Normalize();
        // Speed is (strength × coef + base) × (1 − jitter + 2 × jitter × draw): with strength 0.5
        // that is 12.5, scaled within [0.9, 1.1].
        const f32 speed =
            (0.5f * 5.f + 10.f) * (1.f - 0.1f + 2.f * 0.1f * static_cast<f32>(r.Next()) / 32767.f);
        const f32 angle = 1.f + FxDraw(r, 0.2f);
        const f32 rotSpeed = 2.f + FxDraw(r, 0.4f);
        for (u32 j = 0; j < 8; ++j)
            r.Next(); // hue and lightness of the four keys
        const CFx::SParticle& got = fx->GetParticle(k);
        EXPECT_EQ(got.m_Position, pos) << k;
        EXPECT_EQ(got.m_Velocity, dir * speed) << k;
        EXPECT_FLOAT_EQ(got.m_Angle, angle) << k;
        EXPECT_FLOAT_EQ(got.m_RotSpeed, rotSpeed) << k;
        EXPECT_FLOAT_EQ(got.m_SizeFactor, 0.5f);
        // Life is 1000 + 0.5 × 2000 = 2000 ms.
        EXPECT_EQ(got.m_EndTime - got.m_BirthTime, 2000u);
    }
    // After two particles, 34 draws have been taken, so the next draw of both generators must
    // match.
    EXPECT_EQ(GetMwRandom().Next(), r.Next()) << "34 draws for two particles";
}

TEST_F(SceneMobilParticlesFXTest, HueWrapsOnceAndLightnessClamps)
{
    struct SCase
    {
        f32 m_In;
        f32 m_Out;
    };
    for (const SCase c : {SCase{1.25f, 0.25f}, SCase{1.f, 1.f}, SCase{-0.25f, 0.75f}, SCase{0.5f, 0.5f}})
        EXPECT_FLOAT_EQ(CFx::WrapHue(c.m_In), c.m_Out) << c.m_In;

    // A full lightness jitter on white stays within [0, 1].
    const CMwNodRef<CFx> fx = Component(32);
    fx->m_Col0 = SMwColor{1.f, 1.f, 1.f};
    // A full lightness jitter on white would leave [0, 1] without clamping; every channel of the
    // first colour key is checked.
    fx->m_ColIntensJitter = 1.f;
    fx->m_ColHueJitter = 1.f;
    const u32 now = GameTime();
    for (u32 k = 0; k < 32; ++k)
        fx->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, now, now);
    for (u32 k = 0; k < 32; ++k)
        for (u32 c = 0; c < 3; ++c)
        {
            EXPECT_GE(fx->GetParticle(k).m_Colors[0][c], 0.f);
            EXPECT_LE(fx->GetParticle(k).m_Colors[0][c], 1.f);
        }
}

TEST_F(SceneMobilParticlesFXTest, StepFollowsTheSizeAndColourCurves)
{
    const CMwNodRef<CFx> fx = Component(1);
    m_Sector->AddMobil(fx.Get(), SceneAt(0, 0, 0));
    fx->m_PosJitter = 0.f;
    fx->m_SpeedDirJitter = 0.f;
    fx->m_SpeedNormJitter = 0.f;
    fx->m_SpeedNormBase = 2.f;
    fx->m_SpeedNormCoef = 0.f;
    fx->m_Force = GmVec3{0.f, 0.f, 0.f};
    fx->m_FluidFriction = 0.5f;
    fx->m_LifeSpanBase = 1000;
    fx->m_LifeSpanCoef = 0;
    fx->m_Diam0 = 1.f;
    fx->m_Diam1 = 3.f;
    // The size curve goes 1 at time 0, 3 at half its life and 5 at the end, all scaled by DiamCoef
    // 2. The alpha goes from 1 to 0 over the first half of its life.
    fx->m_DiamTime1 = 0.5f;
    fx->m_Diam2 = 5.f;
    fx->m_DiamTime2 = 1.f;
    fx->m_DiamCoef = 2.f;
    fx->m_ColTime1 = 0.5f;
    fx->m_Col0 = SMwColor{0.f, 0.f, 0.f};
    fx->m_Col1 = SMwColor{0.f, 0.f, 0.f};
    fx->m_Col0Alpha = 1.f;
    fx->m_Col1Alpha = 0.f;
    const u32 now = GameTime();
    fx->EmitOne({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 1.f, now, now);
    SFxSprite s = ReadFxSprite(*fx, 0);
    // EmitOne steps the new particle once at dt 0, giving size 1 × 2 = 2 and alpha 1.
    EXPECT_FLOAT_EQ(s.m_Size, 1.f * 2.f) << "stepped once at dt 0";
    EXPECT_FLOAT_EQ(s.m_Colour[3], 1.f);

    // Friction takes its share each step whatever dt is: the speed of 2 becomes 1 after the
    // zero-time step.
    EXPECT_FLOAT_EQ(fx->GetParticle(0).m_Velocity.x, 1.f) << "friction is a share a step, dt 0 too";

    for (u32 k = 0; k < 5; ++k)
        Frame(50);
    const f32 f = static_cast<f32>(GameTime() - now) / 1000.f;
    ASSERT_LT(f, 0.5f);
    s = ReadFxSprite(*fx, 0);
    // For f below 0.5 the size is linear between the first two keys. For example, f = 0.25 gives
    // (1 + 1) × 2 = 4.
    EXPECT_FLOAT_EQ(s.m_Size, (1.f + 2.f * f / 0.5f) * 2.f);
    EXPECT_FLOAT_EQ(s.m_Colour[3], 1.f - f / 0.5f);
    // Moved at the old velocity first, then friction, every frame of 50 ms.
    EXPECT_FLOAT_EQ(s.m_Position.x, 0.05f * (1.f + 0.5f + 0.25f + 0.125f + 0.0625f));
    // Each 50 ms frame moves the particle at the old velocity and then halves that velocity. After
    // the five frames, x = 0.05 × 1.9375 and the velocity is 1/32.
    EXPECT_FLOAT_EQ(fx->GetParticle(0).m_Velocity.x, 1.f / 32.f);
    // The box around the one live particle; the tree shown.
    EXPECT_TRUE(fx->GetTree()->IsVisible());
    EXPECT_FLOAT_EQ(fx->GetTree()->GetBBox().m_Center.x, s.m_Position.x);
    // One live particle gives a box centred on it with zero half-size.
    EXPECT_FLOAT_EQ(fx->GetTree()->GetBBox().m_HalfSize.x, 0.f);

    while (GameTime() < now + 1000)
        Frame(100);
    // The frame after the end time frees the record. It sets the sprite size to 0, hides the tree
    // and leaves an empty box: zero centre and negative half-size.
    Frame(10); // past the end: freed and cleared
    s = ReadFxSprite(*fx, 0);
    EXPECT_EQ(s.m_Size, 0.f);
    EXPECT_EQ(fx->GetParticle(0).m_EndTime, 0u);
    EXPECT_FALSE(fx->GetTree()->IsVisible());
    EXPECT_EQ(fx->GetTree()->GetBBox().m_Center, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_LT(fx->GetTree()->GetBBox().m_HalfSize.x, 0.f);
}

TEST_F(SceneMobilParticlesFXTest, ZeroLifeIsNeverDrawnAndAStillFrameKeepsTheBox)
{
    const CMwNodRef<CFx> fx = Component(2);
    m_Sector->AddMobil(fx.Get(), SceneAt(0, 0, 0));
    fx->m_LifeSpanBase = 0;
    fx->m_LifeSpanCoef = 0;
    Frame(10);
    const u32 now = GameTime();
    fx->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, now, now);
    // A zero life gives an end time equal to the birth time, but the record is still taken and
    // shows as live. The next frame draws it with size 0 and does not free it.
    EXPECT_NE(fx->GetParticle(0).m_EndTime, 0u) << "the record stays taken";
    Frame(10);
    EXPECT_EQ(ReadFxSprite(*fx, 0).m_Size, 0.f);
    EXPECT_NE(fx->GetParticle(0).m_EndTime, 0u);

    // A frame whose clock does not move steps nothing and keeps the box.
    const GmBox marked{{7.f, 7.f, 7.f}, {1.f, 1.f, 1.f}};
    fx->GetTree()->SetBBox(marked);
    // With the clock standing still, game time equals the frame start. The step then does nothing,
    // and the box set by hand is kept.
    m_Core->SetTimeSpeed(0.f); // the game clock stands still
    Frame(20);
    ASSERT_EQ(GameTime(), m_Core->GetClock().GetFrameStartTime());
    EXPECT_EQ(fx->GetTree()->GetBBox().m_Center, marked.m_Center);
}

TEST_F(SceneMobilParticlesFXTest, StandAloneFirstBurstAtTheStoredEmitterBornNow)
{
    const CMwNodRef<CFx> fx(new CFx);
    fx->Init(200, nullptr, CPlugVisualSprite::ERenderMode_RotatedQuad);
    m_Sector->AddMobil(fx.Get(), SceneAt(5, 0, 0));
    // Adding the mobil stores its place as the emitter location. Moving the mobil afterwards does
    // not change that stored location until the next emission.
    EXPECT_EQ(fx->GetEmitterLocation().m_Trans, (GmVec3{5.f, 0.f, 0.f}));
    fx->SetLocation(SceneAt(9, 0, 0));
    Frame(300);
    const u32 now = GameTime();
    // SplashStrength 0: one group of 60, invisible (size 0), around the old place.
    EXPECT_EQ(LiveCount(*fx), 60u);
    const f32 dt = static_cast<f32>(now - m_Core->GetClock().GetFrameStartTime()) * 0.001f;
    for (u32 i = 0; i < 60; ++i)
    {
        const CFx::SParticle& p = fx->GetParticle(i);
        EXPECT_EQ(p.m_BirthTime, now);
        // Born within the jitter of the old place, then stepped once.
        EXPECT_LE(std::fabs(p.m_Position.x - dt * p.m_Velocity.x - 5.f), 0.25f + 1e-4f) << i;
        EXPECT_EQ(ReadFxSprite(*fx, i).m_Size, 0.f);
    }
    EXPECT_EQ(fx->GetLastEmissionTime(), now);
    EXPECT_EQ(fx->GetEmitterLocation().m_Trans, (GmVec3{9.f, 0.f, 0.f}));
    // Stand-alone sprites are in the mobil's frame (no time passed since
    // their birth here: the next frame moves them a little).
    Frame(10);
    // Stand-alone sprites are written relative to the mobil, now at x = 9, so particles near x = 5
    // sit near −4.
    EXPECT_LT(ReadFxSprite(*fx, 0).m_Position.x, -3.f);
}

TEST_F(SceneMobilParticlesFXTest, EmissionNeedsAPoolAndASpriteVisual)
{
    const CMwNodRef<CFx> bare(new CFx);
    bare->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    // A pool with no sprite visual does not emit, and the check happens before any draw, so the
    // generator is left untouched.
    bare->ResizeParticles(4); // a pool, no visual
    GetMwRandom().Seed(5);
    bare->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    EXPECT_EQ(LiveCount(*bare), 0u);
    CMwRandom r(5);
    EXPECT_EQ(GetMwRandom().Next(), r.Next()) << "nothing drawn";

    const CMwNodRef<CFx> empty = Component(0);
    empty->EmitBurst({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, 0, 0);
    // With a pool of 0 the burst does nothing, and the count stays 0.
    EXPECT_EQ(empty->GetParticleCount(), 0u);
}

TEST_F(SceneMobilParticlesFXTest, AlongSegmentInterpolatesAndTreatsAZeroPeriodAsOneMs)
{
    const CMwNodRef<CFx> fx = Component(64);
    fx->m_PosJitter = 0.f;
    fx->m_BirthPeriod = 10;
    u32 next = 100;
    // With a 10 ms period, emissions fall at 100, 110, 120 and 130, so 140 is not reached.
    // Position follows time: 110 is 10/40 of the way, giving x = 1.
    fx->EmitAlongSegment(next, 140, {0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, 1.f,
                         1.f);
    EXPECT_EQ(next, 140u);
    EXPECT_EQ(fx->GetNextSlot(), 4u);
    EXPECT_FLOAT_EQ(fx->GetParticle(1).m_Position.x, 1.f);
    EXPECT_EQ(fx->GetParticle(3).m_BirthTime, 130u);
    fx->EmitAlongSegment(next, 140, {0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, 1.f,
                         1.f);
    // The next time is already at the end, so nothing is emitted.
    EXPECT_EQ(fx->GetNextSlot(), 4u) << "nothing when the next time is now";

    fx->m_BirthPeriod = 0;
    next = 150;
    // A period of 0 counts as 1 ms: the times 150 to 154 give five more particles, so the next
    // slot goes from 4 to 9.
    fx->EmitAlongSegment(next, 155, {0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, 1.f,
                         1.f);
    EXPECT_EQ(next, 155u);
    EXPECT_EQ(fx->GetNextSlot(), 9u);
}

TEST_F(SceneMobilParticlesFXTest, TextureTakesOnlyABitmap)
{
    const CMwNodRef<CFx> fx = Component(2);
    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    EXPECT_EQ(MemberSet(*fx, CFx::Member_Texture, bitmap.Get()), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetTexture(), bitmap.Get());
    CMwMemberPath path(1);
    path.SetFromMemberIds({CFx::Member_Texture});
    path.ResetCursor();
    CMwValueHolder out;
    ASSERT_EQ(fx->ParamGet(&path, &out), u32(MwParam_Ok));
    // Reading a node member gives back the node itself.
    EXPECT_EQ(out.m_Value, bitmap.Get()) << "a node member answers the node itself";
    auto* shader = static_cast<CPlugShaderApply*>(fx->GetShader());
    EXPECT_EQ(shader->GetBitmapApplyCount(), 1u);
    u32 src = 0, dst = 0;
    shader->GetBlendFactors(src, dst);
    // The texture is set through an apply shader with one bitmap apply, blending from the source
    // alpha.
    EXPECT_EQ(src, u32(GxBlend_SrcAlpha));
    const CMwNodRef<CPlugShaderApply> other(new CPlugShaderApply);
    // A non-bitmap node is refused, and the bitmap set before stays.
    EXPECT_NE(MemberSet(*fx, CFx::Member_Texture, other.Get()), u32(MwParam_Ok));
    EXPECT_EQ(fx->GetTexture(), bitmap.Get());
}

namespace
{
// One chunk body of a version, written field by field: a count, then the
// fields of that layout with recognisable values (field k holds 100 + k).
std::vector<u8> FxChunkBytes(u32 version, u32 count)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    u32 k = 0;
    // The count is written through u, which does not move k, so field numbers count only the
    // layout's fields.
    const auto u = [&](u32 v) { ar.WriteNat32(&v); };
    const auto r = [&]()
    {
        f32 v = 100.f + static_cast<f32>(k++);
        ar.WriteReal(&v);
    };
    const auto n = [&]()
    {
        u32 v = 100 + k++;
        ar.WriteNat32(&v);
    };
    // A colour key is four reals in a row.
    const auto key = [&]()
    {
        r();
        r();
        r();
        r();
    };
    u(count);
    r(); // Diam0
    r(); // Diam1
    // Versions up to 3 have no timed size keys; they have a skipped whole number and two colour
    // keys.
    if (version <= 3)
    {
        n(); // skipped
        key();
        key();
    }
    else
    {
        r(); // DiamTime1
        r(); // Diam2
        r(); // DiamTime2
        if (version >= 5)
            r(); // Diam3
        if (version >= 6)
            r(); // DiamCoef
        key();
        key();
        // From version 5 on, two more colour keys follow, each with a real before it.
        if (version >= 5)
        {
            r();
            key();
            r();
            key();
        }
    }
    n(); // LifeSpanBase
    n(); // LifeSpanCoef
    // The extra skipped real is in every version except 0 and 6.
    if (version != 0 && version != 6)
        r(); // skipped
    n();     // BirthPeriod
    for (u32 i = 0; i < 5; ++i)
        r();
    n();
    n();
    for (u32 i = 0; i < 4; ++i)
        r();
    if (version >= 2)
    {
        r();
        r();
    }
    u(0); // stand-alone off
    // Only version 3 has the four trailing reals.
    if (version == 3)
        for (u32 i = 0; i < 4; ++i)
            r();
    ar.CloseWrite();
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

void FxReadChunk(CFx& fx, u32 chunk, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    fx.ArchiveChunk(ar, chunk);
    // Nothing may be left unread, so the reader must take exactly the bytes of its version's
    // layout.
    EXPECT_EQ(stream.GetRemaining(), 0u) << std::hex << chunk;
    ar.CloseRead();
}
} // namespace

TEST_F(SceneMobilParticlesFXTest, EveryChunkVersionReadsItsLayout)
{
    // The index of a field in the bytes (field k holds 100 + k).
    struct SExpect
    {
        u32 m_Version;
        u32 m_LifeBase;
        u32 m_Col1Alpha;
        u32 m_FluidFriction;
        u32 m_HueJitter; // 0: not in the layout
        u32 m_RotSpeedBase;
    };
    // Each entry gives the field number expected for each value in that version. For version 0:
    // Diam0 is 0, Diam1 is 1, the skipped field is 2, the keys are 3 to 10, LifeSpanBase is 11,
    // and FluidFriction is 24, the last of the final four reals.
    const SExpect cases[] = {
        {0, 11, 10, 24, 0, 0},  {1, 11, 10, 25, 0, 0},  {2, 11, 10, 25, 26, 0}, {3, 11, 10, 25, 26, 30},
        {4, 13, 12, 27, 28, 0}, {5, 24, 13, 38, 39, 0}, {6, 25, 14, 38, 39, 0},
    };
    for (const SExpect& c : cases)
    {
        const CMwNodRef<CFx> fx = Component(4);
        FxReadChunk(*fx, CFx::ClassId + c.m_Version, FxChunkBytes(c.m_Version, 7));
        EXPECT_EQ(fx->GetParticleCount(), 7u) << c.m_Version;
        // The count in the chunk resizes both the pool and the sprites to 7.
        EXPECT_EQ(fx->GetSpriteVisual()->GetVertexCount(), 7u) << "the sprites follow a chunk's pool";
        EXPECT_EQ(fx->m_LifeSpanBase, 100 + c.m_LifeBase) << c.m_Version;
        EXPECT_FLOAT_EQ(fx->m_Diam0, 100.f) << c.m_Version;
        // Diam2 first appears in version 4, as field 3. Before that it keeps 0.1. DiamCoef is read
        // only by version 6, as field 6.
        EXPECT_FLOAT_EQ(fx->m_Diam2, c.m_Version >= 4 ? 103.f : 0.1f) << c.m_Version;
        EXPECT_FLOAT_EQ(fx->m_Col1Alpha, 100.f + static_cast<f32>(c.m_Col1Alpha)) << c.m_Version;
        EXPECT_FLOAT_EQ(fx->m_FluidFriction, 100.f + static_cast<f32>(c.m_FluidFriction)) << c.m_Version;
        EXPECT_FLOAT_EQ(fx->m_ColHueJitter, c.m_HueJitter ? 100.f + static_cast<f32>(c.m_HueJitter) : 0.f)
            << c.m_Version;
        EXPECT_FLOAT_EQ(fx->m_RotSpeedBase,
                        c.m_RotSpeedBase ? 100.f + static_cast<f32>(c.m_RotSpeedBase) : 0.f)
            << c.m_Version;
        EXPECT_FALSE(fx->IsStandAlone()) << c.m_Version;
        EXPECT_EQ(fx->m_Mechs.GetCmdCount(), 1u);
        EXPECT_FLOAT_EQ(fx->m_DiamCoef, c.m_Version == 6 ? 106.f : 1.f);
    }
}

TEST_F(SceneMobilParticlesFXTest, OnlyTheLastVersionIsWrittenAndAHugeCountFailsTheRead)
{
    const CMwNodRef<CFx> fx = Component(4);
    for (u32 v = 0; v < 6; ++v)
        EXPECT_EQ(fx->GetChunkFlags(CFx::ClassId + v), u32(MwChunk_Read));
    EXPECT_EQ(fx->GetChunkFlags(CFx::ClassId + 6), u32(MwChunk_ReadWrite));

    fx->m_Diam3 = 0.7f;
    fx->m_PartCountCoef = 9;
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    fx->ArchiveChunk(ar, CFx::ClassId + 6);
    ar.CloseWrite();
    const std::vector<u8> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    // The written bytes have the same size as a version-6 body built by hand.
    EXPECT_EQ(bytes.size(), FxChunkBytes(6, 4).size()) << "the layout of the last version";
    const CMwNodRef<CFx> back = Component(1);
    FxReadChunk(*back, CFx::ClassId + 6, bytes);
    EXPECT_EQ(back->GetParticleCount(), 4u);
    EXPECT_FLOAT_EQ(back->m_Diam3, 0.7f);
    EXPECT_EQ(back->m_PartCountCoef, 9u);

    std::vector<u8> huge = FxChunkBytes(6, CFx::MaxParticles + 1);
    const CMwNodRef<CFx> refused = Component(3);
    CClassicBufferMemory in;
    in.Write(huge.data(), static_cast<u32>(huge.size()));
    CClassicArchive reader;
    reader.OpenRead(&in);
    // A count above MaxParticles makes the read throw, and the pool keeps its 3 records.
    EXPECT_THROW(refused->ArchiveChunk(reader, CFx::ClassId + 6), CClassicBufferException);
    reader.CloseRead();
    EXPECT_EQ(refused->GetParticleCount(), 3u);
}

TEST_F(SceneMobilParticlesFXTest, QuadEffectsTextureTheirOwnSpriteShader)
{
    // The built-in sprite shader of Quad sprites, shared by every tree that loads it.
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    {
        std::string native = root.Native() + "/Resource/Media/Shader/Default.ShaderSprite.knv";
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        const CMwNodRef<CPlugShaderSprite> sprite(new CPlugShaderSprite);
        // The default sprite shader is saved at the resource path before the restart, so
        // InitDefault gives each effect a sprite shader.
        ASSERT_TRUE(SaveNodToFile((root.Win() + "Resource\\Media\\Shader\\Default.ShaderSprite.knv").c_str(),
                                  sprite.Get(), nullptr, 8, 0, false));
    }
    engine.Restart();
    const CMwNodRef<CFx> first(new CFx);
    first->InitDefault();
    const CMwNodRef<CFx> second(new CFx);
    second->InitDefault();
    ASSERT_NE(second->GetShader(), nullptr);
    ASSERT_TRUE(second->GetShader()->IsKindOf(CPlugShaderSprite::ClassId));
    // Two effects drawing with one sprite shader.
    second->GetTree()->SetShader(first->GetShader());
    ASSERT_EQ(first->GetShader(), second->GetShader());

    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    first->SetTexture(bitmap.Get());
    EXPECT_EQ(first->GetTexture(), bitmap.Get());
    // Setting the texture gives the first effect a sprite shader of its own. The shared one, still
    // used by the second effect, gets no texture.
    EXPECT_NE(first->GetShader(), second->GetShader());
    EXPECT_TRUE(first->GetShader()->IsKindOf(CPlugShaderSprite::ClassId));
    EXPECT_EQ(second->GetTexture(), nullptr) << "the shared shader is left alone";
}

TEST_F(SceneMobilParticlesFXTest, SpritesAreWrittenOnlyIntoASpriteVisualThatHoldsThem)
{
    const CMwNodRef<CFx> fx = Component(4);
    fx->m_LifeSpanBase = 5000;
    // The visual lost sprites behind the pool's back: the last records have none.
    fx->GetSpriteVisual()->SetVertexCount(2);
    const u32 now = GameTime();
    for (u32 k = 0; k < 4; ++k)
        fx->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, now, now);
    EXPECT_EQ(LiveCount(*fx), 4u);
    EXPECT_EQ(fx->GetSpriteVisual()->GetVertexCount(), 2u);
    m_Sector->AddMobil(fx.Get(), SceneAt(0, 0, 0));
    Frame(10);
    // The step writes only the sprites that exist and does not grow the visual back to 4.
    EXPECT_EQ(fx->GetSpriteVisual()->GetVertexCount(), 2u);

    // A root visual that is no sprite visual takes no sprite and no particle.
    const CMwNodRef<CFx> other(new CFx);
    auto* tree = new CPlugTree;
    const CMwNodRef<CPlugVisualGrid> grid(new CPlugVisualGrid);
    // A 2 × 2 grid has 4 vertices; that must not change.
    grid->Build(2, 2, 1.f, 1.f);
    tree->SetVisual(grid.Get(), nullptr, false);
    other->SetTree(tree);
    // With a root visual that is not a sprite visual, emission takes no record.
    other->ResizeParticles(3);
    other->EmitOne({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 1.f, now, now);
    EXPECT_EQ(LiveCount(*other), 0u);
    EXPECT_EQ(grid->GetVertexCount(), 4u);
}

TEST_F(SceneMobilParticlesFXTest, BurstGroupsStepFromThePreviousPosition)
{
    const CMwNodRef<CFx> fx = Component(8);
    fx->m_PosJitter = 0.f;
    fx->m_PartCountBase = 1;
    fx->m_PartCountCoef = 0;
    while (GameTime() < 400)
        Frame(50);
    const u32 now = GameTime();
    ASSERT_GE(now, 300u);
    // With a 100 ms period starting from now − 300, groups fall at now − 300, now − 200 and now −
    // 100; now itself is not reached. One particle per group gives 3 particles.
    fx->EmitBurst({9.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f, 100, now - 300);
    ASSERT_EQ(fx->GetNextSlot(), 3u) << "a group every 100 ms while below now";
    for (u32 k = 0; k < 3; ++k)
    {
        EXPECT_EQ(fx->GetParticle(k).m_BirthTime, now - 300 + 100 * k) << k;
        // Group k lies 100k/300 of the way from (0, 0, 0) to (9, 0, 0), so x = 3k.
        EXPECT_FLOAT_EQ(fx->GetParticle(k).m_Position.x, 3.f * static_cast<f32>(k)) << k;
    }
}
