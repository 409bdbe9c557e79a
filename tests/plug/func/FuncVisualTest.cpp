// The visual functions: the shiver (waves, plane damping, once per scheduler
// tick, always from the undeformed copy, normals kept unit length) and the
// blend-shape sequence, their chunks (older forms too) and members.
#include "FuncTreeVisualTestUtil.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysArrays.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "plug/func/FuncVisualBlendShapeSequence.h"
#include "plug/func/FuncVisualShiver.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "system/SystemEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr f32 ShiverPi = 3.1415927f;

// A visual whose vertices stand at the positions given, each with the normal.
CMwNodRef<CPlugVisualIndexedTriangles> NewShiverVisual(const std::vector<GmVec3>& positions,
                                                       const GmVec3& normal = {0, 0, 1})
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(static_cast<u32>(positions.size()));
    for (u32 i = 0; i < positions.size(); ++i)
        visual->GetVertices()[i] = CPlugVertex{positions[i], normal, {1, 1, 1, 1}};
    return visual;
}

class FuncVisualShiverTest : public CSchedulerFixture
{
protected:
    FuncVisualShiverTest()
    {
        m_Shiver->SetOffsetPlane({0, 0, 0}); // the same wave everywhere
    }
    // Applies the shiver in a new scheduler tick.
    void ApplyNextTick(f32 phase, CPlugVisual* visual)
    {
        Frame(16);
        m_Shiver->Apply(phase, visual, m_State);
    }

    // The undeformed copies are made through the file engine.
    CSystemEngine m_SystemEngine;
    CMwNodRef<CFuncVisualShiver> m_Shiver = new CFuncVisualShiver;
    FuncApplyState m_State;
};
} // namespace

TEST(FuncVisual, MadeByIdThroughTheFunctionEngine)
{
    CFuncEngine engine;
    for (u32 id : {CFuncVisualShiver::ClassId, CFuncVisualBlendShapeSequence::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
        EXPECT_TRUE(nod->IsKindOf(CFuncVisual::ClassId));
    }
    EXPECT_EQ(engine.CreateNodByClassId(CFuncVisual::ClassId, nullptr), nullptr); // abstract
}

TEST_F(FuncVisualShiverTest, MovesAlongTheNormalOncePerTickFromTheUndeformedCopy)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewShiverVisual({{0, 0, 0}, {1, 2, 3}}, {0, 1, 0});
    visual->SetIsGeometryStatic(true);
    visual->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
    for (f32 phase : {0.f, 0.125f, 0.5f, 0.125f})
    {
        ApplyNextTick(phase, visual.Get());
        const f32 move = 0.1f * std::cos(2 * ShiverPi * phase);
        FuncExpectVec(visual->GetVertices()[0].m_Position, 0, move, 0);
        FuncExpectVec(visual->GetVertices()[1].m_Position, 1, 2 + move, 3);
    }
    // The visual got the function, its copy and lost its static mark.
    EXPECT_EQ(visual->GetFuncVisual(), m_Shiver.Get());
    ASSERT_NE(visual->GetRestCopy(), nullptr);
    EXPECT_FALSE(visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_GeometryChanged));
    EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_DynamicVerticesChanged));
    EXPECT_FALSE(m_State); // the slot is not used

    // A second call within the tick (another object sharing the visual) does nothing.
    const GmVec3 before = visual->GetVertices()[0].m_Position;
    m_Shiver->Apply(0.25f, visual.Get(), m_State);
    EXPECT_EQ(visual->GetVertices()[0].m_Position, before);
    EXPECT_EQ(visual->GetFuncLink()->m_LastStamp, m_Core->GetTick());
}

TEST_F(FuncVisualShiverTest, AxisTypeWaveVectorAndOtherTypes)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewShiverVisual({{0, 0, 0}, {2, 0, 0}});
    m_Shiver->SetShiverType(CFuncVisualShiver::EShiverType_Axis);
    m_Shiver->SetAxis({1, 0, 0});
    m_Shiver->SetAmplitude(0.5f);
    m_Shiver->SetOffsetPlane({0.25f, 0, 0}); // the wave a quarter radian ahead per unit of x
    ApplyNextTick(0.1f, visual.Get());
    FuncExpectVec(visual->GetVertices()[0].m_Position, 0.5f * std::cos(0.2f * ShiverPi), 0, 0);
    FuncExpectVec(visual->GetVertices()[1].m_Position, 2 + 0.5f * std::cos(0.5f + 0.2f * ShiverPi), 0, 0);

    m_Shiver->SetShiverType(7); // unknown: positions left as they are
    ApplyNextTick(0.3f, visual.Get());
    FuncExpectVec(visual->GetVertices()[0].m_Position, 0.5f * std::cos(0.2f * ShiverPi), 0, 0);
}

