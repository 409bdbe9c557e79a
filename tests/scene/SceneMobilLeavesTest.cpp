// Falling leaves: the respawn clock, removal and motion of the leaves, the
// quads they write and the toy's members and chunks.
#include "scene/toys/SceneMobilLeaves.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"

#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
using CLeaves = CSceneMobilLeaves;

class SceneMobilLeavesTest : public CSceneFixture
{
protected:
    // Seeding the shared generator makes the leaves drawn by the fill the same on every run, so
    // tests that pick leaf 0 or 3 always get a leaf.
    SceneMobilLeavesTest() : m_Leaves(new CLeaves) { GetMwRandom().Seed(2024); }

    // Entering the sector empties the leaves, so each test sets its members first and then calls
    // this to start from zero leaves.
    void Enter() { m_Sector->AddMobil(m_Leaves.Get(), SceneAt(0, 0, 0)); }

    CMwNodRef<CLeaves> m_Leaves;
};
} // namespace

// The time since respawn starts equal to the 20 s period, so the first frame in which time passes
// fills the pool at once instead of waiting a full period.
TEST_F(SceneMobilLeavesTest, NewToyAndItsMembers)
{
    EXPECT_STREQ(m_Leaves->GetMwIdPtr()->GetName().GetText(), "Leaves");
    EXPECT_EQ(m_Leaves->m_LeafMaxCount, 10u);
    EXPECT_FLOAT_EQ(m_Leaves->m_LeafGroundAltitude, -2.f);
    EXPECT_FLOAT_EQ(m_Leaves->GetRespawnPeriod(), 20.f);
    EXPECT_FLOAT_EQ(m_Leaves->GetTimeSinceRespawn(), 20.f);
    EXPECT_EQ(m_Leaves->m_Mechs.GetCmdCount(), 1u) << "the per-frame step from the start";

    const CMwClassInfo& info = CLeaves::s_MwClassInfo;
    // The member ids run on from ClassId, so member i has the id ClassId + i; a member put in the
    // middle would move the id of every member after it.
    ASSERT_EQ(info.GetMemberCount(), 20u);
    const char* const names[] = {
        "LeafZoneWidth",          "LeafZoneHeight",       "MaxDistance",       "GroundAltitude",
        "LeafFadeInDuration",     "LeafFadeOutDistance",  "RadiusBase",        "RadiusRandom",
        "LeafMaxCount",           "LeafTexture",          "ResetLeaves",       "Wind",
        "LeafFallingSpeed",       "LeafAlphaSpeedMax",    "LeafBetaSpeedlMax", "UseWindYDurationBase",
        "UseWindYDurationRandom", "StopUseWindYDuration", "RespawnPeriodBase", "RespawnPeriodRandom"};
    for (u32 i = 0; i < 20; ++i)
    {
        EXPECT_EQ(info.GetMemberTable()[i]->m_MemberId, CLeaves::ClassId + i);
        EXPECT_STREQ(info.GetMemberTable()[i]->m_Name, names[i]);
    }
    // For three members the label differs from the name, and the test pins each label exactly as
    // stored.
    EXPECT_STREQ(info.GetMemberTable()[3]->m_Label, "GroundAltidue");
    EXPECT_STREQ(info.GetMemberTable()[7]->m_Label, "RadiusRandeom");
    EXPECT_STREQ(info.GetMemberTable()[8]->m_Label, "MaxLeafCount");
    // Wind is a three-part member whose parts are named; only the first and last names are
    // checked.
    const auto* wind = static_cast<const CMwMemberInfoVec3*>(info.GetMemberTable()[11]);
    EXPECT_STREQ(wind->m_ComponentNames[0], "Wx");
    EXPECT_STREQ(wind->m_ComponentNames[2], "Wz");
}

TEST_F(SceneMobilLeavesTest, RefillsEveryRespawnPeriodNeverBeyondTheMaximum)
{
    // The respawn period is set to 0.5 s. With the random part left at its default, the drawn
    // period equals that base.
    m_Leaves->m_RespawnPeriodBase = 0.5f;
    Enter();
    EXPECT_EQ(m_Leaves->GetLeafCount(), 0u) << "entering resets";
    Frame(10);
    EXPECT_EQ(m_Leaves->GetLeafCount(), 10u) << "the first frame with time fills up";
    EXPECT_FLOAT_EQ(m_Leaves->GetRespawnPeriod(), 0.5f);
    // Each leaf is one quad of four vertices: 10 leaves × 4 = 40.
    EXPECT_EQ(m_Leaves->GetQuads()->GetVertexCount(), 40u);
    EXPECT_TRUE(m_Leaves->GetTree()->IsVisible());

    // Two leaves fall through the ground; they come back at the next respawn.
    m_Leaves->GetLeaf(0).m_Position.y = -5.f;
    // Both leaves are put below the ground altitude of -2. The next frame removes them but does
    // not refill until the period has run.
    m_Leaves->GetLeaf(3).m_Position.y = -5.f;
    Frame(10);
    EXPECT_EQ(m_Leaves->GetLeafCount(), 8u);
    // Sixty frames of 10 ms add up to 0.6 s, more than the 0.5 s period, so at least one respawn
    // happens. The loop tracks the highest count seen, which must never go above the maximum of
    // 10.
    u32 most = 0;
    for (u32 k = 0; k < 60; ++k)
    {
        Frame(10);
        most = std::max(most, m_Leaves->GetLeafCount());
    }
    EXPECT_EQ(m_Leaves->GetLeafCount(), 10u);
    EXPECT_EQ(most, 10u);
}

