/*
 * Registers the window's three editable members and stores its size, colour and alpha in one
 * chunk. After the container's own build, BuildVisual turns those same fields into a single quad.
 * SetSize only writes the fields, so a new size shows at the next build.
 */
#include "control/ControlWindow.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/visual/PlugVisualQuads2D.h"

MW_REGISTER_CLASS(CControlWindow, CControlContainer)

struct CControlWindow::SMwMembers
{
    using C = CControlWindow;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Width =
        MwMemberValue(EMwType_Real, MemberWidth, "Width", MW_FIELD(C, m_Width), "Width", ReadWrite);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_FIELD(C, m_Height), "Height", ReadWrite);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&Width, &Height, &Color};
};
MW_REGISTER_MEMBERS(CControlWindow, CControlWindow::SMwMembers::Table)

CControlWindow::CControlWindow()
{
    SetFlag(Flag_Stored, true);
}

CControlWindow::~CControlWindow() = default;

void CControlWindow::SetSize(f32 width, f32 height)
{
    m_Width = width;
    m_Height = height;
}

void CControlWindow::ArchiveWindow(CClassicArchive& ar)
{
    ar.ArchiveReal(&m_Width);
    ar.ArchiveReal(&m_Height);
    // Three colour components, then alpha, which the member table does not expose but the chunk
    // keeps.
    for (f32& component : m_Color)
        ar.ArchiveReal(&component);
    ar.ArchiveReal(&m_Alpha);
}

u32 CControlWindow::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControlContainer::ArchiveChunk(ar, chunkId);
    ArchiveWindow(ar);
    return 0;
}

void CControlWindow::BuildVisual()
{
    CControlContainer::BuildVisual();
    if (HasFlag(Flag_HasSolid))
        return;
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color color = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    // The quad's centre sits half the size towards -x and -y: for the default 0.5 by 0.5 it is
    // centred at (-0.25, -0.25) and covers -0.5 to 0 on both axes.
    quad->SetQuadCentered(-m_Width / 2.f, -m_Height / 2.f, m_Width, m_Height, color, 0);
    AddVisualTree(quad.Get());
}

void CControlWindow::UpdateFocused() {}
