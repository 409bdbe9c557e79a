/*
 * Holds a menu of pages and runs their navigation. The menu owns its frames through a counted
 * list. It keeps a plain stack of pages in which only the top is on screen. It routes showing and
 * hiding through ShowFrame and HideFrameVisual, which put a frame into the menu's 2D scene and
 * take it out, aim the application's menu camera, and call the frame's OnShown and OnHidden.
 * Reflected writes to MainFrame and Music go through VirtualSet, and the archive chunks rebuild
 * the frame list and then check that the main frame is one of them.
 */
#include "game/GameMenu.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "control/ControlArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "game/GameApp.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmIso4.h"
#include "light/GxLightAccess.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneNodList.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cstring>
#include <vector>

MW_REGISTER_CLASS(CGameMenu, CMwNod)

struct CGameMenu::SMwMembers
{
    using C = CGameMenu;
    static inline CMwMemberInfoClass Game =
        MwMemberClass(MemberGame, "Game", MW_FIELD(C, m_Game), "Game", MwAccess_Read, MwToolFlags_Default,
                      &CGameApp::s_MwClassInfo);
    static inline CMwMemberInfoContainer Frames = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberFrames, "Frames", MW_FIELD(C, m_Frames),
        "Frames", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Frame", &CGameMenuFrame::s_MwClassInfo);
    // MainFrame and Music carry VirtualSet, so writes to them go through CGameMenu::VirtualSet,
    // which checks the class of the value and, for the main frame, checks that it belongs to the
    // menu.
    static inline CMwMemberInfoClass MainFrame =
        MwMemberClass(MemberMainFrame, "MainFrame", MW_FIELD(C, m_MainFrame), "Main Frame",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CGameMenuFrame::s_MwClassInfo);
    static inline CMwMemberInfoAction Back =
        MwMemberAction(MemberBack, "Back", MW_ACTION(C, Back), "Back", MwAccess_Write);
    static inline CMwMemberInfoAction BackToMain = MwMemberAction(
        MemberBackToMain, "BackToMain", MW_ACTION(C, BackToMain), "Back To Main", MwAccess_Write);
    static inline CMwMemberInfo Is2d = MwMemberValue(EMwType_Bool, MemberIs2d, "Is2d", MW_FIELD(C, m_Is2d),
                                                     "Is2d", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass Music =
        MwMemberClass(MemberMusic, "Music", MW_FIELD(C, m_Music), "Music",
                      MwAccess_Read | MwAccess_VirtualSet, MwToolFlags_Default, &CPlugMusic::s_MwClassInfo);
    static inline CMwMemberInfoAction Show =
        MwMemberAction(MemberShow, "Show", MW_ACTION(C, Show), "Show", MwAccess_Write);
    static inline CMwMemberInfoAction Hide =
        MwMemberAction(MemberHide, "Hide", MW_ACTION(C, Hide), "Hide", MwAccess_Write);
    // The reflected member table; each entry pairs a member id from the header enum with its field
    // or action.
    static inline CMwMemberInfo* const Table[] = {&Game, &Frames, &MainFrame, &Back, &BackToMain,
                                                  &Is2d, &Music,  &Show,      &Hide};
};
MW_REGISTER_MEMBERS(CGameMenu, CGameMenu::SMwMembers::Table)

CGameMenu::CGameMenu() = default;

// Stack entries come first because the stack holds no references. Only frames that still point at
// this menu are told to forget it, since a frame may since have been given another menu.
CGameMenu::~CGameMenu()
{
    for (CGameMenuFrame* frame : m_Stack)
        if (frame->GetMenu() == this)
            frame->ForgetMenu();
    m_Stack.clear();
    m_MainFrame = nullptr;
    // The callback runs for the frames of the counted list, so a released frame does not keep a
    // pointer to this menu.
    SceneListReleaseAll(m_Frames,
                        [this](CGameMenuFrame* frame)
                        {
                            if (frame->GetMenu() == this)
                                frame->ForgetMenu();
                        });
}

// ---------------------------------------------------------------------------
// Application and scenes

void CGameMenu::SetGame(CGameApp* game)
{
    // Every frame is given the menu again, and in CGameMenuFrame::SetMenu that also rebuilds its
    // visual.
    m_Game = game;
    for (CGameMenuFrame* frame : m_Frames)
        frame->SetMenu(this);
}

void CGameMenu::SetScene2d(CScene2d* scene)
{
    m_Scene2d = scene;
}

void CGameMenu::SetScene(CScene3d* scene)
{
    m_FrameScene = scene;
}

void CGameMenu::SetMusic(CPlugMusic* music)
{
    m_Music = music;
}

// Uses the application's port when it has one, otherwise the global port, which may be null;
// callers check the result before playing or stopping the music.
CAudioPort* CGameMenu::GetAudioPort() const
{
    if (m_Game && m_Game->GetAudioPort())
        return m_Game->GetAudioPort();
    return CAudioEngine::GetGlobalPort();
}

// ---------------------------------------------------------------------------
// Frames

void CGameMenu::AddFrame(CGameMenuFrame* frame)
{
    // Null frames and frames already in the list are ignored, so the list never holds the same
    // frame twice. For example, after adding A then B, A stays the main frame, because the count
    // is 1 only when A arrives.
    if (!frame || GetFrameIndex(frame) >= 0)
        return;
    SceneListAdd(m_Frames, frame);
    frame->SetMenu(this);
    if (m_Frames.GetCount() == 1)
        m_MainFrame = frame;
}

CGameMenuFrame* CGameMenu::NewFrame()
{
    // The local reference keeps the new frame alive until AddFrame has counted it in the list;
    // after the return, the list's count is what keeps it.
    CMwNodRef<CGameMenuFrame> frame = new CGameMenuFrame;
    AddFrame(frame.Get());
    return frame.Get();
}

void CGameMenu::RemoveFrameAt(u32 index)
{
    if (index >= m_Frames.GetCount())
        return;
    // The counted local keeps the frame alive through the hide, the stack removal and the take,
    // even if the list drops its own reference.
    CMwNodRef<CGameMenuFrame> frame = m_Frames[index];
    if (frame.Get() == m_MainFrame)
        m_MainFrame = nullptr;
    HideFrameVisual(frame.Get());
    ForgetFrame(frame.Get());
    if (frame->GetMenu() == this)
        frame->ForgetMenu();
    // The index is looked up again rather than reusing the argument, so the take removes this same
    // frame even if the list changed during the calls above.
    const s32 at = GetFrameIndex(frame.Get());
    if (at >= 0)
        SceneListTake(m_Frames, static_cast<u32>(at));
}

u32 CGameMenu::SetMainFrame(CGameMenuFrame* frame)
{
    // A frame that is not in Frames answers the frame count, which is never a valid index. With 3
    // frames an unknown frame answers 3, which VirtualSet treats as a failure.
    const s32 index = GetFrameIndex(frame);
    if (index < 0)
        return m_Frames.GetCount();
    m_MainFrame = frame;
    return static_cast<u32>(index);
}

s32 CGameMenu::GetFrameIndex(const CGameMenuFrame* frame) const
{
    return frame ? SceneListIndexOf(m_Frames, frame) : -1;
}

CGameMenuFrame* CGameMenu::FindFrame(const char* name) const
{
    if (!name)
        return nullptr;
    // Frames without an identifier, or whose identifier has no text, are skipped; the first exact
    // strcmp match wins.
    for (CGameMenuFrame* frame : m_Frames)
    {
        const MwId* id = frame->GetMwIdPtr();
        if (!id)
            continue;
        const CFastString text = id->GetName();
        if (text.GetText() && std::strcmp(text.GetText(), name) == 0)
            return frame;
    }
    return nullptr;
}

void CGameMenu::ForgetFrame(CGameMenuFrame* frame)
{
    // The erase-remove idiom drops every occurrence of the frame, since SetStack can push the same
    // frame more than once.
    m_Stack.erase(std::remove(m_Stack.begin(), m_Stack.end(), frame), m_Stack.end());
}

void CGameMenu::DropEmptyFrameSlots()
{
    // Every frame of the list is a node: an empty reference of a damaged
    // file is skipped, the frames keep their order.
    u32 kept = 0;
    // Compaction in place: for [A, null, B] it writes A to slot 0 and B to slot 1, so kept is 2,
    // one slot is logged and the trailing slot is removed.
    for (u32 i = 0; i < m_Frames.GetCount(); ++i)
        if (m_Frames[i])
            m_Frames[kept++] = m_Frames[i];
    if (kept == m_Frames.GetCount())
        return;
    LogLine.Clear();
    LogLine << "CGameMenu: " << (m_Frames.GetCount() - kept)
            << " empty frame slot(s) of the file skipped.\r\n";
    LogFlush();
    while (m_Frames.GetCount() > kept)
        m_Frames.RemoveLast();
}

void CGameMenu::KeepMainFrameOfFrames()
{
    // Needed after a read because the archived main-frame reference is independent of the frame
    // list and may name a frame that is not in it.
    if (m_MainFrame && GetFrameIndex(m_MainFrame) < 0)
        m_MainFrame = nullptr;
}

// ---------------------------------------------------------------------------
// Showing and hiding

void CGameMenu::Show()
{
    // The counted self reference keeps the menu alive while frame scripts and audio run inside
    // this call.
    CMwNodRef<CGameMenu> self = this;
    m_IsShown = 1;
    // Frames read from a file learn their menu here when nobody told them.
    for (CGameMenuFrame* frame : m_Frames)
        if (!frame->GetMenu())
            frame->SetMenu(this);
    // The main frame's Show pushes it through PushFrame only when it knows its menu, which is why
    // the loop above runs first.
    if (m_MainFrame)
        m_MainFrame->Show();
    if (m_Music)
    {
        // Menu music is forced to loop before it plays.
        m_Music->SetIsLooping(true);
        if (CAudioPort* port = GetAudioPort())
            port->PlayMusic(m_Music.Get());
    }
    if (m_Scene2d)
        m_Scene2d->SetVisible(true);
}

void CGameMenu::Hide()
{
    CMwNodRef<CGameMenu> self = this;
    // The application is told first, so it no longer treats this menu as shown while the rest is
    // taken down.
    if (m_Game)
    {
        m_Game->ForgetShownMenu(this);
        m_Game->HideCursor();
    }
    m_IsShown = 0;
    if (m_Scene2d)
        m_Scene2d->SetVisible(false);
    // Only the top needs taking off screen, because PushFrame already hid the visuals of the pages
    // below it; the whole stack is then emptied.
    if (!m_Stack.empty())
    {
        CMwNodRef<CGameMenuFrame> top = m_Stack.back();
        top->OnFocusLost();
        HideFrameVisual(top.Get());
        m_Stack.clear();
    }
    if (m_Music)
        if (CAudioPort* port = GetAudioPort())
            port->StopMusic(m_Music.Get());
}

void CGameMenu::LeaveTopPage()
{
    // Precondition: the stack is not empty. Back and BackToMain only call this with at least two
    // pages.
    CMwNodRef<CGameMenuFrame> top = m_Stack.back();
    const size_t depth = m_Stack.size();
    top->Hide();
    // A page that did not take itself off (it was not shown) goes all the same.
    if (m_Stack.size() == depth && m_Stack.back() == top.Get())
        m_Stack.pop_back();
    // The back script runs after the page has left the stack, so it sees the page below as the new
    // top.
    top->RunOnBackScript();
}

bool CGameMenu::Back()
{
    if (m_Stack.size() <= 1)
        return false;
    CMwNodRef<CGameMenu> self = this;
    LeaveTopPage();
    if (!m_Stack.empty())
        ShowFrame(m_Stack.back());
    return true;
}

void CGameMenu::BackToMain()
{
    if (m_Stack.size() <= 1)
        return;
    CMwNodRef<CGameMenu> self = this;
    LeaveTopPage();
    // Restarted in place when no application shows this menu.
    if (!m_Game || m_Game->GetShownMenu() != this)
    {
        // Hide empties the stack and Show pushes the main frame again, so the menu starts over
        // from its main frame.
        Hide();
        Show();
        return;
    }
    // The cursor position is read before HideMenu and written back after ShowMenu, so the pointer
    // stays where it was across the restart.
    const GmVec2 cursor = m_Game->GetCursorPosition();
    CGameApp* game = m_Game;
    game->HideMenu();
    game->ShowMenu(this, true);
    game->SetCursorPosition(cursor);
}

void CGameMenu::PushFrame(CGameMenuFrame* frame)
{
    if (!frame)
        return;
    if (m_Game)
        m_Game->ResetPicking(true);
    // The page below stays on the stack but off screen. For example, with [Main], pushing Options
    // takes Main off screen, gives [Main, Options], and shows Options.
    if (!m_Stack.empty())
        HideFrameVisual(m_Stack.back());
    m_Stack.push_back(frame);
    ShowFrame(frame);
}

void CGameMenu::SetStack(const std::vector<CGameMenuFrame*>& frames)
{
    if (m_Game)
        m_Game->ResetPicking(true);
    m_Stack.clear();
    // Null entries are skipped; only the last frame kept is shown.
    for (CGameMenuFrame* frame : frames)
        if (frame)
            m_Stack.push_back(frame);
    if (!m_Stack.empty())
        ShowFrame(m_Stack.back());
}

void CGameMenu::ShowFrame(CGameMenuFrame* frame)
{
    // The shown check makes repeated calls harmless, for instance from Back when the page below is
    // still on screen.
    if (!frame || frame->IsShown())
        return;
    CMwNodRef<CGameMenuFrame> held = frame;
    frame->RunOnBeforeShowScript();
    // The menu camera is aimed only when the application is showing this menu; otherwise the frame
    // is still put into the 2D scene.
    if (m_Game && m_Game->GetShownMenu() == this)
    {
        CScene3d* scene = frame->GetFrameScene() ? frame->GetFrameScene() : m_Game->GetMenuScene3d();
        m_Game->FocusMenuScene(scene);
    }
    if (m_Scene2d && m_Scene2d->GetSector())
    {
        // The frame leaves any sector it is in before it is added to the 2D scene with identity
        // placement, so it is never in two sectors.
        if (frame->GetSector())
            frame->Detach();
        m_Scene2d->AddMobil(frame, GmIso4Identity);
    }
    frame->OnShown();
}

void CGameMenu::HideFrame(CGameMenuFrame* frame)
{
    // Only the top page can be hidden here; for any other frame nothing happens.
    if (!frame || m_Stack.empty() || m_Stack.back() != frame)
        return;
    CMwNodRef<CGameMenuFrame> held = frame;
    HideFrameVisual(frame);
    // Checked again so the pop happens only when the frame is still the top after the focus and
    // hide callbacks.
    if (!m_Stack.empty() && m_Stack.back() == frame)
        m_Stack.pop_back();
}

namespace
{
// The controls below the container that still hold the focus lose it, the
// innermost first: a control focused outside its page's focus chain (inside
// a container that hands the focus on to no child, say) would keep it, and
// an entry the text typed into it, after its page has gone.
void GameMenuDropLeftFocus(CControlContainer& container)
{
    // Children are first copied into counted references, so clearing focus cannot free a child or
    // change the list being walked.
    std::vector<CMwNodRef<CControl>> children;
    for (u32 i = 0; i < container.GetChildCount(); ++i)
        if (CControl* child = container.GetChild(i))
            children.emplace_back(child);
    for (const CMwNodRef<CControl>& child : children)
    {
        // Recursion comes before the child's own check, so the innermost controls lose focus
        // first.
        if (child->IsKindOf(CControlContainer::ClassId))
            GameMenuDropLeftFocus(static_cast<CControlContainer&>(*child));
        if (child->IsFocused())
            container.ClearFocusChild(child.Get());
    }
}
} // namespace

void CGameMenu::HideFrameVisual(CGameMenuFrame* frame)
{
    if (!frame || !frame->IsShown())
        return;
    CMwNodRef<CGameMenuFrame> held = frame;
    frame->OnFocusLost();
    GameMenuDropLeftFocus(*frame);
    // A frame in the menu's 2D scene leaves through that scene; a frame in any other sector is
    // detached directly.
    if (frame->GetSector())
    {
        if (m_Scene2d && frame->GetSector() == m_Scene2d->GetSector())
            m_Scene2d->DetachMobil(frame);
        else
            frame->Detach();
    }
    frame->OnHidden();
}

// ---------------------------------------------------------------------------
// Members

u32 CGameMenu::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberMainFrame && id != MemberMusic)
        return CMwNod::VirtualSet(path, value);
    // The member currently held, which receives the write when the path goes on past this member.
    CMwNod* current = id == MemberMainFrame ? static_cast<CMwNod*>(m_MainFrame) : m_Music.Get();
    u32 result = MwParam_Ok;
    // When MwForwardPastNod answers true, the write went to the held node through the lambda and
    // result holds its outcome.
    if (MwForwardPastNod(path, current, result, [&](CMwNod& n) { return n.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (id == MemberMusic)
    {
        // A node of the wrong class is refused; null is accepted and clears the music.
        if (nod && !nod->IsKindOf(CPlugMusic::ClassId))
            return MwParam_NullOrRange;
        SetMusic(static_cast<CPlugMusic*>(nod));
        return MwParam_Ok;
    }
    if (!nod)
    {
        m_MainFrame = nullptr;
        return MwParam_Ok;
    }
    if (!nod->IsKindOf(CGameMenuFrame::ClassId))
        return MwParam_NullOrRange;
    // Only a frame of the menu: the main frame is not held.
    auto* frame = static_cast<CGameMenuFrame*>(nod);
    // Only a frame already in Frames is accepted, since SetMainFrame answers the count for any
    // other frame.
    return SetMainFrame(frame) < m_Frames.GetCount() ? MwParam_Ok : MwParam_NullOrRange;
}

// ---------------------------------------------------------------------------
// Archive

namespace
{
// Whether the chunk carries the older files' extra word: archives whose
// header has the letter 'E' (no R flag), or of a version below 4.
bool HasTrailingWord(CClassicArchive& ar)
{
    const CSystemNodArchive* nodArchive = dynamic_cast<const CSystemNodArchive*>(&ar);
    // A non-node archive gives a null cast, and then only the R flag decides.
    return !ar.IsRFlagSet() || (nodArchive && nodArchive->GetVersion() < 4);
}
} // namespace

u32 CGameMenu::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both chunk ids share one layout; ClassId + 1 differs only in the trailing word.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (!ar.IsWriting())
    {
        // The frames read replace the list: the former ones forget this menu.
        m_Stack.clear();
        m_MainFrame = nullptr;
        for (CGameMenuFrame* frame : m_Frames)
            if (frame->GetMenu() == this)
                frame->ForgetMenu();
    }
    ControlArchiveNodList(ar, m_Frames, CGameMenuFrame::ClassId, "menu frames");
    if (!ar.IsWriting())
        DropEmptyFrameSlots();
    // The main frame goes through a plain CMwNod pointer for the archive call and is cast back
    // only on read.
    CMwNod* main = m_MainFrame;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, main, CGameMenuFrame::ClassId);
    if (!ar.IsWriting())
    {
        m_MainFrame = static_cast<CGameMenuFrame*>(main);
        KeepMainFrameOfFrames();
    }
    ar.ArchiveBool(&m_Is2d);
    ControlArchiveRef(ar, m_Music, CPlugMusic::ClassId);
    // The extra word is read or written as a placeholder and its value is not used.
    if (chunkId == ClassId + 1 && HasTrailingWord(ar))
    {
        u32 ignored = 0;
        ar.ArchiveNat32(&ignored);
    }
    // The read and write paths share the same order of fields, so changing one changes the file
    // layout for both.
    return 0;
}