TEST_F(FuncVisualShiverTest, PlanesDampNearThemselves)
{
    m_Shiver->SetUsePlane(0, true);
    m_Shiver->SetPlanePoint(0, {0, 1, 0});
    m_Shiver->SetPlaneNormal(0, {0, 1, 0});
    m_Shiver->SetPlaneMinDist(0, 0.5f);
    // Distances to plane 1: 0.5 (within), 2 and 30.
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewShiverVisual({{0, 1.5f, 0}, {0, 3, 0}, {0, -29, 0}});
    ApplyNextTick(0.f, visual.Get());
    FuncExpectVec(visual->GetVertices()[0].m_Position, 0, 1.5f, 0);
    FuncExpectVec(visual->GetVertices()[1].m_Position, 0, 3, 0.1f * (1 - std::exp(-1.5f)));
    FuncExpectVec(visual->GetVertices()[2].m_Position, 0, -29, 0.1f);
    EXPECT_NEAR(m_Shiver->GetDamping({0, 1.4f, 0}), 0.f, 1e-7f);

    // Plane 2 multiplies its own factor in: within its distance nothing moves.
    m_Shiver->SetUsePlane(1, true);
    m_Shiver->SetPlanePoint(1, {5, 0, 0});
    m_Shiver->SetPlaneNormal(1, {1, 0, 0});
    m_Shiver->SetPlaneMinDist(1, 1);
    EXPECT_NEAR(m_Shiver->GetDamping({5.5f, 3, 0}), 0.f, 1e-7f);
    EXPECT_NEAR(m_Shiver->GetDamping({0, 3, 0}), (1 - std::exp(-1.5f)) * (1 - std::exp(-4.f)), 1e-6f);
    ApplyNextTick(0.f, visual.Get());
    FuncExpectVec(visual->GetVertices()[1].m_Position, 0, 3, 0.1f * m_Shiver->GetDamping({0, 3, 0}));
}

// The copy is taken again when the visual's vertex count changed since: the
// walk reads the copy at each of the visual's vertices.
TEST_F(FuncVisualShiverTest, CopyIsRemadeWhenTheVertexCountChanged)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewShiverVisual({{0, 0, 0}});
    ApplyNextTick(0.f, visual.Get());
    ASSERT_EQ(visual->GetRestCopy()->GetVertexCount(), 1u);
    visual->SetVertexCount(4);
    for (u32 i = 0; i < 4; ++i)
        visual->GetVertices()[i] = CPlugVertex{{static_cast<f32>(i), 0, 0}, {0, 0, 1}, {1, 1, 1, 1}};
    ApplyNextTick(0.f, visual.Get());
    ASSERT_EQ(visual->GetRestCopy()->GetVertexCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
        FuncExpectVec(visual->GetVertices()[i].m_Position, static_cast<f32>(i), 0, 0.1f);
}

TEST_F(FuncVisualShiverTest, OnlyThreeDimensionalVisualsAreDeformed)
{
    CMwNodRef<CPlugVisual> flat = new CPlugVisual;
    ApplyNextTick(0.f, flat.Get());
    EXPECT_EQ(flat->GetFuncVisual(), nullptr);
    m_Shiver->Apply(0.f, nullptr, m_State);
}

