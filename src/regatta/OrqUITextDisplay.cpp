/*
 * Shows a block of message lines in a 2D scene. Init gives the toy a font and an empty, hidden
 * root tree. The first AddText then has the font build the text tree under that root, and each
 * later call extends m_Text and rewrites that tree's visual. Writes to the scripted AddText member
 * go through the same method. AttachTo2dScene and Place set where the toy sits, and Clear only
 * empties m_Text and hides the root.
 */
#include "regatta/OrqUITextDisplay.h"

#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmIso4.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/Scene2d.h"

#include <cstring>
#include <string>

MW_REGISTER_CLASS(COrqUITextDisplay, CSceneToy)

struct COrqUITextDisplay::SMwMembers
{
    using C = COrqUITextDisplay;
    static inline CMwMemberInfo AddText =
        MwMemberValue(EMwType_String, MemberAddText, "AddText", MW_NO_FIELD, "AddText",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo String =
        MwMemberValue(EMwType_String, MemberString, "String", MW_FIELD(C, m_Text), "Text", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&AddText, &String};
};
MW_REGISTER_MEMBERS(COrqUITextDisplay, COrqUITextDisplay::SMwMembers::Table)

namespace
{
constexpr f32 TextDisplayWhite[4] = {1.f, 1.f, 1.f, 1.f};

u32 TextDisplayLineCount(const char* text)
{
    u32 lines = 1;
    for (const char* c = text; *c; ++c)
        lines += *c == '\n' ? 1 : 0;
    return lines;
}
} // namespace

COrqUITextDisplay::COrqUITextDisplay()
{
    m_CharSize.Set(0.035f, 1.0f);
}

COrqUITextDisplay::~COrqUITextDisplay() = default;

u32 COrqUITextDisplay::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != MemberAddText)
        return CSceneToy::VirtualGet(path, out);
    // Static, so the pointer handed out stays valid after the call returns; AddText always reads
    // back as this empty string.
    static const CFastString s_Empty("");
    path->Pop(nullptr);
    if (out)
        out->m_Value = &s_Empty;
    return MwParam_Ok;
}

u32 COrqUITextDisplay::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberAddText)
        return CSceneToy::VirtualSet(path, value);
    CFastString text;
    if (!MwTakeValue(path, value, text))
        return MwParam_NullOrRange;
    AddText(text.GetText() ? text.GetText() : "");
    return MwParam_Ok;
}

void COrqUITextDisplay::Init(CPlugFont* font)
{
    m_Font = font;
    m_CharSize.Set(0.035f, 1.0f);
    // Dropping the pointer makes the next AddText build a fresh text tree under the new root; the
    // old one stays with the old root.
    m_TextTree = nullptr;
    SetTree(new CPlugTree);
    SetTreeVisible(false);
}

void COrqUITextDisplay::AttachTo2dScene(CScene2d* scene)
{
    CMwNodRef<CMwNod> keep = this; // the scene leaving may hold the last reference
    // Leaving the previous scene first keeps the toy in at most one scene; a null scene only
    // detaches it.
    if (m_Scene2d)
        m_Scene2d->DetachMobil(this);
    m_Scene2d = scene;
    if (scene)
        scene->AddMobil(this, GmIso4Identity);
}

void COrqUITextDisplay::Place(const GmVec2& position, const GmVec2& size)
{
    // The offsets point back toward the origin. With position (0.5, -0.5) and size (0.2, 0.1), hx
    // is -0.1, hy is 0.05 and the toy's translation becomes (0.6, -0.55).
    const f32 hx = position.x > 0.f ? -size.x / 2 : size.x / 2;
    const f32 hy = position.y > 0.f ? -size.y / 2 : size.y / 2;
    if (CPlugTree* root = GetTree())
    {
        root->SetUseLocation(true);
        GmIso4 location = GmIso4Identity;
        location.SetScaleXYZ(GmVec3{size.x, size.y, 1.f}, GmVec3{hx, hy, 0.f});
        root->SetLocation(location);
    }
    GmIso4 own = GmIso4Identity;
    own.SetTranslation(position.x - hx, position.y - hy, 0.f);
    SetLocation(own);
}

void COrqUITextDisplay::AddText(const char* text)
{
    if (!text)
        text = "";
    CPlugTree* root = GetTree();
    if (!root)
        return;
    SetTreeVisible(true);
    if (m_TextTree)
    {
        std::string shown = m_Text.GetText() ? m_Text.GetText() : "";
        // Once the text holds MaxLines lines, the oldest is erased before appending, so the count
        // settles at 21: 21 lines drop to 20, and the new line brings them back to 21.
        if (!shown.empty() && TextDisplayLineCount(shown.c_str()) >= MaxLines)
        {
            const size_t end = shown.find('\n');
            // A text without a newline is a single line and is erased whole.
            shown.erase(0, end == std::string::npos ? shown.size() : end + 1);
        }
        shown += '\n';
        shown += text;
        m_Text = CFastString(shown.c_str());
        RebuildText();
    }
    else if (m_Font)
    {
        // The first line has the font build the text tree and its visual. With no font and no text
        // tree, the line is lost and only the root is shown.
        auto* tree = new CPlugTree;
        m_Font->FillTextVisual(tree, static_cast<u32>(std::strlen(text)), text, m_CharSize, TextDisplayWhite,
                               false);
        root->AddChild(tree);
        m_TextTree = tree;
        m_Text = CFastString(text);
    }
    root->UpdateBBox(true);
}

void COrqUITextDisplay::RebuildText()
{
    CPlugVisual* visual = m_TextTree ? m_TextTree->GetVisual() : nullptr;
    // Only a quad text visual can take new text; any other visual keeps what it shows.
    if (!visual || !visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        return;
    const char* text = m_Text.GetText() ? m_Text.GetText() : "";
    static_cast<CPlugVisualTextQuaded*>(visual)->SetText(static_cast<u32>(std::strlen(text)), text,
                                                         m_CharSize, TextDisplayWhite);
}

void COrqUITextDisplay::Clear()
{
    if (!m_TextTree)
        return;
    // The visual keeps the old text until the next AddText rebuilds it from the emptied m_Text.
    m_Text = CFastString("");
    SetTreeVisible(false);
}
