/*
 * Checks the per-surface material table, the rules that combine two materials, the choice of
 * collision routine by a pair of surface type numbers, and the defaults and saved chunks of a
 * plain CPlugSurface. CTypedSurface lets a test pick any type number: only numbers up to
 * SurfType_ShapeLast expose a shape, so higher numbers act as surfaces without geometry. The
 * PlugSurfaceTables fixture fills the pair tables once per suite, before any test reads materials
 * or pair routines. The two tests that do not use the fixture need no table.
 */
#include "plug/solid/PlugSurface.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmSurf.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A surface of a chosen type number, optionally carrying a shape.
class CTypedSurface : public CPlugSurface
{
public:
    // The type number is stored as given, so a test can pass values far outside the known range,
    // such as 200 or 255.
    explicit CTypedSurface(u32 type) : m_Type(type) {}
    u32 GetSurfType() const override { return m_Type; }
    // Types above SurfType_ShapeLast return null even when m_Geom has been set up, so only the
    // type number decides whether a shape is seen.
    const GmSurf* GetGeom() const override { return m_Type <= SurfType_ShapeLast ? &m_Geom : nullptr; }

    u32 m_Type;
    GmSurf m_Geom;
};

// The caller receives a new node and wraps it in a CMwNodRef. InitSphere runs before the radius is
// written, so the radius given here is the one that holds.
CTypedSurface* NewSphere(f32 radius)
{
    CTypedSurface* s = new CTypedSurface(GmSurfType_Sphere);
    s->m_Geom.InitSphere();
    s->m_Geom.m_Radius = radius;
    return s;
}

// SetIdentity comes first so the result is a pure translation with no rotation.
GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 iso;
    iso.SetIdentity();
    iso.SetTranslation(x, y, z);
    return iso;
}

class PlugSurfaceTables : public testing::Test
{
protected:
    // GetMaterial, the Combine functions and GetPairFunc read tables that this call fills, so it
    // must run before any test in the suite.
    static void SetUpTestSuite() { CPlugSurface::InitPairTables(); }
};
} // namespace

// Only the low byte of the word selects an entry: 0x0A03 reads entry 3 (0, 0) and 0x030A reads
// entry 10 (0, -0.5). A low byte of 16 or more, such as 0x13 in 0x0B13, reads entry 0.
TEST_F(PlugSurfaceTables, SixteenMaterials)
{
    struct SCase
    {
        u32 m_Word;
        f32 m_Friction;
        f32 m_Restitution;
    };
    const SCase cases[] = {
        {0, 1.0f, 0.5f},
        {1, 1.0f, 0.5f},
        {2, 1.0f, 0.5f},
        {3, 0.0f, 0.0f},
        {4, 1.0f, 0.5f},
        {8, 1.0f, 0.5f},
        {9, 0.0f, 0.0f},
        {10, 0.0f, -0.5f},
        {11, 0.0f, 0.0f},
        {12, 1.0f, 0.5f},
        {15, 1.0f, 0.5f},
        // The low byte of the material word chooses the entry.
        {0x0A03, 0.0f, 0.0f},
        {0x030A, 0.0f, -0.5f},
        // Indexes from files beyond the table read entry 0.
        {16, 1.0f, 0.5f},
        {0xFF, 1.0f, 0.5f},
        {0x0B13, 1.0f, 0.5f},
    };
    EXPECT_EQ(CPlugSurface::GetMaterialCount(), 16u);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Word);
        // Each returned reference points into the shared table, and SCOPED_TRACE prints the word
        // of any case that fails.
        const SPlugSurfaceMaterial& m = CPlugSurface::GetMaterial(c.m_Word);
        EXPECT_EQ(m.m_Friction, c.m_Friction);
        EXPECT_EQ(m.m_Restitution, c.m_Restitution);
    }
    // Set up again (start-up runs once, but a second call keeps 16 entries).
    CPlugSurface::InitPairTables();
    EXPECT_EQ(CPlugSurface::GetMaterialCount(), 16u);
}

