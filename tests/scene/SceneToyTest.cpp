// Toys: their commands run from the scheduler exactly while they are in a
// scene, and a life time takes them out of it (the timed toy by the frame
// timer).
#include "scene/SceneToy.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/SceneToyTimed.h"

#include "SceneTestUtil.h"

namespace
{
// A toy with one command of its own that counts its runs.
class CCountingToy : public CSceneToy
{
public:
    // The command is registered at construction, yet it stays inactive until the toy enters a
    // scene.
    CCountingToy() { m_Mechs.AddFastCall(this, &CCountingToy::Step, EMwScheme_Update); }
    void Step() { ++m_Steps; }
    u32 m_Steps = 0;
};

class SceneToyTest : public CSceneFixture
{
};
} // namespace

TEST_F(SceneToyTest, CommandsRunOnlyWhileInAScene)
{
    CMwNodRef<CCountingToy> toy(new CCountingToy);
    // Before entering any scene the command neither is active nor runs.
    EXPECT_FALSE(toy->m_Mechs.IsActive());
    Frame(10);
    EXPECT_EQ(toy->m_Steps, 0u);

    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    EXPECT_TRUE(toy->m_Mechs.IsActive());
    Frame(10);
    Frame(10);
    EXPECT_EQ(toy->m_Steps, 2u);

    // Leaving deactivates the command but keeps it, so re-entering runs it again without adding it
    // twice.
    m_Sector->RemoveMobil(toy.Get());
    EXPECT_FALSE(toy->m_Mechs.IsActive());
    EXPECT_EQ(toy->m_Mechs.GetCmdCount(), 1u) << "leaving keeps the commands";
    Frame(10);
    EXPECT_EQ(toy->m_Steps, 2u);

    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    Frame(10);
    EXPECT_EQ(toy->m_Steps, 3u);
}

// The toy detaches at the first run of scheme 22 at or past its end; a life
// time of 0 never ends.
TEST_F(SceneToyTest, LifeTimeEndsAtTheFirstUpdateAtOrPastTheEnd)
{
    struct SCase
    {
        u32 m_LifeTime;
        u32 m_FramesStillIn; // 10 ms frames after which the toy is still in
    };
    // The 30 ms toy is still in after 20 ms and leaves at the 30 ms update. The 35 ms toy is still
    // in after 30 ms and leaves at 40 ms. Life 0 stays in for all 50 frames.
    for (const SCase& c : {SCase{0, 50}, SCase{30, 2}, SCase{35, 3}})
    {
        CMwNodRef<CSceneToy> toy(new CSceneToy);
        toy->SetLifeTime(c.m_LifeTime);
        m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
        // Only a finite life time records the start time; life 0 leaves it at 0.
        EXPECT_EQ(toy->GetStartTime(), c.m_LifeTime ? GameTime() : 0u);
        for (u32 i = 0; i < c.m_FramesStillIn; ++i)
        {
            Frame(10);
            ASSERT_EQ(toy->GetScene(), m_Scene.Get()) << c.m_LifeTime << " ms, frame " << i;
        }
        if (c.m_LifeTime == 0)
        {
            m_Sector->RemoveMobil(toy.Get());
            continue;
        }
        // Remaining life is life minus elapsed: 30 - 20 = 10, and 35 - 30 = 5.
        EXPECT_EQ(toy->GetRemainingLifetime(),
                  static_cast<s32>(c.m_LifeTime) - static_cast<s32>(10 * c.m_FramesStillIn));
        Frame(10);
        EXPECT_EQ(toy->GetScene(), nullptr) << c.m_LifeTime << " ms";
        EXPECT_FALSE(m_Scene->HasMobil(toy.Get()));
    }
}

TEST_F(SceneToyTest, EachEntryRestartsTheCountWithOneCheck)
{
    CMwNodRef<CSceneToy> toy(new CSceneToy);
    toy->SetLifeTime(30);
    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    Frame(20);
    m_Sector->RemoveMobil(toy.Get());
    // Time spent outside the scene must not count against the life time.
    Frame(100);
    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(toy->m_Mechs.GetCmdCount(), 1u) << "the check is added once";
    Frame(20);
    // 20 ms into the new entry is short of 30, so the toy stays.
    EXPECT_EQ(toy->GetScene(), m_Scene.Get()) << "counted from the new entry";
    Frame(10);
    EXPECT_EQ(toy->GetScene(), nullptr);
}

