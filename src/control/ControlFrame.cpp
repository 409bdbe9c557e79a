/*
 * Registers the frame as a class whose record names the container as its parent, and lists its six
 * members after the window's whole member chain. Height and RatioXY are answered through virtual
 * access, and Title and Font are set through setters. ArchiveChunk handles only its own chunk and
 * passes every other id to the window. BuildVisual runs the container's build. Then, unless
 * Flag_HasSolid is set and only when a font exists, it writes the title into a new tree, grows the
 * window around the layer's box and the title, and adds a bar quad, a body quad and the title
 * tree, which SetTitle later rewrites.
 */
#include "control/ControlFrame.h"

#include "control/ControlMemberWrite.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmBox.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cstring>

// The record's parent is the container; the kind test answers the window too.
CMwClassInfo CControlFrame::s_MwClassInfo(CControlFrame::ClassId, &CControlContainer::s_MwClassInfo,
                                          "CControlFrame", &MwNewNod<CControlFrame>);
MW_DEFINE_CLASS_RECORD_OPS_(CControlFrame)
bool CControlFrame::IsKindOf(u32 classId) const
{
    // The record walk follows CControlContainer's chain, so the window's id has to be matched here
    // explicitly for a frame to answer as a window.
    return s_MwClassInfo.IsKindOf(classId) || classId == CControlWindow::ClassId;
}

// ReadSet members are read from their field but written through VirtualSet, so setters run. Own
// members have no field and go through VirtualGet and VirtualSet both ways. The two colours are
// read and written straight on the field, with no redraw.
struct CControlFrame::SMwMembers
{
    using C = CControlFrame;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static constexpr u32 Own = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo Title =
        MwMemberValue(EMwType_String, MemberTitle, "Title", MW_FIELD(C, m_Title), "Title", ReadSet);
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_NO_FIELD, "Height", Own);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_NO_FIELD, "RatioXY", Own);
    static inline CMwMemberInfo TitleColor =
        MwMemberValue(EMwType_Color, MemberTitleColor, "TitleColor", MW_FIELD(C, m_TitleColor), "Title Color",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo TextColor =
        MwMemberValue(EMwType_Color, MemberTextColor, "TextColor", MW_FIELD(C, m_TextColor), "Text Color",
                      MwAccess_Read | MwAccess_Write);
    // Same order as the member enum: GetMemberId maps own index i to ClassId + i, so Title is
    // index 0 and TextColor index 5.
    static inline CMwMemberInfo* const Table[] = {&Title, &Font, &Height, &RatioXY, &TitleColor, &TextColor};
};
MW_REGISTER_MEMBERS(CControlFrame, CControlFrame::SMwMembers::Table)

CControlFrame::CControlFrame() : m_Title("Untitled Frame") {}

CControlFrame::~CControlFrame() = default;

// ---------------------------------------------------------------------------
// Members

namespace
{
// The members of a record and its ancestors.
u32 ChainMemberCount(const CMwClassInfo* info)
{
    u32 count = 0;
    // Sums every record from info up to the root; a null info gives 0.
    for (; info; info = info->GetParent())
        count += info->GetMemberCount();
    return count;
}
} // namespace

u32 CControlFrame::GetMemberCount() const
{
    // The frame's record chain skips the window, so the window's chain is counted explicitly and
    // the frame's own members are added. For example, a container chain of 10 and a window of 4
    // give 14 inherited members before the frame's own.
    return ChainMemberCount(&CControlWindow::s_MwClassInfo) + s_MwClassInfo.GetMemberCount();
}

