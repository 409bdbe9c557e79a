// The subway toy: its five texts, the children kept or made again by count,
// the text visuals refilled in place and faded towards the line's ends, the
// random cloud in its draw order, the cube files by index with the box as
// fallback, the ride along the path (strict period wrap, standing still past
// the first segment), the default path, the chunks, the sound start.
#include "scene/toys/SceneToySubway.h"

#include "../foundation/MwMemberTestUtil.h"
#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "anim/FuncKeysPath.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwRandom.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/ScenePath.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Subway = CSceneToySubway;

// A font that records what it lays out: a text visual (whose quads all
// collapse without glyphs) or two quads side by side from x = -2 to 0.
class CSubwayTestFont : public CPlugFont
{
public:
    // Quaded picks the text-visual path; width only sizes the two quads of the other path.
    explicit CSubwayTestFont(bool quaded, f32 width = 1.f) : m_Quaded(quaded), m_Width(width) {}
    // Logs the first count characters of every call, so tests can count how many lines the subway
    // laid out and which text each one got.
    void FillTextVisual(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                        const f32 (&color)[4], bool) override
    {
        m_Texts.emplace_back(text, count);
        if (m_Quaded)
        {
            CMwNodRef<CPlugVisualTextQuaded> visual(new CPlugVisualTextQuaded);
            visual->SetText(count, text, size, color);
            tree->SetVisual(visual.Get(), nullptr, false);
            return;
        }
        // Quads centred at -1.5w and -0.5w, each w wide, span x = -2w to 0. With w = 1 their
        // vertices lie at -2, -1 and 0, and two quads of four vertices give the eight that the
        // fade test reads.
        CMwNodRef<CPlugVisualQuads2D> quads(new CPlugVisualQuads2D);
        quads->SetQuadCount(2);
        quads->SetQuadCentered(-1.5f * m_Width, 0.f, m_Width, 1.f, color, 0);
        quads->SetQuadCentered(-0.5f * m_Width, 0.f, m_Width, 1.f, color, 4);
        tree->SetVisual(quads.Get(), nullptr, false);
    }
    // Left empty: only FillTextVisual calls are observed and logged.
    void FillTextTree(CPlugTree*, u32, const char*, const GmVec2&, const f32 (&)[4], bool) override {}

    bool m_Quaded;
    f32 m_Width;
    std::vector<std::string> m_Texts;
};

class CSubwayTest : public CSceneFixture
{
protected:
    // Every test starts with a quaded font already set, so Rebuild can lay out text without any
    // loaded font.
    CSubwayTest() : m_Font(new CSubwayTestFont(true)), m_Subway(new Subway)
    {
        m_Subway->SetFont(m_Font.Get());
    }
    ~CSubwayTest() override
    {
        // Only a subway that a test put into the sector is detached, because several tests never
        // add it.
        if (m_Subway->GetScene())
            m_Subway->Detach();
    }
    CPlugTree* Child(u32 i) const { return m_Subway->GetTree()->GetChild(i); }
    // Runs frames of 50 ms; the frame time in seconds.
    f32 Frames(u32 count)
    {
        // Each step is a fixed 50 ms frame. The returned frame time is the dt that the position
        // and phase expectations are multiplied by.
        for (u32 i = 0; i < count; ++i)
            Frame(50);
        return m_Core->GetTimer().GetFrameSeconds();
    }

    CMwNodRef<CSubwayTestFont> m_Font;
    CMwNodRef<Subway> m_Subway;
};

