// Mobils: links attached and removed, the mover made once, instances of a
// model, the links list form and its malformed count, corpus rotation, the
// script's binding and Destroy while the scene holds the last reference.
#include "SceneTestUtil.h"
#include "scene/boat/BoatArchiveTestUtil.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/AudioTestSound.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/engine/MwEngineTable.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsEngine.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "platform/Clock.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMobilMover.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The process's scheduler with its buffers, for as long as it lives.
struct CSchedulerForScript
{
    CSchedulerForScript() : m_Scope(m_Clock) { CMwCmdBufferCore::CreateInstance()->CreateBuffers(); }
    ~CSchedulerForScript() { CMwCmdBufferCore::DeleteInstance(); }
    CPlatformClockManual m_Clock;
    CPlatformClockScope m_Scope;
};

class SceneMobilTest : public CBoatArchiveTest
{
protected:
    SceneMobilTest() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector()) {}

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
};
} // namespace

TEST_F(SceneMobilTest, AttachingTheMobilToItselfChangesNothing)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CSceneObjectLink* link = nullptr;
    EXPECT_EQ(mobil->AttachObject(mobil.Get(), link), CSceneMobil::AttachSelf);
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(mobil->GetObjectLinkCount(), 0u);
    EXPECT_EQ(mobil->GetMover(), nullptr);
    EXPECT_EQ(mobil->GetHoldingLinkCount(), 0u);
}

// A placed mobil pulls an unplaced object into its sector at the identity
// location; the mover is made on the first link only.
TEST_F(SceneMobilTest, AttachObjectLinksPlacesAndMakesTheMoverOnce)
{
    CMwNodRef<CSceneMobil> carrier(new CSceneMobil);
    m_Sector->AddMobil(carrier.Get(), SceneAt(3, 0, 0));
    CMwNodRef<CSceneMobil> passenger(new CSceneMobil);
    CSceneObjectLink* link = nullptr;
    EXPECT_EQ(carrier->AttachObject(passenger.Get(), link), 0u);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetObject(), passenger.Get());
    EXPECT_EQ(link->GetMobil(), carrier.Get());
    EXPECT_EQ(link->GetRefCount(), 1u); // the carrier's list
    EXPECT_EQ(passenger->GetHoldingLink(0), link);
    EXPECT_EQ(passenger->GetSector(), m_Sector);
    EXPECT_EQ(passenger->GetLocation()->m_Trans, (GmVec3{0, 0, 0}));

    CSceneMobilMover* mover = carrier->GetMover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->GetMobil(), carrier.Get());
    CMwNodRef<CSceneMobil> second(new CSceneMobil);
    carrier->AttachObject(second.Get());
    EXPECT_EQ(carrier->GetMover(), mover);
    EXPECT_EQ(carrier->GetObjectLinkCount(), 2u);
}

// Both links to an object linked twice go, in order, and the object, left
// without links in a scene, is detached from it.
TEST_F(SceneMobilTest, RemoveObjectLinkRemovesEveryLinkToTheObject)
{
    CMwNodRef<CSceneMobil> carrier(new CSceneMobil);
    m_Sector->AddMobil(carrier.Get(), SceneAt(0, 0, 0));
    CMwNodRef<CSceneMobil> twice(new CSceneMobil);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    CSceneObjectLink* a = nullptr;
    CSceneObjectLink* b = nullptr;
    CSceneObjectLink* c = nullptr;
    carrier->AttachObject(twice.Get(), a);
    carrier->AttachObject(other.Get(), c);
    carrier->AttachObject(twice.Get(), b);
    ASSERT_NE(a, b);
    ASSERT_EQ(twice->GetHoldingLinkCount(), 2u);
    ASSERT_EQ(twice->GetScene(), m_Scene.Get());

    carrier->RemoveObjectLink(twice.Get());
    ASSERT_EQ(carrier->GetObjectLinkCount(), 1u);
    EXPECT_EQ(carrier->GetObjectLink(0), c);
    EXPECT_EQ(twice->GetHoldingLinkCount(), 0u); // both links released and gone
    EXPECT_EQ(twice->GetScene(), nullptr);
    EXPECT_EQ(twice->GetRefCount(), 1u);
    EXPECT_EQ(other->GetScene(), m_Scene.Get());
}

