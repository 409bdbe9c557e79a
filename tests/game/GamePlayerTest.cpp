// Players, their controls and display holders: the player's references, the
// mobil copy, the controls' commands in the scheduler, the camera and the
// display entries.
#include "game/GamePlayer.h"
#include "GameTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameControlPlayerNet.h"
#include "game/GameUIPlayer.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"

namespace
{
// A display holder that counts its steps.
class CCountingUI : public CGameUIPlayer
{
public:
    void Update() override { ++m_Updates; }
    u32 m_Updates = 0;
};

GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(x, y, z);
    return location;
}
} // namespace

using GamePlayer = CGameTest;

TEST_F(GamePlayer, NewPlayerAndItsReferences)
{
    CMwNodRef<CGamePlayer> player = new CGamePlayer;
    EXPECT_EQ(player->m_PlayerId, -1);
    EXPECT_STREQ(player->GetName().GetText(), "");
    EXPECT_TRUE(player->IsActive());
    EXPECT_EQ(player->m_Id.GetValue(), 0xFFFFFFFFu);
    player->SetName("Skipper");
    EXPECT_STREQ(player->GetName().GetText(), "Skipper");

    // The new control learns its player and is stepped once per Update; the
    // old control keeps its player.
    CMwNodRef<CCountingControlIA> first = new CCountingControlIA;
    CMwNodRef<CCountingControlIA> second = new CCountingControlIA;
    CMwNodRef<CCountingUI> ui = new CCountingUI;
    player->SetControl(first.Get());
    player->SetControl(second.Get());
    player->SetUI(ui.Get());
    EXPECT_EQ(first->GetGamePlayer(), player.Get());
    EXPECT_EQ(second->GetGamePlayer(), player.Get());
    EXPECT_EQ(ui->GetGamePlayer(), player.Get());
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetRefCount(), 2u);
    EXPECT_EQ(ui->GetRefCount(), 2u);
    player->Update();
    player->Update();
    EXPECT_EQ(second->m_Updates, 2u);
    EXPECT_EQ(first->m_Updates, 0u);
    EXPECT_EQ(ui->m_Updates, 2u);

    // The Control member goes through SetControl (counted).
    CMwNodRef<CGameControlPlayerNet> net = new CGameControlPlayerNet;
    EXPECT_EQ(net->m_Bidon, 0.f);
    CMwMemberPath path;
    const char* names[] = {"Control"};
    ASSERT_EQ(path.ParseNamesOnNod(player.Get(), 1, names), 0u);
    path.ResetCursor();
    EXPECT_EQ(player->ParamSet(&path, net.Get()), 0u);
    EXPECT_EQ(player->GetControl(), net.Get());
    EXPECT_EQ(net->GetGamePlayer(), player.Get());
    EXPECT_EQ(net->GetRefCount(), 2u);
    EXPECT_EQ(second->GetRefCount(), 1u);

    player.Reset();
    EXPECT_EQ(net->GetRefCount(), 1u);
    EXPECT_EQ(ui->GetRefCount(), 1u);
}

// The player keeps its own copy of the mobil: the given one stays in its
// scene; the copy leaves its scene before it is released with the player.
TEST_F(GamePlayer, SetMobilKeepsADuplicate)
{
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector();
    CMwNodRef<CSceneMobil> boat = new CSceneMobil;
    boat->SetIdName("Boat");
    sector->AddMobil(boat.Get(), At(1, 2, 3));

    CMwNodRef<CGamePlayer> player = new CGamePlayer;
    player->SetMobil(boat.Get());
    CSceneMobil* copy = player->GetMobil();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, boat.Get());
    EXPECT_EQ(copy->GetClassId(), CSceneMobil::ClassId);
    EXPECT_EQ(copy->GetMwIdPtr()->GetValue(), boat->GetMwIdPtr()->GetValue());
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(boat->GetSector(), sector);
    EXPECT_EQ(copy->GetSector(), nullptr);

    CMwNodRef<CSceneMobil> held = copy;
    sector->AddMobil(copy, At(4, 5, 6));
    EXPECT_EQ(scene->GetMobilCount(), 2u);
    player.Reset();
    EXPECT_EQ(scene->GetMobilCount(), 1u);
    EXPECT_EQ(held->GetSector(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1u);

    // None leaves none.
    CMwNodRef<CGamePlayer> other = new CGamePlayer;
    other->SetMobil(boat.Get());
    other->SetMobil(nullptr);
    EXPECT_EQ(other->GetMobil(), nullptr);
}