TEST_F(CSubwayTest, DefaultsTextsMembersAndChunks)
{
    const char* texts[] = {
        "0 -1 www  im hip wm weh@com hdhghh",
        "m_Mechs.AddFastCall(this,(CallMethod) &CSceneToySubway::Behave,EMwScheme_Update);",
        "typedef interface IAudioMediaStream IAudioMediaStream;",
        "void __RPC_USER MIDL_user_free( void __RPC_FAR * ); ",
        "/* [in] */ const WAVEFORMATEX __RPC_FAR *lpWaveFormat);"};
    // The five default lines are checked verbatim; the line children take their texts from them in
    // turn.
    ASSERT_EQ(m_Subway->GetTextLines().GetCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_STREQ(m_Subway->GetTextLines()[i].GetText(), texts[i]);
    EXPECT_EQ(m_Subway->GetMemberCount(), 42u);
    EXPECT_EQ(m_Subway->GetChunkCount(), 16u);
    EXPECT_EQ(m_Subway->GetChunkFlags(0x0A011005), 0u);
    EXPECT_EQ(m_Subway->GetChunkFlags(0x0A05F001), 3u);
    EXPECT_EQ(m_Subway->GetChunkId(13), 0x0A05F000u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(Subway::Member_UseCubeFiles)->m_Label, "m_UseCubeFiles");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(Subway::Member_CreateDefaultPathFromCurrentLocation)->m_Label,
                 "CreateDefault");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(Subway::Member_SubwayPeriod)->m_Label, "Period");
    EXPECT_NE(m_Subway->GetTree(), nullptr);
    // These defaults give 10 + 3 = 13 children on the first Rebuild.
    EXPECT_EQ(m_Subway->m_WantedLineCount, 10u);
    EXPECT_EQ(m_Subway->m_WantedCubeCount, 3u);
}

TEST_F(CSubwayTest, ChildrenAreMadeAgainOnlyWhenTheirNumberChanges)
{
    // Lines come first, then cubes: 10 line children and 3 cube children. The font is called once
    // per line, and line i takes text i mod 5.
    m_Subway->Rebuild();
    ASSERT_EQ(m_Subway->GetTree()->GetChildCount(), 13u);
    ASSERT_EQ(m_Font->m_Texts.size(), 10u);
    EXPECT_EQ(m_Font->m_Texts[7], m_Subway->GetTextLines()[2].GetText()); // 7 mod 5
    const CPlugVisual* kept = Child(3)->GetVisual();
    // Same number: the text visuals are refilled in place.
    const f32 size = 0.75f;
    // Setting a member rebuilds at once; with the counts unchanged the font is not called again.
    MemberSet(*m_Subway, Subway::Member_CubeSize, &size);
    EXPECT_EQ(m_Font->m_Texts.size(), 10u);
    EXPECT_EQ(Child(3)->GetVisual(), kept);
    // 13 children for 4 + 3 wanted: all made again.
    const u32 four = 4;
    // The counts changed, so every child is made again: 4 lines plus 3 cubes give 7 children, and
    // 4 new font calls bring the log from 10 to 14.
    MemberSet(*m_Subway, Subway::Member_LineCount, &four);
    EXPECT_EQ(m_Subway->GetTree()->GetChildCount(), 7u);
    EXPECT_EQ(m_Font->m_Texts.size(), 14u);
    EXPECT_EQ(MemberGet<u32>(*m_Subway, Subway::Member_LineCount), 4u);
    EXPECT_EQ(MemberGet<u32>(*m_Subway, Subway::Member_CubeCount), 3u);
    // Line phases spread over the turn; the cubes share one box visual.
    EXPECT_FLOAT_EQ(m_Subway->GetLines()[1].PhaseX, 6.2831855f / 4.f);
    EXPECT_FLOAT_EQ(m_Subway->GetLines()[1].PhaseY, 6.2831855f / 4.f + 3.1415927f / 3.f);
    // Children 4 to 6 are the three cubes after four lines. Cube j gets Angle = 2π·j/3, so cube 2
    // is at 4π/3.
    EXPECT_EQ(Child(4)->GetVisual(), Child(6)->GetVisual());
    EXPECT_FLOAT_EQ(m_Subway->GetCubes()[2].Angle, 6.2831855f * 2.f / 3.f);
    // Counts are capped.
    const u32 many = 100000;
    MemberSet(*m_Subway, Subway::Member_CubeCount, &many);
    // 100000 is clamped to MaxCount rather than rejected.
    EXPECT_EQ(m_Subway->m_WantedCubeCount, Subway::MaxCount);
}

