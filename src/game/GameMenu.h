// CGameMenu: a menu of pages (CGameMenuFrame) shown by the application. The
// menu owns its frames (Frames, counted); the first frame added becomes the
// main frame (weak), which Show puts on screen first. The page stack holds
// the frames on their way, bottom first, without references: its top is on
// screen, the pages below it are off screen, and "back" returns to the page
// below without ever leaving the bottom page.
//
// The application gives the menu its 2D scene (into which the frames are
// put) and the 3D scene the menu camera shows; the menu holds both counted.
// The music, when there is one, plays while the menu is shown.
//
// Chunks: 0x03009000 (read) and 0x03009001 (read and written): u32 n, n frame
// references, MainFrame, Is2d, Music; 0x03009001 then carries one ignored
// u32 in archives whose header has the letter 'E' or whose version is below
// 4. A main frame that is not among the frames read is not kept (it would be
// held by nobody).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <vector>

class CAudioPort;
class CGameApp;
class CGameMenuFrame;
class CPlugMusic;
class CScene2d;
class CScene3d;

class CGameMenu : public CMwNod
{
    MW_DECLARE_CLASS(CGameMenu, 0x03009000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberGame = ClassId,
        MemberFrames,
        MemberMainFrame,
        MemberBack,
        MemberBackToMain,
        MemberIs2d,
        MemberMusic,
        MemberShow,
        MemberHide,
    };

    CGameMenu();
    // Releases the frames (they forget this menu), the music and the scenes.
    ~CGameMenu() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // A new frame, added (AddFrame) and answered.
    virtual CGameMenuFrame* NewFrame();

    // ---- Application ----
    // The application that shows the menu (not counted); every frame gets
    // this menu.
    void SetGame(CGameApp* game);
    CGameApp* GetGame() const { return m_Game; }
    // The 2D scene the frames are put into and the scene of the menu camera
    // (counted, the old one let go).
    void SetScene2d(CScene2d* scene);
    void SetScene(CScene3d* scene);
    CScene2d* GetScene2d() const { return m_Scene2d.Get(); }
    CScene3d* GetScene() const { return m_FrameScene.Get(); }

    // ---- Showing ----
    // Shown on; the main frame shown (pushed); the music played looping; the
    // 2D scene visible. Without a main frame nothing is pushed.
    void Show();
    // The application forgets the menu and hides its cursor; the 2D scene is
    // made invisible; the top page is taken off screen and the stack
    // emptied; the music stopped.
    void Hide();
    // With one page or none: false, nothing done. Otherwise the top page is
    // hidden (popped), its back script runs and the page below is shown.
    bool Back();
    // With one page or none: nothing. Otherwise the top page is hidden and
    // its back script runs, then the application hides and shows the menu
    // again (from its main frame) and the cursor is put back where it was.
    void BackToMain();
    // The picking reset; the top page off screen (kept on the stack); the
    // frame pushed and shown.
    void PushFrame(CGameMenuFrame* frame);
    // The picking reset; the stack becomes the list and its last frame is
    // shown.
    void SetStack(const std::vector<CGameMenuFrame*>& frames);
    // Nothing for a frame shown already; otherwise its before-show script,
    // the menu camera on its scene (the application's default menu scene
    // when it has none), the frame into the 2D scene, then its OnShown.
    void ShowFrame(CGameMenuFrame* frame);
    // The top page taken off screen and popped; nothing for another frame.
    void HideFrame(CGameMenuFrame* frame);
    // A shown frame loses focus, leaves the 2D scene and runs its OnHidden.
    void HideFrameVisual(CGameMenuFrame* frame);

    bool IsShown() const { return m_IsShown != 0; }
    const std::vector<CGameMenuFrame*>& GetStack() const { return m_Stack; }
    CGameMenuFrame* GetTopFrame() const { return m_Stack.empty() ? nullptr : m_Stack.back(); }

    // ---- Frames ----
    // Counted, given this menu; the main frame when it is the first.
    void AddFrame(CGameMenuFrame* frame);
    // Taken off screen and off the stack, released and removed; the main
    // frame cleared when it is that frame.
    void RemoveFrameAt(u32 index);
    // A frame of Frames becomes the main frame; answers its index (the frame
    // count when it is not there).
    u32 SetMainFrame(CGameMenuFrame* frame);
    CGameMenuFrame* GetMainFrame() const { return m_MainFrame; }
    u32 GetFrameCount() const { return m_Frames.GetCount(); }
    CGameMenuFrame* GetFrame(u32 index) const { return m_Frames[index]; }
    s32 GetFrameIndex(const CGameMenuFrame* frame) const;
    // The first frame whose identifier is that name, or null.
    CGameMenuFrame* FindFrame(const char* name) const;
    // A frame that goes takes itself off the stack.
    void ForgetFrame(CGameMenuFrame* frame);

    // ---- Music ----
    void SetMusic(CPlugMusic* music);
    CPlugMusic* GetMusic() const { return m_Music.Get(); }
    bool GetIs2d() const { return m_Is2d != 0; }

private:
    // The port the music plays through: the application's, else the global
    // audio engine's; none without either.
    CAudioPort* GetAudioPort() const;
    // The top page hidden (popped) and its back script run.
    void LeaveTopPage();
    // The main frame when it is among Frames, else none.
    void KeepMainFrameOfFrames();
    // Takes the empty slots a damaged file left out of Frames (logged).
    void DropEmptyFrameSlots();

    u32 m_Is2d = 1;
    std::vector<CGameMenuFrame*> m_Stack;  // not counted
    CFastBuffer<CGameMenuFrame*> m_Frames; // counted
    CGameMenuFrame* m_MainFrame = nullptr; // weak
    CGameApp* m_Game = nullptr;            // weak
    CMwNodRef<CPlugMusic> m_Music;
    u32 m_IsShown = 0;
    CMwNodRef<CScene2d> m_Scene2d;
    CMwNodRef<CScene3d> m_FrameScene;
};
