// Message handlers and the mobil's pointer events: the scripts' "this"
// class, the click script on a click only, the contact script with what the
// contact carried, the handler's archive, the pressed and selected bits and
// the drags.
#include "SceneTestUtil.h"
#include "scene/boat/BoatArchiveTestUtil.h"

#include "foundation/MwMemberTestUtil.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "scene/Scene2d.h"
#include "scene/SceneMessageHandler.h"
#include "scene/ScenePickEvent.h"
#include "script/MwCmdBlockMain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A script that notes, at each run, what its handler shows.
class CNotingScript : public CMwCmdBlockMain
{
public:
    void Run() override
    {
        ++m_Runs;
        auto* handler = static_cast<CSceneMessageHandler*>(GetThisNod());
        m_This = handler;
        m_Mobil = handler->GetMobil();
        m_Corpus = handler->GetContactCorpus();
    }
    u32 m_Runs = 0;
    CMwNod* m_This = nullptr;
    CSceneMobil* m_Mobil = nullptr;
    CHmsCorpus* m_Corpus = nullptr;
};

class SceneMessageHandler : public CSceneFixture
{
protected:
    SceneMessageHandler()
        : m_Mobil(new CSceneMobil), m_Handler(new CSceneMessageHandler), m_Script(new CNotingScript)
    {
        m_Sector->AddMobil(m_Mobil.Get(), SceneAt(0, 0, 0));
    }

    CMwNodRef<CSceneMobil> m_Mobil;
    CMwNodRef<CSceneMessageHandler> m_Handler;
    CMwNodRef<CNotingScript> m_Script;
};

class SceneMessageHandlerArchive : public CBoatArchiveTest
{
};
} // namespace

TEST_F(SceneMessageHandler, SettersCountTheScriptsAndTellThemTheirThisClass)
{
    EXPECT_FALSE(m_Handler->HasClickScript());
    EXPECT_FALSE(m_Handler->HasContactScript());
    m_Handler->SetOnClickScript(m_Script.Get());
    EXPECT_TRUE(m_Handler->HasClickScript());
    EXPECT_FALSE(m_Handler->HasContactScript());
    EXPECT_EQ(m_Script->GetThisClassId(), CSceneMessageHandler::ClassId);
    EXPECT_EQ(m_Script->GetRefCount(), 2u);

    // Through the member: the setter; a node of another class is refused.
    CMwNodRef<CMwCmdBlockMain> contact(new CMwCmdBlockMain);
    EXPECT_EQ(MemberSet(*m_Handler, CSceneMessageHandler::Member_OnContactScript, contact.Get()),
              u32(MwParam_Ok));
    EXPECT_TRUE(m_Handler->HasContactScript());
    EXPECT_EQ(contact->GetThisClassId(), CSceneMessageHandler::ClassId);
    EXPECT_EQ(MemberSet(*m_Handler, CSceneMessageHandler::Member_OnContactScript, m_Mobil.Get()),
              u32(MwParam_NotFound));
    EXPECT_EQ(m_Handler->GetOnContactScript(), contact.Get());

    m_Handler->SetOnClickScript(nullptr);
    EXPECT_FALSE(m_Handler->HasClickScript());
    EXPECT_EQ(m_Script->GetRefCount(), 1u);
}

// A deeper path sets a member of the script held and gives it to the setter
// again; with no script held it does nothing.
TEST_F(SceneMessageHandler, DeeperPathIntoTheScripts)
{
    const auto writeDeeper = [&]
    {
        CMwMemberPath path(2);
        path.SetFromMemberIds({CSceneMessageHandler::Member_OnClickScript, CMwNod::IdNameMemberId});
        path.ResetCursor();
        return m_Handler->ParamSet(&path, "Name");
    };
    EXPECT_EQ(writeDeeper(), u32(MwParam_NullOrRange));
    EXPECT_EQ(m_Handler->GetOnClickScript(), nullptr);
    EXPECT_FALSE(m_Handler->HasClickScript());

    m_Handler->SetOnClickScript(m_Script.Get());
    m_Script->SetThisClassId(0);
    writeDeeper();
    EXPECT_EQ(m_Handler->GetOnClickScript(), m_Script.Get());
    EXPECT_EQ(m_Script->GetThisClassId(), CSceneMessageHandler::ClassId);
}