TEST_F(SceneMobilLeavesTest, LeafAtMaxDistanceStaysBeyondGoes)
{
    Enter();
    Frame(10);
    ASSERT_EQ(m_Leaves->GetLeafCount(), 10u);
    m_Leaves->GetLeaf(0).m_Position = GmVec3{0.f, 0.f, 10.f};
    // Move(0) checks the leaves again without moving them. At exactly the maximum distance of 10
    // from the mobil the leaf stays, with alpha 0. At 10.001 it is removed, so removal needs a
    // distance strictly greater than the limit.
    m_Leaves->Move(0.f);
    EXPECT_EQ(m_Leaves->GetLeafCount(), 10u);
    EXPECT_EQ(m_Leaves->LeafAlpha(m_Leaves->GetLeaf(0)), 0.f) << "faded out at the limit";
    m_Leaves->GetLeaf(0).m_Position = GmVec3{0.f, 0.f, 10.001f};
    m_Leaves->Move(0.f);
    EXPECT_EQ(m_Leaves->GetLeafCount(), 9u);
}

TEST_F(SceneMobilLeavesTest, AlphaFadesInNearTheGroundAndAtTheRim)
{
    CLeaves::SLeaf leaf;
    leaf.m_Position = GmVec3{0.f, 0.f, 0.f};
    leaf.m_Age = 0.25f;
    // With the default fade-in, a leaf of age 0.25 has half alpha.
    EXPECT_FLOAT_EQ(m_Leaves->LeafAlpha(leaf), 0.5f);
    m_Leaves->m_LeafFadeInDuration = 0.f;
    leaf.m_Age = 0.f;
    // A fade-in duration of 0 must not hold the leaf at alpha 0 at age 0; it is opaque at once.
    EXPECT_FLOAT_EQ(m_Leaves->LeafAlpha(leaf), 1.f) << "no fade-in: opaque from birth";
    leaf.m_Position.y = -1.75f; // a quarter of the way out of the ground band
    // The ground is at -2, so y = -1.75 is 0.25 above it and gives 0.5. A point below the ground,
    // y = -2.5, gives 0.
    EXPECT_FLOAT_EQ(m_Leaves->LeafAlpha(leaf), 0.5f);
    leaf.m_Position.y = -2.5f;
    EXPECT_EQ(m_Leaves->LeafAlpha(leaf), 0.f);
    leaf.m_Position = GmVec3{9.75f, 0.f, 0.f};
    // At x = 9.75 the leaf is 0.25 inside the distance limit of 10 and also gets 0.5, the same as
    // near the ground.
    EXPECT_FLOAT_EQ(m_Leaves->LeafAlpha(leaf), 0.5f);
}

TEST_F(SceneMobilLeavesTest, QuadCornersAndNormalFollowThePlacement)
{
    m_Leaves->m_LeafMaxCount = 1;
    // With no swing speed and no fade-in, the placement set below stays fixed and the colour alpha
    // is exactly 1.
    m_Leaves->m_LeafAlphaSpeedMax = 0.f;
    m_Leaves->m_LeafFadeInDuration = 0.f;
    Enter();
    Frame(10);
    ASSERT_EQ(m_Leaves->GetLeafCount(), 1u);
    CLeaves::SLeaf& leaf = m_Leaves->GetLeaf(0);
    leaf.m_Beta = 0.f;
    leaf.m_Position = GmVec3{1.f, 0.f, 0.f};
    m_Leaves->Move(0.f); // placement again: alpha 0, beta 0
    m_Leaves->WriteVisual();
    const f32 r = leaf.m_Radius;
    const CPlugVertex* v = m_Leaves->GetQuads()->GetVertices();
    // c0 = (0, -1, 0), c2 = (1, 0, 0), c1 = c2 x c0 = (0, 0, -1).
    EXPECT_EQ(v[0].m_Position, (GmVec3{1.f, -r, r}));
    EXPECT_EQ(v[1].m_Position, (GmVec3{1.f, r, r}));
    EXPECT_EQ(v[2].m_Position, (GmVec3{1.f, -r, -r}));
    EXPECT_EQ(v[3].m_Position, (GmVec3{1.f, r, -r}));
    EXPECT_EQ(v[2].m_Normal, (GmVec3{-1.f, 0.f, 0.f}));
    EXPECT_EQ(v[3].m_Color[3], 1.f);
}

