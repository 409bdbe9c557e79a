// Visual base and 3-D visuals: flags, texture-coordinate sets, chunk bytes
// and round trips, transforms, picking, skinning, tangents, blend shapes and
// the malformed chunks.
#include "PlugShaderTestUtil.h"

#include "PlugTestColors.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "plug/func/FuncVisual.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Exercises CPlugVisual3D and CPlugVisualIndexedTriangles on small hand-built meshes. Helpers make
// vertices coloured White and facing +z by default, visuals from vertex and index lists, a
// textured unit quad, and raw u32 words read out of saved archive bytes. Tests cover flag changes,
// texture-coordinate sets, adapting to a shader's needs, transforms, ray and frustum picking,
// skinning, tangent generation with its log warnings, blend shapes, member paths into a linked
// visual function, and the saved chunk layout with its round trip. The last test feeds text
// geometry headers whose counts exceed the bytes present.
CPlugVertex Vertex(f32 x, f32 y, f32 z, GmVec3 n = {0, 0, 1})
{
    CPlugVertex v{};
    v.m_Position.Set(x, y, z);
    v.m_Normal = n;
    std::copy_n(White, 4, v.m_Color);
    return v;
}

// A visual holding the vertices and triangle indices given.
CPlugVisualIndexedTriangles* NewTriangles(std::initializer_list<CPlugVertex> vertices,
                                          std::initializer_list<u16> indices)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = new CPlugVertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), v);
    // An empty index list passes a null pointer with a count of 0, which the picking, skinning and
    // blend-shape tests use for visuals that have vertices only.
    u16* i = indices.size() ? new u16[indices.size()] : nullptr;
    std::copy(indices.begin(), indices.end(), i);
    // The vertex and index arrays go to SetGeometry and are not freed here.
    visual->SetGeometry(static_cast<u32>(vertices.size()), v, static_cast<u32>(indices.size()), i);
    return visual;
}

// The unit quad in the xy plane, u along +x and v along +y.
CPlugVisualIndexedTriangles* NewQuad()
{
    CPlugVisualIndexedTriangles* quad = NewTriangles(
        {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(1, 1, 0), Vertex(0, 1, 0)}, {0, 1, 2, 0, 2, 3});
    // Each corner's uv equals its x and y, so tangents computed from set 0 come out along +x, as
    // the tangent tests expect.
    GmVec2* uv = new GmVec2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad->AddTexCoordSet(uv);
    return quad;
}

u32 LoadU32(const std::string& bytes, size_t at)
{
    u32 v;
    // memcpy reads the word at any offset without an aligned load; the value is in host byte
    // order, matching the key FindU32 searches for.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

size_t FindU32(const std::string& bytes, u32 value, size_t from = 0)
{
    // The four bytes of value in host order form the key; the result is the first match at or
    // after from, or npos.
    const std::string key(reinterpret_cast<const char*>(&value), 4);
    return bytes.find(key, from);
}

void ExpectNear(const GmVec3& v, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// A shader whose needs a test sets.
struct CFakeShader : CPlugShader
{
    using CPlugShader::SetFlag;
    using CPlugShader::SetTexCoordCount;
    // Every map query reports no maps, so only the flags and the texture-coordinate count made
    // public above shape what AdaptToShader sees.
    u32 GetMapCount() const override { return 0; }
    u32 GetUsedMapCount() const override { return 0; }
    void GetMapName(u32, CFastString&) const override {}
    CPlugBitmapAddress* GetMap(u32) const override { return nullptr; }
    void SetMap(u32, CPlugBitmapAddress*) override {}
    void ClearMaps() override {}
    u32 GetBitmapAddressCount() const override { return 0; }
    CPlugBitmapAddress* GetBitmapAddress(u32) const override { return nullptr; }
    s32 FindMap(const CPlugBitmapAddress*) const override { return -1; }
    CPlugBitmapAddress* GetSlotBitmapAddress(u32) const override { return nullptr; }
};

using CPlugVisualArchiveTest = CShaderArchiveTest;

// A visual function that can be made and loaded, with one plain member.
class CTestFuncVisual : public CFuncVisual
{
    MW_DECLARE_CLASS(CTestFuncVisual, 0x050FE000)
public:
    u32 m_Natural = 0;
    MW_DECLARE_MEMBERS();
};
// Registers the class as a CFuncVisual, so SetFuncVisual and the member-path test can link it to a
// visual.
MW_REGISTER_CLASS(CTestFuncVisual, CFuncVisual)
struct CTestFuncVisual::SMwMembers
{
    // Natural's entry is registered under ClassId, which is why the path test reaches m_Natural
    // with CTestFuncVisual::ClassId as its second id; it may be read and written.
    static inline CMwMemberInfo Natural =
        MwMemberValue(EMwType_Natural, ClassId, "Natural", MW_FIELD(CTestFuncVisual, m_Natural), "Natural",
                      MwAccess_Read | MwAccess_Write);
    // The one-entry table handed to MW_REGISTER_MEMBERS.
    static inline CMwMemberInfo* const Table[] = {&Natural};
};
MW_REGISTER_MEMBERS(CTestFuncVisual, CTestFuncVisual::SMwMembers::Table)
} // namespace

TEST(PlugVisual, NewVisualFlagsBoxAndKind)
{
    CMwNodRef<CPlugVisual3D> visual = new CPlugVisual3D;
    // A fresh visual starts with flags 0xF0, an empty box marked by a half size of -1, and kind
    // 11.
    EXPECT_EQ(visual->GetFlags(), 0xF0u);
    ExpectNear(visual->GetBBox().m_HalfSize, -1, -1, -1);
    EXPECT_EQ(visual->GetKind(), 11u);
    // On a fresh visual, making the geometry non-static changes no flag.
    visual->SetIsGeometryStatic(false);
    EXPECT_EQ(visual->GetFlags(), 0xF0u);
    // Clearing the changed bits first isolates what the next call sets: UseNormal stays and only
    // IndexationChanged is added.
    visual->ClearChangedFlags(CPlugVisual::Flags_Changed);
    visual->SetIsIndexationStatic(false);
    EXPECT_EQ(visual->GetFlags(), CPlugVisual::Flag_UseNormal | CPlugVisual::Flag_IndexationChanged);
    // Going back to static geometry marks the geometry as changed.
    visual->SetIsGeometryStatic(true);
    EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_GeometryChanged));
}

