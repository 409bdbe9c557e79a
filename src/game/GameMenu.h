// CGameMenu: least form, kept until the generic menus' own work completes it
// in place. A menu shown by the application: it knows the application that
// shows it, the 2D scene its frames are placed in and the 3D scene the menu
// camera shows (both counted), and its frames, found by their identifier's
// name. Pages, music and the archive come with that work.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CGameApp;
class CScene2d;
class CScene3d;
class CSceneMobil;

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

    // The menu's frames (counted); a frame is shown through the mobil's Show.
    void AddFrame(CSceneMobil* frame);
    u32 GetFrameCount() const { return m_Frames.GetCount(); }
    // The first frame whose identifier is that name, or null.
    CSceneMobil* FindFrame(const char* name) const;

private:
    CGameApp* m_Game = nullptr;
    CMwNodRef<CScene2d> m_Scene2d;
    CMwNodRef<CScene3d> m_FrameScene;
    bool m_IsShown = false;
    CFastBuffer<CMwNodRef<CSceneMobil>> m_Frames;
};
