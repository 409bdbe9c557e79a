// Helpers of the game menu tests: the application fixture with menu scenes,
// an audio port switched on and a published navigation word; pages that
// count their leavings of a scene; scripts that note their runs.
#pragma once

#include "game/GameAppTestFixture.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "control/ControlEngine.h"
#include "control/ControlTestUtil.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "game/GameMenuLayer.h"
#include "script/MwCmdBlockMain.h"

#include <string>
#include <vector>

// Notes "<name> <what>" in a shared log each time it runs.
class CNotingScript : public CMwCmdBlockMain
{
public:
    CNotingScript(std::vector<std::string>& log, std::string text) : m_Log(log), m_Text(std::move(text)) {}
    void Run() override { m_Log.push_back(m_Text); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Text;
};

// A page that counts its leavings of a scene.
class CCountingFrame : public CGameMenuFrame
{
public:
    void OnRemovedFromScene() override
    {
        ++m_Removals;
        CGameMenuFrame::OnRemovedFromScene();
    }
    u32 m_Removals = 0;
};

class GameMenuFixture : public GameAppFixture
{
protected:
    GameMenuFixture()
    {
        auto* audio = new CAudioEngine;
        m_Engines->AddEngine(CAudioEngine::EngineId, audio);
        m_Port = audio->GetAudioPort(nullptr); // the engine keeps its one reference
        m_Port->SwitchOn();
        m_Scene2d = NewScene2d();
        m_Scene3d = NewScene3d();
        m_App->SetMenuScene2d(m_Scene2d.Get());
        m_App->SetMenuScene3d(m_Scene3d.Get());
        CControlEngine::SetControlKeys(&m_Keys);
    }
    ~GameMenuFixture() override
    {
        CControlEngine::SetControlKeys(nullptr);
        CControlEngine::SetCurrentKeyboard(nullptr);
        if (m_App->GetShownMenu())
            m_App->HideMenu();
        m_Port = nullptr;
    }

    // A page with a menu layer, its three scripts noting "<name> before",
    // "<name> show" and "<name> back", and n leaf controls placed 0.2 apart
    // downwards.
    template <class Frame = CCountingFrame>
    CMwNodRef<Frame> NewPage(const std::string& name, u32 children = 0)
    {
        CMwNodRef<Frame> frame = new Frame;
        frame->SetIdName(name.c_str());
        frame->SetMenuLayer();
        frame->SetOnBeforeShowScript(Script(name + " before"));
        frame->SetOnShowScript(Script(name + " show"));
        frame->SetOnBackScript(Script(name + " back"));
        for (u32 i = 0; i < children; ++i)
            EXPECT_TRUE(frame->AddChild(CMwNodRef<CControl>(new CTestControl).Get(),
                                        GmVec3{0.f, -0.2f * static_cast<f32>(i), 0.f}));
        return frame;
    }

    CMwCmdBlockMain* Script(const std::string& text)
    {
        m_Scripts.emplace_back(new CNotingScript(m_Log, text));
        return m_Scripts.back().Get();
    }

    // The frames of the stack, by identifier name.
    static std::vector<std::string> StackNames(const CGameMenu& menu)
    {
        std::vector<std::string> names;
        for (CGameMenuFrame* frame : menu.GetStack())
            names.emplace_back(frame->GetMwIdPtr()->GetName().GetText());
        return names;
    }

    CSceneSector* Sector2d() const { return m_Scene2d->GetSector(); }

    u32 m_Keys = 0;
    CMwNodRef<CAudioPort> m_Port;
    CMwNodRef<CScene2d> m_Scene2d;
    CMwNodRef<CScene3d> m_Scene3d;
    std::vector<std::string> m_Log;
    std::vector<CMwNodRef<CMwCmdBlockMain>> m_Scripts;
    // Hidden by the fixture before it goes (the application does not hold
    // its shown menu).
    CMwNodRef<CGameMenu> m_Menu{new CGameMenu};
};
