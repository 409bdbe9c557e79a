// The filaments toy: its parameters and chunk, the force field, and the
// polylines each frame writes into the root line visual.
#include "scene/toys/SceneToyFilaments.h"
#include "foundation/FuzzSeed.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/SceneEngine.h"
#include "scene/toys/SceneMobilClouds.h"
#include "scene/toys/SceneToyControlPannel.h"
#include "scene/toys/SceneToyDisplayGraph.h"
#include "scene/toys/SceneToyDisplayHistogram.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <vector>

namespace
{
using CFilaments = CSceneToyFilaments;

class SceneToyFilamentsTest : public CSceneFixture
{
protected:
    CPlugVisualIndexedLines* Lines() const
    {
        // The cast holds only once the toy has a tree whose root visual is an indexed line set, as
        // SetupDefault builds it, so callers must give the toy such a tree first.
        return static_cast<CPlugVisualIndexedLines*>(m_Toy->GetTree()->GetVisual());
    }
    // The vertex counts of the frame's filaments (each from its start pair
    // to its last point), read from the index pairs.
    std::vector<u32> FilamentLengths() const
    {
        std::vector<u32> lengths;
        const CFastBuffer<u16>& indices = Lines()->GetIndices();
        const u32 count = indices.GetCount();
        // Each index pair is one segment, and a trailing odd index is ignored. For the indices
        // {0,1, 1,2, 3,4, 4,5, 5,6}: i=0 starts a filament of 2, i=2 continues it to 3, i=4 starts
        // a new one because 3 differs from 2, and i=6 and i=8 continue it to 4. The result is {3,
        // 4}.
        for (u32 i = 0; i + 1 < count; i += 2)
        {
            // A start pair joins two new vertices; a continuation starts at the last one.
            if (i == 0 || indices[i] != indices[i - 1])
                lengths.push_back(2);
            else
                ++lengths.back();
        }
        return lengths;
    }

