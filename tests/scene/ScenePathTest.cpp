// Paths: the spans of the segments along one parameter, the segment and
// sector of a parameter, the sectors kept by id until the scene has them,
// and the path chunk (sector list one entry a segment, bad counts refused).
#include "scene/ScenePath.h"
#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/PlugFuzzSeed.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include "SceneTestUtil.h"

#include <vector>

namespace
{
const GmQuat Identity = {1.f, 0.f, 0.f, 0.f};

// A straight segment from its first key time to first + span, moving one
// unit a unit of time along axis from start.
CMwNodRef<CFuncKeysPath> Segment(f32 first, f32 span, const GmVec3& start, const GmVec3& axis)
{
    CMwNodRef<CFuncKeysPath> segment(new CFuncKeysPath);
    segment->SetDrawMode(CFuncKeysPath::Line);
    segment->InsertKey(first, start, Identity, GmVec3{0, 0, 0});
    segment->InsertKey(first + span, start + axis * span, Identity, GmVec3{0, 0, 0});
    return segment;
}

// Node references as indices into a table (0 = none), enough to write and
// read one chunk without a whole file.
class CRefTableArchive : public CClassicArchive
{
public:
    void ArchiveNodRef(CMwNod*& nod) override
    {
        u32 index = 0;
        if (IsWriting())
        {
            for (u32 i = 0; nod && i < m_Table.size(); ++i)
                if (m_Table[i] == nod)
                    index = i + 1;
            if (nod && index == 0)
            {
                m_Table.push_back(nod);
                index = static_cast<u32>(m_Table.size());
            }
            WriteNat32(&index);
            return;
        }
        ReadNat32(&index);
        nod = index != 0 && index <= m_Table.size() ? m_Table[index - 1] : nullptr;
    }
    std::vector<CMwNod*> m_Table;
};

class ScenePathTest : public CSceneFixture
{
protected:
    ScenePathTest()
    {
        m_Quay = m_Scene->AddNewSector(0);
        m_Quay->SetIdName("Quay");
        // Spans 10, 5 and 20, each segment starting at a time of its own.
        m_Segments.push_back(Segment(0.f, 10.f, GmVec3{0, 0, 0}, GmVec3{1, 0, 0}));
        m_Segments.push_back(Segment(100.f, 5.f, GmVec3{10, 0, 0}, GmVec3{0, 1, 0}));
        m_Segments.push_back(Segment(200.f, 20.f, GmVec3{10, 5, 0}, GmVec3{0, 0, 1}));
        CSceneSector* sectors[] = {m_Sector, m_Quay, m_Sector};
        for (u32 i = 0; i < 3; ++i)
            EXPECT_TRUE(m_Path->AddSegment(m_Segments[i].Get(), sectors[i]));
    }

    // The chunk's bytes written field by field: id, segments, scene, sector
    // ids, dropped references. A nonzero claimed count (n, m, k) is written in
    // place of the true one.
    static constexpr u32 NoClaim[3] = {0, 0, 0};
    void WriteChunk(CRefTableArchive& ar, const std::vector<CMwNod*>& segments, CMwNod* scene,
                    const std::vector<MwId>& ids, const std::vector<CMwNod*>& dropped,
                    const u32 (&claimed)[3] = NoClaim)
    {
        ar.OpenWrite(&m_Stream);
        MwId id = MwId::CreateFromName("Route");
        id.Archive(ar);
        u32 n = claimed[0] ? claimed[0] : static_cast<u32>(segments.size());
        ar.WriteNat32(&n);
        for (CMwNod* segment : segments)
            ar.ArchiveNodRef(segment);
        ar.ArchiveNodRef(scene);
        u32 m = claimed[1] ? claimed[1] : static_cast<u32>(ids.size());
        ar.WriteNat32(&m);
        for (MwId sectorId : ids)
            sectorId.Archive(ar);
        u32 k = claimed[2] ? claimed[2] : static_cast<u32>(dropped.size());
        ar.WriteNat32(&k);
        for (CMwNod* nod : dropped)
            ar.ArchiveNodRef(nod);
        ar.CloseWrite();
    }

    // Reads the chunk into a fresh path; false when the read failed.
    bool ReadChunk(CRefTableArchive& ar, CScenePath& path)
    {
        ar.OpenRead(&m_Stream);
        bool ok = true;
        try
        {
            path.ArchiveChunk(ar, CScenePath::ChunkPath);
        }
        catch (const CClassicBufferException&)
        {
            ok = false;
        }
        ar.CloseRead();
        return ok;
    }

    CSceneSector* m_Quay = nullptr;
    std::vector<CMwNodRef<CFuncKeysPath>> m_Segments;
    CMwNodRef<CScenePath> m_Path{new CScenePath};
    CClassicBufferMemory m_Stream;
};
} // namespace