// An object that dies makes the mobils holding it drop their links.
TEST_F(SceneMobilTest, ADestroyedObjectLeavesNoLinkBehind)
{
    CMwNodRef<CSceneMobil> carrier(new CSceneMobil);
    {
        CMwNodRef<CSceneMobil> passenger(new CSceneMobil);
        carrier->AttachObject(passenger.Get());
        ASSERT_EQ(carrier->GetObjectLinkCount(), 1u);
    }
    EXPECT_EQ(carrier->GetObjectLinkCount(), 0u);
}

TEST_F(SceneMobilTest, InstantiateCopiesWithTheModelSetAndInNoScene)
{
    CMwNodRef<CSceneMobil> model(new CSceneMobil);
    model->SetIdName("Buoy");
    m_Sector->AddMobil(model.Get(), SceneAt(1, 0, 0));
    CMwNodRef<CSceneMobil> copy(model->Instantiate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), model.Get());
    EXPECT_EQ(copy->GetModel(), model.Get());
    EXPECT_EQ(copy->GetScene(), nullptr);
    EXPECT_EQ(copy->GetSector(), nullptr);
    EXPECT_EQ(copy->GetItem()->GetOwner(), copy.Get());
    EXPECT_STREQ(copy->GetMwIdPtr()->GetName().GetText(), "Buoy");
}

// The links chunk with a count far beyond the bytes left fails cleanly
// instead of sizing a list for it; ArchiveLinks answers version - 1 for an
// unknown version and reads nothing more.
TEST_F(SceneMobilTest, MalformedLinkCountAndUnknownVersionsFailCleanly)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    const std::string huge("\xff\xff\xff\x7f\x01\x00\x00\x00", 8);
    CSystemNodArchive reader(m_Engine.Get());
    EXPECT_THROW(ReadChunk(reader, *mobil, 0x0A011003, huge), CClassicBufferException);
    EXPECT_EQ(mobil->GetObjectLinkCount(), 0u);

    // The same in a whole file: the load fails, nothing is left behind.
    CMwNodRef<CSceneMobil> saved(new CSceneMobil);
    std::string bytes = Save(saved.Get());
    const std::string empty("\x03\x10\x01\x0A\x00\x00\x00\x00", 8); // chunk 0x0A011003, count 0
    const size_t at = bytes.find(empty);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 4, 4, "\xff\xff\xff\x7f", 4);
    WriteKnvReadSeedBytes("scene_mobil_link_count", bytes);
    EXPECT_FALSE(Load(bytes));

    for (const u32 version : {2u, 7u})
    {
        CClassicBufferMemory stream;
        stream.Write(&version, 4);
        const u32 marker = 0xABCD;
        stream.Write(&marker, 4);
        CClassicArchive ar;
        ar.OpenRead(&stream);
        EXPECT_EQ(mobil->ArchiveLinks(ar), version - 1);
        EXPECT_EQ(stream.GetPosition(), 4u);
        ar.CloseRead();
    }
}