TEST(PlugVisual, TexCoordSets)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewQuad();
    GmVec2* first = visual->GetTexCoordSet(0);
    // Adding a pointer already held returns its index 0 instead of making a second set; a null set
    // is refused with -1 and removing index -1 fails, so the count stays 1.
    EXPECT_EQ(visual->AddTexCoordSet(first), 0);
    EXPECT_EQ(visual->AddTexCoordSet(nullptr), -1);
    EXPECT_FALSE(visual->RemoveTexCoordSet(-1));
    EXPECT_EQ(visual->GetTexCoordSetCount(), 1u);

    // Scales of 1: offsets ignored, an unchanged copy of set 0.
    EXPECT_EQ(visual->AddTexCoords(1, 1, 0.5f, 0.5f), 1);
    EXPECT_EQ(visual->GetTexCoordSet(1)[2].x, 1.0f);
    // Scaling set 0 by 2 in u maps corner 2, (1, 1), to (2, 1) in the new set 2.
    EXPECT_EQ(visual->AddTexCoords(2, 1, 0, 0), 2);
    EXPECT_EQ(visual->GetTexCoordSet(2)[2].x, 2.0f);
    EXPECT_EQ(visual->GetTexCoordSet(2)[2].y, 1.0f);
    // Removing set 1 by its pointer shifts set 2 down to index 1.
    EXPECT_TRUE(visual->RemoveTexCoordSetPtr(visual->GetTexCoordSet(1)));
    EXPECT_EQ(visual->GetTexCoordSet(1)[2].x, 2.0f);
}

TEST(PlugVisual, DefaultParameterisation)
{
    CMwNodRef<CPlugVisual3D> visual = new CPlugVisual3D;
    visual->SetVertexCount(9);
    GmVec2* uv = nullptr;
    // With no stored set, the copy is generated from the vertex index: vertex i gets (i / 2, i /
    // 8), so vertex 4 gets (2, 0.5). The test frees the returned array itself.
    visual->GetTexCoordsCopy(uv, 0);
    for (u32 i = 0; i < 9; ++i)
    {
        EXPECT_FLOAT_EQ(uv[i].x, i / 2.0f);
        EXPECT_FLOAT_EQ(uv[i].y, i / 8.0f);
    }
    delete[] uv;
}

