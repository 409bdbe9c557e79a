// The boat's archive: the chunk list over the class chain, a boat written
// and read back whole, the older chunk forms read from hand-made bytes, the
// manoeuvre table completed to 24, the counts checked against the bytes that
// remain, and the wind indicator kept out of the stored tree. The round trip
// and the spliced files are seeds of the knv_read fuzz target.
#include "hms/HmsItem.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSoundSource.h"
#include "scene/boat/SceneToyBoat.h"

#include "BoatArchiveTestUtil.h"
#include "BoatSailTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
using B = CSceneToyBoat;

// Little-endian bytes of hand-made chunks.
struct SBytes
{
    std::string m_Bytes;
    SBytes& U(u32 v)
    {
        // Copies the four bytes of v as they lie in memory, so the bytes are in the host's order;
        // the hand-made chunks match the stored form only on a little-endian host.
        m_Bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    SBytes& R(f32 v)
    {
        // Same four-byte append for a real; f32 is taken to be four bytes wide.
        m_Bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // Reals first, first + 1, ... (count of them).
    SBytes& Reals(f32 first, u32 count)
    {
        // Reals(31, 5) appends 31, 32, 33, 34 and 35, which is twenty bytes.
        for (u32 i = 0; i < count; ++i)
            R(first + static_cast<f32>(i));
        return *this;
    }
    // The fourteen values: eight reals from first, auto trim 0, five reals.
    SBytes& Fourteen(f32 first) { return Reals(first, 8).U(0).Reals(first + 8, 5); }
};

// Node references as u32 indices into a pool (0 the null reference); a
// node written joins the pool.
class CBoatPoolArchive : public CClassicArchive
{
public:
    // When writing, each non-null node is appended and gets its 1-based position as its index;
    // before reading, a test fills the pool so that index n resolves to m_Pool[n - 1].
    std::vector<CMwNod*> m_Pool;
    void ArchiveNodRef(CMwNod*& nod) override
    {
        // Index 0 stands for the null reference on both sides.
        u32 index = 0;
        // There is no lookup for a node already pooled, so a node written twice gets two indexes.
        if (IsWriting() && nod)
        {
            m_Pool.push_back(nod);
            index = static_cast<u32>(m_Pool.size());
        }
        // Only the four-byte index goes into the stream in place of the node's body, so each
        // nested node adds exactly four bytes.
        ArchiveNat32(&index);
        // On reading, 0 or an index past the pool, such as 3 with two entries, gives null.
        if (!IsWriting())
            nod = index && index <= m_Pool.size() ? m_Pool[index - 1] : nullptr;
    }
};

// Polar tables of four sets and a heel curve of two keys.
const char* const Polars = "VPP_FILE2 "
                           "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                           "1 10 4 0 0 0.785398 2 2.617994 14 3.141593 12 0 0 "
                           "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                           "1 10 4 0 0 0.785398 30 2.617994 30 3.141593 30 0 0";
// Read back, this curve has two Ys and the second is 0.5, which tells it apart from the curve the
// boat type alone would give.
const char* const GiteCurve = "GITE_CURVE 2 0 0 3.141593 0.5";

// Indexes after 0x0A100000 of the boat chunks that must be flagged 3 and found in the written
// bytes; every other boat chunk up to 0x1E must be flagged 1 and absent.
const u32 WrittenChunks[] = {0x09, 0x0A, 0x14, 0x15, 0x16, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

// Linear search over the eleven entries.
bool IsWritten(u32 index)
{
    for (u32 w : WrittenChunks)
        if (w == index)
            return true;
    return false;
}

std::string Word(u32 v)
{
    // The four host-order bytes of a chunk id or a u32, used to search the written stream for an
    // id, to build a chunk header before a body, or as a one-reference body.
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

class BoatChunksTest : public CBoatArchiveTest
{
protected:
    // A fresh boat for each test; m_Ar is the same archive for every Read in a test, so its pool
    // carries over from one Read to the next.
    CMwNodRef<B> m_Boat{new B};
    CBoatPoolArchive m_Ar;

    // Nested references in bytes are read as indexes into m_Ar.m_Pool, so a test fills the pool
    // before the bytes that refer to it.
    void Read(u32 chunkId, const std::string& bytes) { ReadChunk(m_Ar, *m_Boat, chunkId, bytes); }

    // A boat with two sails, a changed manoeuvre, its files, flags, crew
    // nodes and two linked objects (the sound source's link is not stored).
    CMwNodRef<B> FullBoat()
    {
        CMwNodRef<B> boat(new B);
        boat->AddSail();
        boat->AddSail();
        // Sail 0 is a Spi and sail 1 a Trink, so after reading back HasSail must answer 1 for Spi
        // and 0 for VoileAvant.
        boat->GetSail(0)->m_eSailType = B::Sail_Spi;
        boat->GetSail(1)->m_eSailType = B::Sail_Trink;
        boat->RebuildSailLists();
        // Manoeuvre 2 is moved off its default so that the round trip shows the stored values come
        // back, not defaults made again.
        boat->GetManoeuvre(2)->m_fDuree = 7.5f;
        boat->GetManoeuvre(2)->m_ActionIndex = 3;
        CMwNodRef<CPlugFileText> vpp(new CPlugFileText);
        vpp->SetText(Polars);
        // After reading back, the best upwind VMG of polar set 4 is compared with this boat's, so
        // the same text must come back.
        boat->SetVppFile(vpp.Get());
        CMwNodRef<CPlugFileText> gite(new CPlugFileText);
        gite->SetText(GiteCurve);
        boat->SetGiteFile(gite.Get());
        // Each value set from here on is checked again after reading back.
        boat->m_bAutoTrim = 0;
        boat->m_fDeltaHissageVA = 0.25f;
        boat->m_fDeltaHissageSpi = 0.5f;
        boat->m_fRudderDragScale = 2.0f;
        boat->m_ShowWindIndicator = 0;
        boat->m_EquipierToFollowName.Set("Barreur");
        boat->GetBoatParam()->m_fInertieBarre = 3.0f;
        boat->GetBoatParam()->m_BoatType = CBoatParam::BoatType_Trimaran;
        boat->SetFuncPathMesh(CMwNodRef<CFuncPathMesh>(new CFuncPathMesh).Get());
        boat->SetMotionTeamManager(CMwNodRef<CMotionTeamManager>(new CMotionTeamManager).Get());
        // Two objects are linked, but only the passenger's link is stored; the sound source's link
        // is left out.
        boat->AttachObject(m_Passenger.Get());
        boat->AttachObject(m_Sound.Get());
        return boat;
    }

    // Linked objects live apart from the boats that carry them.
    CMwNodRef<CSceneMobil> m_Passenger{new CSceneMobil};
    CMwNodRef<CSceneSoundSource> m_Sound{new CSceneSoundSource};
};
} // namespace

TEST_F(BoatChunksTest, ChunkListOverTheChain)
{
    // 1 chunk from CMwNod, 5 from the 0x0A005000 range, 7 from the 0x0A011000 range and 31 boat
    // chunks from 0x0A100000 to 0x0A10001E: 1 + 5 + 7 + 31 = 44.
    ASSERT_EQ(m_Boat->GetChunkCount(), 44u);
    EXPECT_EQ(m_Boat->GetChunkId(0), CMwNod::ClassId);
    for (u32 i = 1; i <= 5; ++i)
        EXPECT_EQ(m_Boat->GetChunkId(i), 0x0A005000u + i - 1);
    for (u32 i = 6; i <= 12; ++i)
        EXPECT_EQ(m_Boat->GetChunkId(i), 0x0A011000u + i - 6);
    for (u32 i = 13; i < 44; ++i)
    {
        const u32 id = m_Boat->GetChunkId(i);
        ASSERT_EQ(id, 0x0A100000u + i - 13);
        // For example, index 43 is 0x0A10001E, boat chunk 0x1E, which is written and so flagged 3;
        // index 16 is 0x0A100003, which is only read and so flagged 1.
        EXPECT_EQ(m_Boat->GetChunkFlags(id), IsWritten(i - 13) ? 3u : 1u) << std::hex << id;
    }
    // The id one past the last chunk is the end marker.
    EXPECT_EQ(m_Boat->GetChunkId(44), u32(MwChunk_End));
    // 0x0A011003 sits in the middle class's range, but only 0x0A011005 from that range is flagged
    // as written.
    EXPECT_EQ(m_Boat->GetChunkFlags(0x0A011003), 1u) << "the mobil's links are the boat's own chunk";
    EXPECT_EQ(m_Boat->GetChunkFlags(0x0A011005), 3u);

    // The chunk loop writes the written ones only (nested nodes are pool
    // indexes here, so the bytes hold the boat's own chunks alone).
    m_Boat->AddSail();
    m_Boat->AttachObject(m_Passenger.Get());
    CClassicBufferMemory stream;
    m_Ar.OpenWrite(&stream);
    m_Boat->Archive(m_Ar);
    m_Ar.CloseWrite();
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // Each boat chunk id from 0 to 0x1E must appear somewhere in the bytes exactly when IsWritten
    // says so.
    for (u32 index = 0; index <= 0x1E; ++index)
    {
        const bool found = bytes.find(Word(0x0A100000u + index)) != std::string::npos;
        EXPECT_EQ(found, IsWritten(index)) << "chunk " << index;
    }
    EXPECT_EQ(bytes.find(Word(0x0A011003u)), std::string::npos);
    EXPECT_NE(bytes.find(Word(0x0A011005u)), std::string::npos);
}

TEST_F(BoatChunksTest, WrittenAndReadBackWhole)
{
    CMwNodRef<B> boat = FullBoat();
    const std::string bytes = Save(boat.Get(), "boat_full");
    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_TRUE(loaded && loaded->IsKindOf(B::ClassId));
    // The IsKindOf check above is what allows the static cast.
    B& back = static_cast<B&>(*loaded);

    ASSERT_EQ(back.GetSailCount(), 2u);
    // The sail read back as index 0 carries the name Voile0.
    EXPECT_STREQ(back.GetSail(0)->GetMwIdPtr()->GetName().GetText(), "Voile0");
    EXPECT_EQ(back.GetSail(1)->m_eSailType, u32(B::Sail_Trink));
    EXPECT_EQ(back.HasSail(B::Sail_Spi), 1u);
    EXPECT_EQ(back.HasSail(B::Sail_VoileAvant), 0u);
    // Only manoeuvre 2 was changed, yet all 24 come back, and the last one carries its default
    // name.
    ASSERT_EQ(back.GetManoeuvreCount(), 24u);
    EXPECT_EQ(back.GetManoeuvre(2)->m_fDuree, 7.5f);
    EXPECT_EQ(back.GetManoeuvre(2)->m_ActionIndex, 3u);
    EXPECT_STREQ(back.GetManoeuvre(23)->GetMwIdPtr()->GetName().GetText(), "Stop Use Winch");

    ASSERT_NE(back.GetVppFile(), nullptr);
    // The polars are compared through a value derived from them rather than through the text.
    EXPECT_EQ(back.GetPolar(4).GetBestUpwindVMG(10.0f), boat->GetPolar(4).GetBestUpwindVMG(10.0f));
    ASSERT_NE(back.GetGiteFile(), nullptr);
    EXPECT_EQ(back.GetGiteCurve().GetYs().GetCount(), 2u);
    EXPECT_EQ(back.GetGiteCurve().GetYs()[1], 0.5f) << "the heel file's curve, not the trimaran's";

    EXPECT_EQ(back.m_bAutoTrim, 0u);
    EXPECT_EQ(back.m_fDeltaHissageVA, 0.25f);
    EXPECT_EQ(back.m_fDeltaHissageSpi, 0.5f);
    EXPECT_EQ(back.m_fRudderDragScale, 2.0f);
    EXPECT_EQ(back.m_ShowWindIndicator, 0u);
    EXPECT_STREQ(back.m_EquipierToFollowName.GetText(), "Barreur");
    EXPECT_EQ(back.GetBoatParam()->m_fInertieBarre, 3.0f);
    // The parameter set read back is a new node, not the one the source boat holds.
    EXPECT_NE(back.GetBoatParam(), boat->GetBoatParam());
    EXPECT_NE(back.GetBoatSounds(), nullptr);
    EXPECT_NE(back.GetFuncPathMesh(), nullptr);
    EXPECT_NE(back.GetMotionTeamManagerModel(), nullptr);
    ASSERT_NE(back.GetAnimList(), nullptr);
    // Saving leaves the source boat's links alone; the sound link is missing only from the bytes.
    EXPECT_EQ(boat->GetObjectLinkCount(), 2u);
}

// The text form carries the same tables and values.
TEST_F(BoatChunksTest, TextFormReadBack)
{
    CMwNodRef<B> boat = FullBoat();
    CClassicBufferMemory stream;
    // Option_Text writes the text form; the same Load then reads it back, with the same checks as
    // the binary form.
    ASSERT_TRUE(SaveNodToMemory(&stream, boat.Get(),
                                CSystemNodArchive::Option_Text | CSystemNodArchive::Option_RFlag));
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // The bytes are copied out first, so loading does not go through the memory stream.
    m_Engine->RemoveMemoryFid(&stream);
    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_TRUE(loaded && loaded->IsKindOf(B::ClassId));
    B& back = static_cast<B&>(*loaded);
    ASSERT_EQ(back.GetSailCount(), 2u);
    EXPECT_EQ(back.GetSail(1)->m_eSailType, u32(B::Sail_Trink));
    ASSERT_EQ(back.GetManoeuvreCount(), 24u);
    EXPECT_EQ(back.GetManoeuvre(2)->m_fDuree, 7.5f);
    EXPECT_EQ(back.m_fRudderDragScale, 2.0f);
    EXPECT_STREQ(back.m_EquipierToFollowName.GetText(), "Barreur");
    EXPECT_EQ(back.GetBoatParam()->m_fInertieBarre, 3.0f);
}

// The links are written without the sound source's; read, each link's
// object is attached to the boat again through that link.
TEST_F(BoatChunksTest, LinksLeaveOutSoundSourcesAndAreAttachedAgain)
{
    // The sound is attached first, so the passenger's link is at index 1.
    m_Boat->AttachObject(m_Sound.Get());
    m_Boat->AttachObject(m_Passenger.Get());
    CClassicBufferMemory stream;
    m_Ar.OpenWrite(&stream);
    m_Boat->ArchiveChunk(m_Ar, 0x0A10001E);
    m_Ar.CloseWrite();
    // Only the passenger's link entered the pool, and the body is 8 bytes: a u32 count and one u32
    // index.
    ASSERT_EQ(m_Ar.m_Pool.size(), 1u);
    EXPECT_EQ(m_Ar.m_Pool[0], m_Boat->GetObjectLink(1));
    EXPECT_EQ(stream.GetSize(), 8u);

    CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
    CMwNodRef<CSceneObjectLink> link(new CSceneObjectLink);
    link->SetObject(buoy.Get());
    CMwNodRef<CSceneObjectLink> empty(new CSceneObjectLink);
    m_Ar.m_Pool = {link.Get(), empty.Get()};
    CMwNodRef<B> other(new B);
    // Count 3, then index 1 (the link to the buoy), 0 (null) and 2 (the link without an object).
    ReadChunk(m_Ar, *other, 0x0A10001E, SBytes().U(3).U(1).U(0).U(2).m_Bytes);
    ASSERT_EQ(other->GetObjectLinkCount(), 1u) << "nulls and links without object carry nothing";
    EXPECT_EQ(other->GetObjectLink(0), link.Get());
    // The link read keeps its object, and the boat takes the link itself rather than making a new
    // one.
    EXPECT_EQ(link->GetObject(), buoy.Get());
}

// The indicator hangs under the hull while the boat is shown, leaves the
// tree while the tree is written and comes back after.
TEST_F(BoatChunksTest, WindIndicatorNeverStored)
{
    {
        // An indicator solid with a shaded arrow is saved to the media path where the boat will
        // find it once the search folder is added.
        CMwNodRef<CPlugSolid> indicator(new CPlugSolid);
        CPlugTree* arrow = NewSailTree("Arrow", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
        arrow->SetShader(CMwNodRef<CPlugShaderApply>(new CPlugShaderApply).Get());
        indicator->SetTree(arrow);
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Media\\Solid\\WindIndicator.Solid.Knv").c_str(),
                                  indicator.Get(), nullptr, 8, 0, false));
    }
    // The engine is restarted and the solid search folder added before the boat is given a solid.
    m_Engine.Restart();
    CPlugSolid::AddSearchFolder(*m_Engine);

    CPlugTree* root = new CPlugTree;
    CPlugTree* hull = NewSailTree("coque", {{-1, 0, -4}, {1, 1, 4}});
    // The hull is named coque and rooted; SetSolid hangs the indicator under it, as the child
    // count of 1 below shows.
    hull->SetIdName("coque");
    hull->SetIsRooted(true);
    root->AddChild(hull);
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(root);
    m_Boat->SetSolid(solid.Get());
    ASSERT_NE(m_Boat->GetWindIndicatorTree(), nullptr);
    ASSERT_EQ(hull->GetChildCount(), 1u);

    const std::string bytes = Save(m_Boat.Get(), "boat_with_solid");
    // After saving, the indicator is in place again, and the hull still has one child, not two.
    EXPECT_NE(m_Boat->GetWindIndicatorTree(), nullptr) << "made again after the tree";
    EXPECT_EQ(hull->GetChildCount(), 1u);

    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_TRUE(loaded && loaded->IsKindOf(B::ClassId));
    B& back = static_cast<B&>(*loaded);
    CPlugSolid* backSolid = back.GetItem()->GetSolid();
    ASSERT_NE(backSolid, nullptr);
    CPlugTree* backHull = backSolid->FindTreeById(MwId::CreateFromName("coque"));
    ASSERT_NE(backHull, nullptr);
    // One child after loading means that nothing from the indicator came out of the bytes; the
    // only child is the one the load made.
    EXPECT_EQ(backHull->GetChildCount(), 1u) << "only the indicator made on loading";
    EXPECT_EQ(backHull->GetChild(0), back.GetWindIndicatorTree());
}

// Hand-made bytes of the older chunks fill the boat and its parameters.
TEST_F(BoatChunksTest, OlderChunkFormsRead)
{
    CMwNodRef<CPlugFileText> vpp(new CPlugFileText);
    vpp->SetText(Polars);
    // Index 1 in the bytes of these cases resolves to vpp.
    m_Ar.m_Pool = {vpp.Get()};
    // p and b refer into the fixture's boat; no case here replaces the parameter set, so p stays
    // valid through all the cases.
    const CBoatParam& p = *m_Boat->GetBoatParam();
    const B& b = *m_Boat;
    struct SCase
    {
        u32 m_Chunk;
        std::string m_Bytes;
        std::function<void()> m_Check;
    };
    // Checks the layout that Fourteen writes: eight reals, auto trim as 0, then five more reals.
    const auto fourteen = [&](f32 first)
    {
        EXPECT_EQ(p.m_fAngleDevent, first);
        // The second real goes to a field on the boat, not on the parameters.
        EXPECT_EQ(b.m_fStoredOldReal, first + 1);
        EXPECT_EQ(p.m_fCoefInertieBateau, first + 2);
        EXPECT_EQ(p.m_fCoefSurf, first + 3);
        EXPECT_EQ(p.m_MaxBorder, first + 4);
        EXPECT_EQ(p.m_MaxChoquer, first + 5);
        EXPECT_EQ(p.m_fGiteInertia, first + 6);
        EXPECT_EQ(p.m_fRayonGirationMin, first + 7);
        EXPECT_EQ(b.m_bAutoTrim, 0u);
        EXPECT_EQ(b.m_fDeltaHissageVA, first + 8);
        EXPECT_EQ(b.m_fDeltaHissageSpi, first + 9);
        EXPECT_EQ(b.m_fRudderDragScale, first + 10);
        EXPECT_EQ(p.m_fInertieBarre, first + 11);
        EXPECT_EQ(p.m_fMaxRudderAngle, first + 12);
    };
    const auto monohull = [&] { EXPECT_EQ(m_Boat->GetGiteCurve().GetYs()[0], 0.0f); };
    // Three degrees in radians, about 0.05236: with a multihull, the heel curve does not start at
    // zero.
    const auto multihull = [&] { EXPECT_NEAR(m_Boat->GetGiteCurve().GetYs()[0], 3.0f * Pi / 180.0f, 1e-6f); };
    // The cases run in order on the same boat, so each check sees only the fields its own chunk
    // sets; the rest is left from earlier cases.
    const SCase cases[] = {
        {0x0A100000, SBytes().Reals(1, 6).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_fAngleDevent, 1.0f);
             EXPECT_EQ(b.m_fStoredOldReal, 2.0f);
             EXPECT_EQ(p.m_MaxChoquer, 6.0f);
         }},
        {0x0A100001, SBytes().Fourteen(10).U(2).U(7).U(8).U(1).m_Bytes,
         [&]
         {
             fourteen(10);
             EXPECT_EQ(b.GetVppFile(), vpp.Get());
             // Manoeuvre 0 was set to 99 before this chunk, so reading 5.0 shows that the chunk
             // put the default manoeuvres back.
             EXPECT_EQ(b.GetManoeuvre(0)->m_fDuree, 5.0f) << "the default manoeuvres";
         }},
        {0x0A100002, SBytes().Fourteen(20).U(1).U(1).U(2).U(3).U(0).U(0).m_Bytes,
         [&]
         {
             fourteen(20);
             EXPECT_EQ(b.m_ShowWindIndicator, 0u);
             EXPECT_EQ(b.GetVppFile(), nullptr);
             EXPECT_EQ(b.GetManoeuvre(0)->m_fDuree, 5.0f);
         }},
        {0x0A100003, SBytes().U(1).Reals(31, 5).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_bIsCata, 1u);
             EXPECT_EQ(p.m_fBoatWidth, 31.0f);
             EXPECT_EQ(p.m_fFlottaison, 32.0f);
             EXPECT_EQ(p.m_fOffsetHauteur, 33.0f);
             EXPECT_EQ(p.m_fCoefRoulis, 34.0f);
             EXPECT_EQ(p.m_fCoefTangage, 35.0f);
             multihull();
         }},
        {0x0A100003, SBytes().U(0).Reals(31, 5).m_Bytes, monohull},
        {0x0A100004, SBytes().U(2).U(1).U(0).m_Bytes,
         [&] { EXPECT_EQ(vpp->GetRefCount(), 1u) << "not held"; }},
        {0x0A100005, SBytes().U(2).R(0.5f).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_BoatType, 2u);
             EXPECT_EQ(p.m_fFlotteurDeltaHeight, 0.5f);
             multihull();
         }},
        {0x0A100005, SBytes().U(0).R(0.5f).m_Bytes, monohull},
        {0x0A100006, SBytes().Reals(41, 3).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_fCoefAccelCataGite, 41.0f);
             EXPECT_EQ(p.m_fWreckAngle, 42.0f);
             EXPECT_EQ(p.m_fGiteLofCoef, 43.0f);
         }},
        {0x0A100007, SBytes().U(1).m_Bytes, [&] { EXPECT_EQ(b.GetVppFile(), nullptr); }},
        {0x0A100008, SBytes().Reals(51, 4).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_fInertieTangage, 51.0f);
             EXPECT_EQ(p.m_fGrandVoileCoefDevent, 52.0f);
             EXPECT_EQ(p.m_fVoileAvantCoefDevent, 53.0f);
             EXPECT_EQ(p.m_fVoileSpiCoefDevent, 54.0f);
         }},
        {0x0A10000B, SBytes().U(3).U(1).U(1).m_Bytes,
         [&] { EXPECT_EQ(b.GetAnimList()->GetCount(), 0u) << "a text is no animation"; }},
        {0x0A10000C, "", [] {}},
        {0x0A10000D, SBytes().Reals(61, 2).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_fCode0CoefDevent, 61.0f);
             EXPECT_EQ(p.m_fTrinkCoefDevent, 62.0f);
         }},
        {0x0A10000F, SBytes().Fourteen(70).U(1).U(1).m_Bytes,
         [&]
         {
             fourteen(70);
             EXPECT_EQ(b.m_ShowWindIndicator, 1u);
             EXPECT_EQ(b.GetVppFile(), vpp.Get());
         }},
        {0x0A100011, SBytes().Reals(81, 12).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_CameraFollowReal, 81.0f);
             EXPECT_EQ(p.m_CameraInsideReal, 82.0f);
             EXPECT_EQ(p.m_CameraAerialReal, 83.0f);
             EXPECT_EQ(p.m_CameraFollow, GmVec3({84, 85, 86}));
             EXPECT_EQ(p.m_CameraInside, GmVec3({87, 88, 89}));
             EXPECT_EQ(p.m_CameraAerial, GmVec3({90, 91, 92}));
         }},
        {0x0A100012, SBytes().R(0.7f).m_Bytes, [&] { EXPECT_EQ(p.m_fCoefInertieDecelerationBateau, 0.7f); }},
        {0x0A100013, SBytes().Reals(101, 4).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_fAngleOscillationTangage, 101.0f);
             EXPECT_EQ(p.m_fAngleOscillationGite, 102.0f);
             EXPECT_EQ(p.m_SpeedOscillationTangage, 103.0f);
             EXPECT_EQ(p.m_SpeedOscillationGite, 104.0f);
         }},
        {0x0A100017, SBytes().Reals(111, 2).m_Bytes, [&] { EXPECT_EQ(p.m_CameraFollowMinZoom, 111.0f); }},
        {0x0A100018, SBytes().Reals(121, 4).m_Bytes,
         [&]
         {
             EXPECT_EQ(p.m_CameraFollowMinZoom, 121.0f);
             EXPECT_EQ(p.m_WindIndicatorDistance, GmVec3({122, 123, 124}));
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_Chunk);
        // Resetting this before each case lets the 5.0 checks tell default manoeuvres apart from
        // manoeuvres left untouched.
        m_Boat->GetManoeuvre(0)->m_fDuree = 99.0f;
        // The first case that throws stops the test, so its check does not run on half-read state.
        ASSERT_NO_THROW(Read(c.m_Chunk, c.m_Bytes));
        c.m_Check();
    }
}