TEST_F(CSubwayTest, LinesFadeFromTheirMiddleAndAZeroWidthLineKeepsItsColour)
{
    // Quads of no width: full colour.
    CMwNodRef<CSubwayTestFont> flat(new CSubwayTestFont(false, 0.f));
    // With a zero width both quads collapse, and the fade keeps full colour instead of dividing by
    // the line's extent.
    m_Subway->SetFont(flat.Get());
    m_Subway->Rebuild();
    const CPlugVisual* narrow = Child(0)->GetVisual();
    ASSERT_NE(narrow, nullptr);
    EXPECT_TRUE(narrow->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_TRUE(narrow->HasFlag(CPlugVisual::Flag_UseColorVertex));
    const CPlugVertex2D& v = static_cast<const CPlugVisual2D*>(narrow)->GetVertex2D(0);
    // Channels 1 and 2 are read to show full colour survives a zero extent.
    EXPECT_EQ(v.m_Color[1], 1.f);
    EXPECT_EQ(v.m_Color[2], 1.f);

    CMwNodRef<CSubwayTestFont> quads(new CSubwayTestFont(false));
    CMwNodRef<Subway> subway(new Subway);
    subway->SetFont(quads.Get());
    // No cubes, so the only child is the single line under test.
    subway->m_WantedCubeCount = 0;
    subway->Rebuild();
    const auto* visual = static_cast<const CPlugVisual2D*>(subway->GetTree()->GetChild(0)->GetVisual());
    // Two quads of four vertices each.
    ASSERT_EQ(visual->GetVertexCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
    {
        const CPlugVertex2D& vertex = visual->GetVertex2D(i);
        // The fade is 1 - |x - mid| over a line from -2 to 0 with middle -1. Vertices at -2 and 0
        // get 0 and those at -1 get 1. Channel 0 stays 0 and alpha stays 1.
        const f32 expected = 1.f - std::fabs(vertex.m_Position.x + 1.f);
        EXPECT_FLOAT_EQ(vertex.m_Color[1], expected) << i;
        EXPECT_EQ(vertex.m_Color[0], 0.f);
        EXPECT_EQ(vertex.m_Color[3], 1.f);
    }
}

TEST_F(CSubwayTest, CloudPointsAndAxesAreDrawnInTheirOrder)
{
    m_Subway->m_WantedLineCount = 1;
    m_Subway->m_WantedCubeCount = 1;
    // The global generator and a local copy share seed 77, so the copy replays exactly the numbers
    // Rebuild draws.
    GetMwRandom().Seed(77);
    CMwRandom copy(77);
    m_Subway->Rebuild();
    // Each draw is divided by 32767 to form the expected factors.
    const auto r = [&] { return static_cast<f32>(copy.Next()) / 32767.f; };
    f32 r1 = r(), r2 = r(), r3 = r();
    // The line's position is drawn first, and its first draw lands in z: x = -15 + 30·r3 spans
    // ±15, y spans ±1 and z spans ±3.
    EXPECT_EQ(Child(0)->GetLocation().m_Trans, (GmVec3{-15.f + 30.f * r3, -1.f + 2.f * r2, -3.f + 6.f * r1}));
    r1 = r(), r2 = r(), r3 = r();
    // Next come three draws for the cube's axis, also reversed (r3 is x). The direction is mapped
    // to [-1,1], normalised and turned into a matrix.
    GmVec3 d{2.f * r3 - 1.f, 2.f * r2 - 1.f, 2.f * r1 - 1.f};
    d.Normalize();
    GmMat3 axis;
    axis.SetFromDir(d, false);
    EXPECT_TRUE(m_Subway->GetCubes()[0].Axis.IsNear(axis));
    r1 = r(), r2 = r(), r3 = r();
    // The cube's own position is drawn last, from the same box as the line's.
    EXPECT_EQ(Child(1)->GetLocation().m_Trans, (GmVec3{-15.f + 30.f * r3, -1.f + 2.f * r2, -3.f + 6.f * r1}));
}

TEST_F(CSubwayTest, RootRotationWaitsForTheNextRebuild)
{
    m_Subway->Rebuild();
    const u32 yes = 1, no = 0;
    // Setting the flag alone leaves the root tree without a location until the next Rebuild.
    MemberSet(*m_Subway, Subway::Member_IsRootRotated, &yes);
    EXPECT_FALSE(m_Subway->GetTree()->UsesLocation());
    m_Subway->Rebuild();
    EXPECT_TRUE(m_Subway->GetTree()->UsesLocation());
    GmMat3 quarter;
    quarter.SetIdentity();
    // Rebuild turns the root a quarter turn about Y.
    quarter.RotateY(3.1415927f / 2.f);
    EXPECT_TRUE(m_Subway->GetTree()->GetLocation().m_Rot.IsNear(quarter));
    MemberSet(*m_Subway, Subway::Member_IsRootRotated, &no);
    m_Subway->Rebuild();
    // Clearing the flag and rebuilding keeps the rotation already set.
    EXPECT_TRUE(m_Subway->GetTree()->GetLocation().m_Rot.IsNear(quarter)); // not turned back
}

TEST_F(CSubwayTest, CubeFilesByIndexWithTheBoxForAMissingOne)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    // File index 2 is left out on purpose; the engine restart and search folder let the solids be
    // found by name.
    for (const u32 k : {0u, 1u, 3u, 4u})
    {
        CMwNodRef<CPlugSolid> solid(NewSphereSolid(0.5f));
        ASSERT_TRUE(SaveNodToFile(engine.Path(std::string("Media\\Solid\\") + Subway::CubeFiles[k]).c_str(),
                                  solid.Get(), nullptr, 8, 0, false));
    }
    engine.Restart();
    CPlugSolid::AddSearchFolder(*engine);
    m_Subway->m_WantedLineCount = 0;
    m_Subway->m_WantedCubeCount = 8;
    const u32 yes = 1;
    // Setting the member rebuilds without an explicit Rebuild. With no lines, the eight children
    // are all cubes.
    MemberSet(*m_Subway, Subway::Member_UseCubeFiles, &yes);
    ASSERT_EQ(m_Subway->GetTree()->GetChildCount(), 8u);
    for (u32 j = 0; j < 8; ++j)
    {
        // Cube j takes file j mod 5, so cubes 2 and 7 hit the missing file. They carry the box
        // visual themselves, while the others hold the loaded solid's tree as one child.
        const bool box = j % 5 == 2;
        EXPECT_EQ(Child(j)->GetChildCount(), box ? 0u : 1u) << j;
        EXPECT_EQ(Child(j)->GetVisual() != nullptr, box) << j;
    }
}

TEST_F(CSubwayTest, RidesThePathThenStandsAndWrapsStrictlyAfterThePeriod)
{
    m_Subway->Rebuild();
    // Entering the scene without a path builds the default one from the entry point x = 10.
    m_Sector->AddMobil(m_Subway.Get(), SceneAt(10, 0, 0)); // makes the default path
    CScenePath* path = m_Subway->GetPath();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetSegmentCount(), 1u);
    const CFuncKeysPath* keys = path->GetSegment(0);
    ASSERT_EQ(keys->GetKeyCount(), 4u);
    const f32 times[] = {0.f, 4.f, 6.f, 10.f};
    // The keys ride 85 units out by t = 4, stand still until t = 6, then ride 85 more by t = 10.
    // The path length equals the last key time.
    const f32 xs[] = {10.f, 95.f, 95.f, 180.f};
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(keys->GetXs()[k], times[k]);
        GmVec3 p;
        u32 hint = k;
        keys->GetPosition(times[k], p, hint);
        EXPECT_NEAR(p.x, xs[k], 1e-3f) << k;
    }
    EXPECT_FLOAT_EQ(path->GetLength(), 10.f);

    const f32 dt = Frames(2);
    // After two frames the position is 2·dt, so the position advances by dt each frame.
    EXPECT_FLOAT_EQ(m_Subway->GetPathPosition(), 2.f * dt);
    EXPECT_GT(m_Subway->GetLocation(nullptr)->m_Trans.x, 10.f);
    // Past the segment's end: nothing moves, the letters neither.
    m_Subway->m_PathPosition = 12.f;
    const GmVec3 at = m_Subway->GetLocation(nullptr)->m_Trans;
    const f32 phase = m_Subway->GetLines()[0].PhaseX;
    Frames(1);
    EXPECT_EQ(m_Subway->GetLocation(nullptr)->m_Trans, at);
    // The letter phase does not advance either while the subway stands past the end.
    EXPECT_EQ(m_Subway->GetLines()[0].PhaseX, phase);
    // Exactly at speed x period: no wrap (strict); the next frame wraps.
    const f32 before = 30.f - dt;
    // The sum is asserted to be exact, so the next frame lands on the boundary itself and not just
    // near it.
    ASSERT_EQ(before + dt, 30.f);
    m_Subway->m_PathPosition = before;
    Frames(1);
    EXPECT_EQ(m_Subway->GetPathPosition(), 30.f);
    Frames(1);
    // The wrap sets the position to exactly 0 instead of carrying over the overshoot.
    EXPECT_EQ(m_Subway->GetPathPosition(), 0.f);
    // Speed 0: never moves, never wraps.
    m_Subway->m_SubwaySpeed = 0.f;
    // Child 0's position is the witness that no wrap redrew the cloud.
    const GmVec3 placed = Child(0)->GetLocation().m_Trans;
    Frames(3);
    EXPECT_EQ(m_Subway->GetPathPosition(), 0.f);
    EXPECT_EQ(Child(0)->GetLocation().m_Trans, placed); // no new cloud
}