// Swapping the two materials gives the same pair of values in every mirrored case here, and both 5
// with 7 and 0 with 0 give restitution 0.25 and friction 1.
TEST_F(PlugSurfaceTables, RestitutionAndFrictionOfMaterialPairs)
{
    struct SCase
    {
        u32 m_A;
        u32 m_B;
        f32 m_Restitution;
        f32 m_Friction;
    };
    const SCase cases[] = {
        {0, 10, -0.5f, 0.0f}, {10, 0, -0.5f, 0.0f}, {10, 10, -1.0f, 0.0f},
        {0, 0, 0.25f, 1.0f},  {0, 3, 0.0f, 0.0f},   {3, 0, 0.0f, 0.0f},
        {3, 10, -0.5f, 0.0f}, {3, 9, 0.0f, 0.0f},   {5, 7, 0.25f, 1.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_A << " & " << c.m_B);
        const SPlugSurfaceMaterial& a = CPlugSurface::GetMaterial(c.m_A);
        const SPlugSurfaceMaterial& b = CPlugSurface::GetMaterial(c.m_B);
        // EXPECT_FLOAT_EQ tolerates the rounding that combining two floats can bring.
        EXPECT_FLOAT_EQ(CPlugSurface::CombineRestitution(a, b), c.m_Restitution);
        EXPECT_FLOAT_EQ(CPlugSurface::CombineFriction(a, b), c.m_Friction);
    }
}

// In each pair at least one number lies above the shapes, so GetPairFunc must return CollideNone.
// Collide must report no contact even when such a surface overlaps a real sphere.
TEST_F(PlugSurfaceTables, PairsOutsideTheShapesGiveNoContact)
{
    const u32 types[][2] = {{12, 12}, {12, 0}, {0, 12},  {9, 9},    {9, 7},
                            {10, 11}, {13, 0}, {0, 200}, {255, 255}};
    CMwNodRef<CPlugSurface> sphere = NewSphere(1.0f);
    for (const auto& pair : types)
    {
        SCOPED_TRACE(testing::Message() << pair[0] << ", " << pair[1]);
        EXPECT_EQ(CPlugSurface::GetPairFunc(pair[0], pair[1]), &CPlugSurface::CollideNone);
        CMwNodRef<CTypedSurface> a = new CTypedSurface(pair[0]);
        CMwNodRef<CTypedSurface> b = new CTypedSurface(pair[1]);
        // Both surfaces get sphere geometry, and the second is placed 0.5 away, so any miss comes
        // from the type numbers and not from distance.
        a->m_Geom.InitSphere();
        b->m_Geom.InitSphere();
        GmContactBuffer list;
        // Overlapping placements: a shape routine would find contacts.
        EXPECT_FALSE(CPlugSurface::Collide(*a, At(0, 0, 0), *b, At(0.5f, 0, 0), list));
        // This picks the member of the pair whose type lies above 8. For {0, 200} that is b, and
        // for {12, 0} it is a.
        const CTypedSurface& other = pair[0] > 8 ? *a : *b;
        EXPECT_FALSE(CPlugSurface::Collide(other, At(0, 0, 0), *sphere, At(0.5f, 0, 0), list));
        EXPECT_FALSE(CPlugSurface::Collide(*sphere, At(0, 0, 0), other, At(0.5f, 0, 0), list));
        // Every Collide call in this loop is expected to fail, so the shared buffer must stay
        // empty.
        EXPECT_EQ(list.GetCount(), 0u);
    }
}