TEST(PlugVisual, AdaptToShader)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    CMwNodRef<CFakeShader> shader = new CFakeShader;
    CMwNodRef<CFakeShader> fallback = new CFakeShader;
    // The shader asks for three sets, vertex colours and tangents; the quad has one set, no colour
    // flag and no tangents.
    shader->SetTexCoordCount(3);
    shader->SetFlag(CPlugShader::Flag_UsesVertexDiffuse, true);
    shader->SetFlag(CPlugShader::Flag_UsesVertexTangent, true);
    CPlugShader* chosen = shader.Get();
    // chosen is passed by reference; it stays on the shader because the quad can meet every need.
    quad->AdaptToShader(chosen, fallback.Get());
    EXPECT_EQ(quad->GetTexCoordSetCount(), 3u);
    EXPECT_TRUE(quad->HasFlag(CPlugVisual::Flag_UseColorVertex));
    EXPECT_TRUE(quad->HasTangents());
    EXPECT_EQ(chosen, shader.Get());

    // No set to compute tangents from: the fallback.
    CMwNodRef<CPlugVisualIndexedTriangles> bare = NewTriangles({Vertex(0, 0, 0)}, {});
    shader->SetTexCoordCount(0);
    chosen = shader.Get();
    // One vertex with no set cannot get tangents while the tangent flag is still on, so
    // AdaptToShader switches chosen to the fallback.
    bare->AdaptToShader(chosen, fallback.Get());
    EXPECT_EQ(chosen, fallback.Get());
}

TEST(PlugVisual, MirrorTransformKeepsNormalsOutward)
{
    // A triangle facing +z, mirrored on x: it still faces +z by its winding
    // and its normals.
    CMwNodRef<CPlugVisualIndexedTriangles> tri =
        NewTriangles({Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)}, {0, 1, 2});
    GmIso4 mirror;
    mirror.SetIdentity();
    // Negating the first rotation entry flips x, which on its own would reverse the triangle's
    // winding.
    mirror.m_Rot.m[0] = -1;
    tri->Transform(mirror);
    const CPlugVertex* v = tri->GetVertices();
    const u16* i = tri->GetIndices().GetData();
    // The face normal is taken in stored index order, so a positive z shows the winding was kept
    // facing +z after the mirror.
    const GmVec3 face =
        (v[i[1]].m_Position - v[i[0]].m_Position).Cross(v[i[2]].m_Position - v[i[0]].m_Position);
    EXPECT_GT(face.z, 0);
    ExpectNear(v[0].m_Normal, 0, 0, 1);
}

TEST(PlugVisual, RayIntersectKeepsNearestHit)
{
    // Two triangles facing +z at z = -5 and z = -3 (stored in that order).
    CMwNodRef<CPlugVisualIndexedTriangles> visual =
        NewTriangles({Vertex(-1, -1, -5), Vertex(1, -1, -5), Vertex(0, 1, -5), Vertex(-1, -1, -3),
                      Vertex(1, -1, -3), Vertex(0, 1, -3)},
                     {0, 1, 2, 3, 4, 5});
    f32 distance = 0;
    GmVec3 normal;
    SPlugRayHit hit{};
    // The ray from the origin along -z crosses both triangles; the one at z = -3 is nearer, so
    // distance is 3 and the hit's first corner is vertex 3, although the farther triangle comes
    // first in the index list.
    ASSERT_TRUE(visual->RayIntersect({0, 0, 0}, {0, 0, -1}, true, distance, &normal, &hit));
    EXPECT_FLOAT_EQ(distance, 3);
    EXPECT_EQ(hit.m_Corner[0], 3);
    ExpectNear(normal, 0, 0, 1);

    CMwNodRef<CPlugVisualIndexedTriangles> empty = NewTriangles({Vertex(0, 0, 0)}, {});
    distance = 7;
    // With no indices nothing is hit, and distance keeps the 7 it held.
    EXPECT_FALSE(empty->RayIntersect({0, 0, 0}, {0, 0, -1}, true, distance, nullptr, nullptr));
    EXPECT_EQ(distance, 7);
}

