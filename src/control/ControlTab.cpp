/*
 * Keeps a tab control's headers and pages as two counted lists. At most one page, the open one, is
 * also an entry in the container's children list, so that the layer places it. OpenTab looks for
 * the focused header, and OpenPage swaps the open page, taking the former out of the scene and
 * inserting the new one when the tab has a sector. The focused header is tracked in
 * m_FocusedHeader, apart from the container's focus index; the two never both point somewhere
 * after SetFocusChild. Writing sets the children list aside so that pages are stored only in the
 * tab chunk. Reading checks every reference before the lists are replaced.
 */
#include "control/ControlTab.h"

#include "control/ControlArchive.h"
#include "control/ControlLayer.h"
#include "control/ControlLayerTab.h"
#include "foundation/param/MwMemberInfo.h"
#include "scene/SceneNodList.h"

#include <utility>
#include <vector>

MW_REGISTER_CLASS(CControlTab, CControlContainer)

struct CControlTab::SMwMembers
{
    using C = CControlTab;
    static inline CMwMemberInfoAction OpenTab =
        MwMemberAction(MemberOpenTab, "OpenTab", MW_ACTION(C, OpenTab), "Open Tab", MwAccess_Write);
    // Reflection shows only the pages, read-only, as containers; the headers have no member of
    // their own.
    static inline CMwMemberInfoContainer Tabs = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberTabs, "Tabs", MW_FIELD(C, m_Pages), "Tabs",
        MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Tab", &CControlContainer::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&OpenTab, &Tabs};
};
MW_REGISTER_MEMBERS(CControlTab, CControlTab::SMwMembers::Table)

CControlTab::CControlTab()
{
    // A tab layer is what LayOut later asks to place the row of headers and the open page.
    SetLayer(CMwNodRef<CControlLayer>(new CControlLayerTab).Get());
}

CControlTab::~CControlTab()
{
    ReleaseTabs();
}

void CControlTab::ReleaseTabs()
{
    // A header or page that is also a child of the tab keeps its parent.
    const auto forget = [this](CControl* control)
    {
        if (control && control->GetParent() == this && GetChildIndex(control) < 0)
            control->SetParent(nullptr);
    };
    // In the destructor the open page is still in the children list, so forget leaves its parent
    // set; the container's own teardown deals with it.
    SceneListReleaseAll(m_Headers, forget);
    SceneListReleaseAll(m_Pages, forget);
}

CControlContainer* CControlTab::GetOpenPage() const
{
    // -1 or an index past the pages gives none, and so does a null page slot, since the slot
    // itself is returned.
    return m_OpenIndex >= 0 && static_cast<u32>(m_OpenIndex) < m_Pages.GetCount() ? m_Pages[m_OpenIndex]
                                                                                  : nullptr;
}

bool CControlTab::CanOwn(const CControl* control) const
{
    // Null, a control with another parent, and the tab itself or any ancestor are refused, so
    // ownership can never form a cycle; a control already parented to this tab passes.
    return control && (!control->GetParent() || control->GetParent() == this) && !IsSelfOrAncestor(control);
}

bool CControlTab::AddHeader(CControl* header)
{
    if (!CanOwn(header))
        return false;
    SceneListAdd(m_Headers, header);
    header->SetParent(this);
    return true;
}

bool CControlTab::AddPage(CControlContainer* page)
{
    // A null page is kept as a placeholder so that header i still lines up with page i; it is
    // added directly because there is nothing to parent.
    if (page && !CanOwn(page))
        return false;
    if (!page)
    {
        m_Pages.Add(nullptr);
        return true;
    }
    SceneListAdd(m_Pages, page);
    page->SetParent(this);
    return true;
}

// ---------------------------------------------------------------------------
// Opening a page

void CControlTab::OpenTab()
{
    s32 focused = -1;
    // The scan stops at the first focused header; pages are never looked at here.
    for (u32 i = 0; i < m_Headers.GetCount() && focused < 0; ++i)
        if (m_Headers[i] && m_Headers[i]->IsFocused())
            focused = static_cast<s32>(i);
    if (focused >= 0)
        OpenPage(static_cast<u32>(focused));
}

void CControlTab::OpenPage(u32 index)
{
    // Reopening the open page is refused, as it would otherwise drop and re-append the same child
    // entry.
    if (index >= m_Pages.GetCount() || !m_Pages[index] || static_cast<s32>(index) == m_OpenIndex)
        return;
    // held keeps a reference on the tab for the whole swap, so the tab stays alive even if
    // detaching or inserting drops other references to it.
    CMwNodRef<CControlTab> held = this;
    if (CControlContainer* open = GetOpenPage())
    {
        // Only a page that stands in a sector is detached, but its child entry is dropped in
        // either case.
        if (open->GetSector())
            open->Detach();
        DropChildEntry(open);
    }
    CControlContainer* page = m_Pages[index];
    AppendChildEntry(page);
    m_OpenIndex = static_cast<s32>(index);
    // Outside a scene only the lists and the index change; OnAddedToScene brings the open page in
    // later.
    if (GetSector())
    {
        GmIso4 identity;
        identity.SetIdentity();
        InsertChildToy(page, identity);
        LayOut();
    }
}

