// CGameMenu: least form, kept until the generic menus' own work completes it
// in place. A menu shown by the application: it knows the application that
// shows it, the 2D scene its frames are placed in and the 3D scene the menu
// camera shows (both counted). Frames, pages, music and the archive come
// with that work.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CGameApp;
class CScene2d;
class CScene3d;

class CGameMenu : public CMwNod
{
    MW_DECLARE_CLASS(CGameMenu, 0x03009000)

public:
    CGameMenu();
    ~CGameMenu() override;

    // The application that shows the menu (not counted).
    void SetGame(CGameApp* game) { m_Game = game; }
    CGameApp* GetGame() const { return m_Game; }
    void SetScene2d(CScene2d* scene);
    void SetScene(CScene3d* scene);
    CScene2d* GetScene2d() const { return m_Scene2d.Get(); }
    CScene3d* GetScene() const { return m_FrameScene.Get(); }

    // Shows the main frame.
    void Show();
    // Clears the application's shown menu, hides the cursor and the frame.
    void Hide();
    // Goes back one page; false on the first page (the only one here).
    bool Back();

    bool IsShown() const { return m_IsShown; }

private:
    CGameApp* m_Game = nullptr;
    CMwNodRef<CScene2d> m_Scene2d;
    CMwNodRef<CScene3d> m_FrameScene;
    bool m_IsShown = false;
};