TEST(PlugVisual, SkinVerticesWithWeightOne)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewTriangles({Vertex(1, 0, 0), Vertex(0, 1, 0)}, {});
    // Skin code 2 uses 8-byte records per vertex, 16 bytes for these two.
    visual->SetSkinCode(2);
    // Vertex 0 fully on bone 1; vertex 1 names bone 7, beyond the bones.
    const u8 records[16] = {1, 0, 0, 0, 0, 0, 0x80, 0x3F, 7, 0, 0, 0, 0, 0, 0x80, 0x3F};
    std::memcpy(visual->GetSkinData(), records, sizeof records);
    GmIso4 bones[2];
    bones[0].SetIdentity();
    bones[1].SetIdentity();
    bones[1].m_Rot.RotateZ(3.1415927f / 2);
    bones[1].m_Trans.Set(0, 0, 5);
    GmVec3 expected;
    expected.SetTransformed({1, 0, 0}, bones[1]);
    f32 out[20] = {};
    // The output stride is 40 bytes, ten floats, so vertex 1's position starts at out[10].
    visual->SkinVertices(reinterpret_cast<u8*>(out), 40, bones, 2);
    ExpectNear({out[0], out[1], out[2]}, expected.x, expected.y, expected.z);
    // Vertex 1 names a bone past the two given and comes out at its own position (0, 1, 0).
    ExpectNear({out[10], out[11], out[12]}, 0, 1, 0);

    // Under skin code 1 the buffer is expected to be left unwritten.
    visual->SetSkinCode(1);
    f32 untouched[20] = {};
    visual->SkinVertices(reinterpret_cast<u8*>(untouched), 40, bones, 2);
    EXPECT_EQ(untouched[0], 0);
}

TEST(PlugVisual, SetVertexCountKeepsTangentsInStep)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    ASSERT_TRUE(quad->UpdateTangents(0, false));
    // Growing to 10 vertices grows the tangent array with it and keeps entry 3 as computed.
    quad->SetVertexCount(10);
    ASSERT_EQ(quad->GetTangents().GetCount(), 10u);
    ExpectNear(quad->GetTangents()[3], 1, 0, 0);
    EXPECT_GE(quad->GetVertexCapacity(), 10u);
}

TEST_F(CPlugVisualArchiveTest, TangentsOfAQuadAndWarnings)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    // Set 1 does not exist, so nothing is computed and no tangents are kept.
    EXPECT_FALSE(quad->UpdateTangents(1, false));
    EXPECT_FALSE(quad->HasTangents());
    ASSERT_TRUE(quad->UpdateTangents(0, false));
    for (const GmVec3& t : quad->GetTangents())
        ExpectNear(t, 1, 0, 0);
    // Welded or not, a flat quad gets +x tangents.
    for (bool weld : {false, true})
    {
        ASSERT_TRUE(quad->UpdateTangents(0, weld));
        ExpectNear(quad->GetTangents()[0], 1, 0, 0);
    }

    // Percentages of failed vertices: one vertex on no triangle among 8; one
    // whose normal lies along T among 3.
    CMwNodRef<CPlugVisualIndexedTriangles> eight =
        NewTriangles({Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(1, 1, 0), Vertex(0, 1, 0), Vertex(0, 0, 1),
                      Vertex(1, 0, 1), Vertex(1, 1, 1), Vertex(5, 5, 5)},
                     {0, 1, 2, 0, 2, 3, 4, 5, 6});
    // Vertex 7 lies on no triangle, so its tangent cannot be computed.
    eight->AddTexCoordSet(new GmVec2[8]{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}});
    CMwNodRef<CPlugVisualIndexedTriangles> three =
        NewTriangles({Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(1, 1, 0, {0, 1, 0})}, {0, 1, 2});
    three->AddTexCoordSet(new GmVec2[3]{{0, 0}, {1, 0}, {1, 1}});
    struct SCase
    {
        CPlugVisualIndexedTriangles* m_Visual;
        const char* m_Line;
    };
    // One failure among 8 vertices is 12.5%; one among 3 is 33.3%, written with one decimal.
    for (const SCase& c : {SCase{eight.Get(), "Warning : 12.5% of the tangents could not be computed\r\n"},
                           SCase{three.Get(), "Warning : 33.3% of the tangents could not be computed\r\n"}})
    {
        ClearLog();
        EXPECT_TRUE(c.m_Visual->UpdateTangents(0, false));
        EXPECT_EQ(CountInLog(c.m_Line), 1u) << LogText();
    }

    // Two parts: the second's indices are relative to its first vertex, and
    // each part that failed writes its own line.
    eight->GetSubVisuals().SetCount(2);
    eight->GetSubVisuals()[0] = {0, 0, 6};
    // The second part starts at vertex 4 with indices 6 to 8; rewriting those to 0, 1, 2 makes
    // them name vertices 4, 5 and 6.
    eight->GetSubVisuals()[1] = {4, 6, 3};
    eight->GetIndices()[6] = 0;
    eight->GetIndices()[7] = 1;
    eight->GetIndices()[8] = 2;
    ClearLog();
    EXPECT_TRUE(eight->UpdateTangents(0, false));
    // Vertex 5 gets a tangent only if the part's first vertex is added to its indices.
    ExpectNear(eight->GetTangents()[5], 1, 0, 0);
    // The second part covers vertices 4 to 7 and only vertex 7 fails, 1 of 4, so 25%; either
    // formatting passes, and exactly one line is expected since the first part has no failure.
    EXPECT_EQ(CountInLog("Warning : 25% of the tangents could not be computed\r\n") +
                  CountInLog("Warning : 25.0% of the tangents could not be computed\r\n"),
              1u)
        << LogText();
}