// The click script runs only for a click, with the handler as "this" and the
// mobil in Mobil for the run; Now keeps the frame's time of the last event.
TEST_F(SceneMessageHandler, ClickScriptRunsOnClicksOnly)
{
    m_Handler->SetOnClickScript(m_Script.Get());
    m_Mobil->SetMessageHandler(m_Handler.Get());
    Frame(40);
    CScenePickEvent over;
    m_Mobil->OnMouseOver(&over, &over);
    EXPECT_EQ(m_Script->m_Runs, 0u);
    EXPECT_EQ(m_Handler->GetNow(), GameTime());

    Frame(40);
    over.m_ClickFlags = CScenePickEvent::ClickFlag;
    m_Mobil->OnMouseOver(&over, &over);
    EXPECT_EQ(m_Script->m_Runs, 1u);
    EXPECT_EQ(m_Script->m_This, m_Handler.Get());
    EXPECT_EQ(m_Script->m_Mobil, m_Mobil.Get());
    EXPECT_EQ(m_Handler->GetMobil(), nullptr);
    EXPECT_EQ(m_Handler->GetNow(), GameTime());
    const u32 clicked = GameTime();

    Frame(40); // no event: Now stays
    EXPECT_EQ(m_Handler->GetNow(), clicked);
}

// The mobil switches its contact callback on when it is given a handler
// that has a contact script: a script set later waits for the handler to
// be given again.
TEST_F(SceneMessageHandler, ContactScriptSetAfterTheHandlerWaitsForItToBeGivenAgain)
{
    CHmsItem* item = m_Mobil->GetItem();
    EXPECT_EQ(MemberSet(*m_Mobil, CSceneMobil::MemberMessageHandler, m_Handler.Get()), u32(MwParam_Ok));
    EXPECT_EQ(m_Mobil->GetMessageHandler(), m_Handler.Get());
    m_Handler->SetOnContactScript(m_Script.Get());
    EXPECT_EQ(item->m_ContactCallback, nullptr);

    EXPECT_EQ(MemberSet(*m_Mobil, CSceneMobil::MemberMessageHandler, m_Handler.Get()), u32(MwParam_Ok));
    ASSERT_NE(item->m_ContactCallback, nullptr);

    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    m_Sector->AddMobil(other.Get(), SceneAt(1, 0, 0));
    CHmsContact contact;
    contact.m_OtherCorpus = other->GetItem()->GetCorpus(0);
    contact.m_Normal = GmVec3{0.f, 1.f, 0.f};
    contact.m_Point = GmVec3{0.5f, 0.f, 0.f};
    m_Core->GetClock().SetStepTime(1234);
    item->m_ContactCallback(item->GetCallbackContext(), &contact);

    EXPECT_EQ(m_Script->m_Runs, 1u);
    EXPECT_EQ(m_Script->m_Corpus, contact.m_OtherCorpus);
    EXPECT_EQ(m_Script->m_Mobil, m_Mobil.Get());
    EXPECT_EQ(m_Handler->GetContactCorpus(), nullptr);
    EXPECT_EQ(m_Handler->GetContactNormal(), (GmVec3{0.f, 1.f, 0.f}));
    EXPECT_EQ(m_Handler->GetContactPosition(), (GmVec3{0.5f, 0.f, 0.f}));
    EXPECT_EQ(m_Handler->GetMobil(), nullptr);
    EXPECT_EQ(m_Handler->GetNow(), 1234u);
}