TEST(FuncVisual, PlaneNormalsAreKeptUnitLength)
{
    CMwNodRef<CFuncVisualShiver> shiver = new CFuncVisualShiver;
    const GmVec3 twice = {0, 2, 0};
    EXPECT_EQ(FuncSetMember(*shiver, CFuncVisualShiver::Member_Plane2Normal, &twice), MwParam_Ok);
    FuncExpectVec(shiver->GetPlaneNormal(1), 0, 1, 0);
    FuncExpectVec(shiver->GetPlaneNormal(0), 0, 1, 0);

    // One component: the whole normal is made unit length again.
    CMwMemberPath path(2);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CFuncVisualShiver::Member_PlaneNormal)),
                MwPathKind_Member);
    path.Append(2, MwPathKind_Index);
    path.ResetCursor();
    const f32 z = 1;
    EXPECT_EQ(shiver->ParamSet(&path, &z), MwParam_Ok);
    const f32 h = std::sqrt(0.5f);
    FuncExpectVec(shiver->GetPlaneNormal(0), 0, h, h);

    // Too short to be made unit length: stored as set.
    const GmVec3 tiny = {1e-6f, 0, 0};
    EXPECT_EQ(FuncSetMember(*shiver, CFuncVisualShiver::Member_PlaneNormal, &tiny), MwParam_Ok);
    EXPECT_EQ(shiver->GetPlaneNormal(0), tiny);
    EXPECT_EQ(FuncSetMember(*shiver, CFuncVisualShiver::Member_PlaneNormal, nullptr), MwParam_NullOrRange);

    // The other members are plain fields.
    const f32 amplitude = 3;
    EXPECT_EQ(FuncSetMember(*shiver, CFuncVisualShiver::Member_Amplitude, &amplitude), MwParam_Ok);
    EXPECT_EQ(shiver->GetAmplitude(), 3.f);
    const GmVec3 axis = {0, 0, 5};
    EXPECT_EQ(FuncSetMember(*shiver, CFuncVisualShiver::Member_Axis, &axis), MwParam_Ok);
    EXPECT_EQ(shiver->GetAxis(), axis); // not made unit length
}

TEST(FuncVisual, MembersAndChunksFollowThoseOfThePlugFunction)
{
    CMwNodRef<CFuncVisualShiver> shiver = new CFuncVisualShiver;
    std::vector<u32> ids;
    for (u32 i = 0; i < 12; ++i)
        ids.push_back(0x0501D000 + i);
    EXPECT_EQ(FuncLastMemberIds(*shiver, 12), ids);
    EXPECT_EQ(FuncLastChunks(*shiver, 2),
              (std::vector<std::pair<u32, u32>>{{0x0501D000, 1}, {0x0501D001, 3}}));
    CMwNodRef<CFuncVisualBlendShapeSequence> sequence = new CFuncVisualBlendShapeSequence;
    EXPECT_EQ(sequence->GetMemberCount() + 12, shiver->GetMemberCount()); // no member of its own
    EXPECT_EQ(FuncLastChunks(*sequence, 1), (std::vector<std::pair<u32, u32>>{{0x0502B000, 3}}));
    EXPECT_EQ(sequence->GetChunkCount() + 1, shiver->GetChunkCount());
}

TEST(FuncVisual, ShiverChunksRoundTripAndTheOlderFormKeepsPlaneTwo)
{
    CMwNodRef<CFuncVisualShiver> shiver = new CFuncVisualShiver;
    shiver->SetShiverType(CFuncVisualShiver::EShiverType_Axis);
    shiver->SetAmplitude(0.25f);
    shiver->SetOffsetPlane({1, 2, 3});
    shiver->SetAxis({0, 1, 0});
    shiver->SetUsePlane(0, true);
    shiver->SetPlaneMinDist(0, 0.5f);
    shiver->SetPlanePoint(0, {4, 5, 6});
    shiver->SetPlaneNormal(0, {1, 0, 0});
    shiver->SetUsePlane(1, true);
    shiver->SetPlaneMinDist(1, 1.5f);
    shiver->SetPlanePoint(1, {7, 8, 9});
    shiver->SetPlaneNormal(1, {0, 0, -1});
    for (const auto& copy : FuncRoundTrips(shiver.Get(), "visual_shiver"))
    {
        EXPECT_EQ(copy->GetShiverType(), 1u);
        EXPECT_EQ(copy->GetAmplitude(), 0.25f);
        EXPECT_EQ(copy->GetOffsetPlane(), (GmVec3{1, 2, 3}));
        EXPECT_EQ(copy->GetAxis(), (GmVec3{0, 1, 0}));
        for (u32 i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(copy->GetUsePlane(i));
            EXPECT_EQ(copy->GetPlaneMinDist(i), shiver->GetPlaneMinDist(i));
            EXPECT_EQ(copy->GetPlanePoint(i), shiver->GetPlanePoint(i));
            EXPECT_EQ(copy->GetPlaneNormal(i), shiver->GetPlaneNormal(i));
        }
    }

    // The older chunk ends before plane 2; its normal is stored as read.
    std::vector<u8> bytes = FuncChunkBytes(*shiver, CFuncVisualShiver::ChunkTwoPlanes);
    ASSERT_EQ(bytes.size(), 96u);
    bytes.resize(64);
    const f32 longNormal = 3;
    std::memcpy(&bytes[52], &longNormal, 4); // plane 1's normal x
    CMwNodRef<CFuncVisualShiver> old = new CFuncVisualShiver;
    CMemoryArchive in(bytes);
    EXPECT_EQ(old->ArchiveChunk(in.Get(), CFuncVisualShiver::ChunkOnePlane), 0u);
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
    EXPECT_EQ(old->GetPlaneNormal(0), (GmVec3{3, 0, 0}));
    EXPECT_EQ(old->GetPlanePoint(0), (GmVec3{4, 5, 6}));
    EXPECT_FALSE(old->GetUsePlane(1));
    EXPECT_EQ(old->GetPlaneNormal(1), (GmVec3{0, 1, 0}));
}