TEST(PlugBlendShapes, ApplyCases)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual =
        NewTriangles({Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(2, 0, 0), Vertex(3, 0, 0)}, {});
    CMwNodRef<CPlugBlendShapes> shapes = new CPlugBlendShapes;
    // The shapes attach to this visual; a second visual is refused at the end of the test.
    ASSERT_TRUE(visual->SetBlendShapes(shapes.Get()));
    shapes->GetRest().SetCount(4);
    for (u32 i = 0; i < 4; ++i)
        shapes->GetRest()[i] = {{static_cast<f32>(i), 0, 0}, {0, 0, 1}, 0};
    shapes->GetTargets().SetCount(2);
    shapes->GetTargets()[0].m_Deltas.SetCount(1);
    // Each delta names its vertex first: target 0 acts on vertex 3 with position (0, 1, 0) and
    // normal (1, 0, 0).
    shapes->GetTargets()[0].m_Deltas[0] = {3, {0, 1, 0}, {1, 0, 0}};
    shapes->GetTargets()[1].m_Deltas.SetCount(2);
    shapes->GetTargets()[1].m_Deltas[0] = {3, {0, 0, 0}, {0, 1, 0}};
    shapes->GetTargets()[1].m_Deltas[1] = {9, {5, 5, 5}, {0, 1, 0}}; // beyond the vertices
    shapes->GetBlendVals().SetCount(2);

    // All weights 0: the rest pose.
    shapes->GetBlendVals()[0] = shapes->GetBlendVals()[1] = 0;
    // Vertex 3 is moved by hand so the rest-pose Apply visibly rewrites it from the rest data.
    visual->GetVertices()[3].m_Position.Set(9, 9, 9);
    shapes->Apply(visual.Get());
    ExpectNear(visual->GetVertices()[3].m_Position, 3, 0, 0);
    ExpectNear(visual->GetVertices()[3].m_Normal, 0, 0, 1);

    // One target at weight 1, set through the weight setter: applied at once.
    shapes->SetBlendVal(0, 1);
    // At weight 1 the position is rest (3, 0, 0) plus (0, 1, 0), and the normal is target 0's (1,
    // 0, 0).
    ExpectNear(visual->GetVertices()[3].m_Position, 3, 1, 0);
    ExpectNear(visual->GetVertices()[3].m_Normal, 1, 0, 0);

    // Two targets at 0.5: 0.5 dn1 + 0.5 rest + 0.5 dn2 + 0.5 rest, normalised.
    shapes->GetBlendVals()[0] = shapes->GetBlendVals()[1] = 0.5f;
    shapes->Apply(visual.Get());
    const f32 k = 1 / std::sqrt(0.25f + 0.25f + 1.0f);
    // The sum is (0.5, 0.5, 1), scaled by k = 1 / sqrt(1.5) to unit length.
    ExpectNear(visual->GetVertices()[3].m_Normal, 0.5f * k, 0.5f * k, k);

    // A weight of 0.000005 counts as 0.
    shapes->GetBlendVals()[0] = 0.000005f;
    shapes->GetBlendVals()[1] = 0;
    shapes->Apply(visual.Get());
    ExpectNear(visual->GetVertices()[3].m_Position, 3, 0, 0);

    // A visual of another vertex count is left untouched.
    CMwNodRef<CPlugVisualIndexedTriangles> other = NewTriangles({Vertex(7, 7, 7)}, {});
    shapes->GetBlendVals()[0] = 1;
    shapes->Apply(other.Get());
    ExpectNear(other->GetVertices()[0].m_Position, 7, 7, 7);

    // Owned by one visual only.
    CMwNodRef<CPlugVisualIndexedTriangles> thief = NewTriangles({Vertex(0, 0, 0)}, {});
    EXPECT_FALSE(thief->SetBlendShapes(shapes.Get()));
}

