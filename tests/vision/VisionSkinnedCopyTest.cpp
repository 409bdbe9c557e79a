// The skinned copy of a visual: its vertices blended by two bones of the
// current corpus (bind transform first, then the bone), its borrowed
// indices and box, and the picking of a skinned corpus's tree through it.
#include "VisionDrawListFixture.h"
#include "hms/HmsCamera.h"
#include "hms/HmsPicker.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct SSkin
{
    u8 m_Bone0;
    u8 m_Bone1;
    f32 m_Weight; // of bone 0
};

// A triangle list of the positions, skinned with skin code 2 by the records.
CPlugVisualIndexedTriangles* SkinnedVisual(std::initializer_list<GmVec3> positions,
                                           std::initializer_list<SSkin> skins, u32 bindCount)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    const u32 n = static_cast<u32>(positions.size());
    auto* vertices = new CPlugVertex[n]{};
    u32 i = 0;
    for (const GmVec3& p : positions)
    {
        vertices[i].m_Position = p;
        vertices[i++].m_Normal.Set(1.f, 0.f, 0.f);
    }
    auto* indices = new u16[n];
    for (u32 k = 0; k < n; ++k)
        indices[k] = static_cast<u16>(k);
    visual->SetGeometry(n, vertices, n, indices);
    visual->SetSkinCode(2);
    u8* records = visual->GetSkinData();
    for (const SSkin& skin : skins)
    {
        records[0] = skin.m_Bone0;
        records[1] = skin.m_Bone1;
        std::memcpy(records + 4, &skin.m_Weight, 4);
        records += 8;
    }
    visual->GetSkinBindLocations().SetCount(bindCount);
    for (GmIso4& bind : visual->GetSkinBindLocations())
        bind = GmIso4Identity;
    visual->UpdateBBox();
    return visual;
}

GmIso4 Translation(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans = {x, y, z};
    return iso;
}

void ExpectNear(const GmVec3& v, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

using VisionSkinnedCopy = VisionDrawList;
} // namespace

TEST_F(VisionSkinnedCopy, TwoBonesBlendTheCopyAndLeaveTheVisualAlone)
{
    // Bone 0 turns a quarter about z after its bind moves x by 1; bone 1
    // lifts z by 10. Vertex 2 names a bone beyond the skeleton.
    CMwNodRef<CPlugVisualIndexedTriangles> visual = SkinnedVisual(
        {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}}, {{0, 1, 0.25f}, {1, 1, 1.f}, {0, 7, 0.5f}}, 2);
    visual->GetSkinBindLocations().GetData()[0] = Translation(1.f, 0.f, 0.f);
    CMwNodRef<CHmsCorpus> corpus = new CHmsCorpus;
    corpus->GetBoneMatrices().SetCount(2);
    GmIso4& turn = corpus->GetBoneMatrices().GetData()[0];
    turn = GmIso4Identity;
    turn.m_Rot.RotateZ(1.5707963f);
    corpus->GetBoneMatrices().GetData()[1] = Translation(0.f, 0.f, 10.f);
    V().m_CurrentCorpus = corpus.Get();

    CPlugVisualIndexedTriangles* copy = V().MakeSkinnedCopy(visual.Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, visual.Get());
    ASSERT_EQ(copy->GetVertexCount(), 3u);
    const CPlugVertex* out = copy->GetVertices();
    // 0.25 x turn(bind(p)) + 0.75 x lift(p): (0.25 (0, 2, 0)) + 0.75 (1, 0, 10).
    ExpectNear(out[0].m_Position, 0.75f, 0.5f, 7.5f);
    ExpectNear(out[0].m_Normal, 0.75f, 0.25f, 0.f);
    ExpectNear(out[1].m_Position, 0.f, 1.f, 10.f);
    ExpectNear(out[2].m_Position, 0.f, 0.f, 1.f); // at rest
    ExpectNear(visual->GetVertices()[0].m_Position, 1.f, 0.f, 0.f);

    // The box and the indices are the visual's (borrowed, not copied).
    EXPECT_EQ(copy->GetIndices().GetData(), visual->GetIndices().GetData());
    EXPECT_EQ(copy->GetIndices().GetCount(), 3u);
    ExpectNear(copy->GetBBox().m_Center, visual->GetBBox().m_Center.x, visual->GetBBox().m_Center.y,
               visual->GetBBox().m_Center.z);
    EXPECT_TRUE(copy->HasFlag(CPlugVisual::Flag_GeometryChanged));
    EXPECT_TRUE(copy->HasFlag(CPlugVisual::Flag_IndexationChanged));

    // The same scratch visual serves the next one; without a skeleton its
    // vertices stay where the visual has them.
    CMwNodRef<CPlugVisualIndexedTriangles> other =
        SkinnedVisual({{2.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {0.f, 0.f, 2.f}, {3.f, 3.f, 3.f}},
                      {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}}, 2);
    V().m_CurrentCorpus = nullptr;
    EXPECT_EQ(V().MakeSkinnedCopy(other.Get()), copy);
    ASSERT_EQ(copy->GetVertexCount(), 4u);
    ExpectNear(copy->GetVertices()[3].m_Position, 3.f, 3.f, 3.f);
    EXPECT_EQ(copy->GetIndices().GetData(), other->GetIndices().GetData());
    EXPECT_EQ(V().MakeSkinnedCopy(nullptr), nullptr);
    // The visuals go before the viewport: the borrowed indices are freed
    // once, by their owners.
}

TEST_F(VisionSkinnedCopy, SkinnedTreeIsPickedWhereItsBonesPutIt)
{
    // At rest the triangle faces the camera at depth 5; both bones push it to 8.
    CMwNodRef<CPlugVisualIndexedTriangles> visual =
        SkinnedVisual({{-1.f, -1.f, 5.f}, {0.f, 1.f, 5.f}, {1.f, -1.f, 5.f}},
                      {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}}, 2);
    auto* tree = new CPlugTree;
    m_Trees.emplace_back(tree); // held past the teardown's resource removal
    tree->SetVisual(visual.Get(), Shader(CPlugShader::Flag_IsDoubleSided), false);
    tree->SetFlag(CPlugTree::Flag_IsVisible, true);
    CMwNodRef<CHmsCorpus> corpus = new CHmsCorpus;
    corpus->GetBoneMatrices().SetCount(2);
    for (GmIso4& bone : corpus->GetBoneMatrices())
        bone = Translation(0.f, 0.f, 3.f);

    CMwNodRef<CHmsPicker> picker(new CHmsPicker);
    picker->m_IsEnabled = 1;
    picker->m_InputPosInViewport = {0.f, 0.f};
    V().SetPicker(picker.Get());
    ASSERT_TRUE(V().BeginFrame());
    CHmsCamera camera;
    camera.m_Frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 101.f);
    V().BeginCamera(&camera, camera.m_Clear);
    ASSERT_TRUE(V().m_IsPickInRect);
    V().m_CurrentCorpus = corpus.Get();
    V().m_PickContextTree = tree;
    V().RenderTreeDirect(tree);
    EXPECT_EQ(static_cast<CMwNod*>(picker->m_TreePicked), tree);
    EXPECT_FLOAT_EQ(picker->m_PickZInCamera, 8.f);
    V().m_PickContextTree = nullptr;
    V().m_CurrentCorpus = nullptr;
    V().SetPicker(nullptr);
    Device()->EndScene();
}