TEST_F(SceneMessageHandlerArchive, RoundTripKeepsTheScripts)
{
    CMwNodRef<CSceneMessageHandler> handler(new CSceneMessageHandler);
    CMwNodRef<CMwCmdBlockMain> click(new CMwCmdBlockMain);
    handler->SetOnClickScript(click.Get());
    CMwNodRef<CSceneMessageHandler> back = RoundTrip(handler.Get(), "scene_message_handler");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasClickScript());
    EXPECT_FALSE(back->HasContactScript());
    ASSERT_NE(back->GetOnClickScript(), nullptr);
    EXPECT_EQ(static_cast<CMwCmdBlockMain*>(back->GetOnClickScript())->GetThisClassId(),
              CSceneMessageHandler::ClassId);
    EXPECT_EQ(back->GetMemberCount(), 9u);
    EXPECT_EQ(back->GetChunkCount(), 3u);
}

// The pressed and selected bits: selecting twice without an unselect keeps
// the bit; each release and unselect clears its own.
TEST_F(SceneMessageHandler, PointerBits)
{
    struct SStep
    {
        void (CSceneMobil::*m_Op)(CScenePickEvent*);
        u32 m_State;
    };
    const SStep steps[] = {
        {&CSceneMobil::OnSelect, CSceneMobil::PointerSelected},
        {&CSceneMobil::OnSelect, CSceneMobil::PointerSelected},
        {&CSceneMobil::OnPress, CSceneMobil::PointerSelected | CSceneMobil::PointerPressed},
        {&CSceneMobil::OnRelease, CSceneMobil::PointerSelected},
        {&CSceneMobil::OnPress, CSceneMobil::PointerSelected | CSceneMobil::PointerPressed},
        {&CSceneMobil::OnUnselect, CSceneMobil::PointerPressed},
        {&CSceneMobil::OnRelease, 0u},
    };
    CScenePickEvent event;
    EXPECT_EQ(m_Mobil->GetPointerState(), 0u);
    u32 i = 0;
    for (const SStep& step : steps)
    {
        (m_Mobil.Get()->*step.m_Op)(&event);
        EXPECT_EQ(m_Mobil->GetPointerState(), step.m_State) << "step " << i++;
    }
}

// The upper four mask bits turn the dragged corpus, the lower four move it
// (in 3D in a 3D scene, by the cursor in the plane elsewhere), mask 0 does
// nothing.
TEST_F(SceneMessageHandler, DragTurnsOrMovesTheCorpus)
{
    CHmsCorpus* corpus = m_Mobil->GetItem()->GetCorpus(0);
    ASSERT_NE(corpus, nullptr);
    CScenePickEvent drag;
    drag.m_Corpus = corpus;
    drag.m_Move3d = GmVec3{1.f, 2.f, 3.f};
    drag.m_CursorDelta = GmVec2{0.5f, 0.25f};
    drag.m_Angles[1] = 1.5707964f;

    m_Mobil->OnDrag(&drag); // mask 0
    EXPECT_EQ(corpus->GetLocation().m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_FLOAT_EQ(corpus->GetLocation().m_Rot.m[0], 1.f);

    drag.m_ButtonMask = 0x11; // rotation wins
    m_Mobil->OnDrag(&drag);
    EXPECT_EQ(corpus->GetLocation().m_Trans, (GmVec3{0.f, 0.f, 0.f}));
    EXPECT_NEAR(corpus->GetLocation().m_Rot.m[0], 0.f, 1e-5f);

    drag.m_ButtonMask = 0x02;
    m_Mobil->OnDrag(&drag);
    EXPECT_EQ(corpus->GetLocation().m_Trans, (GmVec3{1.f, 2.f, 3.f}));

    // In a 2D scene: the cursor's movement, z 0.
    CMwNodRef<CScene2d> flat(new CScene2d);
    flat->CreateSector(-1.f, -1.f, 1.f, 1.f);
    CMwNodRef<CSceneMobil> label(new CSceneMobil);
    flat->AddMobil(label.Get(), SceneAt(0, 0, 0));
    CHmsCorpus* flatCorpus = label->GetItem()->GetCorpus(0);
    ASSERT_NE(flatCorpus, nullptr);
    drag.m_Corpus = flatCorpus;
    drag.m_ButtonMask = 0x08;
    label->OnDrag(&drag);
    EXPECT_EQ(flatCorpus->GetLocation().m_Trans, (GmVec3{0.5f, 0.25f, 0.f}));
}