TEST_F(CPlugVisualArchiveTest, ChunkOrderAndGeometryHeaderBytes)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    // A second set, set 0 scaled by 2 in u, gives two sets of four vertices.
    quad->AddTexCoords(2, 1, 0, 0);
    quad->SetSkinCode(2);
    // Skin bytes 0 to 31, so the first record's word reads 0x03020100 on a little-endian host.
    for (u32 i = 0; i < 32; ++i)
        quad->GetSkinData()[i] = static_cast<u8>(i);
    quad->GetSkinBindLocations().SetCount(1);
    quad->GetSkinBindLocations()[0].SetIdentity();
    quad->GetSkinBindLocations()[0].m_Trans.Set(1, 2, 3);
    quad->UpdateTangents(0, false);
    const std::string bytes = Save(quad.Get());

    size_t at = 0;
    // The seven chunk ids must appear in this order, since each search starts just past the
    // previous match.
    for (u32 id : {0x09006001u, 0x09006003u, 0x09006004u, 0x09006005u, 0x0902C001u, 0x0902C002u, 0x0906A000u})
    {
        const size_t found = FindU32(bytes, id, at);
        ASSERT_NE(found, std::string::npos) << std::hex << id;
        at = found + 4;
    }
    const size_t header = FindU32(bytes, 0x09006003u) + 4;
    EXPECT_EQ(LoadU32(bytes, header), 0u);        // IsGeometryStatic
    EXPECT_EQ(LoadU32(bytes, header + 4), 1u);    // IsIndexationStatic
    EXPECT_EQ(LoadU32(bytes, header + 8), 2u);    // sets
    EXPECT_EQ(LoadU32(bytes, header + 12), 2u);   // skin code
    EXPECT_EQ(LoadU32(bytes, header + 16), 4u);   // vertices
    // The header's five words take 20 bytes, then two sets of 4 uv pairs at 8 bytes each: 84 bytes
    // in.
    const size_t skin = header + 20 + 2 * 4 * 8;  // after the sets
    EXPECT_EQ(LoadU32(bytes, skin), 0x03020100u); // skin records, 8 bytes a vertex
    // The 32 skin bytes, four vertices at 8, come before the UseColorVertex word.
    EXPECT_EQ(LoadU32(bytes, skin + 32), 0u);     // UseColorVertex
    EXPECT_EQ(LoadU32(bytes, skin + 36), 1u);     // bone count
    f32 tz;
    // The single bone location starts 40 bytes past the skin data; its z translation, set to 3,
    // lies 44 bytes into it.
    std::memcpy(&tz, bytes.data() + skin + 40 + 44, 4);
    EXPECT_EQ(tz, 3.0f);
    // The vertices: exactly 4 x 40 bytes, then the tangent count.
    const size_t vertices = FindU32(bytes, 0x0902C001u) + 4;
    // 160 is 4 vertices of 40 bytes; the tangent count follows right after them.
    EXPECT_EQ(LoadU32(bytes, vertices + 160), 4u);

    CMwNodRef<CPlugVisualIndexedTriangles> back = RoundTrip(quad.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetVertexCount(), 4u);
    EXPECT_EQ(back->GetSkinCode(), 2u);
    EXPECT_EQ(back->GetSkinData()[9], 9);
    EXPECT_EQ(back->GetTexCoordSet(1)[1].x, 2.0f);
    EXPECT_EQ(back->GetIndices().GetCount(), 6u);
    EXPECT_EQ(back->GetTangents().GetCount(), 4u);
    ExpectNear(back->GetVertices()[2].m_Position, 1, 1, 0);
    ExpectNear(back->GetSkinBindLocations()[0].m_Trans, 1, 2, 3);
}

TEST_F(CPlugVisualArchiveTest, WritingStoresTheRestGeometry)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    EXPECT_EQ(quad->CreateRestCopy(), 0u); // no function linked
    CMwNodRef<CTestFuncVisual> func = new CTestFuncVisual;
    quad->SetFuncVisual(func.Get());
    ASSERT_EQ(quad->CreateRestCopy(), 1u);
    ASSERT_TRUE(quad->GetRestCopy());
    // Only the live vertex is changed; the saved geometry is expected at the rest place, (0, 0,
    // 0).
    quad->GetVertices()[0].m_Position.Set(9, 9, 9); // deformed
    CMwNodRef<CPlugVisualIndexedTriangles> back = RoundTrip(quad.Get());
    ASSERT_TRUE(back);
    ExpectNear(back->GetVertices()[0].m_Position, 0, 0, 0);
    // The function link survives the round trip.
    EXPECT_TRUE(back->GetFuncVisual());
}