TEST_F(SceneMobilLeavesTest, MoveFallsDriftsAndWrapsTheSwing)
{
    m_Leaves->m_LeafMaxCount = 3;
    m_Leaves->m_Wind = GmVec3{1.f, 2.f, 0.f};
    Enter();
    Frame(10);
    ASSERT_EQ(m_Leaves->GetLeafCount(), 3u);
    CLeaves::SLeaf& leaf = m_Leaves->GetLeaf(0);
    leaf.m_Alpha = 0.f;
    leaf.m_Beta = 0.f;
    leaf.m_AlphaSpeed = 0.f;
    leaf.m_Position = GmVec3{0.f, 0.f, 0.f};
    // Move(0) applies the zeroed angles before the timed step.
    m_Leaves->Move(0.f);
    // After 0.5 s with wind (1, 2, 0), x = 0.5 × 1 = 0.5 and y = 0.5 × (2 − 1) = 0.5.
    m_Leaves->Move(0.5f);
    // k = 1, c = (0, -1, 0): x drifts with the wind, y falls 1 and rises by the wind.
    EXPECT_FLOAT_EQ(leaf.m_Position.x, 0.5f);
    EXPECT_FLOAT_EQ(leaf.m_Position.y, 0.5f * (2.f - 1.f));

    // A huge swing speed from a file wraps in one step; a non-finite one stays.
    m_Leaves->GetLeaf(1).m_AlphaSpeed = 1e30f;
    m_Leaves->GetLeaf(2).m_AlphaSpeed = std::numeric_limits<f32>::infinity();
    m_Leaves->Move(0.01f);
    // A swing speed of 1e30 × 0.01 s brings the angle back into [−π, π] in that same step. An
    // infinite speed leaves the angle infinite.
    EXPECT_LE(std::fabs(m_Leaves->GetLeaf(1).m_Alpha), 3.1415927f);
    EXPECT_TRUE(std::isinf(m_Leaves->GetLeaf(2).m_Alpha));
}

TEST_F(SceneMobilLeavesTest, ResetLeavesKeepsTheRespawnClock)
{
    Enter();
    Frame(10);
    // The clock is set to 5 s, well short of the 20 s period, so the later frame cannot cause a
    // refill.
    m_Leaves->SetTimeSinceRespawn(5.f);
    // ResetLeaves empties the leaves and hides the tree but keeps the clock. After 5 s + 10 ms the
    // leaves still wait for their period.
    m_Leaves->ResetLeaves();
    EXPECT_EQ(m_Leaves->GetLeafCount(), 0u);
    EXPECT_FLOAT_EQ(m_Leaves->GetTimeSinceRespawn(), 5.f);
    EXPECT_FALSE(m_Leaves->GetTree()->IsVisible());
    Frame(10);
    EXPECT_EQ(m_Leaves->GetLeafCount(), 0u) << "waits for the rest of its period";
}

TEST_F(SceneMobilLeavesTest, MaxCountIsCappedAndTextureMustBeABitmap)
{
    Enter();
    u32 count = 100000;
    // The set call reports success even though 100000 is too large; the stored value is capped at
    // MaxLeaves.
    EXPECT_EQ(MemberSet(*m_Leaves, CLeaves::Member_LeafMaxCount, &count), u32(MwParam_Ok));
    EXPECT_EQ(m_Leaves->m_LeafMaxCount, CLeaves::MaxLeaves);
    EXPECT_EQ(m_Leaves->GetQuads()->GetTexCoordSetCount(), 1u);

    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    EXPECT_EQ(MemberSet(*m_Leaves, CLeaves::Member_LeafTexture, bitmap.Get()), u32(MwParam_Ok));
    const CMwNodRef<CPlugShaderApply> other(new CPlugShaderApply);
    // A node that is not a bitmap is refused, and the bitmap set before stays in place.
    EXPECT_NE(MemberSet(*m_Leaves, CLeaves::Member_LeafTexture, other.Get()), u32(MwParam_Ok));
    EXPECT_EQ(m_Leaves->GetLeafTexture(), bitmap.Get());
    // After the reset, the tree's shader has one bitmap apply.
    m_Leaves->ResetLeaves();
    auto* shader = static_cast<CPlugShaderApply*>(m_Leaves->GetTree()->GetShader());
    ASSERT_EQ(shader->GetBitmapApplyCount(), 1u);
}