    // A fresh toy holds its default parameters but no tree until SetupDefault runs.
    CMwNodRef<CFilaments> m_Toy{new CFilaments};
};

TEST_F(SceneToyFilamentsTest, ANewToyStartsWithTheDefaultParameters)
{
    const CFilaments& t = *m_Toy;
    EXPECT_FLOAT_EQ(t.m_Alpha, 0.1f);
    EXPECT_FLOAT_EQ(t.m_k1, 0.075f);
    EXPECT_FLOAT_EQ(t.m_k2, 0.0125f);
    EXPECT_FLOAT_EQ(t.m_k3, 3.f);
    EXPECT_FLOAT_EQ(t.m_MaxSpeed, 1.f);
    EXPECT_FLOAT_EQ(t.m_Inertia, 0.6f);
    EXPECT_FLOAT_EQ(t.m_NoiseAmp, 0.15f);
    EXPECT_FLOAT_EQ(t.m_NoiseFreq, 2.f);
    EXPECT_EQ(t.m_ShowGradient, 0u);
    EXPECT_EQ(t.m_AddNoise, 1u);
    ASSERT_EQ(t.GetAttractionPoints().GetCount(), 3u);
    EXPECT_EQ(t.GetAttractionPoints()[2], (GmVec3{0.f, 4.f, 8.f}));
    // These two checks pin the flag members at offsets 8 and 9 from the class id, so adding a
    // member before them would move both ids.
    EXPECT_EQ(u32(CFilaments::Member_AddNoise), CFilaments::ClassId + 8);
    EXPECT_EQ(u32(CFilaments::Member_ShowGradient), CFilaments::ClassId + 9);

    m_Toy->m_Alpha = 5.f;
    // SetupDefault puts back parameters that were overwritten, then gives the toy a tree whose
    // visual is a line set.
    m_Toy->SetupDefault();
    EXPECT_FLOAT_EQ(t.m_Alpha, 0.1f);
    ASSERT_NE(m_Toy->GetTree(), nullptr);
    EXPECT_TRUE(m_Toy->GetTree()->GetVisual()->IsKindOf(CPlugVisualIndexedLines::ClassId));
}

TEST_F(SceneToyFilamentsTest, WithoutNoiseTheFieldIsTheSumOfTheSeparableTerms)
{
    m_Toy->m_AddNoise = 0;
    const GmVec3 p{1.5f, -2.f, 3.f};
    // Uses the defaults m_Alpha 0.1, m_k1 0.075 and m_k2 0.0125. Each axis adds 2d(α·e^(−αd²) +
    // k1·k2·e^(k2·d²)), the derivative in d of k1·e^(k2·d²) − e^(−αd²). An attraction point with
    // the same coordinate as p (d = 0) adds nothing on that axis.
    const auto term = [&](f32 d)
    { return 2.f * d * (0.1f * std::exp(-0.1f * d * d) + 0.075f * 0.0125f * std::exp(0.0125f * d * d)); };
    // These are taken as the toy's three default attraction points; the first test checks only the
    // third one.
    const GmVec3 c[3] = {{6.f, 0.f, -2.f}, {-6.f, 0.f, -2.f}, {0.f, 4.f, 8.f}};
    GmVec3 expected{0.f, 0.f, 0.f};
    for (const GmVec3& a : c)
        expected += GmVec3{term(p.x - a.x), term(p.y - a.y), term(p.z - a.z)};
    GmVec3 g;
    m_Toy->GetField(p, g);
    EXPECT_NEAR(g.x, expected.x, 1e-5f);
    EXPECT_NEAR(g.y, expected.y, 1e-5f);
    EXPECT_NEAR(g.z, expected.z, 1e-5f);

    // The noise follows, x then y then z, each with the values already updated.
    m_Toy->m_AddNoise = 1;
    GmVec3 noisy;
    m_Toy->GetField(p, noisy);
    // Amplitude 0.15 and frequency 2 are the defaults m_NoiseAmp and m_NoiseFreq. Because y reads
    // the updated x and z reads both, changing the order would change the result.
    GmVec3 n = expected;
    n.x += 0.15f * std::sin((n.y + p.x + n.z) * 2.f);
    n.y += 0.15f * std::sin((n.x + p.y + n.z) * 2.f);
    n.z += 0.15f * std::sin((n.y + p.z + n.x) * 2.f);
    EXPECT_NEAR(noisy.x, n.x, 1e-5f);
    EXPECT_NEAR(noisy.y, n.y, 1e-5f);
    EXPECT_NEAR(noisy.z, n.z, 1e-5f);
}

TEST_F(SceneToyFilamentsTest, WithFullInertiaEveryFilamentStopsAfterItsFirstPoint)
{
    m_Toy->SetupDefault();
    // Full inertia never moves a point off the start, so each filament ends after one step: its
    // start pair plus one point.
    m_Toy->m_Inertia = 1.f;
    // Advancing the clock makes the start points depend on a game time other than the first one.
    Frame(5000);
    m_Toy->Update();
    const std::vector<u32> lengths = FilamentLengths();
    ASSERT_EQ(lengths.size(), CFilaments::FilamentCount);
    for (const u32 length : lengths)
        EXPECT_EQ(length, 3u);
    EXPECT_EQ(Lines()->GetVertexCount(), 3 * CFilaments::FilamentCount);

    // Nothing moved: the point sits on the start, coloured for step 0.
    const CPlugVertex* v = Lines()->GetVertices();
    EXPECT_EQ(v[2].m_Position, v[0].m_Position);
    EXPECT_FLOAT_EQ(v[2].m_Color[3], 1.f);
    EXPECT_FLOAT_EQ(v[2].m_Normal.x, 0.2f);
    EXPECT_FLOAT_EQ(v[1].m_Normal.y, 1.f);

    // The last filament's start point, from the clock read as a signed number.
    const f32 h = 0.1f * 0.000628318f * static_cast<f32>(static_cast<s32>(GameTime()));
    const f32 n = 39.f;
    // For filament 39 the three radii work out to 39%7+5 = 9, 78%5+5 = 8 and 117%5+5 = 7.
    const GmVec3 s{(39 % 7 + 5) * std::sin(h + 0.1f * n),
                   ((2 * 39) % 5 + 5) * std::sin(1.2f * h + 1.f - 0.7f * n),
                   ((3 * 39) % 5 + 5) * std::sin(0.33f * n + 1.7f * h + 2.f)};
    // GetStartPoint holds the start of the last filament that was built. With three vertices each,
    // that filament's vertices begin at 39 * 3.
    EXPECT_EQ(m_Toy->GetStartPoint(), s);
    EXPECT_EQ(v[39 * 3].m_Position, s);
}

TEST_F(SceneToyFilamentsTest, AFilamentNeverHasMoreThan25PointsAndStorageIsReused)
{
    m_Toy->SetupDefault();
    // Speeds that never settle: every filament runs its 25 steps.
    m_Toy->m_Inertia = 0.f;
    m_Toy->m_k3 = 50.f;
    m_Toy->m_MaxSpeed = 1.f;
    m_Toy->Update();
    std::vector<u32> lengths = FilamentLengths();
    ASSERT_EQ(lengths.size(), CFilaments::FilamentCount);
    for (const u32 length : lengths)
        EXPECT_EQ(length, 2 + CFilaments::MaxSteps);
    const CPlugVertex* storage = Lines()->GetVertices();

    // The defaults settle some filaments early; none goes past 25 points.
    m_Toy->SetupDefault();
    // Holding a reference keeps the visual alive across the updates that follow.
    const CMwNodRef<CPlugVisual> lines(m_Toy->GetTree()->GetVisual());
    for (u32 frame = 0; frame < 3; ++frame)
    {
        // 1234 ms between frames moves the start points, so each frame traces different filaments.
        Frame(1234);
        m_Toy->Update();
        lengths = FilamentLengths();
        ASSERT_EQ(lengths.size(), CFilaments::FilamentCount);
        for (const u32 length : lengths)
        {
            EXPECT_GE(length, 3u);
            EXPECT_LE(length, 2 + CFilaments::MaxSteps);
        }
    }
    // Same visual frame after frame, its storage kept.
    const CPlugVertex* again = Lines()->GetVertices();
    m_Toy->Update();
    // A further update with the same visual writes into the same vertex array instead of moving
    // it.
    EXPECT_EQ(Lines()->GetVertices(), again);
    (void)storage;
}

TEST_F(SceneToyFilamentsTest, TheGradientAddsOneNeedlePerGridPoint)
{
    m_Toy->SetupDefault();
    // Full inertia fixes the filament part at 3 * FilamentCount vertices, so the needles start at
    // a known offset.
    m_Toy->m_Inertia = 1.f;
    m_Toy->m_ShowGradient = 1;
    m_Toy->Update();
    // 729 needles means nine grid points on each side.
    const u32 needles = CFilaments::GradientSide * CFilaments::GradientSide * CFilaments::GradientSide;
    ASSERT_EQ(needles, 729u);
    EXPECT_EQ(Lines()->GetVertexCount(), 3 * CFilaments::FilamentCount + 2 * needles);
    // The first needle at (-8, -8, -8), pointing against the field.
    const CPlugVertex* v = Lines()->GetVertices() + 3 * CFilaments::FilamentCount;
    GmVec3 g;
    m_Toy->GetField({-8.f, -8.f, -8.f}, g);
    // The added 0.01 keeps the division finite where the field is zero. That case gives a needle
    // of zero length and colours of 0.03 and 0.015.
    const f32 t = g.GetLength() + 0.01f;
    EXPECT_EQ(v[0].m_Position, (GmVec3{-8.f, -8.f, -8.f}));
    // The needle ends 0.75 units against the field direction. For example, with g = (0.2, 0, 0)
    // and t = 0.21 the end x is −8 − 0.714.
    EXPECT_NEAR(v[1].m_Position.x, -8.f - 0.75f * g.x / t, 1e-5f);
    EXPECT_FLOAT_EQ(v[0].m_Color[0], std::clamp(t * 3.f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(v[0].m_Color[1], std::clamp(t * 1.5f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(v[0].m_Color[2], 0.1f);
    EXPECT_FLOAT_EQ(v[0].m_Normal.x, 0.1f);
    EXPECT_FLOAT_EQ(v[1].m_Normal.x, 0.01f);
}

TEST_F(SceneToyFilamentsTest, ARootVisualThatIsNoLineVisualIsLeftAlone)
{
    // Without a tree Update does nothing and does not create one.
    m_Toy->Update(); // no tree at all
    EXPECT_EQ(m_Toy->GetTree(), nullptr);

    const CMwNodRef<CPlugVisualQuads> quads(new CPlugVisualQuads);
    quads->SetVertexCount(4);
    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    quads->SetQuadXY(0.f, 0.f, 0.f, 1.f, 1.f, White, 0);
    auto* root = new CPlugTree;
    root->SetVisual(quads.Get(), nullptr, false);
    m_Toy->SetTree(root);
    // A quad visual at the root is not rewritten: its four vertices stay as they were.
    m_Toy->Update();
    EXPECT_EQ(quads->GetVertexCount(), 4u);
}

TEST_F(SceneToyFilamentsTest, TheParametersGoThroughTheChunk)
{
    m_Toy->m_Alpha = 0.5f;
    m_Toy->m_k3 = 7.f;
    m_Toy->m_NoiseFreq = 3.f;
    m_Toy->m_ShowGradient = 1;
    m_Toy->m_AddNoise = 0;
    CSystemEngine engine;
    CClassicBufferMemory stream;
    // KeepFid saving writes the toy's chunks into the memory stream, which is then read back by
    // the same engine.
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, m_Toy.Get(), 0));
    // A seed of the toy fuzz target: its first byte picks the class.
    WriteFuzzSeed("filaments_toy", stream.GetData(), stream.GetSize(), std::string(1, '\x05'));
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    const CMwNodRef<CMwNod> held(out);
    ASSERT_TRUE(out->IsKindOf(CFilaments::ClassId));
    const auto& read = static_cast<const CFilaments&>(*out);
    EXPECT_FLOAT_EQ(read.m_Alpha, 0.5f);
    EXPECT_FLOAT_EQ(read.m_k3, 7.f);
    EXPECT_FLOAT_EQ(read.m_NoiseFreq, 3.f);
    // Inertia was never changed, so the default 0.6 comes back through the chunk.
    EXPECT_FLOAT_EQ(read.m_Inertia, 0.6f);
    EXPECT_EQ(read.m_ShowGradient, 1u);
    EXPECT_EQ(read.m_AddNoise, 0u);
}

// The toys without a chunk of their own load back by class id; each file is
// also a seed of the toy fuzz target (its first byte picks the class).
TEST_F(SceneToyFilamentsTest, TheOtherToysLoadBackAsTheirClass)
{
    // Each toy goes with its seed name and the first seed byte that picks its class; the filaments
    // toy uses 5.
    const struct
    {
        CMwNodRef<CMwNod> m_Nod;
        const char* m_Seed;
        char m_Index;
    } toys[] = {{CMwNodRef<CMwNod>(new CSceneToyControlPannel), "control_panel", 6},
                {CMwNodRef<CMwNod>(new CSceneToyDisplayGraph), "display_graph", 7},
                {CMwNodRef<CMwNod>(new CSceneToyDisplayHistogram), "display_histogram", 8},
                {CMwNodRef<CMwNod>(new CSceneMobilClouds), "clouds_mobil", 9}};
    CSystemEngine engine;
    // Each toy gets a fresh stream, so one saved file never follows another.
    for (const auto& toy : toys)
    {
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, toy.m_Nod.Get(), 0));
        WriteFuzzSeed(toy.m_Seed, stream.GetData(), stream.GetSize(), std::string(1, toy.m_Index));
        CMwNod* out = nullptr;
        CSystemNodArchive loader(&engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out)) << toy.m_Seed;
        // The held reference takes over the loaded nod, so it is released at the end of each pass.
        const CMwNodRef<CMwNod> held(out);
        EXPECT_EQ(out->GetClassId(), toy.m_Nod->GetClassId()) << toy.m_Seed;
    }
}

// The engine makes the toys files name by class id; the panel comes only
// from its owner's code.
TEST_F(SceneToyFilamentsTest, TheEngineMakesTheToysOfFiles)
{
    CSceneEngine engine;
    for (const u32 id : {CSceneToyFilaments::ClassId, CSceneMobilClouds::ClassId,
                         CSceneToyDisplayGraph::ClassId, CSceneToyDisplayHistogram::ClassId})
    {
        const CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(id, nullptr));
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
    // The control panel is the one class id here for which the engine returns null.
    EXPECT_EQ(engine.CreateNodByClassId(CSceneToyControlPannel::ClassId, nullptr), nullptr);
}

TEST_F(SceneToyFilamentsTest, TheUpdateRunsEveryFrameInAScene)
{
    m_Toy->SetupDefault();
    // Adding the toy to the sector makes each scene frame call Update on it, with no direct call
    // from the test.
    m_Sector->AddMobil(m_Toy.Get(), SceneAt(0.f, 0.f, 0.f));
    Frame(16);
    EXPECT_GT(Lines()->GetVertexCount(), 0u);
}
} // namespace
