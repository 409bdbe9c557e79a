/*
 * Provides one menu page: a control container that holds counted sounds, a 3D scene and three
 * scripts, and that finds its menu through m_Menu. Show asks the menu to push the page, and the
 * menu then calls OnShown and OnHidden, which set the shown flag and install or uninstall the key
 * navigation command. BuildVisual draws a grey quad for pages without their own solid.
 * UpdateLayout and InsertChildToy put children into the sector of their plane, taken from the
 * menu's 2D or 3D scene. Reflected writes and the versioned archive chunks set references only
 * through the setters.
 */
#include "game/GameMenuFrame.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlEngine.h"
#include "control/ControlKeys.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMenu.h"
#include "game/GameMenuLayer.h"
#include "geometry/GmIso4.h"
#include "light/GxLightAccess.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

#include <vector>

MW_REGISTER_CLASS(CGameMenuFrame, CControlContainer)

struct CGameMenuFrame::SMwMembers
{
    using C = CGameMenuFrame;
    // Members with ReadSet are written only through VirtualSet, which checks the class of the
    // value and calls the matching setter.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfoClass Menu =
        MwMemberClass(MemberMenu, "Menu", MW_FIELD(C, m_Menu), "Menu", MwAccess_Read, MwToolFlags_Default,
                      &CGameMenu::s_MwClassInfo);
    static inline CMwMemberInfoAction Show =
        MwMemberAction(MemberShow, "Show", MW_ACTION(C, Show), "Show", MwAccess_Write);
    static inline CMwMemberInfoAction Hide =
        MwMemberAction(MemberHide, "Hide", MW_ACTION(C, Hide), "Hide", MwAccess_Write);
    static inline CMwMemberInfoClass UpDownSound =
        MwMemberClass(MemberUpDownSound, "UpDownSound", MW_FIELD(C, m_UpDownSound), "UpDownSound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass ShowSound =
        MwMemberClass(MemberShowSound, "ShowSound", MW_FIELD(C, m_ShowSound), "ShowSound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoVec2 Center =
        MwMemberVec2(MemberCenter, "Center", MW_FIELD(C, m_Center), "Center", ReadWrite);
    static inline CMwMemberInfoVec2 Size =
        MwMemberVec2(MemberSize, "Size", MW_FIELD(C, m_Size), "Size", ReadWrite);
    static inline CMwMemberInfoClass FrameScene =
        MwMemberClass(MemberFrameScene, "FrameScene", MW_FIELD(C, m_FrameScene), "Frame Scene", ReadSet,
                      MwToolFlags_Default, &CScene3d::s_MwClassInfo);
    static inline CMwMemberInfoClass OnBackScript =
        MwMemberClass(MemberOnBackScript, "OnBackScript", MW_FIELD(C, m_OnBackScript), "OnBackScript",
                      ReadSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass OnBeforeShowScript =
        MwMemberClass(MemberOnBeforeShowScript, "OnBeforeShowScript", MW_FIELD(C, m_OnBeforeShowScript),
                      "OnBeforeShowScript", ReadSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass OnShowScript =
        MwMemberClass(MemberOnShowScript, "OnShowScript", MW_FIELD(C, m_OnShowScript), "OnShowScript",
                      ReadSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoAction OnShowScriptRun =
        MwMemberAction(MemberOnShowScriptRun, "OnShowScriptRun", MW_ACTION(C, OnShowScriptRun),
                       "OnShowScriptRun", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {
        &Menu, &Show,       &Hide,         &UpDownSound,        &ShowSound,    &Center,
        &Size, &FrameScene, &OnBackScript, &OnBeforeShowScript, &OnShowScript, &OnShowScriptRun};
};
MW_REGISTER_MEMBERS(CGameMenuFrame, CGameMenuFrame::SMwMembers::Table)

CGameMenuFrame::CGameMenuFrame()
{
    // The navigation command calls NavigateKeys on the update scheme; it is installed only between
    // OnShown and OnHidden.
    m_NavigateCmd = new CMwCmdFastCall(this, &CGameMenuFrame::NavigateKeys);
    m_NavigateCmd->SetScheme(EMwScheme_Update);
}

CGameMenuFrame::~CGameMenuFrame()
{
    // The command is uninstalled so NavigateKeys is no longer called for a destroyed frame, and
    // the menu drops the frame from its stack.
    if (m_NavigateCmd)
        m_NavigateCmd->Uninstall();
    if (m_Menu)
        m_Menu->ForgetFrame(this);
}

// ---------------------------------------------------------------------------
// References set by the class

void CGameMenuFrame::SetShowSound(CPlugSound* sound)
{
    m_ShowSound = sound;
}

void CGameMenuFrame::SetUpDownSound(CPlugSound* sound)
{
    m_UpDownSound = sound;
}

void CGameMenuFrame::SetFrameScene(CScene3d* scene)
{
    m_FrameScene = scene;
}

void CGameMenuFrame::SetOnBackScript(CMwCmdBlockMain* script)
{
    StoreScript(m_OnBackScript, script);
}

void CGameMenuFrame::SetOnBeforeShowScript(CMwCmdBlockMain* script)
{
    StoreScript(m_OnBeforeShowScript, script);
}

void CGameMenuFrame::SetOnShowScript(CMwCmdBlockMain* script)
{
    StoreScript(m_OnShowScript, script);
}

// ---------------------------------------------------------------------------
// Menu and layer

void CGameMenuFrame::SetMenu(CGameMenu* menu)
{
    m_Menu = menu;
    // The visual is rebuilt each time the menu is set, including from CGameMenu::SetGame and
    // CGameMenu::Show.
    BuildVisual();
}

void CGameMenuFrame::SetMenuLayer()
{
    SetLayer(CMwNodRef<CControlLayer>(new CGameMenuLayer).Get());
}

void CGameMenuFrame::UseMenuLayer2D()
{
    // The order matters: the layer and the 2D flag are set first so the rebuilt visual sees both.
    SetMenuLayer();
    SetFlag(Flag_2D, true);
    BuildVisual();
}

CGameMenuLayer* CGameMenuFrame::GetMenuLayer() const
{
    CControlLayer* layer = GetLayer();
    // Answers null when there is no layer or the layer is not a CGameMenuLayer.
    return layer && layer->IsKindOf(CGameMenuLayer::ClassId) ? static_cast<CGameMenuLayer*>(layer) : nullptr;
}

s32 CGameMenuFrame::GetChildPlane(CControl* child) const
{
    // Answers -1 for a control that is not a child, the menu layer's plane when there is such a
    // layer, and 0 otherwise.
    if (GetChildIndex(child) < 0)
        return -1;
    if (CGameMenuLayer* layer = GetMenuLayer())
        return layer->GetPlane(child);
    return 0;
}

CSceneSector* CGameMenuFrame::GetPlaneSector(s32 plane) const
{
    // Plane 0 is the menu's 2D scene sector, or the frame's own sector when that scene has none.
    if (plane == 0)
    {
        CScene2d* scene = m_Menu ? m_Menu->GetScene2d() : nullptr;
        if (scene && scene->GetSector())
            return scene->GetSector();
        return GetSector();
    }
    if (plane == 1)
    {
        CScene3d* scene = m_Menu ? m_Menu->GetScene() : nullptr;
        // Plane 1 is the first sector of the menu's 3D scene; with no menu, no scene or zero
        // sectors it is null, and so is every other plane.
        return scene && scene->GetSectorCount() != 0 ? scene->GetSector(0) : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Showing

void CGameMenuFrame::PlayOnce(CPlugSound* sound)
{
    if (!sound)
        return;
    // The sound is forced not to loop, so a sound also used as looping music plays once here.
    sound->SetIsLooping(false);
    PlaySound(sound);
}

void CGameMenuFrame::Show()
{
    if (IsShown())
        return;
    CMwNodRef<CGameMenuFrame> self = this;
    // Without a menu nothing is pushed or shown, but the show sound still plays.
    if (m_Menu)
        m_Menu->PushFrame(this);
    PlayOnce(m_ShowSound.Get());
}

void CGameMenuFrame::Hide()
{
    // The menu's HideFrame acts only when this frame is the top of its stack.
    if (IsShown() && m_Menu)
        m_Menu->HideFrame(this);
}

void CGameMenuFrame::OnShown()
{
    if (IsShown())
        return;
    // The flag is set before the show script runs, and the guard above stops a second OnShown from
    // running the script or installing the command again.
    m_IsShown = 1;
    RunScript(m_OnShowScript.Get());
    m_NavigateCmd->Install();
}

void CGameMenuFrame::OnHidden()
{
    // The command is uninstalled before the shown check, so it is stopped even for a frame that
    // was never marked shown.
    m_NavigateCmd->Uninstall();
    if (!IsShown())
        return;
    CollapseAll();
    m_IsShown = 0;
}

void CGameMenuFrame::OnShowScriptRun()
{
    RunScript(m_OnShowScript.Get());
}

void CGameMenuFrame::NavigateKeys()
{
    if (!CControlEngine::GetControlKeys())
        return;
    CControl* candidate = nullptr;
    // Down is checked before up and the else keeps it to one step per update; a candidate without
    // a parent is ignored, and the sound plays only when the focus has moved.
    if (CControlKeys::TakeDown())
        candidate = FocusNext();
    else if (CControlKeys::TakeUp())
        candidate = FocusPrevious();
    if (!candidate || !candidate->GetParent())
        return;
    candidate->GetParent()->SetFocusChild(candidate);
    PlayOnce(m_UpDownSound.Get());
}

// ---------------------------------------------------------------------------
// Visual and layout

void CGameMenuFrame::BuildVisual()
{
    // Without a solid of its own every tree of the page is one built here:
    // built again, not added to.
    if (!HasFlag(Flag_HasSolid))
        if (CPlugTree* tree = GetTree())
            tree->DeleteAllChilds();
    CControlContainer::BuildVisual();
    if (HasFlag(Flag_HasSolid))
        return;
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color grey = {0.5f, 0.5f, 0.5f, 1.f};
    // One grey quad centred on m_Center with the size m_Size; for example, a center of (0, 0) and
    // a size of (1, 0.5) gives a quad 1 wide and 0.5 high around the origin.
    quad->SetQuadCentered(m_Center.x, m_Center.y, m_Size.x, m_Size.y, grey, 0);
    AddVisualTree(quad.Get());
}

void CGameMenuFrame::UpdateLayout()
{
    if (!GetSector())
        return;
    // Children are held in counted references, so detaching and re-adding cannot free a child
    // during the walk.
    std::vector<CMwNodRef<CControl>> children;
    for (u32 i = 0; i < GetChildCount(); ++i)
        children.emplace_back(GetChild(i));
    for (const CMwNodRef<CControl>& child : children)
        if (CSceneSector* sector = GetPlaneSector(GetChildPlane(child.Get())))
        {
            // A child in another plane's sector is moved; children whose plane has no sector are
            // left where they are.
            if (child->GetSector() && child->GetSector() != sector)
                child->Detach();
            if (!child->GetSector())
                sector->AddMobil(child.Get(), GmIso4Identity);
        }
    if (CControlLayer* layer = GetLayer())
    {
        // The layer is held while DoLayout runs.
        CMwNodRef<CControlLayer> held = layer;
        layer->DoLayout(true);
    }
}

void CGameMenuFrame::InsertChildToy(CControl* child, const GmIso4& placement)
{
    if (!child || !GetSector())
        return;
    if (CSceneSector* sector = GetPlaneSector(GetChildPlane(child)))
    {
        // Unlike UpdateLayout, the child is always detached and re-added, even in the same sector,
        // so the new placement takes effect.
        if (child->GetSector())
            child->Detach();
        sector->AddMobil(child, placement);
    }
}

// ---------------------------------------------------------------------------
// Members

u32 CGameMenuFrame::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    CMwNod* current = nullptr;
    u32 classId = 0;
    // The first switch picks the held node and the class a new value must have; ids not listed
    // here go to the container base.
    switch (id)
    {
    case MemberUpDownSound:
        current = m_UpDownSound.Get();
        classId = CPlugSound::ClassId;
        break;
    case MemberShowSound:
        current = m_ShowSound.Get();
        classId = CPlugSound::ClassId;
        break;
    case MemberFrameScene:
        current = m_FrameScene.Get();
        classId = CScene3d::ClassId;
        break;
    case MemberOnBackScript:
        current = m_OnBackScript.Get();
        classId = CMwCmdBlockMain::ClassId;
        break;
    case MemberOnBeforeShowScript:
        current = m_OnBeforeShowScript.Get();
        classId = CMwCmdBlockMain::ClassId;
        break;
    case MemberOnShowScript:
        current = m_OnShowScript.Get();
        classId = CMwCmdBlockMain::ClassId;
        break;
    default:
        return CControlContainer::VirtualSet(path, value);
    }
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, current, result, [&](CMwNod& n) { return n.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node of the wrong class is refused; null is accepted and clears the reference.
    if (nod && !nod->IsKindOf(classId))
        return MwParam_NullOrRange;
    switch (id)
    {
    case MemberUpDownSound:
        SetUpDownSound(static_cast<CPlugSound*>(nod));
        break;
    case MemberShowSound:
        SetShowSound(static_cast<CPlugSound*>(nod));
        break;
    case MemberFrameScene:
        SetFrameScene(static_cast<CScene3d*>(nod));
        break;
    case MemberOnBackScript:
        SetOnBackScript(static_cast<CMwCmdBlockMain*>(nod));
        break;
    case MemberOnBeforeShowScript:
        SetOnBeforeShowScript(static_cast<CMwCmdBlockMain*>(nod));
        break;
    // Only MemberOnShowScript reaches the default, because the first switch returned for every id
    // not handled.
    default:
        SetOnShowScript(static_cast<CMwCmdBlockMain*>(nod));
        break;
    }
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Archive

u32 CGameMenuFrame::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks ClassId to ClassId + 4 are versions 0 to 4 of one layout; each version adds one
    // reference.
    if (chunkId < ClassId || chunkId > ClassId + 4)
        return CControlContainer::ArchiveChunk(ar, chunkId);
    const u32 version = chunkId - ClassId;
    // Counted copies of the current references let one path serve both writing, which emits them,
    // and reading, which fills them. On read, references missing from an older version keep their
    // current value.
    CMwNodRef<CPlugSound> upDown = m_UpDownSound;
    CMwNodRef<CPlugSound> show = m_ShowSound;
    CMwNodRef<CScene3d> scene = m_FrameScene;
    CMwNodRef<CMwCmdBlockMain> back = m_OnBackScript;
    CMwNodRef<CMwCmdBlockMain> beforeShow = m_OnBeforeShowScript;
    CMwNodRef<CMwCmdBlockMain> onShow = m_OnShowScript;
    ControlArchiveRef(ar, upDown, CPlugSound::ClassId);
    ControlArchiveRef(ar, show, CPlugSound::ClassId);
    if (version >= 1)
        ControlArchiveRef(ar, scene, CScene3d::ClassId);
    // File order: up-down, show, scene, before-show, show script, then back script; for example
    // chunk ClassId + 2 carries up-down, show, scene and back only.
    if (version >= 4)
        ControlArchiveRef(ar, beforeShow, CMwCmdBlockMain::ClassId);
    if (version >= 3)
        ControlArchiveRef(ar, onShow, CMwCmdBlockMain::ClassId);
    if (version >= 2)
        ControlArchiveRef(ar, back, CMwCmdBlockMain::ClassId);
    ar.ArchiveReal(&m_Center.x, 1);
    ar.ArchiveReal(&m_Center.y, 1);
    ar.ArchiveReal(&m_Size.x, 1);
    ar.ArchiveReal(&m_Size.y, 1);
    if (!ar.IsWriting())
    {
        // The setters are applied only after every field has been read, so a failed read part way
        // leaves the members as they were.
        SetUpDownSound(upDown.Get());
        SetShowSound(show.Get());
        SetFrameScene(scene.Get());
        SetOnBackScript(back.Get());
        SetOnBeforeShowScript(beforeShow.Get());
        SetOnShowScript(onShow.Get());
    }
    return 0;
}