// ArchiveLinks writes version 1, the identifier and the links; version 0
// carries the identifier alone.
TEST_F(SceneMobilTest, ArchiveLinksVersions)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    mobil->SetIdName("Mark");
    CClassicBufferMemory stream;
    {
        CSystemNodArchive writer(m_Engine.Get());
        writer.OpenWrite(&stream);
        EXPECT_EQ(mobil->ArchiveLinks(writer), 0u);
        writer.CloseWrite();
    }
    u32 version = 0;
    std::memcpy(&version, stream.GetData(), 4);
    EXPECT_EQ(version, 1u);

    CMwNodRef<CSceneMobil> back(new CSceneMobil);
    CSystemNodArchive reader(m_Engine.Get());
    reader.OpenRead(&stream);
    EXPECT_EQ(back->ArchiveLinks(reader), 0u);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    reader.CloseRead();
    EXPECT_STREQ(back->GetMwIdPtr()->GetName().GetText(), "Mark");

    stream.Clear();
    const u32 zero = 0;
    stream.Write(&zero, 4);
    {
        CSystemNodArchive writer(m_Engine.Get());
        writer.OpenWrite(&stream, false);
        mobil->GetMwIdPtr()->Archive(writer);
        writer.CloseWrite();
    }
    CMwNodRef<CSceneMobil> idOnly(new CSceneMobil);
    CSystemNodArchive reader0(m_Engine.Get());
    reader0.OpenRead(&stream);
    EXPECT_EQ(idOnly->ArchiveLinks(reader0), 0u);
    reader0.CloseRead();
    EXPECT_STREQ(idOnly->GetMwIdPtr()->GetName().GetText(), "Mark");
}

// The rotation is Rz Ry Rx applied after the corpus's own one; about a
// pivot the translation turns around it.
TEST_F(SceneMobilTest, RotateCorpusAboutAPivot)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    m_Sector->AddMobil(mobil.Get(), SceneAt(2, 0, 0));
    const GmVec3 pivot{1, 0, 0};
    const f32 quarter = 1.5707964f;
    mobil->RotateCorpus(nullptr, 0, quarter, 0, &pivot);
    const GmIso4& location = *mobil->GetLocation();
    // Ry(+90) carries x onto -z.
    EXPECT_NEAR(location.m_Trans.x, 1.0f, 1e-5f);
    EXPECT_NEAR(location.m_Trans.z, -1.0f, 1e-5f);
    const GmVec3 x = location.m_Rot.GetColumn(0);
    EXPECT_NEAR(x.z, -1.0f, 1e-5f);

    // Order: x first, then y, then z.
    CMwNodRef<CSceneMobil> second(new CSceneMobil);
    m_Sector->AddMobil(second.Get(), SceneAt(0, 0, 0));
    second->RotateCorpus(nullptr, quarter, quarter, 0, nullptr);
    GmMat3 expected;
    expected.SetIdentity();
    expected.RotateX(quarter);
    expected.RotateY(quarter);
    const GmMat3& got = second->GetLocation()->m_Rot;
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << i;
}

// The script learns its this class (the mobil's class) and node and is put
// in timed buffer 135 without being installed.
TEST_F(SceneMobilTest, SetScriptBindsWithoutInstalling)
{
    CSchedulerForScript scheduler;
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    CMwNodRef<CMwCmdBlockMain> script(new CMwCmdBlockMain);
    mobil->SetScript(script.Get());
    EXPECT_EQ(script->GetThisClassId(), CSceneMobil::ClassId);
    EXPECT_EQ(script->GetThisNod(), mobil.Get());
    EXPECT_FALSE(script->IsInstalled());
    EXPECT_EQ(script->GetBuffer(), CMwCmdBufferCore::GetInstance()->GetSchemeBuffer(135));
    EXPECT_EQ(script->GetRefCount(), 2u);
    mobil->SetScript(nullptr);
    EXPECT_EQ(script->GetRefCount(), 1u);
}

// Destroy of a mobil whose last reference is the scene's: kept through the
// detach, deleted once.
TEST_F(SceneMobilTest, DestroyWhileTheSceneHoldsTheLastReference)
{
    auto* mobil = new CSceneMobil;
    m_Sector->AddMobil(mobil, SceneAt(0, 0, 0));
    ASSERT_EQ(mobil->GetRefCount(), 1u);
    mobil->Destroy();
    EXPECT_EQ(m_Sector->GetZone()->GetCorpusBuckets().GetCount(), 0u);
}

