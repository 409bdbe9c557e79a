// COrqMenuShow: the 3D preview of a player's boat, or a miniature of the
// current race's site, shown on a button that opens the matching selection
// page. It follows the game object every frame and builds the preview again
// when the choice (or the race's boat class) changes. Its three children are
// found by name ("ButtonShow", "LabelShow", "LabelFond") or made. The caption
// (LabelShow) names the boat, or the site as the site chooser writes it.
#pragma once

#include "regatta/OrqMenuObject.h"

class CControlButton;
class CControlLabel;
class CPlugTree;

class COrqMenuShow : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuShow, 0x21030000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(COrqMenuObject, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberShowType = ClassId,
        MemberPlayerIndex,
        MemberCreateShow,
        MemberClearShow,
        MemberSelectBoat,
        MemberSelectSite,
    };
    enum : u32
    {
        BoatShow = 0,
        SiteShow = 1,
    };
    static constexpr u32 None = 0xFFFFFFFFu;
    // The turn given to the preview each time its page comes on screen.
    static constexpr f32 TiltX = -0.19634954f;

    COrqMenuShow();
    ~COrqMenuShow() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A saved widget never carries a built preview.
    u32 Archive(CClassicArchive& ar) override;
    // The container's visual on an empty invisible tree; the children found
    // by name, or all three made anew.
    void BuildVisual() override;
    // The widget never acts on keys itself.
    void UpdateFocused() override {}
    void Update() override;

    void SetShowType(u32 type);
    void SetPlayerIndex(u32 index);
    void CreateShow();
    void ClearShow();
    void SelectBoat();
    void SelectSite();
    // Every sub-tree that refers to a model solid is taken out.
    static void RemoveModelTrees(CPlugTree* tree);

    u32 GetShowType() const { return m_ShowType; }
    u32 GetPlayerIndex() const { return m_PlayerIndex; }
    u32 GetShownBoat() const { return m_ShownBoat; }
    u32 GetShownClass() const { return m_ShownClass; }
    u32 GetShownSite() const { return m_ShownSite; }
    CControlButton* GetButtonShow() const { return m_ButtonShow.Get(); }
    CControlLabel* GetLabelShow() const { return m_LabelShow.Get(); }
    CControlLabel* GetLabelFond() const { return m_LabelFond.Get(); }
    // Whether the last build made the three children (it found none it
    // could use): made ones are 2D whatever this widget's own bit.
    bool HasMadeItsChildren() const { return m_MadeChildren != 0; }

    u32 m_ShowType = BoatShow;
    u32 m_PlayerIndex = 0;

private:
    // ButtonShow bound to this widget's SelectSite or SelectBoat.
    void BindButton();
    void FindOrMakeChildren();

    CMwNodRef<CControlButton> m_ButtonShow;
    CMwNodRef<CControlLabel> m_LabelShow;
    CMwNodRef<CControlLabel> m_LabelFond;
    u32 m_ShownBoat = None;
    u32 m_ShownClass = None;
    u32 m_ShownSite = None;
    u32 m_LastPageShown = 0;
    u32 m_MadeChildren = 0;
};