// Ten manoeuvres read, one of them null: the ten (the null by its default),
// then the defaults of indexes 10 to 23; the old entries are let go.
TEST_F(BoatChunksTest, ManoeuvreTableCompletedTo24)
{
    std::vector<CMwNodRef<CManoeuvre>> steps;
    SBytes bytes;
    // The count comes first, then one index per manoeuvre.
    bytes.U(10);
    for (u32 i = 0; i < 10; ++i)
    {
        steps.emplace_back(new CManoeuvre);
        steps.back()->m_fDuree = 100.0f + static_cast<f32>(i);
        m_Ar.m_Pool.push_back(steps.back().Get());
        // At i == 4 index 0 gives the null entry; otherwise i + 1 resolves to steps[i].
        bytes.U(i == 4 ? 0 : i + 1);
    }
    // A reference to the old manoeuvre 0 is held, so its count can show whether the boat let it
    // go.
    CMwNodRef<CManoeuvre> old(m_Boat->GetManoeuvre(0));
    // Both chunk forms read the same bytes; the second read replaces the table built by the first.
    for (u32 chunk : {0x0A100010u, 0x0A100015u})
    {
        Read(chunk, bytes.m_Bytes);
        ASSERT_EQ(m_Boat->GetManoeuvreCount(), 24u);
        for (u32 i = 0; i < 10; ++i)
        {
            if (i != 4)
            {
                EXPECT_EQ(m_Boat->GetManoeuvre(i), steps[i].Get()) << i;
            }
        }
        // The null entry at index 4 is filled with that index's default, named HisserVA.
        EXPECT_STREQ(m_Boat->GetManoeuvre(4)->GetMwIdPtr()->GetName().GetText(), "HisserVA");
        EXPECT_STREQ(m_Boat->GetManoeuvre(10)->GetMwIdPtr()->GetName().GetText(), "PreparerHisserCode0");
        // Index 10 is past the ten read entries, so it is the default, with duration 2.
        EXPECT_EQ(m_Boat->GetManoeuvre(10)->m_fDuree, 2.0f);
        EXPECT_STREQ(m_Boat->GetManoeuvre(23)->GetMwIdPtr()->GetName().GetText(), "Stop Use Winch");
    }
    // Only this test's reference to the old manoeuvre is left.
    EXPECT_EQ(old->GetRefCount(), 1u);
    // Held once by steps and once by the boat's table.
    EXPECT_EQ(steps[0]->GetRefCount(), 2u);
}