void CControlTab::LayOut()
{
    // The layer may be none; the local reference holds it during DoLayout.
    if (CMwNodRef<CControlLayer> layer = GetLayer())
        layer->DoLayout(true);
}

s32 CControlTab::HeaderIndex(const CControl* control) const
{
    for (u32 i = 0; i < m_Headers.GetCount(); ++i)
        if (control && m_Headers[i] == control)
            return static_cast<s32>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Scene and focus

void CControlTab::OnAddedToScene()
{
    CMwNodRef<CControlTab> held = this;
    // The loop stops once an index is set, so only the first page that has a header opens.
    // Example: with 2 headers and pages {null, P1, P2}, P1 opens at index 1 and P2 is never
    // reached.
    for (u32 i = 0; i < m_Pages.GetCount() && m_OpenIndex < 0; ++i)
        if (m_Pages[i] && i < m_Headers.GetCount())
        {
            AppendChildEntry(m_Pages[i]);
            m_OpenIndex = static_cast<s32>(i);
        }
    // The container's entry runs after the append, so the chosen page enters with the other
    // children.
    CControlContainer::OnAddedToScene();
    GmIso4 identity;
    identity.SetIdentity();
    // Headers that are already in a sector are left alone; the rest are inserted at identity and
    // LayOut then places them.
    for (u32 i = 0; i < m_Headers.GetCount(); ++i)
        if (CControl* header = m_Headers[i]; header && !header->GetSector())
            InsertChildToy(header, identity);
    LayOut();
}

void CControlTab::OnRemovedFromScene()
{
    CControlContainer::OnRemovedFromScene();
    // The copy holds a reference to each header while Detach runs, even if detaching changes
    // m_Headers.
    std::vector<CMwNodRef<CControl>> headers(m_Headers.begin(), m_Headers.end());
    for (const CMwNodRef<CControl>& header : headers)
        if (header && header->GetSector())
            header->Detach();
}

void CControlTab::SetFocusChild(CControl* child)
{
    const s32 index = HeaderIndex(child);
    if (index < 0)
    {
        if (m_FocusedHeader >= 0)
        {
            CControl* header = m_Headers[m_FocusedHeader];
            // The index is cleared before OnFocusLost, so code called from there already sees no
            // focused header.
            m_FocusedHeader = -1;
            header->OnFocusLost();
        }
        CControlContainer::SetFocusChild(child);
        return;
    }
    if (index == m_FocusedHeader)
        return;
    // The ancestors and the focused child first (the header is no child:
    // the container stops there).
    CControlContainer::SetFocusChild(child);
    // The focus now sits on a header rather than a child, so the container's index is cleared;
    // FocusNext relies on this to search the headers.
    SetFocusIndex(-1);
    if (m_FocusedHeader >= 0)
        m_Headers[m_FocusedHeader]->OnFocusLost();
    m_FocusedHeader = index;
    child->OnFocusGained();
}

void CControlTab::ClearFocusChild(CControl* child)
{
    const s32 index = HeaderIndex(child);
    if (index < 0)
    {
        CControlContainer::ClearFocusChild(child);
        return;
    }
    // The container's clear runs for a header too; the header's own loss follows only when it is
    // the focused one.
    CControlContainer::ClearFocusChild(child);
    if (index != m_FocusedHeader)
        return;
    m_FocusedHeader = -1;
    child->OnFocusLost();
}

namespace
{
bool IsTabKeyboardFocusable(const CControl* control)
{
    // Keyboard focus needs the focus flag, a control that is not read-only and a visible one.
    return control && control->HasFlag(CControl::Flag_CanHaveFocus) && !control->IsReadOnly() &&
           control->IsVisible();
}
} // namespace

CControl* CControlTab::FocusNext()
{
    const s32 count = static_cast<s32>(m_Headers.GetCount());
    // Example: with 3 headers and header 1 focused, header 2 is tried, then the open page's first
    // control. With no header focused and no child focused, the search starts at header 0. With a
    // page control focused, the container's order goes on.
    if (m_FocusedHeader >= 0 || GetFocusIndex() < 0)
    {
        for (s32 i = m_FocusedHeader + 1; i < count; ++i)
            if (IsTabKeyboardFocusable(m_Headers[i]))
                return m_Headers[i];
        // Past the headers: the open page from its start.
        CControlContainer* page = GetOpenPage();
        return page ? page->FocusNext() : nullptr;
    }
    return CControlContainer::FocusNext();
}

CControl* CControlTab::FocusPrevious()
{
    // With no header focused, the container's previous control wins; when it finds none, the
    // search runs back from the last header. With header 0 focused the loop finds nothing and
    // returns null.
    s32 from = static_cast<s32>(m_Headers.GetCount());
    if (m_FocusedHeader >= 0)
        from = m_FocusedHeader;
    else if (CControl* found = CControlContainer::FocusPrevious())
        return found;
    for (s32 i = from - 1; i >= 0; --i)
        if (IsTabKeyboardFocusable(m_Headers[i]))
            return m_Headers[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// Control operations

void CControlTab::BuildVisual()
{
    for (CControl* header : m_Headers)
        if (header)
        {
            // The tab's 2D flag is copied before each build, so headers and pages build in the
            // tab's mode.
            header->SetFlag(Flag_2D, HasFlag(Flag_2D));
            header->BuildVisual();
        }
    for (CControlContainer* page : m_Pages)
        if (page)
        {
            page->SetFlag(Flag_2D, HasFlag(Flag_2D));
            page->BuildVisual();
        }
}

void CControlTab::UpdateFocused() {}

void CControlTab::SaveTexts()
{
    // The loop runs to the longer list, header then page for each index, so that RestoreTexts
    // reads the saved texts back in the same order.
    for (u32 i = 0; i < m_Headers.GetCount() || i < m_Pages.GetCount(); ++i)
    {
        if (i < m_Headers.GetCount() && m_Headers[i])
            m_Headers[i]->SaveTexts();
        if (i < m_Pages.GetCount() && m_Pages[i])
            m_Pages[i]->SaveTexts();
    }
}

void CControlTab::RestoreTexts()
{
    for (u32 i = 0; i < m_Headers.GetCount() || i < m_Pages.GetCount(); ++i)
    {
        if (i < m_Headers.GetCount() && m_Headers[i])
            m_Headers[i]->RestoreTexts();
        if (i < m_Pages.GetCount() && m_Pages[i])
            m_Pages[i]->RestoreTexts();
    }
}

// ---------------------------------------------------------------------------
// Archive

u32 CControlTab::Archive(CClassicArchive& ar)
{
    if (!ar.IsWriting())
        return CControlContainer::Archive(ar);
    // The children (the open page) are not written; they come back after.
    CFastBuffer<CControl*> aside;
    // The swap takes the children out, and SRestore swaps them back in its destructor, so the list
    // returns even when the container's Archive throws.
    std::swap(aside, GetChildList());
    struct SRestore
    {
        CFastBuffer<CControl*>& m_List;
        CFastBuffer<CControl*>& m_Aside;
        ~SRestore() { std::swap(m_List, m_Aside); }
    } restore{GetChildList(), aside};
    return CControlContainer::Archive(ar);
}

void CControlTab::ArchiveTabs(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        // ArchiveNodRefOfClass takes a node reference, hence the local nod; the loop runs over the
        // count ControlArchiveCount returns.
        u32 headers = ControlArchiveCount(ar, m_Headers.GetCount(), ControlNodRefBytes, "tab headers");
        for (u32 i = 0; i < headers; ++i)
        {
            CMwNod* nod = m_Headers[i];
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CControl::ClassId);
        }
        u32 pages = ControlArchiveCount(ar, m_Pages.GetCount(), ControlNodRefBytes, "tab pages");
        for (u32 i = 0; i < pages; ++i)
        {
            CMwNod* nod = m_Pages[i];
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CControlContainer::ClassId);
        }
        return;
    }
    // Every reference is read into counted vectors before any check, so a throw leaves the tab's
    // current lists untouched.
    const u32 headerCount = ControlArchiveCount(ar, 0, ControlNodRefBytes, "tab headers");
    std::vector<CMwNodRef<CControl>> headers =
        ControlReadNodRefs<CControl>(ar, headerCount, CControl::ClassId);
    const u32 pageCount = ControlArchiveCount(ar, 0, ControlNodRefBytes, "tab pages");
    std::vector<CMwNodRef<CControlContainer>> pages =
        ControlReadNodRefs<CControlContainer>(ar, pageCount, CControlContainer::ClassId);
    for (const CMwNodRef<CControl>& header : headers)
        if (header && !CanOwn(header.Get()))
            throw CClassicBufferException(0, CFastString("Control: a tab header that is the tab, one of its "
                                                         "ancestors or another container's child"));
    for (const CMwNodRef<CControlContainer>& page : pages)
        if (page && !CanOwn(page.Get()))
            throw CClassicBufferException(0, CFastString("Control: a tab page that is the tab, one of its "
                                                         "ancestors or another container's child"));
    // The lists read replace the former ones, every entry counted with the
    // tab as its parent.
    if (CControlContainer* open = GetOpenPage())
        DropChildEntry(open);
    // The open page's entry is dropped first, so that ReleaseTabs no longer finds it among the
    // children and clears its parent like any other page.
    m_OpenIndex = -1;
    ReleaseTabs();
    for (CMwNodRef<CControl>& header : headers)
    {
        if (header)
            header->SetParent(this);
        // Detach hands the reference read to the list, which keeps that count.
        m_Headers.Add(header.Detach());
    }
    for (CMwNodRef<CControlContainer>& page : pages)
    {
        if (page)
            page->SetParent(this);
        m_Pages.Add(page.Detach());
    }
}

u32 CControlTab::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only the tab's own chunk is handled here; it holds the two lists and always answers 0.
    if (chunkId != ClassId)
        return CControlContainer::ArchiveChunk(ar, chunkId);
    ArchiveTabs(ar);
    return 0;
}
