// Points of contact: the sector and location found through the point
// object's zone, the switch re-placing through the active link, the archived
// on-state, detaching from mobils, and the move into another sector.
#include "scene/ScenePoc.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsPoc.h"
#include "hms/HmsZone.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"

#include "SceneTestUtil.h"

#include <string>

namespace
{
// A poc with a plain point object that counts its updates.
class CCountingPoc : public CScenePoc
{
public:
    // The constructor gives the poc its own point object, so GetHmsPoc can be used before the poc
    // joins any sector, as the first test does.
    CCountingPoc() { SetHmsPoc(new CHmsPoc); }
    // Update only counts calls, so a test can see how many frames reached this poc; none of the
    // base class's per-frame work runs.
    void Update() override { ++m_Updates; }
    u32 m_Updates = 0;
};

class ScenePocTest : public CSceneFixture
{
protected:
    CSceneMobil* PlacedMobil(CSceneSector* sector, const GmIso4& location)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        sector->AddMobil(mobil.Get(), location);
        return mobil.Get(); // the scene holds it
    }
    // A nonzero result from AttachObject is recorded as a test failure, but the link is returned
    // anyway, as AttachObject left it.
    CSceneObjectLink* Attach(CSceneMobil* mobil, CSceneObject* object)
    {
        CSceneObjectLink* link = nullptr;
        EXPECT_EQ(mobil->AttachObject(object, link), 0u);
        return link;
    }
};
} // namespace

TEST_F(ScenePocTest, SectorAndLocationComeFromThePointObjectsZone)
{
    CMwNodRef<CCountingPoc> poc(new CCountingPoc);
    EXPECT_EQ(poc->GetSector(), nullptr);
    EXPECT_FALSE(poc->IsOn());

    // Out of any zone, a placement without a sector goes through the zone
    // change: the point object is not marked moved.
    poc->SetLocation(SceneAt(1, 2, 3));
    EXPECT_EQ(poc->GetHmsPoc()->GetZone(), nullptr);
    EXPECT_FALSE(poc->GetHmsPoc()->IsMoved());
    ASSERT_NE(poc->GetLocation(), nullptr);
    EXPECT_EQ(poc->GetLocation()->m_Trans, (GmVec3{1.f, 2.f, 3.f}));
    // With no zone the poc still reports its last location, but asking for it in a given sector
    // yields null.
    EXPECT_EQ(poc->GetLocation(m_Sector), nullptr);

    // Adding the poc to a sector puts its point object into that sector's zone, which is where
    // GetSector and GetLocation(sector) look.
    m_Sector->AddObject(poc.Get(), SceneAt(4, 0, 0));
    EXPECT_EQ(poc->GetSector(), m_Sector);
    EXPECT_EQ(poc->GetHmsPoc()->GetZone(), m_Sector->GetZone());
    ASSERT_NE(poc->GetLocation(m_Sector), nullptr);
    EXPECT_EQ(poc->GetLocation(m_Sector)->m_Trans, (GmVec3{4.f, 0.f, 0.f}));

    // AddNewSector(0) makes a second sector with its own zone; the poc is still in m_Sector's
    // zone, so the lookup in the new sector is null.
    CSceneSector* other = m_Scene->AddNewSector(0);
    EXPECT_EQ(poc->GetLocation(other), nullptr) << "another sector's zone does not hold it";
    // Placing with a sector moves the point object into that sector's zone, so GetSector follows
    // it.
    poc->SetLocation(SceneAt(0, 0, 7), other);
    EXPECT_EQ(poc->GetSector(), other);

    // Position (0,1,0) looking at (0,1,-5) gives the direction (0,0,-5), so column 2 of the
    // rotation becomes (0,0,-1).
    poc->SetLocationLookingAt({0.f, 1.f, 0.f}, {0.f, 1.f, -5.f});
    const GmIso4* at = poc->GetLocation(other);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->m_Trans, (GmVec3{0.f, 1.f, 0.f}));
    EXPECT_NEAR(at->m_Rot.GetColumn(2).z, -1.f, 1e-6f) << "Z turned toward the target";
    EXPECT_TRUE(poc->GetHmsPoc()->IsMoved()) << "within its zone: a plain move";
}