// Every count is checked against the bytes that remain before anything is
// sized: the read fails and the boat keeps its tables.
TEST_F(BoatChunksTest, CountsBeyondTheBytesFailTheRead)
{
    m_Boat->AddSail();
    CManoeuvre* first = m_Boat->GetManoeuvre(0);
    // Far more entries than the few bytes after the count could hold.
    const u32 huge = 0x40000000u;
    const struct
    {
        u32 m_Chunk;
        std::string m_Bytes;
    } cases[] = {
        {0x0A100001, SBytes().Fourteen(1).U(huge).U(0).m_Bytes},
        {0x0A100002, SBytes().Fourteen(1).U(3).Reals(1, 5).m_Bytes}, // 3 records need 36 bytes
        {0x0A100004, SBytes().U(huge).U(1).m_Bytes},
        {0x0A10000B, SBytes().U(10).U(huge).m_Bytes},
        {0x0A100010, SBytes().U(huge).U(1).m_Bytes},
        {0x0A100014, SBytes().U(3).U(0).U(0).m_Bytes},
        {0x0A100015, SBytes().U(huge).m_Bytes},
        {0x0A10001E, SBytes().U(huge).U(0).m_Bytes},
    };
    // In the 0x0A100014 case, three indexes need 12 bytes, but only 8 follow the count.
    for (const auto& c : cases)
    {
        EXPECT_THROW(Read(c.m_Chunk, c.m_Bytes), CClassicBufferException) << std::hex << c.m_Chunk;
        // Each failed read leaves the 24 manoeuvres, the same first manoeuvre and the one sail, so
        // a failed read sizes no table.
        EXPECT_EQ(m_Boat->GetManoeuvreCount(), 24u);
        EXPECT_EQ(m_Boat->GetManoeuvre(0), first);
        EXPECT_EQ(m_Boat->GetSailCount(), 1u);
    }
}