TEST_F(CSubwayTest, PeriodsOfZeroGiveNoMotionAndAnEmptyPathIsNotRidden)
{
    m_Subway->Rebuild();
    m_Sector->AddMobil(m_Subway.Get(), SceneAt(0, 0, 0));
    // A period of zero or below stops that phase from advancing instead of dividing by it.
    m_Subway->m_LetterScalePeriod = 0.f;
    m_Subway->m_CubePeriod = -1.f;
    const f32 phase = m_Subway->GetLines()[2].PhaseY;
    const f32 angle = m_Subway->GetCubes()[1].Angle;
    Frames(2);
    EXPECT_EQ(m_Subway->GetLines()[2].PhaseY, phase);
    EXPECT_EQ(m_Subway->GetCubes()[1].Angle, angle);
    // The letters breathe with a period.
    m_Subway->m_LetterScalePeriod = 1.f;
    const f32 dt = Frames(1);
    // With period 1 the phase gains 2π·dt per frame: at dt = 0.05 that is about 0.314.
    EXPECT_FLOAT_EQ(m_Subway->GetLines()[2].PhaseY, phase + 6.2831855f * dt);
    // The line's vertical scale breathes between 0.9 and 1.1 and is read from column 1 of the
    // child's rotation.
    const f32 sy = 1.f + 0.1f * std::sin(m_Subway->GetLines()[2].PhaseY);
    EXPECT_FLOAT_EQ(Child(2)->GetLocation().m_Rot.GetColumn(1).y, sy);
    // A path without a segment: the position runs, nothing is ridden.
    CMwNodRef<CScenePath> empty(new CScenePath);
    // A path without segments keeps the location where it was, even though the position still
    // advances.
    m_Subway->SetPath(empty.Get());
    const GmVec3 at = m_Subway->GetLocation(nullptr)->m_Trans;
    Frames(2);
    EXPECT_EQ(m_Subway->GetLocation(nullptr)->m_Trans, at);
}

