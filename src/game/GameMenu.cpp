#include "game/GameMenu.h"

#include "game/GameApp.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"

#include <cstring>

MW_REGISTER_CLASS(CGameMenu, CMwNod)

CGameMenu::CGameMenu() = default;

CGameMenu::~CGameMenu() = default;

void CGameMenu::SetScene2d(CScene2d* scene)
{
    m_Scene2d = scene;
}

void CGameMenu::SetScene(CScene3d* scene)
{
    m_FrameScene = scene;
}

void CGameMenu::Show()
{
    m_IsShown = true;
}

void CGameMenu::Hide()
{
    if (m_Game != nullptr)
    {
        m_Game->ForgetShownMenu(this);
        m_Game->HideCursor();
    }
    m_IsShown = false;
}

bool CGameMenu::Back()
{
    return false;
}

void CGameMenu::AddFrame(CSceneMobil* frame)
{
    if (frame != nullptr)
        m_Frames.Add(CMwNodRef<CSceneMobil>(frame));
}

CSceneMobil* CGameMenu::FindFrame(const char* name) const
{
    for (const CMwNodRef<CSceneMobil>& frame : m_Frames)
    {
        const MwId* id = frame->GetMwIdPtr();
        if (id != nullptr && std::strcmp(id->GetName().GetText(), name) == 0)
            return frame.Get();
    }
    return nullptr;
}