// A null parameter set keeps the present one (every step reads it); a null
// sound set is taken (the boat then plays nothing).
TEST_F(BoatChunksTest, NodeReferenceChunks)
{
    CBoatParam* param = m_Boat->GetBoatParam();
    // A null reference: the boat keeps the parameter set it has.
    Read(0x0A10001B, Word(0));
    EXPECT_EQ(m_Boat->GetBoatParam(), param);
    CMwNodRef<CBoatParam> other(new CBoatParam);
    m_Ar.m_Pool = {other.Get()};
    // A non-null reference replaces the parameter set.
    Read(0x0A10001B, Word(1));
    EXPECT_EQ(m_Boat->GetBoatParam(), other.Get());

    Read(0x0A10001D, Word(0));
    EXPECT_EQ(m_Boat->GetBoatSounds(), nullptr);

    // A null animation list is replaced by an empty one, not kept as null.
    Read(0x0A10001C, Word(0));
    ASSERT_NE(m_Boat->GetAnimList(), nullptr) << "a new empty list";
    EXPECT_EQ(m_Boat->GetAnimList()->GetCount(), 0u);

    // A sail table with a null entry: the null is dropped, the lists rebuilt.
    CMwNodRef<CVoile> sail(new CVoile);
    sail->m_eSailType = B::Sail_Code0;
    m_Ar.m_Pool = {sail.Get()};
    // Count 2, then a null and the Code0 sail; only the sail is kept.
    Read(0x0A100014, SBytes().U(2).U(0).U(1).m_Bytes);
    ASSERT_EQ(m_Boat->GetSailCount(), 1u);
    EXPECT_EQ(m_Boat->GetSail(0), sail.Get());
    EXPECT_EQ(m_Boat->HasSail(B::Sail_Code0), 1u);
}