namespace
{
// A visual of four vertices on the x axis with two blend shapes: the first
// lifts vertex 3 by 1 in y, the second vertex 2 by 2 in z.
CMwNodRef<CPlugVisualIndexedTriangles> NewBlendVisual()
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual =
        NewShiverVisual({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    CMwNodRef<CPlugBlendShapes> shapes = new CPlugBlendShapes;
    EXPECT_TRUE(visual->SetBlendShapes(shapes.Get()));
    shapes->SetBlendNormals(false);
    shapes->GetRest().SetCount(4);
    for (u32 i = 0; i < 4; ++i)
        shapes->GetRest()[i] = {{static_cast<f32>(i), 0, 0}, {0, 0, 1}, 0};
    shapes->GetTargets().SetCount(2);
    shapes->GetTargets()[0].m_Deltas.SetCount(1);
    shapes->GetTargets()[0].m_Deltas[0] = {3, {0, 1, 0}, {0, 0, 1}};
    shapes->GetTargets()[1].m_Deltas.SetCount(1);
    shapes->GetTargets()[1].m_Deltas[0] = {2, {0, 0, 2}, {0, 0, 1}};
    shapes->GetBlendVals().SetCount(2);
    return visual;
}

// Keys at 0 and 2 s: weights (0, 0), then (1, 0.5).
CMwNodRef<CFuncVisualBlendShapeSequence> NewBlendSequence(u32 valuesPerKey = 2)
{
    CMwNodRef<CFuncVisualBlendShapeSequence> sequence = new CFuncVisualBlendShapeSequence;
    CFuncKeysReals* keys = sequence->GetKeys();
    SetArray(keys->GetXs(), {0.f, 2.f});
    keys->SetValueCount(valuesPerKey);
    std::vector<f32> values(2 * valuesPerKey, 0.f);
    values[valuesPerKey] = 1.f;
    if (valuesPerKey > 1)
        values[valuesPerKey + 1] = 0.5f;
    SetArray(keys->GetValues(), values);
    return sequence;
}
} // namespace

TEST(FuncVisual, BlendShapeSequencePlaysItsWeightsOverTheLastKeyTime)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewBlendVisual();
    CMwNodRef<CFuncVisualBlendShapeSequence> sequence = NewBlendSequence();
    FuncApplyState state;
    sequence->Apply(0.5f, visual.Get(), state); // t = 1: half way
    CPlugBlendShapes* shapes = visual->GetBlendShapes();
    ASSERT_EQ(shapes->GetBlendVals().GetCount(), 2u);
    EXPECT_FLOAT_EQ(shapes->GetBlendVals()[0], 0.5f);
    EXPECT_FLOAT_EQ(shapes->GetBlendVals()[1], 0.25f);
    FuncExpectVec(visual->GetVertices()[3].m_Position, 3, 0.5f, 0);
    FuncExpectVec(visual->GetVertices()[2].m_Position, 2, 0, 0.5f);
    EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_DynamicVerticesChanged));
    EXPECT_NE(dynamic_cast<CFuncKeysCursorRecord*>(state.get()), nullptr); // the key cursor

    sequence->Apply(1.f, visual.Get(), state);
    FuncExpectVec(visual->GetVertices()[3].m_Position, 3, 1, 0);
    sequence->Apply(0.f, visual.Get(), state);
    FuncExpectVec(visual->GetVertices()[3].m_Position, 3, 0, 0);

    // A visual without blend shapes, or not in 3-D, is left alone.
    CMwNodRef<CPlugVisualIndexedTriangles> plain = NewShiverVisual({{7, 7, 7}});
    sequence->Apply(1.f, plain.Get(), state);
    FuncExpectVec(plain->GetVertices()[0].m_Position, 7, 7, 7);
    CMwNodRef<CPlugVisual> flat = new CPlugVisual;
    sequence->Apply(1.f, flat.Get(), state);
    sequence->Apply(1.f, nullptr, state);
}