// Starting a computer control installs its update (scheme 22) and think
// (scheme 135) commands; stopping, or destroying it, takes both out.
TEST_F(GamePlayer, ControlCommandsFollowStartAndStop)
{
    CMwCmdBuffer* update = m_Core->GetSchemeBuffer(EMwScheme_Update);
    CMwCmdBuffer* slow = m_Core->GetSchemeBuffer(EMwScheme_SlowLogic);
    CMwNodRef<CCountingControlIA> control = new CCountingControlIA;
    EXPECT_FALSE(control->GetUpdateCommand()->IsInstalled());
    EXPECT_FALSE(control->GetThinkCommand()->IsInstalled());
    EXPECT_EQ(control->GetCmdCount(), 0u); // held outside the container's list
    Frame(100);
    EXPECT_EQ(control->m_Updates, 0u);

    control->Start();
    EXPECT_TRUE(update->Contains(control->GetUpdateCommand()));
    EXPECT_TRUE(slow->Contains(control->GetThinkCommand()));
    for (u32 i = 0; i < 10; ++i)
        Frame(20);
    EXPECT_EQ(control->m_Updates, 10u);
    const u32 thinks = control->m_Thinks; // every 100 ms: once or twice in 200 ms
    EXPECT_GE(thinks, 1u);
    EXPECT_LE(thinks, 2u);

    // Removal from the buffers is deferred to their next run.
    control->Stop();
    EXPECT_FALSE(control->GetUpdateCommand()->IsInstalled());
    EXPECT_FALSE(control->GetThinkCommand()->IsInstalled());
    Frame(200);
    EXPECT_FALSE(update->Contains(control->GetUpdateCommand()));
    EXPECT_FALSE(slow->Contains(control->GetThinkCommand()));
    EXPECT_EQ(control->m_Updates, 10u);
    EXPECT_EQ(control->m_Thinks, thinks);

    control->Start();
    Frame(20);
    EXPECT_EQ(control->m_Updates, 11u);
    const u32 updateCount = update->GetCmdCount();
    const u32 slowCount = slow->GetCmdCount();
    control.Reset();
    Frame(200); // nothing runs on a dead control, and its commands leave
    EXPECT_EQ(update->GetCmdCount(), updateCount - 1);
    EXPECT_EQ(slow->GetCmdCount(), slowCount - 1);
}

TEST_F(GamePlayer, InputDevicesByKindWithoutReference)
{
    CMwNodRef<CQuietControlInput> control = new CQuietControlInput;
    CMwNodRef<CSystemMouse> mouse = new CSystemMouse;
    CMwNodRef<CSystemKeyboard> keyboard = new CSystemKeyboard;
    CMwNodRef<CSceneMobil> other = new CSceneMobil;
    control->SetInputDevice(mouse.Get());
    control->SetInputDevice(keyboard.Get());
    control->SetInputDevice(other.Get());
    control->SetInputDevice(nullptr);
    EXPECT_EQ(control->GetMouse(), mouse.Get());
    EXPECT_EQ(control->GetKeyboard(), keyboard.Get());
    EXPECT_EQ(mouse->GetRefCount(), 1u);
    EXPECT_EQ(keyboard->GetRefCount(), 1u);
}

// RemoveCamera takes the links off the camera, the camera out of its scene,
// and drops it; destroying a control with a camera does the same.
TEST_F(GamePlayer, RemoveCamera)
{
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector();
    CMwNodRef<CSceneMobil> boat = new CSceneMobil;
    sector->AddMobil(boat.Get(), At(0, 0, 0));
    for (bool byDestruction : {false, true})
    {
        SCOPED_TRACE(byDestruction);
        CMwNodRef<CCountingControlIA> control = new CCountingControlIA;
        CMwNodRef<CSceneCamera> camera = new CSceneCamera;
        CMwNodRef<CSceneObjectLink> link = new CSceneObjectLink;
        link->Attach(boat.Get(), camera.Get());
        control->SetCamera(camera.Get());
        control->m_CameraLinks.Add(link.Get());
        link->SwitchOn(); // the camera's active link: no default link is made
        camera->MoveToLinkedMobil(sector);
        ASSERT_EQ(camera->GetSector(), sector);
        ASSERT_EQ(scene->GetMobilCount(), 1u);
        ASSERT_EQ(scene->GetCameraCount(), 1u); // the camera is listed as a camera, not a mobil
        EXPECT_EQ(camera->GetRefCount(), 3u);   // test, control, scene

        if (byDestruction)
            control.Reset();
        else
            control->RemoveCamera();
        EXPECT_EQ(camera->GetLinkCount(), 0u);
        EXPECT_EQ(link->GetObject(), nullptr);
        EXPECT_EQ(camera->GetSector(), nullptr);
        EXPECT_EQ(scene->GetMobilCount(), 1u);
        EXPECT_EQ(scene->GetCameraCount(), 0u);
        EXPECT_EQ(camera->GetRefCount(), 1u);
        if (control)
        {
            EXPECT_EQ(control->GetCamera(), nullptr);
            EXPECT_EQ(control->m_CameraLinks.GetCount(), 0u);
        }
    }
}

TEST_F(GamePlayer, DisplayEntriesByKey)
{
    CMwNodRef<CGameUIPlayer> ui = new CGameUIPlayer;
    CMwNodRef<CSceneMobil> a = new CSceneMobil;
    CMwNodRef<CSceneMobil> b = new CSceneMobil;
    CMwNodRef<CScene3d> owner = new CScene3d;
    EXPECT_TRUE(ui->AddEntry(7, a.Get(), owner.Get()));
    EXPECT_FALSE(ui->AddEntry(7, b.Get(), owner.Get())); // the first entry stays
    EXPECT_FALSE(ui->AddEntry(8, nullptr, owner.Get()));
    EXPECT_TRUE(ui->AddEntry(9, b.Get(), owner.Get()));
    EXPECT_EQ(ui->GetEntryCount(), 2u);
    EXPECT_EQ(ui->FindEntry(9), 1);
    EXPECT_EQ(ui->FindEntry(8), -1);
    EXPECT_EQ(ui->FindFirst(7), a.Get());
    EXPECT_EQ(ui->FindSecond(7), owner.Get());
    EXPECT_EQ(ui->FindFirst(8), nullptr);
    EXPECT_EQ(ui->FindSecond(8), nullptr);
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(b->GetRefCount(), 2u);
    EXPECT_EQ(owner->GetRefCount(), 3u);

    ui->HideAll();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    ui->ShowEntry(9);
    ui->ShowEntry(8);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    ui->ShowAll();
    ui->HideEntry(7);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());

    ui.Reset();
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(owner->GetRefCount(), 1u);
}