// Whole files spliced from a written boat: the older chunks put before the
// boat's first written chunk load into the boat; a manoeuvre count beyond
// the bytes fails the load. Both are seeds of the fuzz target.
TEST_F(BoatChunksTest, SplicedFilesLoadOrFail)
{
    // A default boat, so the spliced file starts from a valid whole file.
    const std::string good = Save(m_Boat.Get());
    // Finds the position of the chunk id of the boat's first written chunk, 0x09; the older chunks
    // are put in front of it.
    const size_t firstOwn = good.find(Word(0x0A100009));
    const size_t manoeuvres = good.find(Word(0x0A100015));
    ASSERT_NE(firstOwn, std::string::npos);
    ASSERT_NE(manoeuvres, std::string::npos);

    // Chunk 0x02 with the fourteen values from 20 and a record, chunk 0x05 with boat type 1, and
    // chunk 0x10 with no manoeuvres.
    const std::string older =
        Word(0x0A100002) + SBytes().Fourteen(20).U(1).Reals(1, 3).U(0).U(0xFFFFFFFFu).m_Bytes +
        Word(0x0A100005) + SBytes().U(1).R(0.5f).m_Bytes + Word(0x0A100010) + SBytes().U(0).m_Bytes;
    std::string spliced = good;
    spliced.insert(firstOwn, older);
    WriteKnvReadSeedBytes("boat_older_chunks", spliced);
    CMwNodRef<CMwNod> loaded = Load(spliced);
    ASSERT_TRUE(loaded && loaded->IsKindOf(B::ClassId));
    B& back = static_cast<B&>(*loaded);
    // 21 is first + 1 from Fourteen(20), set by the older 0x02 chunk.
    EXPECT_EQ(back.m_fStoredOldReal, 21.0f);
    // The older chunk set 28 (20 + 8); the written chunk read later stores the default boat's
    // value over it.
    EXPECT_EQ(back.m_fDeltaHissageVA, 0.0f) << "the later written chunk stores its own";
    // Zero manoeuvres from chunk 0x10 are still completed to 24.
    EXPECT_EQ(back.GetManoeuvreCount(), 24u);

    std::string beyond = good;
    // Overwrites the four bytes right after the manoeuvre chunk's id with a count of 0x7FFFFFFF.
    beyond.replace(manoeuvres + 4, 4, Word(0x7FFFFFFFu));
    WriteKnvReadSeedBytes("boat_manoeuvres_count_beyond", beyond);
    // The load gives null rather than a boat.
    EXPECT_EQ(Load(beyond).Get(), nullptr);
}
