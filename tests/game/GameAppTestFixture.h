// The application tests' fixture: the scheduler on a manual clock, an engine
// table whose renderer makes a stand-in viewport, one application, and the
// scene pieces the picking tests point the cursor at. The tests write the
// viewport's picker between frames as the renderer would while drawing.
#pragma once

#include "control/Control.h"
#include "control/ControlEngine.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameApp.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPicker.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "plug/shader/PlugShaderApply.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePickEvent.h"
#include "scene/SceneSector.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include "foundation/MwSchedulerTestUtil.h"

#include <functional>
#include <string>
#include <vector>

// One mouse event as a mobil received it.
struct SPickRecord
{
    std::string m_What; // "enter", "over", "leave", "select", ...
    std::string m_Mobil;
    CScenePickEvent m_Event;
    CScenePickEvent m_Previous; // over only
};

using CPickLog = std::vector<SPickRecord>;

// Records its mouse events under a name; mobil or control.
template <class Base>
class TRecordingMobil : public Base
{
public:
    TRecordingMobil(std::string name, CPickLog& log) : m_Name(std::move(name)), m_Log(log) {}

    void OnMouseEnter(CScenePickEvent* e) override
    {
        Note("enter", e);
        if (m_OnEnter)
            m_OnEnter();
    }
    void OnMouseOver(CScenePickEvent* e, CScenePickEvent* previous) override { Note("over", e, previous); }
    void OnMouseLeave(CScenePickEvent* e) override { Note("leave", e); }
    void OnSelect(CScenePickEvent* e) override { Note("select", e); }
    void OnUnselect(CScenePickEvent* e) override { Note("unselect", e); }
    void OnPress(CScenePickEvent* e) override { Note("press", e); }
    void OnDrag(CScenePickEvent* e) override { Note("drag", e); }
    void OnRelease(CScenePickEvent* e) override { Note("release", e); }
    void OnRightDown() override { Note("right", nullptr); }
    void OnMiddleDown() override { Note("middle", nullptr); }

    // The corpus the picker names for this mobil; an item without one is
    // placed in the mobil's own pick zone.
    CHmsCorpus* Corpus()
    {
        CHmsItem* item = this->GetItem();
        if (item->GetCorpusCount() == 0)
            m_PickZone->AddItem(item, GmIso4Identity);
        return item->GetCorpus(0);
    }

    std::function<void()> m_OnEnter; // run after an enter is noted
    // The zone that holds the corpus the picker names, when the mobil is in no sector.
    CMwNodRef<CHmsZone> m_PickZone{new CHmsZone};

private:
    void Note(const char* what, CScenePickEvent* e, CScenePickEvent* previous = nullptr)
    {
        SPickRecord record{what, m_Name, e ? *e : CScenePickEvent{},
                           previous ? *previous : CScenePickEvent{}};
        m_Log.push_back(record);
    }

    std::string m_Name;
    CPickLog& m_Log;
};

using CRecordingMobil = TRecordingMobil<CSceneMobil>;
using CRecordingControl = TRecordingMobil<CControl>;

// The application, with the left button's press and release (which the
// game's input gives through OnMouseLeftChange) open to the tests.
class CTestGameApp : public CGameApp
{
public:
    using CGameApp::OnMouseLeftDown;
    using CGameApp::OnMouseLeftUp;
};

class GameAppFixture : public CSchedulerFixture
{
protected:
    GameAppFixture()
    {
        CMwClassInfo::InitAll();
        CVisionEngine::SetViewportMaker([](CSystemWindow* window) { return new CVisionViewportDx8(window); });
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CVisionEngine::EngineId, new CVisionEngine);
        m_App = new CTestGameApp;
        m_App->Init(nullptr, nullptr);
        m_Viewport = m_App->GetViewport();
    }
    ~GameAppFixture() override
    {
        m_App = nullptr;
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
        CVisionEngine::SetViewportMaker(nullptr);
    }

    u32 NbPlayers()
    {
        CMwMemberPath path;
        path.SetFromMemberIds({CGameApp::Member_NbPlayers});
        path.ResetCursor();
        CMwValueHolder out;
        if (m_App->ParamGet(&path, &out) != MwParam_Ok || out.m_Value == nullptr)
            return 0xFFFFFFFFu;
        return *static_cast<const u32*>(out.m_Value);
    }

    static CScene2d* NewScene2d()
    {
        CScene2d* scene = new CScene2d;
        scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
        return scene;
    }
    static CScene3d* NewScene3d()
    {
        CScene3d* scene = new CScene3d;
        scene->AddNewSector();
        return scene;
    }

    // What the renderer leaves in the viewport's picker for the next frame.
    void Pick(CHmsCorpus* corpus, CPlugTree* tree = nullptr)
    {
        CHmsPicker* picker = m_Viewport->GetPicker();
        ASSERT_NE(picker, nullptr);
        picker->m_CorpusPicked = corpus;
        picker->m_TreePicked = tree;
    }

    // The cursor shown, with the application's picker in the viewport.
    void StartPicking()
    {
        m_App->AttachPicker();
        m_App->ShowCursor();
    }
    // The renderer picks the corpus, then the next frame runs.
    void PickFrame(CHmsCorpus* corpus, CPlugTree* tree = nullptr)
    {
        Pick(corpus, tree);
        Frame(16);
    }

    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<CTestGameApp> m_App;
    CHmsViewport* m_Viewport = nullptr;
};