TEST_F(ScenePathTest, SpansAddUpAndEachParameterFindsItsSegment)
{
    EXPECT_EQ(m_Path->GetCumulativeLength(0), 10.f);
    EXPECT_EQ(m_Path->GetCumulativeLength(1), 15.f);
    EXPECT_EQ(m_Path->GetCumulativeLength(2), 35.f);
    EXPECT_EQ(m_Path->GetLength(), 35.f);

    struct SCase
    {
        f32 t;
        u32 segment;
        GmVec3 position;
    };
    // 10 and 15 are boundaries: they belong to the earlier segment.
    const SCase cases[] = {
        {0.f, 0, {0, 0, 0}},   {4.f, 0, {4, 0, 0}},       {10.f, 0, {10, 0, 0}},  {12.f, 1, {10, 2, 0}},
        {15.f, 1, {10, 5, 0}}, {15.5f, 2, {10, 5, 0.5f}}, {35.f, 2, {10, 5, 20}},
    };
    CSceneSector* sectors[] = {m_Sector, m_Quay, m_Sector};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(m_Path->FindSegment(c.t), c.segment) << "t " << c.t;
        GmIso4 location;
        CSceneSector* sector = nullptr;
        u32 hint = 0;
        m_Path->Evaluate(c.t, location, sector, hint);
        EXPECT_EQ(sector, sectors[c.segment]) << "t " << c.t;
        EXPECT_NEAR((location.m_Trans - c.position).GetLength(), 0.f, 1e-4f) << "t " << c.t;
        GmVec3 position{-7, -7, -7};
        hint = 0;
        m_Path->EvaluatePosition(c.t, position, hint);
        EXPECT_NEAR((position - c.position).GetLength(), 0.f, 1e-4f) << "t " << c.t;
    }
    // Past the end: the last segment at its first key time + 25, as the
    // keyed function answers beyond its last key.
    EXPECT_EQ(m_Path->FindSegment(40.f), 2u);
    GmIso4 atForty;
    GmIso4 direct;
    CSceneSector* sector = nullptr;
    u32 hint = 0;
    m_Path->Evaluate(40.f, atForty, sector, hint);
    hint = 0;
    m_Segments[2]->GetLocation(225.f, direct, hint);
    EXPECT_EQ(atForty.m_Trans, direct.m_Trans);
}

TEST_F(ScenePathTest, OneSegmentTakesEveryParameterAndNoSegmentAnswersNothing)
{
    CMwNodRef<CScenePath> single(new CScenePath);
    single->AddSegment(m_Segments[1].Get(), m_Quay);
    for (f32 t : {-50.f, 0.f, 3.f, 500.f})
        EXPECT_EQ(single->FindSegment(t), 0u) << "t " << t;

    CMwNodRef<CScenePath> empty(new CScenePath);
    EXPECT_EQ(empty->FindSegment(1.f), u32(CScenePath::NoSegment));
    EXPECT_EQ(empty->GetLength(), 0.f);
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(3.f, 3.f, 3.f);
    CSceneSector* sector = m_Sector;
    u32 hint = 0;
    empty->Evaluate(1.f, location, sector, hint);
    EXPECT_EQ(location.m_Trans, (GmVec3{0, 0, 0}));
    EXPECT_EQ(sector, nullptr);
    EXPECT_FALSE(empty->AddSegment(nullptr, m_Sector));
    EXPECT_FALSE(empty->RemoveSegment(0));
}

TEST_F(ScenePathTest, RemovingASegmentTakesItsSectorAndItsSpan)
{
    EXPECT_TRUE(m_Path->RemoveSegment(1));
    ASSERT_EQ(m_Path->GetSegmentCount(), 2u);
    EXPECT_EQ(m_Path->GetSegment(1), m_Segments[2].Get());
    EXPECT_EQ(m_Path->GetSectorOf(1), m_Sector);
    EXPECT_EQ(m_Path->GetCumulativeLength(1), 30.f);
    EXPECT_FALSE(m_Path->RemoveSegment(2));
    // The path held its own reference: the segment outlives its removal only
    // through the test's handle.
    EXPECT_EQ(m_Segments[1]->GetRefCount(), 1u);
}

TEST_F(ScenePathTest, ChunkRoundTripFindsTheSectorsByIdAndWritesNoExtraReferences)
{
    m_Path->SetIdName("Route");
    CRefTableArchive ar;
    ar.OpenWrite(&m_Stream);
    m_Path->ArchiveChunk(ar, CScenePath::ChunkPath);
    ar.CloseWrite();
    // The last word is k = 0.
    ASSERT_GE(m_Stream.GetSize(), 4u);
    EXPECT_EQ(m_Stream.GetData()[m_Stream.GetSize() - 4], 0u);
    ASSERT_EQ(ar.m_Table.size(), 4u); // three segments and the scene
    EXPECT_EQ(ar.m_Table[3], m_Scene.Get());

    CMwNodRef<CScenePath> copy(new CScenePath);
    ASSERT_TRUE(ReadChunk(ar, *copy));
    EXPECT_TRUE(copy->AreSectorsResolved());
    EXPECT_STREQ(copy->GetMwIdPtr()->GetName().GetText(), "Route");
    ASSERT_EQ(copy->GetSegmentCount(), 3u);
    EXPECT_EQ(copy->GetSectorOf(0), m_Sector);
    EXPECT_EQ(copy->GetSectorOf(1), m_Quay);
    EXPECT_EQ(copy->GetLength(), 35.f);
    EXPECT_EQ(m_Segments[0]->GetRefCount(), 3u); // the test, both paths
}