TEST_F(ScenePocTest, UpdateRunsEveryFrameInOrOutOfAScene)
{
    CMwNodRef<CCountingPoc> poc(new CCountingPoc);
    // Two frames before AddObject give a count of 2 and one more after gives 3, so the update
    // command runs whether or not the poc is in a scene.
    Frame(10);
    Frame(10);
    EXPECT_EQ(poc->m_Updates, 2u);
    m_Sector->AddObject(poc.Get(), SceneAt(0, 0, 0));
    Frame(10);
    EXPECT_EQ(poc->m_Updates, 3u);
    EXPECT_TRUE(poc->GetUpdateCommand()->IsInstalled());
}

TEST_F(ScenePocTest, SwitchOnReplacesThroughTheActiveLinkWithTheMobilStill)
{
    CSceneMobil* mobil = PlacedMobil(m_Sector, SceneAt(1, 0, 0));
    CMwNodRef<CCountingPoc> poc(new CCountingPoc);
    CSceneObjectLink* link = Attach(mobil, poc.Get());
    link->SwitchOn();
    Frame(10);
    ASSERT_NE(poc->GetLocation(m_Sector), nullptr);
    EXPECT_EQ(poc->GetLocation(m_Sector)->m_Trans, (GmVec3{1.f, 0.f, 0.f}));

    // The move made by hand holds through the frame because the mobil did not move and nothing
    // marked the link dirty.
    poc->SetLocation(SceneAt(9, 9, 9));
    Frame(10);
    EXPECT_EQ(poc->GetLocation()->m_Trans, (GmVec3{9.f, 9.f, 9.f})) << "the mobil did not move";

    // Switching on marks the active link dirty, so the next frame puts the poc back at the mobil's
    // (1,0,0) even though the mobil stayed still.
    poc->SwitchOn();
    EXPECT_TRUE(poc->IsOn());
    EXPECT_TRUE(link->IsDirty());
    Frame(10);
    EXPECT_EQ(poc->GetLocation()->m_Trans, (GmVec3{1.f, 0.f, 0.f}));
    EXPECT_EQ(poc->GetActiveLinkMobil(), mobil);
    EXPECT_EQ(poc->GetMobilMover(), mobil->GetMover());
}

TEST_F(ScenePocTest, OnStateIsArchivedAsABooleanAndAppliedAfterLoading)
{
    // Each pass covers one archive mode: text writes the on-state as True or False, and binary
    // writes a 4-byte value of 1 or 0.
    for (const bool text : {true, false})
    {
        const auto write = [text](CScenePoc& poc)
        {
            CClassicBufferMemory stream;
            CClassicArchive writer;
            writer.SetText(text);
            writer.OpenWrite(&stream);
            poc.ArchiveChunk(writer, CScenePoc::ClassId);
            writer.CloseWrite();
            return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        };
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        camera->SwitchOn();
        const std::string bytes = write(*camera);
        if (text)
            EXPECT_NE(bytes.find("True"), std::string::npos) << bytes;
        else
            EXPECT_EQ(bytes, std::string("\x01\0\0\0", 4));

        // Reading stores the on-state but does not apply it; the copy is switched on only when
        // OnLoaded runs.
        CMwNodRef<CSceneCamera> back(new CSceneCamera);
        CClassicBufferMemory in;
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CClassicArchive reader;
        reader.SetText(text);
        reader.OpenRead(&in);
        back->ArchiveChunk(reader, CScenePoc::ClassId);
        reader.CloseRead();
        EXPECT_FALSE(back->IsOn()) << "applied only after loading";
        back->OnLoaded();
        EXPECT_TRUE(back->IsOn());

        // Once the camera is off, a fresh write must contain False in text mode or four zero bytes
        // in binary mode.
        camera->SwitchOff();
        EXPECT_NE(write(*camera).find(text ? "False" : std::string(4, '\0')), std::string::npos)
            << "refreshed from the point object when writing";
    }
}