u32 CControlFrame::GetMemberId(u32 index) const
{
    // The window's chain (the container's, then the window's), then the
    // frame's own.
    const u32 inherited = ChainMemberCount(&CControlWindow::s_MwClassInfo);
    // Indices past the inherited ones map straight to the frame's ids, and any index past its last
    // member gives 0. With 14 inherited, index 16 becomes 2, which is ClassId + 2, MemberHeight.
    if (index >= inherited)
    {
        index -= inherited;
        return index < s_MwClassInfo.GetMemberCount() ? ClassId + index : 0u;
    }
    const CMwClassInfo* chain[64];
    u32 depth = 0;
    // Collects at most 64 records from the window up to the root, so they can be scanned root
    // first.
    for (const CMwClassInfo* r = &CControlWindow::s_MwClassInfo; r && depth < 64; r = r->GetParent())
        chain[depth++] = r;
    // Scans from the root down and subtracts each record's count until the index falls inside one.
    // With a root of 3 members and a next record of 5, index 4 gives that second record's id + 1.
    while (depth-- > 0)
    {
        if (index < chain[depth]->GetMemberCount())
            return chain[depth]->GetClassId() + index;
        index -= chain[depth]->GetMemberCount();
    }
    // An index beyond the collected chain gives 0.
    return 0u;
}

u32 CControlFrame::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberHeight:
        // These two have no field, so they are answered from the text height and ratio; every
        // other id goes to the window.
        return MwAnswerValue<f32>(path, out, m_TextHeight);
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, m_RatioXY);
    default:
        return CControlWindow::VirtualGet(path, out);
    }
}

u32 CControlFrame::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberTitle:
    {
        // A null value is refused before the path is touched.
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        const CFastString* text = static_cast<const CFastString*>(value);
        // A string with no text becomes empty; SetTitle also redraws an already built title.
        SetTitle(text->GetText() ? text->GetText() : "");
        return MwParam_Ok;
    }
    case MemberFont:
    {
        bool replaced = false;
        // The font reference is set by the shared helper against CPlugFont's class id; no visual
        // is rebuilt here.
        return ControlSetNodMember(path, value, m_Font, CPlugFont::ClassId, replaced);
    }
    case MemberHeight:
    case MemberRatioXY:
    {
        // One binding serves both reals. A value that can't be taken leaves the field unchanged.
        // Nothing is redrawn, so a new size shows only at the next build or SetTitle.
        f32& slot = MwCurrentMemberId(path) == MemberHeight ? m_TextHeight : m_RatioXY;
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        slot = v;
        return MwParam_Ok;
    }
    default:
        return CControlWindow::VirtualSet(path, value);
    }
}

u32 CControlFrame::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other ids, including the window's chunk, go to the window.
    if (chunkId != ClassId)
        return CControlWindow::ArchiveChunk(ar, chunkId);
    // Reading and writing walk the same field sequence, which is the chunk layout; reordering it
    // breaks existing files.
    ar.ArchiveString(&m_Title);
    // The reference is archived through a raw pointer; on reading, the loaded pointer is stored
    // back into the counted reference.
    CMwNod* font = m_Font.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, font, CPlugFont::ClassId);
    if (!ar.IsWriting())
        m_Font = static_cast<CPlugFont*>(font);
    ar.ArchiveReal(&m_TextHeight);
    ar.ArchiveReal(&m_RatioXY);
    // Three colour components, then the alpha, for the title and then for the text.
    for (f32& component : m_TitleColor)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_TitleAlpha);
    for (f32& component : m_TextColor)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_TextAlpha);
    // 0 for a handled chunk.
    return 0;
}

// ---------------------------------------------------------------------------
// Title and visual

void CControlFrame::SetFont(CPlugFont* font)
{
    m_Font = font;
}

