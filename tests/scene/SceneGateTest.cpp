// Gates and locations: the gate's links kept up to date only when a carrier
// moves, its chunks rebuilding the portals on the named tree nodes (or
// leaving the gate without portals when a node is gone or a reference is not
// a mobil), and a location answering only for its own sector.
#include "scene/SceneGate.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "hms/HmsItem.h"
#include "hms/HmsPortal.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneLocation.h"

#include "SceneTestUtil.h"

#include <cstring>
#include <vector>

namespace
{
// Writes each node reference as its place in a table (0 for none) and reads
// it back from the same table, so that chunks can be read into live nodes.
class CTableArchive : public CClassicArchive
{
public:
    void ArchiveNodRef(CMwNod*& nod) override
    {
        u32 index = 0;
        if (IsWriting())
        {
            if (nod)
            {
                m_Table.push_back(nod);
                index = static_cast<u32>(m_Table.size());
            }
            ArchiveNat32(&index);
            return;
        }
        ArchiveNat32(&index);
        nod = index > 0 && index <= m_Table.size() ? m_Table[index - 1] : nullptr;
    }
    std::vector<CMwNod*> m_Table;
};

class SceneGateTest : public CSceneFixture
{
protected:
    // A mobil placed in the sector whose tree holds a rooted node of that name.
    CSceneMobil* Carrier(const GmIso4& location, const char* nodeName, CPlugTree*& node)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        auto* root = new CPlugTree; // the solid owns its tree, the root its children
        node = new CPlugTree;
        node->SetIdName(nodeName);
        node->SetIsRooted(true);
        root->AddChild(node);
        mobil->SetTree(root);
        m_Sector->AddMobil(mobil.Get(), location);
        return mobil.Get();
    }

    // Writes the gate's chunk, lets the test change the table or the bytes,
    // and reads it into a new gate.
    template <class Edit>
    CMwNodRef<CSceneGate> Reread(CSceneGate& gate, u32 chunkId, Edit edit)
    {
        CClassicBufferMemory stream;
        CClassicBufferMemory in;
        CTableArchive archive;
        archive.OpenWrite(&stream);
        EXPECT_EQ(gate.ArchiveChunk(archive, chunkId), 0u);
        archive.CloseWrite();
        std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        edit(archive.m_Table, bytes);
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        archive.OpenRead(&in);
        CMwNodRef<CSceneGate> back(new CSceneGate);
        try
        {
            back->ArchiveChunk(archive, chunkId);
        }
        catch (...)
        {
            archive.CloseRead(); // the archive lets go of the stream
            throw;
        }
        archive.CloseRead();
        return back;
    }

    void SetUp() override
    {
        m_First = Carrier(SceneAt(0, 0, 0), "DoorA", m_FirstNode);
        m_Second = Carrier(SceneAt(50, 0, 0), "DoorB", m_SecondNode);
        m_FirstPortal = m_First->GetItem()->AddPortal(nullptr, m_FirstNode);
        m_SecondPortal = m_Second->GetItem()->AddPortal(nullptr, m_SecondNode);
    }

    CSceneMobil* m_First = nullptr;
    CSceneMobil* m_Second = nullptr;
    CPlugTree* m_FirstNode = nullptr;
    CPlugTree* m_SecondNode = nullptr;
    CHmsPortal* m_FirstPortal = nullptr;
    CHmsPortal* m_SecondPortal = nullptr;
};
} // namespace