TEST_F(SceneToyTest, AToyWhoseSceneHoldsItsLastReferenceDetachesItself)
{
    bool deleted = false;
    struct CWatchedToy : CSceneToy
    {
        bool* m_Deleted = nullptr;
        ~CWatchedToy() override { *m_Deleted = true; }
    };
    auto* toy = new CWatchedToy;
    toy->m_Deleted = &deleted;
    toy->SetLifeTime(10);
    // The raw pointer is handed straight to the scene, so the scene's reference is the only one.
    m_Sector->AddMobil(toy, SceneAt(0, 0, 0));
    EXPECT_EQ(toy->GetRefCount(), 1u) << "only the scene holds it";
    Frame(10);
    // The toy is deleted in the same frame that it leaves.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_Scene->GetMobilCount(), 0u);
    // A second frame must not reach the freed toy.
    Frame(10); // nothing of the toy runs any more
}

TEST_F(SceneToyTest, TimedToyLeavesOnlyStrictlyAfterItsLifeTime)
{
    CMwNodRef<CSceneToyTimed> toy(new CSceneToyTimed);
    // A life time that two 15 ms frames reach exactly, in the toy's own
    // arithmetic (seconds of the frame timer).
    const u32 entry = m_Core->GetTimer().GetElapsedTime();
    // The life time is computed in the same float seconds as the toy's own check. That way two 15
    // ms frames reach it exactly despite rounding.
    toy->m_TimedLifeTime = static_cast<f32>(entry + 30) * 0.001f - static_cast<f32>(entry) * 0.001f;
    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    EXPECT_FLOAT_EQ(toy->m_TimedStartTime, static_cast<f32>(entry) * 0.001f);
    // The timed toy reports the base toy's class id.
    EXPECT_EQ(toy->GetClassId(), CSceneToy::ClassId);
    Frame(15);
    Frame(15);
    EXPECT_EQ(toy->GetScene(), m_Scene.Get()) << "exactly the life time: still in";
    // One more millisecond takes the elapsed time strictly past the life time, and the toy leaves.
    Frame(1);
    EXPECT_EQ(toy->GetScene(), nullptr);

    m_Sector->AddMobil(toy.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(toy->m_Mechs.GetCmdCount(), 1u) << "the check is added once";
    Frame(20);
    EXPECT_EQ(toy->GetScene(), m_Scene.Get()) << "counted from the new entry";
    m_Sector->RemoveMobil(toy.Get());
}

TEST_F(SceneToyTest, AToyReadFromAFileWaitsForItsScene)
{
    CMwNodRef<CCountingToy> toy(new CCountingToy);
    toy->SetIdName("Buoy");
    // A save and load round trip with the counting toy; it comes back as a base toy.
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*toy, "scene_toy");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetClassId(), CSceneToy::ClassId);
    auto* copy = static_cast<CSceneToy*>(loaded.Get());
    // A loaded toy stays inactive until it is put into a scene.
    EXPECT_FALSE(copy->m_Mechs.IsActive());
    EXPECT_EQ(copy->GetMemberCount(), 18u);
    EXPECT_EQ(copy->GetChunkCount(), 13u);
    EXPECT_STREQ(copy->GetMwIdPtr()->GetName().GetText(), "Buoy");
}

TEST_F(SceneToyTest, ChangeTextReLaysOnlyATextVisual)
{
    CMwNodRef<CSceneToy> toy(new CSceneToy);
    // Without a tree there is nothing to lay out, so the call does nothing.
    toy->ChangeText("ignored", GmVec2{1.f, 1.f}); // no solid: nothing

    CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
    font->SetMetrics(32, 24);
    const SPlugGlyph glyph{'a', {}, 0.f, 0.f, 1.f, 1.f, 20};
    font->SetGlyphs(&glyph, 1);
    CMwNodRef<CPlugVisualTextQuaded> text(new CPlugVisualTextQuaded);
    text->SetFont(font.Get());
    auto* tree = new CPlugTree; // the solid owns its tree
    tree->SetVisual(text.Get(), nullptr, false);
    toy->SetTree(tree);
    ASSERT_EQ(toy->GetTree()->GetVisual(), text.Get());
    // Four characters give four quads, even though the font holds a glyph for 'a' only.
    toy->ChangeText("abcd", GmVec2{1.f, 1.f});
    EXPECT_EQ(text->GetQuadCount(), 4u);

    CMwNodRef<CPlugVisualQuads2D> quads(new CPlugVisualQuads2D);
    auto* other = new CPlugTree;
    other->SetVisual(quads.Get(), nullptr, false);
    toy->SetTree(other);
    // A visual that is not a quaded text is left untouched.
    toy->ChangeText("abcdef", GmVec2{1.f, 1.f});
    EXPECT_EQ(quads->GetQuadCount(), 0u);
}