namespace
{
// The value read stays in out (it may point into out's own room).
u32 GetPath(CMwNod& nod, std::initializer_list<u32> ids, CMwValueHolder& out)
{
    // The path holds the ids in order; ParamGet walks them from nod and returns an MwParam status.
    CMwMemberPath path;
    path.SetFromMemberIds(ids);
    return nod.ParamGet(&path, &out);
}

u32 SetPath(CMwNod& nod, std::initializer_list<u32> ids, const void* value, u32 index = ~0u)
{
    CMwMemberPath path(8);
    path.SetFromMemberIds(ids);
    // ~0u means no index; otherwise an index element follows the ids and the cursor is reset so
    // ParamSet walks from the first id.
    if (index != ~0u)
    {
        path.Append(index, MwPathKind_Index);
        path.ResetCursor();
    }
    return nod.ParamSet(&path, value);
}
} // namespace

TEST(PlugVisual, FuncVisualMemberGoesOnIntoTheFunction)
{
    // Class infos are initialised before member paths are resolved by id.
    CMwClassInfo::InitAll();
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewQuad();
    const u32 funcMember = CPlugVisual::Member_FuncVisual;
    // Without a function: null, and a longer path finds nothing.
    CMwValueHolder out;
    EXPECT_EQ(GetPath(*visual, {funcMember}, out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, nullptr);
    // With no function linked, a path going past the member has nothing to walk into.
    EXPECT_EQ(GetPath(*visual, {funcMember, CMwNod::IdNameMemberId}, out), MwParam_NullOrRange);

    CMwNodRef<CTestFuncVisual> func = new CTestFuncVisual;
    func->m_Natural = 7;
    EXPECT_EQ(SetPath(*visual, {funcMember}, func.Get()), MwParam_Ok);
    EXPECT_EQ(visual->GetFuncVisual(), func.Get());
    EXPECT_EQ(GetPath(*visual, {funcMember}, out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, func.Get());
    CMwValueHolder natural;
    // The second id reaches m_Natural inside the linked function.
    ASSERT_EQ(GetPath(*visual, {funcMember, CTestFuncVisual::ClassId}, natural), MwParam_Ok);
    EXPECT_EQ(*static_cast<const u32*>(natural.m_Value), 7u);

    // A set past the member goes to the function.
    const u32 nine = 9;
    EXPECT_EQ(SetPath(*visual, {funcMember, CTestFuncVisual::ClassId}, &nine), MwParam_Ok);
    EXPECT_EQ(func->m_Natural, 9u);

    // Add and remove on the member itself do nothing; a set of none unlinks.
    CMwMemberPath path;
    path.SetFromMemberIds({funcMember});
    // Subtracting the linked function through the member leaves it linked.
    EXPECT_EQ(visual->ParamSub(&path, func.Get()), MwParam_Ok);
    EXPECT_EQ(visual->GetFuncVisual(), func.Get());
    EXPECT_EQ(SetPath(*visual, {funcMember}, nullptr), MwParam_Ok);
    EXPECT_EQ(visual->GetFuncVisual(), nullptr);
}

TEST(PlugBlendShapes, OneWeightWrittenThroughItsMemberAppliesAtOnce)
{
    CMwClassInfo::InitAll();
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewTriangles({Vertex(0, 0, 0), Vertex(1, 0, 0)}, {});
    CMwNodRef<CPlugBlendShapes> shapes = new CPlugBlendShapes;
    ASSERT_TRUE(visual->SetBlendShapes(shapes.Get()));
    shapes->GetRest().SetCount(2);
    shapes->GetRest()[0] = {{0, 0, 0}, {0, 0, 1}, 0};
    shapes->GetRest()[1] = {{1, 0, 0}, {0, 0, 1}, 0};
    shapes->GetTargets().SetCount(1);
    shapes->GetTargets()[0].m_Deltas.SetCount(1);
    shapes->GetTargets()[0].m_Deltas[0] = {1, {0, 2, 0}, {0, 0, 0}};
    shapes->GetBlendVals().SetCount(1);
    shapes->GetBlendVals()[0] = 0;

    const f32 half = 0.5f;
    // Element 0 of the weight list is written through the member path; the visual updates without
    // Apply, moving vertex 1 by half of (0, 2, 0).
    EXPECT_EQ(SetPath(*shapes, {CPlugBlendShapes::Member_BlendVals}, &half, 0), MwParam_Ok);
    EXPECT_EQ(shapes->GetBlendVals()[0], 0.5f);
    ExpectNear(visual->GetVertices()[1].m_Position, 1, 1, 0);
    // An element past the list and a write of the whole list change nothing.
    const f32 one = 1.f;
    // Index 3 is past the one-element list and a write with no index targets the whole list; both
    // report Ok yet change neither the list nor the vertices.
    EXPECT_EQ(SetPath(*shapes, {CPlugBlendShapes::Member_BlendVals}, &one, 3), MwParam_Ok);
    EXPECT_EQ(SetPath(*shapes, {CPlugBlendShapes::Member_BlendVals}, &one), MwParam_Ok);
    EXPECT_EQ(shapes->GetBlendVals().GetCount(), 1u);
    EXPECT_EQ(shapes->GetBlendVals()[0], 0.5f);
    ExpectNear(visual->GetVertices()[1].m_Position, 1, 1, 0);
}

TEST(PlugVisual, FrustumTestOfTheMovedBoxAndTriangleExport)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
    // The box is computed first, since a new visual's box is empty.
    quad->UpdateBBox();
    GmFrustum frustum;
    frustum.SetPerspectiveFov(60.f, 1.f, 1.f, 100.f);
    GmIso4 location = GmIso4Identity;
    const struct
    {
        f32 x, z;
        bool in;
    } cases[] = {{-0.5f, 10.f, true}, {-0.5f, 200.f, false}, {-0.5f, -10.f, false}, {50.f, 10.f, false}};
    for (const auto& c : cases)
    {
        location.m_Trans = {c.x, -0.5f, c.z};
        EXPECT_EQ(quad->IsInFrustum(frustum, location), c.in) << c.x << " " << c.z;
    }

    SPlugTriangleExport record;
    record.m_Word0 = 7;
    // Export fills the triangle count and records but leaves m_Word0 as set.
    quad->ExportTriangleRecords(record);
    EXPECT_EQ(record.m_Word0, 7u);
    ASSERT_EQ(record.m_TriangleCount, 2u);
    // Triangle 1 is indices 0, 2, 3: corners (0, 0, 0), (1, 1, 0) and (0, 1, 0).
    ExpectNear(record.m_Triangles[1].m_Vertices[0].m_Position, 0, 0, 0);
    ExpectNear(record.m_Triangles[1].m_Vertices[1].m_Position, 1, 1, 0);
    ExpectNear(record.m_Triangles[1].m_Vertices[2].m_Position, 0, 1, 0);
}

// The geometry header's counts are checked against the bytes left before
// anything is sized by them, in text as in binary: a text header asking for
// a billion vertices, or for sets of a million vertices in a few bytes,
// fails the read and leaves the visual as it was.
TEST(PlugVisual, GeometryHeaderCountsBeyondTheTextFailBeforeSizing)
{
    // Each text header gives the two static flags, the set count, the skin code and the vertex
    // count, in the order the binary header test reads them.
    const char* const headers[] = {
        "False\r\nFalse\r\n0\r\n0\r\n1073741824\r\n",           // vertices alone
        "False\r\nFalse\r\n2\r\n0\r\n1000000\r\n0\r\n0\r\n",    // sets of vertices
        "False\r\nFalse\r\n0\r\n2\r\n4000000000\r\n0\r\n0\r\n", // skinned vertices
        "False\r\nFalse\r\n100\r\n0\r\n1\r\n",                  // sets beyond the bytes
    };
    for (const char* header : headers)
    {
        // A fresh quad each time, so a failed read shows as a quad still holding 4 vertices and 1
        // set.
        CMwNodRef<CPlugVisualIndexedTriangles> quad = NewQuad();
        CClassicBufferMemory stream;
        stream.Write(header, static_cast<u32>(std::strlen(header)));
        CClassicArchive ar;
        ar.OpenRead(&stream, true);
        ar.SetText(true);
        // The read must throw before any array is sized from the counts.
        EXPECT_THROW(quad->ArchiveChunk(ar, 0x09006003u), CClassicBufferException) << header;
        ar.CloseRead();
        EXPECT_EQ(quad->GetVertexCount(), 4u) << header;
        EXPECT_EQ(quad->GetTexCoordSetCount(), 1u) << header;
    }
}