TEST_F(SceneGateTest, LinksAreRecomputedOnlyWhenACarrierMoves)
{
    CMwNodRef<CSceneGate> gate(new CSceneGate);
    gate->LinkTwoWay(m_FirstPortal, m_SecondPortal);
    EXPECT_EQ(m_FirstPortal->GetLinkedPortal(), m_SecondPortal);
    EXPECT_EQ(m_SecondPortal->GetLinkedPortal(), m_FirstPortal);
    m_Scene->AddGate(gate.Get());
    Frame(60); // the scene's gate command: the first update
    const GmIso4 linked = m_FirstPortal->GetTransfer();
    EXPECT_NEAR(linked.m_Trans.x, 50.f, 1e-4f);

    // The opening changes without the carrier moving: no new link.
    const GmVec3 square[] = {{-1.f, -1.f, 3.f}, {1.f, -1.f, 3.f}, {1.f, 1.f, 3.f}, {-1.f, 1.f, 3.f}};
    ASSERT_TRUE(m_FirstPortal->ComputePlaneFromPositions(square, 4));
    for (u32 i = 0; i < 3; ++i)
        Frame(60);
    EXPECT_EQ(m_FirstPortal->GetTransfer().m_Trans, linked.m_Trans) << "carriers still: never relinked";

    // A carrier moves: the link follows at the next update.
    m_Second->SetLocation(SceneAt(80, 0, 0), nullptr);
    Frame(60);
    const GmIso4 relinked = m_FirstPortal->GetTransfer();
    const GmIso4 back = m_SecondPortal->GetTransfer();
    EXPECT_NE(relinked.m_Trans, linked.m_Trans);
    m_FirstPortal->ComputeTransfer(m_SecondPortal);
    EXPECT_EQ(relinked.m_Trans, m_FirstPortal->GetTransfer().m_Trans) << "the link of the new places";
    GmIso4 inverse;
    inverse.SetInverse(relinked);
    EXPECT_NEAR((back.m_Trans - inverse.m_Trans).GetLength(), 0.f, 1e-4f) << "the way back too";
}

TEST_F(SceneGateTest, OneWayAndMirror)
{
    CMwNodRef<CSceneGate> oneWay(new CSceneGate);
    oneWay->LinkOneWay(m_FirstPortal, m_SecondPortal);
    EXPECT_EQ(oneWay->GetKind(), u32(CSceneGate::Kind_OneWay));
    EXPECT_EQ(m_FirstPortal->GetLinkedPortal(), m_SecondPortal);
    EXPECT_EQ(m_SecondPortal->GetLinkedPortal(), nullptr);

    CMwNodRef<CSceneGate> mirror(new CSceneGate);
    const u32 before = m_SecondPortal->GetRefCount();
    mirror->SetMirror(m_SecondPortal);
    EXPECT_EQ(mirror->GetFirstPortal(), m_SecondPortal);
    EXPECT_EQ(mirror->GetSecondPortal(), m_SecondPortal);
    EXPECT_EQ(m_SecondPortal->GetRefCount(), before + 1) << "one reference for both fields";
    EXPECT_TRUE(m_SecondPortal->IsMirror());
    EXPECT_EQ(m_SecondPortal->m_NeedClipping3D, 1u);

    // A dying gate takes its portals off their items (the mirror's once).
    CMwNodRef<CHmsPortal> keep(m_SecondPortal);
    mirror.Reset();
    EXPECT_EQ(m_Second->GetItem()->GetPortalCount(), 0u);
    EXPECT_EQ(keep->GetRefCount(), 2u) << "the one-way gate and this test";
    oneWay.Reset();
    EXPECT_EQ(m_First->GetItem()->GetPortalCount(), 0u);
}