TEST_F(ScenePocTest, DetachFromMobilsDropsEachMobilOnce)
{
    CSceneMobil* first = PlacedMobil(m_Sector, SceneAt(0, 0, 0));
    CSceneMobil* second = PlacedMobil(m_Sector, SceneAt(5, 0, 0));
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    // Attaching to first twice gives three holding links spread over two mobils.
    Attach(first, camera.Get());
    Attach(second, camera.Get());
    Attach(first, camera.Get());
    ASSERT_EQ(camera->GetHoldingLinkCount(), 3u);
    ASSERT_EQ(camera->GetScene(), m_Scene.Get());
    // These extra references keep both mobils alive after DetachFromMobils takes them out of the
    // scene, so the checks below can still read them.
    CMwNodRef<CSceneMobil> keepFirst(first), keepSecond(second);

    // Each mobil leaves the scene once, even though first held two links, and the camera also
    // loses its scene and sector.
    camera->DetachFromMobils(true);
    EXPECT_EQ(camera->GetHoldingLinkCount(), 0u);
    EXPECT_EQ(first->GetObjectLinkCount(), 0u);
    EXPECT_EQ(second->GetObjectLinkCount(), 0u);
    EXPECT_FALSE(m_Scene->HasMobil(first));
    EXPECT_FALSE(m_Scene->HasMobil(second));
    EXPECT_EQ(camera->GetScene(), nullptr);
    EXPECT_EQ(camera->GetSector(), nullptr);
}

TEST_F(ScenePocTest, MoveToSectorOfAnotherSceneKeepsTheSwitchAndTheLink)
{
    CSceneMobil* mobil = PlacedMobil(m_Sector, SceneAt(2, 0, 0));
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    CSceneObjectLink* link = Attach(mobil, camera.Get());
    // The offset of (0,1,0) is what the link adds to the mobil's location when it places the
    // camera.
    link->SetRelativeLocation(SceneAt(0, 1, 0));
    link->SwitchOn();
    camera->SwitchOn();
    Frame(10);

    CMwNodRef<CScene3d> otherScene(new CScene3d);
    CSceneSector* target = otherScene->AddNewSector(0);
    // The move brings the linked mobil into the other scene at (7,0,0), and the link places the
    // camera at (7,1,0) without waiting for a frame.
    camera->MoveToSector(target, SceneAt(7, 0, 0));
    EXPECT_EQ(mobil->GetScene(), otherScene.Get());
    EXPECT_EQ(mobil->GetSector(), target);
    EXPECT_EQ(camera->GetScene(), otherScene.Get());
    EXPECT_EQ(camera->GetSector(), target);
    EXPECT_TRUE(camera->IsOn());
    EXPECT_EQ(camera->GetActiveLink(), link);
    // The move clears the remembered portal, so the camera is not treated as having crossed one.
    EXPECT_EQ(camera->GetHmsPoc()->GetLastPortal(), nullptr);
    ASSERT_NE(camera->GetLocation(target), nullptr);
    EXPECT_EQ(camera->GetLocation(target)->m_Trans, (GmVec3{7.f, 1.f, 0.f})) << "placed by the link at once";
    camera->DetachFromMobils(true);
}

TEST_F(ScenePocTest, MoveToSectorWithoutALinkMovesThePocAlone)
{
    CMwNodRef<CCountingPoc> poc(new CCountingPoc);
    poc->SwitchOn();
    // With no active link only the poc moves; it joins the sector and keeps its on-state.
    poc->MoveToSector(m_Sector, SceneAt(3, 0, 0));
    EXPECT_EQ(poc->GetScene(), m_Scene.Get());
    EXPECT_EQ(poc->GetSector(), m_Sector);
    EXPECT_TRUE(poc->IsOn());
    EXPECT_EQ(poc->GetActiveLink(), nullptr);
    ASSERT_NE(poc->GetLocation(m_Sector), nullptr);
    EXPECT_EQ(poc->GetLocation(m_Sector)->m_Trans, (GmVec3{0.f, 0.f, 0.f}));
}