// The sphere has radius 1 at the origin and the box half-size is 0.5 at x = 1.2, so the box's near
// face at x = 0.7 lies 0.3 inside the sphere. At x = 3.0 that face lies at 2.5, out of reach.
TEST_F(PlugSurfaceTables, ShapesGoToTheShapeCollisionOrientedForTheCaller)
{
    CMwNodRef<CPlugSurface> a = NewSphere(1.0f);
    CMwNodRef<CTypedSurface> box = new CTypedSurface(GmSurfType_Box);
    box->m_Geom.InitBox();
    box->m_Geom.m_Box = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};

    GmContactBuffer forward;
    ASSERT_TRUE(CPlugSurface::Collide(*a, At(0, 0, 0), *box, At(1.2f, 0, 0), forward));
    ASSERT_GT(forward.GetCount(), 0u);
    // The normal points from the second surface towards the first.
    EXPECT_LT(forward.GetContact(0)->m_Normal.x, -0.9f);

    GmContactBuffer reverse;
    // Swapping the arguments must give the same number of contacts with the normal flipped to +x.
    // The normal still points from the second surface toward the first.
    ASSERT_TRUE(CPlugSurface::Collide(*box, At(1.2f, 0, 0), *a, At(0, 0, 0), reverse));
    ASSERT_EQ(reverse.GetCount(), forward.GetCount());
    EXPECT_GT(reverse.GetContact(0)->m_Normal.x, 0.9f);

    GmContactBuffer apart;
    EXPECT_FALSE(CPlugSurface::Collide(*a, At(0, 0, 0), *box, At(3.0f, 0, 0), apart));
}

// A plain CPlugSurface reports type 9, has no shape, and cannot be made from its class id. Its
// weight flag drives the sample count: 1 while set, 0 once cleared.
TEST(PlugSurface, BaseAnswersAndWeight)
{
    CMwNodRef<CPlugSurface> s = new CPlugSurface;
    EXPECT_EQ(s->GetSurfType(), 9u);
    EXPECT_TRUE(s->IsWeight());
    EXPECT_EQ(s->GetSampleCount(), 1u);
    EXPECT_EQ(s->GetVolume(), 1.0f);
    EXPECT_EQ(s->GetGeom(), nullptr);
    EXPECT_FALSE(s->IsCrystalPair(s.Get()));
    // A negative half-size is what the default box reports.
    EXPECT_EQ(s->GetBBox().m_HalfSize.x, -1.0f);
    EXPECT_TRUE(s->GetId().IsUnassigned());
    EXPECT_TRUE(s->IsKindOf(0x0902B000));
    EXPECT_TRUE(s->IsKindOf(0x01001000));
    EXPECT_EQ(NewNodFromClassId(CPlugSurface::ClassId), nullptr);

    // The member is a plain store of the flag.
    EXPECT_EQ(s->GetMemberCount(), 2u);
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugSurface::Member_IsWeight});
    const u32 off = 0;
    // The path names the weight member and the value passed is 0, so ParamSet clears the flag. The
    // sample count then drops with it.
    ASSERT_EQ(s->ParamSet(&path, &off), MwParam_Ok);
    EXPECT_FALSE(s->IsWeight());
    EXPECT_EQ(s->GetSampleCount(), 0u);
}

// Of the three chunks, only the two written here carry data. Reading them back in the same order
// must restore the id and the cleared weight flag.
TEST(PlugSurface, ChunksCarryIdAndWeight)
{
    EXPECT_EQ(CMwNodRef<CPlugSurface>(new CPlugSurface)->GetChunkCount(), 3u);
    CMwNodRef<CPlugSurface> s = new CPlugSurface;
    s->SetId(MwId::CreateFromName("Keel"));
    s->SetIsWeight(false);

    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    // Each chunk is written in read-write mode and returns 0 when it succeeds.
    for (u32 id : {CPlugSurface::ClassId, CPlugSurface::ClassId + 1})
    {
        EXPECT_EQ(s->GetChunkFlags(id), u32(MwChunk_ReadWrite));
        EXPECT_EQ(s->ArchiveChunk(out, id), 0u);
    }
    out.CloseWrite();

    stream.Rewind();
    CMwNodRef<CPlugSurface> back = new CPlugSurface;
    CClassicArchive in;
    in.OpenRead(&stream);
    // Chunks are read in the order they were written, since the stream is sequential.
    back->ArchiveChunk(in, CPlugSurface::ClassId);
    back->ArchiveChunk(in, CPlugSurface::ClassId + 1);
    in.CloseRead();
    EXPECT_EQ(back->GetId(), s->GetId());
    EXPECT_FALSE(back->IsWeight());
    // No bytes are left over, so reading used up exactly what writing produced.
    EXPECT_EQ(stream.GetRemaining(), 0u);
}