TEST_F(CSubwayTest, ChunksReadBackAndForeignNodesAreLetGo)
{
    CMotorbikeRefArchive ar;
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CScenePath> path(new CScenePath);
    CMwNodRef<CPlugTree> tree(new CPlugTree);
    // The archive's node table resolves the path, font and sound references. The tree is there for
    // the bad-input case further down.
    ar.m_Nods = {path.Get(), m_Font.Get(), sound.Get(), tree.Get()};
    m_Subway->SetPath(path.Get());
    m_Subway->SetSound(sound.Get());
    m_Subway->m_LetterColor = {0.5f, 0.25f, 1.f};
    m_Subway->m_IsRootRotated = 1;
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    for (u32 chunk : {Subway::Chunk_Path, Subway::Chunk_Shape, Subway::Chunk_Flags})
        m_Subway->ArchiveChunk(ar, chunk);
    ar.CloseWrite();
    // Three chunks come to 4 + 21·4 + 8 = 96 bytes.
    EXPECT_EQ(stream.GetSize(), 4u + (6 + 2 + 3 + 3 + 2 + 3 + 2) * 4 + 8);
    stream.Rewind();
    CMwNodRef<Subway> back(new Subway);
    ar.OpenRead(&stream);
    for (u32 chunk : {Subway::Chunk_Path, Subway::Chunk_Shape, Subway::Chunk_Flags})
        back->ArchiveChunk(ar, chunk);
    ar.CloseRead();
    // The node references read back as the very same objects.
    EXPECT_EQ(back->GetPath(), path.Get());
    EXPECT_EQ(back->GetSound(), sound.Get());
    EXPECT_EQ(back->GetFont(), m_Font.Get());
    EXPECT_EQ(back->m_LetterColor, (GmVec3{0.5f, 0.25f, 1.f}));
    EXPECT_EQ(back->m_IsRootRotated, 1u);

    // A tree in every node slot: let go; wanted counts capped.
    const f32 one = 1.f;
    // The bit pattern of 1.0f, so every float field in the hand-made stream reads as 1.
    const u32 r = std::bit_cast<u32>(one);
    CClassicBufferMemory bad;
    // The two large words land in the wanted line and cube counts.
    MotorbikePutWords(bad, {4, r, r, r, r, r, r, 5000, 7000, r, r, r, r, r, r, r, r, r, r, r, 4, 4});
    bad.Rewind();
    ar.OpenRead(&bad);
    back->ArchiveChunk(ar, Subway::Chunk_Path);
    back->ArchiveChunk(ar, Subway::Chunk_Shape);
    ar.CloseRead();
    // A node of the wrong class is dropped to null instead of being stored.
    EXPECT_EQ(back->GetPath(), nullptr);
    EXPECT_EQ(back->GetSound(), nullptr);
    EXPECT_TRUE(!back->GetFont() || back->GetFont()->IsKindOf(CPlugFont::ClassId));
    EXPECT_EQ(back->m_WantedLineCount, Subway::MaxCount);
    EXPECT_EQ(back->m_WantedCubeCount, Subway::MaxCount);
    // Members refuse other classes.
    EXPECT_EQ(MemberSet(*back, Subway::Member_Path, tree.Get()), MwParam_NotFound);
}