void CControlFrame::SetTitle(const char* title)
{
    // A null title becomes empty.
    m_Title = CFastString(title ? title : "");
    CPlugVisual* visual = m_TitleTree ? m_TitleTree->GetVisual() : nullptr;
    // Before BuildVisual, or when the title tree holds another visual kind, only the stored string
    // changes.
    if (!visual || !visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        return;
    // The rewritten text is always white, whatever TextColor holds.
    static constexpr CPlugVisualQuads2D::Color White = {1.f, 1.f, 1.f, 1.f};
    const char* text = m_Title.GetText() ? m_Title.GetText() : "";
    static_cast<CPlugVisualTextQuaded*>(visual)->SetText(static_cast<u32>(std::strlen(text)), text,
                                                         GmVec2{m_TextHeight, m_RatioXY}, White);
    m_TitleTree->UpdateBBox(true);
}

void CControlFrame::BuildVisual()
{
    CControlContainer::BuildVisual();
    if (HasFlag(Flag_HasSolid))
        return;
    // Without a font nothing of the frame is made, not even the bar or body.
    if (!m_Font)
    {
        LogLine.Clear();
        LogLine << "Unable to create Frame : no font"
                << "\r\n";
        LogFlush();
        return;
    }
    // The title and its box (centre t, half-size th).
    auto* title = new CPlugTree; // the solid owns it once added
    const char* text = m_Title.GetText() ? m_Title.GetText() : "";
    // The text colour takes the text alpha as its fourth component.
    const f32 textColor[4] = {m_TextColor[0], m_TextColor[1], m_TextColor[2], m_TextAlpha};
    m_Font->FillTextVisual(title, static_cast<u32>(std::strlen(text)), text, GmVec2{m_TextHeight, m_RatioXY},
                           textColor, false);
    // The box is updated before it is read, so t and th describe the laid-out glyphs.
    title->UpdateBBox(true);
    const GmVec3 t = title->GetBBox().m_Center;
    const GmVec3 th = title->GetBBox().m_HalfSize;

    // The children's box (centre b, half-size bh) gives the bar's height,
    // the frame's top and its right edge.
    GmBox children;
    children.m_Center = GmVec3{0.f, 0.f, 0.f};
    children.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
    // Without a layer the children's box stays empty at the origin, so the bar's bottom sits at y
    // 0 and its right edge at x 0.
    if (CControlLayer* layer = GetLayer())
        layer->GetBox(children);
    const GmVec3 b = children.m_Center;
    const GmVec3 bh = children.m_HalfSize;
    // For example, th.y 0.025 gives barHeight 0.055. Children centred at (0, 0) with half-size
    // (0.3, 0.2) then give top 0.255 and right 0.3.
    const f32 barHeight = 2.2f * th.y;
    const f32 top = b.y + bh.y + barHeight;
    const f32 right = b.x + bh.x;

    // The window grows, never shrinks.
    m_Height = std::max(m_Height, 1.1f * (2.f * bh.y + barHeight));
    m_Width = std::max(m_Width, 1.1f * 2.f * bh.x);
    m_Height = std::max(m_Height, barHeight);
    m_Width = std::max(m_Width, 2.2f * th.x);

    CMwNodRef<CPlugVisualQuads2D> bar = new CPlugVisualQuads2D;
    bar->SetQuadCount(1);
    const CPlugVisualQuads2D::Color titleColor = {m_TitleColor[0], m_TitleColor[1], m_TitleColor[2],
                                                  m_TitleAlpha};
    // The bar spans the full width, ending at the children's right edge, and hangs barHeight down
    // from top.
    bar->SetQuadCentered(right - m_Width / 2.f, top - barHeight / 2.f, m_Width, barHeight, titleColor, 0);
    AddVisualTree(bar.Get());
    CMwNodRef<CPlugVisualQuads2D> body = new CPlugVisualQuads2D;
    body->SetQuadCount(1);
    const CPlugVisualQuads2D::Color color = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    // The body fills the remaining m_Height − barHeight below the bar. Its centre, top − barHeight
    // − (m_Height − barHeight)/2, simplifies to top − (barHeight + m_Height)/2.
    body->SetQuadCentered(right - m_Width / 2.f, top - (barHeight + m_Height) / 2.f, m_Width,
                          m_Height - barHeight, color, 0);
    AddVisualTree(body.Get());

    title->SetUseLocation(true);
    GmIso4 location = GmIso4Identity;
    // x sits 0.1 th.x left of the right edge. y lifts the glyphs' bottom (t.y − th.y) to 0.1 th.y
    // above the bar's bottom at top − barHeight.
    location.SetTranslation(right - 0.1f * th.x, top - barHeight + 0.1f * th.y - (t.y - th.y), 0.f);
    title->SetLocation(location);
    AddTree(title);
    // Kept so SetTitle can rewrite the text later.
    m_TitleTree = title;
}