TEST_F(ScenePathTest, SectorIdsResolveOnceTheSceneHasSectors)
{
    CMwNodRef<CScene3d> loading(new CScene3d);
    CRefTableArchive ar;
    WriteChunk(ar, {m_Segments[0].Get(), m_Segments[1].Get()}, loading.Get(),
               {MwId::CreateFromName("Dock"), MwId::CreateFromName("Nowhere")}, {});
    CMwNodRef<CScenePath> path(new CScenePath);
    ASSERT_TRUE(ReadChunk(ar, *path));
    EXPECT_FALSE(path->AreSectorsResolved());
    // Asked before the scene has sectors: none yet, still kept by id.
    EXPECT_EQ(path->FindSegment(12.f), 1u);
    EXPECT_FALSE(path->AreSectorsResolved());

    CSceneSector* first = loading->AddNewSector(0);
    CSceneSector* dock = loading->AddNewSector(0);
    dock->SetIdName("Dock");
    GmIso4 location;
    CSceneSector* sector = nullptr;
    u32 hint = 0;
    path->Evaluate(2.f, location, sector, hint);
    EXPECT_TRUE(path->AreSectorsResolved());
    EXPECT_EQ(sector, dock);
    EXPECT_EQ(path->GetSectorOf(1), first); // an unknown id: the first sector
}

TEST_F(ScenePathTest, SectorListIsExactlyOneEntryASegment)
{
    struct SCase
    {
        std::vector<MwId> ids;
        CSceneSector* second; // the sector of segment 1 after reading
    };
    const MwId quay = *m_Quay->GetMwIdPtr();
    const SCase cases[] = {{{quay, quay, quay}, m_Quay}, {{quay}, nullptr}};
    for (const SCase& c : cases)
    {
        CRefTableArchive ar;
        // Two references read and dropped after the ids.
        WriteChunk(ar, {m_Segments[0].Get(), m_Segments[1].Get()}, m_Scene.Get(), c.ids,
                   {m_Segments[2].Get(), m_Sector});
        CMwNodRef<CScenePath> path(new CScenePath);
        ASSERT_TRUE(ReadChunk(ar, *path)) << c.ids.size() << " ids";
        ASSERT_EQ(path->GetSegmentCount(), 2u);
        EXPECT_EQ(path->GetSectorOf(0), m_Quay);
        EXPECT_EQ(path->GetSectorOf(1), c.second) << c.ids.size() << " ids";
        EXPECT_EQ(m_Segments[2]->GetRefCount(), 2u); // the test's and m_Path's only
    }
}

TEST_F(ScenePathTest, MalformedChunksFailAndLeaveThePathAsItWas)
{
    const MwId quay = *m_Quay->GetMwIdPtr();
    {
        CRefTableArchive ar;
        WriteChunk(ar, {m_Segments[0].Get(), nullptr}, m_Scene.Get(), {quay, quay}, {});
        EXPECT_FALSE(ReadChunk(ar, *m_Path)) << "a null segment";
    }
    {
        CRefTableArchive ar;
        WriteChunk(ar, {m_Segments[0].Get(), m_Sector}, m_Scene.Get(), {quay, quay}, {});
        EXPECT_FALSE(ReadChunk(ar, *m_Path)) << "a segment of another class";
    }
    // Counts the bytes left cannot hold.
    const u32 huge = 0x40000000u;
    const u32 claims[3][3] = {{huge, 0, 0}, {0, huge, 0}, {0, 0, huge}};
    for (const auto& claim : claims)
    {
        CRefTableArchive ar;
        WriteChunk(ar, {m_Segments[0].Get()}, m_Scene.Get(), {quay}, {}, claim);
        EXPECT_FALSE(ReadChunk(ar, *m_Path)) << claim[0] << " " << claim[1] << " " << claim[2];
    }
    EXPECT_EQ(m_Path->GetSegmentCount(), 3u);
    EXPECT_EQ(m_Path->GetLength(), 35.f);
}

TEST_F(ScenePathTest, FileRoundTripWithoutSectors)
{
    CMwNodRef<CScenePath> path(new CScenePath);
    path->SetIdName("Loop");
    path->AddSegment(m_Segments[0].Get(), nullptr);
    path->AddSegment(m_Segments[1].Get(), nullptr);

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*path, "scene_path");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CScenePath::ClassId));
    auto* copy = static_cast<CScenePath*>(loaded.Get());
    EXPECT_STREQ(copy->GetMwIdPtr()->GetName().GetText(), "Loop");
    EXPECT_EQ(copy->GetLength(), 15.f);
    GmVec3 position;
    u32 hint = 0;
    copy->EvaluatePosition(12.f, position, hint);
    EXPECT_NEAR((position - GmVec3{10, 2, 0}).GetLength(), 0.f, 1e-4f);
    EXPECT_EQ(copy->FindSegment(12.f), 1u);
    EXPECT_EQ(copy->GetSectorOf(1), nullptr);
}