// Keys with another count of values than the visual has blend shapes: the
// weights take the keys' count, and each blend shape that has a weight
// takes it (a shape past the last weight is left at rest, a weight past the
// last shape is unused). Keys without any key read 0.
TEST(FuncVisual, BlendShapeSequenceAppliesTheWeightsOfTheShapesThatExist)
{
    struct SCase
    {
        u32 m_ValuesPerKey;
        f32 m_Vertex3Y; // target 0's move at half weight
        f32 m_Vertex2Z; // target 1's
    };
    for (const SCase& c : {SCase{1, 0.5f, 0.f}, SCase{3, 0.5f, 0.5f}})
    {
        SCOPED_TRACE(c.m_ValuesPerKey);
        CMwNodRef<CPlugVisualIndexedTriangles> visual = NewBlendVisual();
        CPlugBlendShapes* shapes = visual->GetBlendShapes();
        shapes->GetBlendVals()[0] = 1;
        shapes->GetBlendVals()[1] = 1;
        shapes->Apply(visual.Get());
        FuncApplyState state;
        NewBlendSequence(c.m_ValuesPerKey)->Apply(0.5f, visual.Get(), state);
        ASSERT_EQ(shapes->GetBlendVals().GetCount(), c.m_ValuesPerKey);
        EXPECT_FLOAT_EQ(shapes->GetBlendVals()[0], 0.5f);
        FuncExpectVec(visual->GetVertices()[3].m_Position, 3, c.m_Vertex3Y, 0);
        FuncExpectVec(visual->GetVertices()[2].m_Position, 2, 0, c.m_Vertex2Z);
        EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_DynamicVerticesChanged));
    }

    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewBlendVisual();
    CPlugBlendShapes* shapes = visual->GetBlendShapes();
    shapes->GetBlendVals()[0] = 1;
    shapes->Apply(visual.Get());
    FuncApplyState state;
    CMwNodRef<CFuncVisualBlendShapeSequence> empty = new CFuncVisualBlendShapeSequence;
    empty->GetKeys()->SetValueCount(2);
    empty->Apply(0.75f, visual.Get(), state); // no key: weights 0
    EXPECT_EQ(shapes->GetBlendVals()[0], 0.f);
    FuncExpectVec(visual->GetVertices()[3].m_Position, 3, 0, 0);
    // No value a key: no weight, every shape at rest.
    shapes->GetBlendVals()[0] = 1;
    shapes->Apply(visual.Get());
    CMwNodRef<CFuncVisualBlendShapeSequence> none = new CFuncVisualBlendShapeSequence;
    SetArray(none->GetKeys()->GetXs(), {0.f, 2.f});
    none->Apply(0.5f, visual.Get(), state);
    EXPECT_EQ(shapes->GetBlendVals().GetCount(), 0u);
    FuncExpectVec(visual->GetVertices()[3].m_Position, 3, 0, 0);
}

TEST(FuncVisual, BlendShapeSequenceRoundTripsItsKeys)
{
    CMwNodRef<CFuncVisualBlendShapeSequence> sequence = NewBlendSequence();
    for (const auto& copy : FuncRoundTrips(sequence.Get(), "visual_blend_shape_sequence"))
    {
        const CFuncKeysReals* keys = copy->GetKeys();
        ASSERT_EQ(keys->GetKeyCount(), 2u);
        EXPECT_EQ(keys->GetXs()[1], 2.f);
        EXPECT_EQ(keys->GetValueCount(), 2u);
        ASSERT_EQ(keys->GetValues().GetCount(), 4u);
        EXPECT_EQ(keys->GetValues()[3], 0.5f);
    }
}