TEST_F(SceneMobilLeavesTest, ChunksRoundTripAndTheItemChunkIsOnlyRead)
{
    // The item chunk can only be read. The class's own two chunks can be read and written.
    EXPECT_EQ(m_Leaves->GetChunkFlags(CLeaves::MobilSolidChunk), u32(MwChunk_Read));
    EXPECT_EQ(m_Leaves->GetChunkFlags(CLeaves::ClassId), u32(MwChunk_ReadWrite));
    EXPECT_EQ(m_Leaves->GetChunkFlags(CLeaves::ClassId + 1), u32(MwChunk_ReadWrite));
    m_Leaves->m_LeafZoneWidth = 3.f;
    m_Leaves->m_LeafMaxCount = 7;
    m_Leaves->m_Wind = GmVec3{1.f, 2.f, 3.f};
    m_Leaves->m_StopUseWindYDuration = 4.f;
    m_Leaves->m_RespawnPeriodRandom = 6.f;
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    m_Leaves->ArchiveChunk(ar, CLeaves::ClassId);
    m_Leaves->ArchiveChunk(ar, CLeaves::ClassId + 1);
    ar.CloseWrite();
    // The two chunks together take 4 × (18 + 2) = 80 bytes. The texture takes no bytes because
    // this archive stores no node reference.
    EXPECT_EQ(stream.GetSize(), 4u * (18 + 2)) << "the plain archive stores no node reference";

    const CMwNodRef<CLeaves> back(new CLeaves);
    CClassicArchive reader;
    reader.OpenRead(&stream);
    // The chunks are read back in the order they were written; each one takes up where the
    // previous one stopped.
    back->ArchiveChunk(reader, CLeaves::ClassId);
    back->ArchiveChunk(reader, CLeaves::ClassId + 1);
    reader.CloseRead();
    EXPECT_FLOAT_EQ(back->m_LeafZoneWidth, 3.f);
    EXPECT_EQ(back->m_LeafMaxCount, 7u);
    EXPECT_EQ(back->m_Wind, (GmVec3{1.f, 2.f, 3.f}));
    EXPECT_FLOAT_EQ(back->m_StopUseWindYDuration, 4.f);
    EXPECT_FLOAT_EQ(back->m_RespawnPeriodRandom, 6.f);
}

TEST_F(SceneMobilLeavesTest, AFileTextureOfAnotherClassIsLetGo)
{
    CSystemEngine engine;
    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    m_Leaves->SetLeafTexture(bitmap.Get());
    CClassicBufferMemory saved;
    // The mobil and its texture are saved as text while keeping the file id, so the texture's node
    // can be found and changed in the text below.
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&saved, m_Leaves.Get(),
                                                               CSystemNodArchive::Option_Text));
    // The texture's node made an apply shader (with no chunk of its own).
    std::string text(reinterpret_cast<const char*>(saved.GetData()), saved.GetSize());
    const size_t from = text.find("9011000\r\n");
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find("facade01\r\n", from);
    ASSERT_NE(to, std::string::npos);
    // The span from the first marker through the end of the marker line "facade01\r\n" (10
    // characters, hence to + 10) is replaced by another first line followed by the same marker.
    text.replace(from, to + 10 - from, "9026000\r\nfacade01\r\n");

    CClassicBufferMemory stream;
    stream.Write(text.data(), static_cast<u32>(text.size()));
    CMwNod* out = nullptr;
    {
        // The loader lives in its own scope, so it is gone before the memory file id is removed.
        CSystemNodArchive loader(&engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(CLeaves::ClassId);
        ASSERT_TRUE(loader.LoadFromMemory(&stream, out));
    }
    engine.RemoveMemoryFid(&stream);
    ASSERT_NE(out, nullptr);
    // The holder keeps the loaded node alive to the end of the test and releases it there.
    const CMwNodRef<CMwNod> held(out);
    ASSERT_TRUE(out->IsKindOf(CLeaves::ClassId));
    auto* loaded = static_cast<CLeaves*>(out);
    // The texture node of the other class is dropped. The fields after it still read with the
    // values saved, which are 10 and 20.
    EXPECT_EQ(loaded->GetLeafTexture(), nullptr);
    EXPECT_EQ(loaded->m_LeafMaxCount, 10u) << "the fields after it read as written";
    EXPECT_FLOAT_EQ(loaded->m_RespawnPeriodBase, 20.f);
}