// The computed members: the item's flags, the solid (refused when another
// item uses it), LinkedObject attaching, removing a Links element.
TEST_F(SceneMobilTest, MembersReachTheItemAndTheLinks)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    const u32 on = 1;
    const u32 three = 3;
    const u32 off = 0;
    EXPECT_EQ(BoatSet(*mobil, CSceneMobil::MemberZombie, &on), 0u);
    EXPECT_TRUE(mobil->IsZombie());
    EXPECT_EQ(BoatGet<u32>(*mobil, CSceneMobil::MemberZombie), 1u);
    EXPECT_EQ(BoatSet(*mobil, CSceneMobil::MemberCastedShadows, &three), 0u);
    EXPECT_EQ(BoatSet(*mobil, CSceneMobil::MemberSelfShadow, &off), 0u);
    EXPECT_EQ(mobil->GetItem()->GetCountShadowTexCasted(), 3u);
    EXPECT_FALSE(mobil->GetItem()->GetCanSelfShadow());
    EXPECT_EQ(BoatGet<u32>(*mobil, CSceneMobil::MemberCastedShadows), 3u);

    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    CMwNod* value = solid.Get();
    EXPECT_EQ(BoatSet(*mobil, CSceneMobil::MemberSolid, value), 0u);
    EXPECT_EQ(BoatGetNod(*mobil, CSceneMobil::MemberSolid), solid.Get());
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    EXPECT_EQ(BoatSet(*other, CSceneMobil::MemberSolid, value), 0u);
    EXPECT_EQ(other->GetItem()->GetSolid(), nullptr); // used by the first mobil
    EXPECT_EQ(BoatGetNod(*mobil, CSceneMobil::MemberItem), mobil->GetItem());

    value = other.Get();
    EXPECT_EQ(BoatSet(*mobil, CSceneMobil::MemberLinkedObject, value), 0u);
    ASSERT_EQ(mobil->GetObjectLinkCount(), 1u);
    EXPECT_EQ(mobil->GetObjectLink(0)->GetObject(), other.Get());
    CMwMemberPath path(1);
    path.SetFromMemberIds({CSceneMobil::MemberLinks});
    const u32 first = 0;
    EXPECT_EQ(mobil->ParamSub(&path, &first), 0u);
    EXPECT_EQ(mobil->GetObjectLinkCount(), 0u);
    EXPECT_EQ(other->GetHoldingLinkCount(), 0u);
}

// Show and Hide are the tree's visibility flag.
TEST_F(SceneMobilTest, ShowAndHideSetTheTreeFlag)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    auto* tree = new CPlugTree; // owned by the solid
    mobil->SetTree(tree);
    ASSERT_EQ(mobil->GetTree(), tree);
    CMwMemberPath hide(1);
    hide.SetFromMemberIds({CSceneMobil::MemberHide});
    EXPECT_EQ(mobil->ParamSet(&hide, nullptr), 0u);
    EXPECT_FALSE(tree->IsVisible());
    EXPECT_FALSE(mobil->IsVisible());
    mobil->Show();
    EXPECT_TRUE(tree->IsVisible());
}

