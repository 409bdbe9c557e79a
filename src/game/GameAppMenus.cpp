// CGameApp: the menus, their scenes and the menu camera.
#include "control/ControlEngine.h"
#include "foundation/base/Log.h"
#include "game/GameApp.h"
#include "game/GameMenu.h"
#include "hms/HmsViewport.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneSector.h"

namespace
{
// Field of view handed to the menu camera's Setup when CreateMenuCamera builds one.
constexpr f32 MenuCameraFov = 60.f;

// Clears the shared LogLine first so that earlier text is not written again, then ends the line
// with CR LF and flushes it at once.
void LogMenuLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

// Setting the same menu again returns early, so SetGame is not redone. MwStoreRef keeps the new
// menu and releases the old one. A null menu clears the main menu, and ShowMainMenu then does
// nothing.
void CGameApp::SetMainMenu(CGameMenu* menu)
{
    if (menu == m_MainMenu)
        return;
    if (menu != nullptr)
        menu->SetGame(this);
    MwStoreRef(m_MainMenu, menu);
}

void CGameApp::ShowMainMenu()
{
    if (m_MainMenu != nullptr)
        ShowMenu(m_MainMenu, true);
}

void CGameApp::ShowMenu(CGameMenu* menu, bool withCursor)
{
    // Picking is reset even when the menu is null, so the hover and press state from before the
    // menu is dropped.
    ResetPicking(true);
    if (menu == nullptr)
        return;
    // Without a 2D menu scene nothing is shown and m_ShownMenu keeps its old value.
    if (!m_MenuScene2d)
    {
        LogMenuLine("ShowMenu: no 2D menu scene to show the menu in.");
        return;
    }
    // A menu read from a file learns the application that shows it.
    if (menu->GetGame() != this)
        menu->SetGame(this);
    menu->SetScene2d(m_MenuScene2d.Get());
    menu->SetScene(m_MenuScene3d.Get());
    m_ShownMenu = menu;
    menu->Show();
    // Only a camera made here is marked as owned, and HideMenu destroys only an owned one. A
    // camera that already exists, for example one made by FocusMenuScene, is left in place when
    // the menu hides.
    if (!m_MenuCamera)
    {
        CreateMenuCamera();
        m_MenuCameraOwned = true;
    }
    else
        m_MenuCameraOwned = false;
    // HideMenu removes this same overlay zone from the viewport.
    if (m_Viewport != nullptr)
        m_Viewport->OverlayAdd(m_MenuScene2d->GetOverlayZone());
    if (withCursor)
        ShowCursor();
    CControlEngine::SetCurrentKeyboard(m_Keyboard);
}

void CGameApp::HideMenu()
{
    ResetPicking(true);
    if (m_ShownMenu == nullptr)
        return;
    HideCursor();
    // With no 2D scene this returns after the cursor is hidden, and m_ShownMenu stays set.
    if (!m_MenuScene2d)
        return;
    if (m_Viewport != nullptr)
        m_Viewport->OverlayRemove(m_MenuScene2d->GetOverlayZone());
    if (m_MenuCamera && m_MenuCameraOwned)
        DestroyMenuCamera();
    CGameMenu* menu = m_ShownMenu;
    menu->Hide();
    m_ShownMenu = nullptr;
    m_FocusedMenuScene = nullptr;
}

// Clears the pointer only when it is the shown menu. It calls no Hide and changes neither the
// overlay nor the camera.
void CGameApp::ForgetShownMenu(CGameMenu* menu)
{
    if (menu == m_ShownMenu)
        m_ShownMenu = nullptr;
}

bool CGameApp::MenuBack()
{
    // False when no menu is shown; otherwise whatever the shown menu's Back returns.
    return m_ShownMenu != nullptr && m_ShownMenu->Back();
}

void CGameApp::CreateMenuCamera()
{
    m_MenuCamera = new CSceneCamera;
    m_MenuCamera->Setup(m_MenuScene3d.Get(), m_Window, MenuCameraFov, true);
    // The camera goes to the linked mobil in the first sector of the 3D menu scene. It gets null
    // when there is no scene or the scene has no sectors.
    CSceneSector* sector =
        m_MenuScene3d && m_MenuScene3d->GetSectorCount() != 0 ? m_MenuScene3d->GetSector(0) : nullptr;
    m_MenuCamera->MoveToLinkedMobil(sector);
    m_MenuCamera->SwitchOn();
}

void CGameApp::DestroyMenuCamera()
{
    if (!m_MenuCamera)
        return;
    // The camera is switched off and detached before the reference is dropped.
    m_MenuCamera->SwitchOff();
    m_MenuCamera->Detach();
    m_MenuCamera = nullptr;
}

void CGameApp::FocusMenuScene(CScene3d* scene)
{
    // Focusing the same scene again does nothing. Otherwise a menu must be shown.
    if (scene == m_FocusedMenuScene)
        return;
    if (m_ShownMenu == nullptr)
    {
        LogMenuLine("FocusMenuScene: no menu is shown.");
        return;
    }
    m_ShownMenu->SetScene(scene);
    // A camera created here is not marked as owned, so HideMenu keeps it.
    if (!m_MenuCamera)
        CreateMenuCamera();
    m_MenuCamera->DetachAll(true);
    // A null scene, or one with no sectors, leaves the camera detached and switched on as before,
    // yet it is still recorded as focused.
    if (scene != nullptr && scene->GetSectorCount() != 0)
    {
        CSceneSector* sector = scene->GetSector(0);
        GmIso4 identity;
        identity.SetIdentity();
        sector->AddObject(m_MenuCamera.Get(), identity);
        m_MenuCamera->MoveToSector(sector, scene->m_CameraLocation);
        m_MenuCamera->SwitchOn();
    }
    m_FocusedMenuScene = scene;
}

void CGameApp::SetOverlayScene(CScene2d* scene)
{
    m_OverlayScene = scene;
}

void CGameApp::SetMenuScene2d(CScene2d* scene)
{
    // Read by the next ShowMenu and HideMenu.
    m_MenuScene2d = scene;
}

void CGameApp::SetMenuScene3d(CScene3d* scene)
{
    m_MenuScene3d = scene;
}
