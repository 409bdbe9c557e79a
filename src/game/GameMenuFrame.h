// CGameMenuFrame: one page of a game menu, a control container. Its menu
// (weak) puts it on and off screen through the page stack; the page plays
// its show sound when shown and its up-down sound on key navigation, runs
// its scripts before it is shown, when it is shown and when it is left by
// "back", and may bring a 3D scene of its own that the menu camera shows.
//
// The children lie in planes given by the page's menu layer (a
// CGameMenuLayer): plane 0 in the menu's 2D scene, plane 1 in the first
// sector of the menu's 3D scene. A page whose layer is another kind has all
// its children in plane 0.
//
// The key navigation step (NavigateKeys, scheme 22) is installed while the
// page is shown.
//
// Chunks after the container's: 0x0300B000 to 0x0300B003 (read) and
// 0x0300B004 (read and written): sound, scene and script references by
// version, then the four reals Center x, y, Size x, y.
#pragma once

#include "control/ControlContainer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmVec2.h"

class CGameMenu;
class CGameMenuLayer;
class CMwCmdBlockMain;
class CPlugSound;
class CScene3d;
class CSceneSector;

class CGameMenuFrame : public CControlContainer
{
    MW_DECLARE_CLASS(CGameMenuFrame, 0x0300B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlContainer, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberMenu = ClassId,
        MemberShow,
        MemberHide,
        MemberUpDownSound,
        MemberShowSound,
        MemberCenter,
        MemberSize,
        MemberFrameScene,
        MemberOnBackScript,
        MemberOnBeforeShowScript,
        MemberOnShowScript,
        MemberOnShowScriptRun,
    };

    CGameMenuFrame();
    // Uninstalls the key navigation step and leaves its menu's stack.
    ~CGameMenuFrame() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Scene object ----
    // When not shown: the menu pushes the page, then the show sound plays
    // once.
    void Show() override;
    // When shown: the menu's HideFrame with this page.
    void Hide() override;

    // ---- Control and container ----
    // The container's visual, then (without a solid of its own) a grey quad
    // at Center of Size.
    void BuildVisual() override;
    // Each child into the sector of its plane at the identity placement,
    // then the layer's layout (nested).
    void UpdateLayout() override;
    // One child into the sector of its plane at the placement.
    void InsertChildToy(CControl* child, const GmIso4& placement) override;

    // ---- Page ----
    // When not shown already: shown on, the show script run, the key
    // navigation step installed.
    void OnShown();
    // The step uninstalled; when shown: every list collapsed, shown off.
    void OnHidden();
    // Runs the show script with the page.
    void OnShowScriptRun();
    // The per-frame key navigation: Down moves the focus to the next control,
    // else Up to the previous one (no wrap); the up-down sound plays once on
    // a move.
    void NavigateKeys();
    // The menu (weak); the page builds its visual again.
    void SetMenu(CGameMenu* menu);
    // The menu let go without rebuilding (the menu is going).
    void ForgetMenu() { m_Menu = nullptr; }
    CGameMenu* GetMenu() const { return m_Menu; }
    // A new CGameMenuLayer becomes the page's layer.
    void SetMenuLayer();
    // SetMenuLayer, the 2D bit set, the visual built.
    void UseMenuLayer2D();
    // The plane of a child: its menu layer's record, plane 0 without a menu
    // layer; -1 for a control that is not a child.
    s32 GetChildPlane(CControl* child) const;
    // The sector a child of that plane goes into, or none.
    CSceneSector* GetPlaneSector(s32 plane) const;

    bool IsShown() const { return m_IsShown != 0; }
    const GmVec2& GetCenter() const { return m_Center; }
    const GmVec2& GetSize() const { return m_Size; }
    void SetCenter(const GmVec2& center) { m_Center = center; }
    void SetSize(const GmVec2& size) { m_Size = size; }
    CMwCmdFastCall* GetNavigateCmd() const { return m_NavigateCmd.Get(); }

    // Counted, the old one released; scripts get this page as their this
    // node.
    void SetShowSound(CPlugSound* sound);
    void SetUpDownSound(CPlugSound* sound);
    void SetFrameScene(CScene3d* scene);
    void SetOnBackScript(CMwCmdBlockMain* script);
    void SetOnBeforeShowScript(CMwCmdBlockMain* script);
    void SetOnShowScript(CMwCmdBlockMain* script);
    CPlugSound* GetShowSound() const { return m_ShowSound.Get(); }
    CPlugSound* GetUpDownSound() const { return m_UpDownSound.Get(); }
    CScene3d* GetFrameScene() const { return m_FrameScene.Get(); }
    CMwCmdBlockMain* GetOnBackScript() const { return m_OnBackScript.Get(); }
    CMwCmdBlockMain* GetOnBeforeShowScript() const { return m_OnBeforeShowScript.Get(); }
    CMwCmdBlockMain* GetOnShowScript() const { return m_OnShowScript.Get(); }
    void RunOnBackScript() { RunScript(m_OnBackScript.Get()); }
    void RunOnBeforeShowScript() { RunScript(m_OnBeforeShowScript.Get()); }

private:
    // A sound played once through the page.
    void PlayOnce(CPlugSound* sound);
    // The menu layer of the page, or none.
    CGameMenuLayer* GetMenuLayer() const;

    GmVec2 m_Center{0.f, 0.f};
    GmVec2 m_Size{2.f, 2.f};
    CGameMenu* m_Menu = nullptr; // weak
    CMwNodRef<CPlugSound> m_ShowSound;
    CMwNodRef<CPlugSound> m_UpDownSound;
    CMwNodRef<CScene3d> m_FrameScene;
    CMwNodRef<CMwCmdBlockMain> m_OnBackScript;
    CMwNodRef<CMwCmdBlockMain> m_OnBeforeShowScript;
    CMwNodRef<CMwCmdBlockMain> m_OnShowScript;
    u32 m_IsShown = 0;
    CMwNodRef<CMwCmdFastCall> m_NavigateCmd;
};