// Saved and loaded, a mobil keeps its links: each is attached again with
// its object, a mobil object coming back as an instance of its model.
TEST_F(SceneMobilTest, AMobilWithLinksRoundTrips)
{
    CMwNodRef<CSceneMobil> carrier(new CSceneMobil);
    carrier->SetIdName("Carrier");
    CMwNodRef<CSceneMobil> model(new CSceneMobil);
    model->SetIdName("Flag");
    CMwNodRef<CSceneMobil> flag(model->Instantiate());
    ASSERT_TRUE(flag);
    CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
    buoy->SetIdName("Buoy");
    CSceneObjectLink* first = nullptr;
    CSceneObjectLink* second = nullptr;
    carrier->AttachObject(flag.Get(), first);
    carrier->AttachObject(buoy.Get(), second);
    first->SetRelativeLocation(SceneAt(0, 2, 0));

    CMwNodRef<CSceneMobil> back = RoundTrip(carrier.Get(), "scene_mobil_links");
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetMwIdPtr()->GetName().GetText(), "Carrier");
    ASSERT_EQ(back->GetObjectLinkCount(), 2u);
    CSceneObjectLink* flagLink = back->GetObjectLink(0);
    EXPECT_EQ(flagLink->GetMobil(), back.Get());
    EXPECT_EQ(flagLink->GetRelativeLocation().m_Trans, (GmVec3{0, 2, 0}));
    ASSERT_NE(flagLink->GetObject(), nullptr);
    ASSERT_TRUE(flagLink->GetObject()->IsKindOf(CSceneMobil::ClassId));
    auto* flagBack = static_cast<CSceneMobil*>(flagLink->GetObject());
    ASSERT_NE(flagBack->GetModel(), nullptr);
    EXPECT_STREQ(flagBack->GetModel()->GetMwIdPtr()->GetName().GetText(), "Flag");
    EXPECT_EQ(flagBack->GetHoldingLink(0), flagLink);
    CSceneObject* buoyBack = back->GetObjectLink(1)->GetObject();
    ASSERT_NE(buoyBack, nullptr);
    EXPECT_STREQ(buoyBack->GetMwIdPtr()->GetName().GetText(), "Buoy");
    EXPECT_NE(back->GetMover(), nullptr);
}

// PlaySoundAt plays at the mobil's position plus the offset, in the zone of
// its main corpus; PlaySound unpositioned and without zone; nothing without
// a port.
TEST_F(SceneMobilTest, SoundsPlayThroughThePort)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    m_Sector->AddMobil(mobil.Get(), SceneAt(4, 0, 0));
    CMwNodRef<CPlugSound> at(new CPlugSound);
    CMwNodRef<CPlugSound> flat(new CPlugSound);
    const GmVec3 offset{0, 1, 0};
    mobil->PlaySoundAt(at.Get(), &offset); // no engine, no port
    EXPECT_EQ(m_Sector->GetZone()->GetSoundCount(), 0u);

    CSceneAudioPort port(true);
    at = AudioTestSound("mobil_at.wav"); // made once the port runs: they get their objects
    flat = AudioTestSound("mobil_flat.wav");

    mobil->PlaySoundAt(at.Get(), &offset);
    EXPECT_TRUE(port->IsSoundPlaying(at.Get()));
    EXPECT_EQ(at->GetPosition(), (GmVec3{4, 1, 0}));
    ASSERT_EQ(m_Sector->GetZone()->GetSoundCount(), 1u);
    EXPECT_EQ(m_Sector->GetZone()->GetSound(0), at.Get());
    mobil->PlaySound(flat.Get());
    EXPECT_TRUE(port->IsSoundPlaying(flat.Get()));
    EXPECT_EQ(m_Sector->GetZone()->GetSoundCount(), 1u);

    m_Sector->GetZone()->RemoveSound(at.Get());
    port->StopSound(at.Get());
    port->StopSound(flat.Get());
}

// SetText lays the text out through the font into a new tree that becomes
// the mobil's tree, its box updated.
TEST_F(SceneMobilTest, SetTextBuildsATextTree)
{
    CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
    font->SetMetrics(32, 24);
    const SPlugGlyph glyphs[] = {{'a', {0, 0, 0}, 0.f, 0.f, .1f, 1.f, 20},
                                 {'b', {0, 0, 0}, .1f, 0.f, .2f, 1.f, 40}};
    font->SetGlyphs(glyphs, 2);
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    mobil->SetText(font.Get(), GmVec2{16, 1}, "ab");
    CPlugTree* tree = mobil->GetTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetVisual(), nullptr);
    ASSERT_TRUE(tree->GetVisual()->IsKindOf(CPlugVisualTextQuaded::ClassId));
    EXPECT_EQ(static_cast<CPlugVisualTextQuaded*>(tree->GetVisual())->GetFont(), font.Get());
    EXPECT_GT(tree->GetBBox().m_HalfSize.x, 0.f);
}