TEST_F(SceneGateTest, ChunksRebuildThePortalsOnTheNamedNodes)
{
    CMwNodRef<CSceneGate> gate(new CSceneGate);
    gate->LinkTwoWay(m_FirstPortal, m_SecondPortal);
    for (const u32 chunk : {CSceneGate::ClassId + 1, CSceneGate::ClassId})
    {
        // The old form is read only: it is written here by hand.
        const auto write = [&](std::vector<CMwNod*>& table, std::string& bytes)
        {
            if (chunk != CSceneGate::ClassId)
                return;
            table = {m_FirstPortal, m_First, m_SecondPortal, m_Second};
            CClassicBufferMemory stream;
            CClassicArchive raw;
            raw.OpenWrite(&stream);
            u32 words[] = {CSceneGate::Kind_TwoWay, 1, 2};
            raw.ArchiveNat32(words, 3);
            MwId first = m_FirstNode->GetId();
            first.Archive(raw);
            u32 more[] = {3, 4};
            raw.ArchiveNat32(more, 2);
            MwId second = m_SecondNode->GetId();
            second.Archive(raw);
            raw.CloseWrite();
            bytes.assign(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        };
        // Each item lets go of its portal first: the read places it again.
        CMwNodRef<CSceneGate> back = Reread(*gate, chunk, write);
        EXPECT_EQ(back->GetKind(), u32(CSceneGate::Kind_TwoWay)) << std::hex << chunk;
        EXPECT_EQ(back->GetFirstPortal(), m_FirstPortal) << std::hex << chunk;
        EXPECT_EQ(back->GetSecondPortal(), m_SecondPortal) << std::hex << chunk;
        EXPECT_EQ(m_FirstPortal->GetItem(), m_First->GetItem());
        EXPECT_EQ(m_FirstPortal->GetTree(), m_FirstNode);
        EXPECT_EQ(m_First->GetItem()->GetPortalCount(), 1u) << "attached once";
        EXPECT_EQ(m_SecondPortal->GetLinkedPortal(), m_FirstPortal);
    }
}

TEST_F(SceneGateTest, AMissingNodeOrAForeignReferenceLeavesNoPortals)
{
    CMwNodRef<CSceneGate> gate(new CSceneGate);
    gate->LinkTwoWay(m_FirstPortal, m_SecondPortal);
    CMwNodRef<CSceneLocation> notAMobil(new CSceneLocation);

    // The second node renamed before reading: no portals.
    CMwNodRef<CSceneGate> missing =
        Reread(*gate, CSceneGate::ClassId + 1,
               [&](std::vector<CMwNod*>&, std::string&) { m_SecondNode->SetIdName("Elsewhere"); });
    EXPECT_EQ(missing->GetFirstPortal(), nullptr);
    EXPECT_EQ(missing->GetSecondPortal(), nullptr);
    m_SecondNode->SetIdName("DoorB");

    // The second mobil's reference names a location: no portals either.
    CMwNodRef<CSceneGate> foreign =
        Reread(*gate, CSceneGate::ClassId + 1,
               [&](std::vector<CMwNod*>& table, std::string&) { table[3] = notAMobil.Get(); });
    EXPECT_EQ(foreign->GetFirstPortal(), nullptr);
    EXPECT_EQ(foreign->GetSecondPortal(), nullptr);

    // A kind above 2 fails the chunk.
    EXPECT_THROW(Reread(*gate, CSceneGate::ClassId + 1,
                        [](std::vector<CMwNod*>&, std::string& bytes) { bytes[0] = 3; }),
                 CClassicBufferException);
}

TEST_F(SceneGateTest, FileRoundTripAndMalformedKind)
{
    CMwNodRef<CSceneGate> gate(new CSceneGate);
    gate->LinkOneWay(nullptr, nullptr);
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*gate, "scene_gate");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CSceneGate::ClassId));
    EXPECT_EQ(static_cast<CSceneGate*>(loaded.Get())->GetKind(), u32(CSceneGate::Kind_OneWay));
    EXPECT_EQ(loaded->GetMemberCount(), 3u);
    EXPECT_EQ(loaded->GetChunkCount(), 3u);

    // The same file with the kind made 7: the load fails.
    CSystemEngine engine;
    CClassicBufferMemory stream;
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, gate.Get(), 0));
    std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    const std::string kindLine = "a006001\r\n1\r\n"; // the text form: chunk id, then the kind
    const size_t at = bytes.find(kindLine);
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes[at + kindLine.size() - 3] = '7';
    WriteKnvReadSeedBytes("scene_gate_bad_kind", bytes);
    CClassicBufferMemory bad;
    bad.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_FALSE(loader.LoadFromMemoryKeepFid(&bad, out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(SceneGateTest, ALocationAnswersOnlyForItsOwnSector)
{
    CMwNodRef<CSceneLocation> location(new CSceneLocation);
    m_Sector->AddObject(location.Get(), SceneAt(1, 2, 3));
    EXPECT_EQ(location->GetSector(), m_Sector);
    EXPECT_EQ(location->GetScene(), m_Scene.Get());
    ASSERT_NE(location->GetLocation(nullptr), nullptr);
    EXPECT_EQ(location->GetLocation(m_Sector)->m_Trans, (GmVec3{1.f, 2.f, 3.f}));
    CSceneSector* other = m_Scene->AddNewSector(0);
    EXPECT_EQ(location->GetLocation(other), nullptr);
    GmBox box;
    location->GetBBox(box);
    EXPECT_EQ(box.m_HalfSize, (GmVec3{1.f, 1.f, 1.f}));
    EXPECT_EQ(location->GetMemberCount(), 5u);
    EXPECT_EQ(location->GetChunkCount(), 6u);

    location->Detach();
    EXPECT_EQ(location->GetSector(), nullptr);
    EXPECT_EQ(location->GetScene(), nullptr);
}
