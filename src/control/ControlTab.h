// CControlTab: a row of tab headers with one page per header; the page of
// the focused header is shown when OpenTab runs. Header i owns page i. The
// headers and the pages belong to the tab (counted, with the tab as their
// parent); the open page is also the one entry the tab adds to its children
// list, counted there like every child, so that the layer places it.
//
// In a scene the headers stand in the tab's sector beside the open page, so
// that they are drawn and picked: a header takes the focus as a child would
// (keyboard order: the headers, then the open page's controls), and a header
// bound to the tab's OpenTab opens its page when pressed. A page opened
// while the tab is in a scene takes the place of the former one there.
//
// Chunk ClassId (read and written), its one chunk: u32 header count and that
// many control references, then u32 page count and that many container
// references. The children list is set aside while the tab is written: the
// open page is stored only as a page. Where its row of headers starts is not
// stored: the tab layer takes it from where the tab stands when shown.
#pragma once

#include "control/ControlContainer.h"
#include "foundation/base/FastBuffer.h"

class CControlTab : public CControlContainer
{
    MW_DECLARE_CLASS(CControlTab, 0x07011000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlContainer, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberOpenTab = ClassId,
        MemberTabs,
    };

    // No header, no page, none open; a tab layer places them.
    CControlTab();
    // Releases every header and page.
    ~CControlTab() override;

    u32 Archive(CClassicArchive& ar) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Nothing is built for the tab itself; every header and page is built.
    void BuildVisual() override;
    // The tab reacts to no key and no press.
    void UpdateFocused() override;
    // The container's entry (the open page), then the headers enter the
    // tab's sector and the layer places them; with no page open, the first
    // header that has a page opens it.
    void OnAddedToScene() override;
    // The container's exit, then the headers leave their sector.
    void OnRemovedFromScene() override;
    // A header: the ancestors focus the tab, the focused child or header
    // loses the focus and the header gains it. Any other control: the
    // focused header loses it, then the container's.
    void SetFocusChild(CControl* child) override;
    void ClearFocusChild(CControl* child) override;
    // The headers first, then the open page's controls.
    CControl* FocusNext() override;
    CControl* FocusPrevious() override;
    // For each index, the header's texts, then the page's.
    void SaveTexts() override;
    void RestoreTexts() override;

    // The page of the first focused header becomes the open page (the one
    // open before leaves the children list). Nothing without a focused
    // header, without a page for it, or when it is open already.
    void OpenTab();
    // Opens page `index` (nothing past the pages, for a missing page or the
    // open one); in a scene the former page leaves it and the new one enters.
    void OpenPage(u32 index);
    // The index of the header that has the focus, or -1.
    s32 GetFocusedHeader() const { return m_FocusedHeader; }

    // Appends a header, or a page (none allowed: a header without a page);
    // each counted, with the tab as its parent. False when the control
    // already has another parent, or is the tab or one of its ancestors.
    bool AddHeader(CControl* header);
    bool AddPage(CControlContainer* page);

    u32 GetHeaderCount() const { return m_Headers.GetCount(); }
    CControl* GetHeader(u32 index) const { return m_Headers[index]; }
    u32 GetPageCount() const { return m_Pages.GetCount(); }
    CControlContainer* GetPage(u32 index) const { return m_Pages[index]; }
    s32 GetOpenIndex() const { return m_OpenIndex; }
    // The open page, or none.
    CControlContainer* GetOpenPage() const;

private:
    // Whether a header or page may belong to this tab.
    bool CanOwn(const CControl* control) const;
    void ArchiveTabs(CClassicArchive& ar);
    void ReleaseTabs();

    CFastBuffer<CControl*> m_Headers;        // counted
    CFastBuffer<CControlContainer*> m_Pages; // counted
    s32 m_OpenIndex = -1;
    s32 m_FocusedHeader = -1;
    // The header's index, or -1.
    s32 HeaderIndex(const CControl* control) const;
    // The layer places the headers and the open page.
    void LayOut();
};