TEST_F(CSubwayTest, SoundLoopsFromTheSceneAndFollowsTheSubway)
{
    CSceneAudioPort port(true);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    // The sound only starts looping once the subway enters a scene.
    MemberSet(*m_Subway, Subway::Member_SubwaySound, sound.Get()); // in no scene: not started
    EXPECT_FALSE(sound->IsLooping());
    m_Sector->AddMobil(m_Subway.Get(), SceneAt(3, 0, 0));
    EXPECT_TRUE(sound->IsLooping());
    Frames(1);
    // After a frame the sound's position follows the subway's translation.
    EXPECT_EQ(sound->GetPosition(), m_Subway->GetLocation(nullptr)->m_Trans);
    // A member path past the sound sets the sound's own member.
    CMwMemberPath path;
    path.SetFromMemberIds({Subway::Member_SubwaySound, CPlugAudio::Member_IsLooping});
    const u32 no = 0;
    // The member path reaches through the subway to the sound, and setting its looping flag
    // succeeds.
    EXPECT_EQ(m_Subway->ParamSet(&path, &no), MwParam_Ok);
    EXPECT_FALSE(sound->IsLooping());
}

TEST_F(CSubwayTest, SwitchOffPutsTheSubwayBackAtTheStart)
{
    m_Sector->AddMobil(m_Subway.Get(), SceneAt(10, 0, 0));
    Frames(3);
    ASSERT_GT(m_Subway->GetPathPosition(), 0.f);
    // SwitchOff resets the position to 0 and moves the subway back to its start at x = 10.
    m_Subway->SwitchOff();
    EXPECT_EQ(m_Subway->GetPathPosition(), 0.f);
    EXPECT_NEAR(m_Subway->GetLocation(nullptr)->m_Trans.x, 10.f, 1e-4f);
    // While off, frames leave the position at 0; SwitchOn lets it advance again.
    Frames(2);
    EXPECT_EQ(m_Subway->GetPathPosition(), 0.f);
    m_Subway->SwitchOn();
    Frames(1);
    EXPECT_GT(m_Subway->GetPathPosition(), 0.f);
}
} // namespace

namespace
{
TEST_F(CSubwayTest, NullFontFallsBackToTheSystemFont)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    std::filesystem::create_directories(root.Native() + "/Resource/Media/Font");
    {
        CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
        // A bitmap font is saved as a system file and the engine restarted, so the fallback has a
        // font to load.
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveSystemFid(0x40000005, font.Get(), 8, 0));
    }
    engine.Restart();
    CMwNodRef<Subway> subway(new Subway);
    // Passing null does not leave the subway without a font; it loads the system bitmap font.
    subway->SetFont(nullptr);
    ASSERT_NE(subway->GetFont(), nullptr);
    EXPECT_TRUE(subway->GetFont()->IsKindOf(CPlugFontBitmap::ClassId));
    // Loaded without a font: the system font.
    CMwNodRef<Subway> other(new Subway);
    other->OnLoaded();
    // OnLoaded without a font picks up the same font instance, not a second copy.
    EXPECT_EQ(other->GetFont(), subway->GetFont());
}
} // namespace
