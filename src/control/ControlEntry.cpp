/*
 * Implements the one-line entry control. Its members are published through a static table and
 * answered by VirtualGet and VirtualSet. Its chunks read the text style, the sound and, in later
 * chunks, the flags. The visual is a text tree under a root of the entry's own, plus a caret tree
 * that exists only while the entry is focused. While focused, UpdateFocused lets the edit string
 * take the frame's keys, undoes edits the value kind refuses, blinks and places the caret, and on
 * Return drops the focus and commits. RefreshValue reads the bound member into the edit text and
 * records its kind; Commit converts the text back according to the member's type. UpdateVisual
 * draws nothing until BuildVisual has made the text tree.
 */
#include "control/ControlEntry.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlMemberWrite.h"
#include "control/ControlText.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemKeyboard.h"

#include <charconv>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(CControlEntry, CControl)

struct CControlEntry::SMwMembers
{
    using C = CControlEntry;
    // ReadSet members are read from their field but written through VirtualSet; GetSet members
    // have no field and go through VirtualGet and VirtualSet both.
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static constexpr u32 GetSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    // Font is written through VirtualSet, so a replaced font redraws the text.
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_NO_FIELD, "Height", GetSet);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_NO_FIELD, "RatioXY", GetSet);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadSet);
    // String is answered with a pointer to the edit's own text, not to a field of the entry.
    static inline CMwMemberInfo String =
        MwMemberValue(EMwType_String, MemberString, "String", MW_NO_FIELD, "String", GetSet);
    static inline CMwMemberInfoClass EntrySound =
        MwMemberClass(MemberEntrySound, "EntrySound", MW_FIELD(C, m_EntrySound), "EntrySound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfo ValidateOnLostFocus =
        MwMemberValue(EMwType_Bool, MemberValidateOnLostFocus, "ValidateOnLostFocus",
                      MW_FIELD(C, m_ValidateOnLostFocus), "Validate On Lost Focus", ReadWrite);
    static inline CMwMemberInfo IsPassword = MwMemberValue(
        EMwType_Bool, MemberIsPassword, "IsPassword", MW_FIELD(C, m_IsPassword), "Is Password", ReadWrite);
    // MaxLength is published as a natural but held by the edit string as a signed value, so both
    // directions cast.
    static inline CMwMemberInfo MaxLength =
        MwMemberValue(EMwType_Natural, MemberMaxLength, "MaxLength", MW_NO_FIELD, "MaxLength", GetSet);
    static inline CMwMemberInfo* const Table[] = {
        &Font,       &Height,   &RatioXY, &Color, &String, &EntrySound, &ValidateOnLostFocus,
        &IsPassword, &MaxLength};
};
MW_REGISTER_MEMBERS(CControlEntry, CControlEntry::SMwMembers::Table)

namespace
{
// Reads the game clock from the command buffer core; 0 when there is no core.
u32 GameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}

// The number a text starts with (after blanks, tabs and line breaks), read
// as far as it goes; 0 when it starts with none.
s64 LeadingInteger(const CFastString& text)
{
    // A null text is read as empty, so strlen and from_chars always get a valid range.
    const char* begin = text.GetText() ? text.GetText() : "";
    const char* end = begin + std::strlen(begin);
    // from_chars does not skip leading blanks itself, so they are stepped over here.
    while (begin < end && std::strchr(" \t\r\n", *begin))
        ++begin;
    s64 value = 0;
    // from_chars leaves value untouched when no number follows or the number is out of range, so
    // the 0 stays; a leading '-' is read, a '+' is not. Example: "  42abc" gives 42.
    std::from_chars(begin, end, value);
    return value;
}

// The box of a tree's content in its own frame (its location not applied).
GmBox ContentBox(CPlugTree& tree)
{
    // The boxes are brought up to date first, so the union below uses current child boxes.
    tree.UpdateBBox(true);
    GmBox box{};
    // The tree's own local box counts only when it has one; otherwise the first non-null child's
    // box starts the union. With neither, the zero box is returned.
    bool any = tree.GetLocalBBox(false, box);
    for (u32 i = 0; i < tree.GetChildCount(); ++i)
    {
        const CPlugTree* child = tree.GetChild(i);
        if (!child)
            continue;
        if (any)
            box.Add(child->GetBBox());
        else
            box = child->GetBBox();
        any = true;
    }
    return box;
}
} // namespace

CControlEntry::CControlEntry()
{
    // Either of these flags makes GetShownText pad the text to ShownWidth.
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsSelectFocusable, true);
    m_Edit.SetOwner(this);
}

CControlEntry::~CControlEntry() = default;

// ---------------------------------------------------------------------------
// Members

u32 CControlEntry::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberHeight:
        // Height and RatioXY have no field and are answered by value from the members.
        return MwAnswerValue<f32>(path, out, m_Height);
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, m_RatioXY);
    case MemberString:
        // The path is advanced even when out is null, and Ok is returned.
        path->Pop(nullptr);
        if (out)
            out->m_Value = &m_Edit.GetText();
        return MwParam_Ok;
    case MemberMaxLength:
        return MwAnswerValue<u32>(path, out, static_cast<u32>(m_Edit.GetMaxLength()));
    default:
        return CControl::VirtualGet(path, out);
    }
}

u32 CControlEntry::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    bool replaced = false;
    switch (id)
    {
    case MemberFont:
    {
        // ControlSetNodMember reports through replaced whether the font changed; only then is the
        // text redrawn.
        const u32 result = ControlSetNodMember(path, value, m_Font, CPlugFont::ClassId, replaced);
        if (replaced)
            UpdateVisual();
        return result;
    }
    case MemberEntrySound:
        return ControlSetNodMember(path, value, m_EntrySound, CPlugSound::ClassId, replaced);
    case MemberHeight:
    case MemberRatioXY:
        // Height and RatioXY share one path; the member id picks which field takes the value.
        if (!MwTakeValue(path, value, id == MemberHeight ? m_Height : m_RatioXY))
            return MwParam_NullOrRange;
        UpdateVisual();
        return MwParam_Ok;
    case MemberColor:
    {
        // The color is taken into a local copy and copied in only when accepted, so a refused
        // value leaves m_Color as it was.
        f32 color[3];
        if (!ControlTakeColor(m_Color, path, value, color))
            return MwParam_NullOrRange;
        for (u32 i = 0; i < 3; ++i)
            m_Color[i] = color[i];
        UpdateVisual();
        return MwParam_Ok;
    }
    case MemberString:
    {
        // A null value is refused before the path is popped.
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        // The value is read as a CFastString and only its character pointer is handed to the edit.
        m_Edit.SetText(static_cast<const CFastString*>(value)->GetText());
        return MwParam_Ok;
    }
    case MemberMaxLength:
    {
        u32 maxLength = 0;
        if (!MwTakeValue(path, value, maxLength))
            return MwParam_NullOrRange;
        m_Edit.SetMaxLength(static_cast<s32>(maxLength));
        return MwParam_Ok;
    }
    default:
        return CControl::VirtualSet(path, value);
    }
}

u32 CControlEntry::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only chunks ClassId to ClassId+3 belong to this class. Each one reads everything the one
    // before it reads and adds one field, so the version is the offset from ClassId. Example:
    // ClassId+2 reads style, sound, ValidateOnLostFocus and IsPassword, but not MaxLength.
    if (chunkId < ClassId || chunkId > ClassId + 3)
        return CControl::ArchiveChunk(ar, chunkId);
    const u32 version = chunkId - ClassId;
    ControlArchiveTextStyle(ar, *this);
    ControlArchiveRef(ar, m_EntrySound, CPlugSound::ClassId);
    if (version >= 1)
        ar.ArchiveBool(&m_ValidateOnLostFocus);
    if (version >= 2)
        ar.ArchiveBool(&m_IsPassword);
    if (version >= 3)
    {
        // The max length goes through a local, so one call writes the current value and, when
        // reading, sets the stored one back into the edit.
        u32 maxLength = static_cast<u32>(m_Edit.GetMaxLength());
        ar.ArchiveNat32(&maxLength);
        m_Edit.SetMaxLength(static_cast<s32>(maxLength));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Visual

void CControlEntry::FillText(CPlugTree& tree, const CFastString& text)
{
    // Without a font the tree is left empty.
    if (!m_Font)
        return;
    // The font takes four components: the entry's rgb with its alpha appended.
    const f32 color[4] = {m_Color[0], m_Color[1], m_Color[2], m_Alpha};
    const char* chars = text.GetText() ? text.GetText() : "";
    m_Font->FillTextTree(&tree, text.GetLength(), chars, GmVec2{m_Height, m_RatioXY}, color, false);
}

void CControlEntry::DropTree(CPlugTree*& tree)
{
    // Only a tree that still hangs under the current root is deleted; one under a former root is
    // left to it. The pointer is cleared either way.
    CPlugTree* root = GetTree();
    if (tree && root && tree->GetParent() == root)
        root->DeleteChild(tree);
    tree = nullptr;
}

CFastString CControlEntry::GetShownText() const
{
    CFastString shown = m_Edit.GetText();
    if (m_IsPassword)
    {
        // One '*' per byte of the text.
        const std::string stars(shown.GetLength(), '*');
        shown = CFastString(stars.c_str());
    }
    // A focusable entry is padded with blanks; e.g. "ab" becomes "ab" and six blanks, eight in
    // all. A non-focusable empty text becomes one blank, so the shown text is never empty.
    if (HasFlag(Flag_CanHaveFocus) || HasFlag(Flag_IsSelectFocusable))
    {
        while (shown.GetLength() < ShownWidth)
            shown.AppendChar(' ');
    }
    else if (shown.IsEmpty())
        shown.AppendChar(' ');
    return shown;
}

void CControlEntry::BuildVisual()
{
    // An item with a solid of its own keeps it, and no trees are made.
    if (HasFlag(Flag_HasSolid))
        return;
    if (!m_Font)
        m_Font = ControlDefaultFont();
    // The caret goes with the text it stood in.
    DropTree(m_TextTree);
    DropTree(m_CaretTree);
    if (!m_Font)
    {
        LogLine.Clear();
        LogLine << "Unable to create Entry : no font"
                << "\r\n";
        LogFlush();
        return;
    }
    // A root of its own: the item's default solid is a box the size of the
    // whole screen, which would be drawn over everything around the entry.
    SetTree(new CPlugTree);
    auto* tree = new CPlugTree;
    // A password is never drawn in clear, not even before the first update.
    CFastString text = m_Edit.GetText();
    if (m_IsPassword)
        text = CFastString(std::string(text.GetLength(), '*').c_str());
    // An empty text is not given to the font, and its tree is hidden until UpdateVisual fills it.
    if (!text.IsEmpty())
    {
        FillText(*tree, text);
        tree->UpdateBBox(true);
    }
    tree->SetFlag(CPlugTree::Flag_IsVisible, !text.IsEmpty());
    m_TextTree = tree;
    AddTree(tree);
    // The item is made pickable so the entry can be clicked into focus.
    if (CHmsItem* item = GetItem())
        item->SetPickable();
}

void CControlEntry::UpdateVisual()
{
    // Before BuildVisual there is no text tree to redraw.
    if (!m_TextTree)
        return;
    // The font adds one child per character, so the old characters are removed before the refill.
    m_TextTree->DeleteAllChilds();
    FillText(*m_TextTree, GetShownText());
    // Shown unconditionally, because GetShownText never returns an empty text.
    m_TextTree->SetFlag(CPlugTree::Flag_IsVisible, true);
    // The caret is made once when focused and dropped once the focus is gone, so repeated redraws
    // keep a single caret.
    if (IsFocused() && !m_CaretTree && m_Font)
    {
        auto* caret = new CPlugTree;
        FillText(*caret, CFastString("_"));
        AddTree(caret);
        // The caret uses its location, so the translation set by PlaceCaret takes effect.
        caret->SetUseLocation(true);
        m_CaretTree = caret;
    }
    else if (!IsFocused() && m_CaretTree)
        DropTree(m_CaretTree);
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}

void CControlEntry::PlaceCaret()
{
    // The cursor is clamped first, so the index below cannot pass the text's length.
    m_Edit.ClampCursor();
    const s32 cursor = m_Edit.GetCursor();
    const u32 length = m_Edit.GetLength();
    GmIso4 location = GmIso4Identity;
    // For an empty text the caret stays at the identity location.
    if (length != 0)
    {
        const bool atEnd = static_cast<u32>(cursor) == length;
        // At the end there is no character at the cursor, so the last one is measured. Example:
        // "abc" with the cursor at 3 measures index 2.
        const u32 index = atEnd ? length - 1 : static_cast<u32>(cursor);
        // A character without its child tree leaves the caret where it was.
        if (!m_TextTree || index >= m_TextTree->GetChildCount() || !m_TextTree->GetChild(index))
            return;
        const GmBox character = m_TextTree->GetChild(index)->GetBBox();
        // The caret is measured without its own location, so the new translation replaces the old
        // one instead of adding to it.
        const GmBox caret = ContentBox(*m_CaretTree);
        if (atEnd)
        {
            // The caret's +x edge on the character's -x edge, at its height.
            location.SetTranslation(character.m_Center.x - character.m_HalfSize.x - caret.m_Center.x -
                                        caret.m_HalfSize.x,
                                    character.m_Center.y - caret.m_Center.y, 0.f);
        }
        else
            location.SetTranslation(character.m_Center - caret.m_Center);
    }
    // Callers place the caret only when m_CaretTree exists.
    m_CaretTree->SetLocation(location);
    m_CaretTree->UpdateBBox(true);
}

// ---------------------------------------------------------------------------
// Focus and editing

void CControlEntry::OnFocusGained()
{
    CControl::OnFocusGained();
    // Editing starts with the cursor after the last character.
    m_Edit.SetCursor(static_cast<s32>(m_Edit.GetLength()));
    // The blink period restarts, so the caret shows for a full period first.
    m_BlinkTime = GameTime();
    // The focus is now set, so UpdateVisual makes the caret.
    UpdateVisual();
}

void CControlEntry::OnFocusLost()
{
    // The text is committed before the focus state is torn down.
    if (m_ValidateOnLostFocus)
        Commit();
    SetPickedItem(nullptr);
    SetFlag(Flag_Focused, false);
    GetFocusCmd()->Uninstall();
    RunScript(GetFocusLostScript());
    // The caret is only hidden here; the next UpdateVisual without the focus drops it.
    if (m_CaretTree)
        m_CaretTree->SetFlag(CPlugTree::Flag_IsVisible, false);
}

bool CControlEntry::IsTextAllowed(const CFastString& text, s32 kind)
{
    // String and unset kinds take any text.
    if (kind != Kind_Natural && kind != Kind_Integer && kind != Kind_Real)
        return true;
    const char* chars = text.GetText() ? text.GetText() : "";
    for (u32 i = 0; i < text.GetLength(); ++i)
    {
        const signed char c = static_cast<signed char>(chars[i]);
        const bool digit = c >= '0' && c <= '9';
        // Naturals allow digits only, integers also '-', reals also '-' and '.'; each byte is
        // tested on its own.
        const bool allowed = digit || (kind != Kind_Natural && c == '-') || (kind == Kind_Real && c == '.');
        if (!allowed)
            return false;
    }
    return true;
}

void CControlEntry::UpdateFocused()
{
    // The focus-lost script may take the entry out of its container.
    CMwNodRef<CControlEntry> self(this);
    // A read-only entry is not edited; it re-reads its member every focused frame.
    if (IsReadOnly())
        RefreshValue();
    else
    {
        // A copy of the text before the keys, kept to undo a refused edit.
        const CFastString before = m_Edit.GetText();
        m_Edit.ProcessKeys();
        // The edit stands only when the whole new text suits the kind and differs from the copy;
        // an unchanged text takes the else path and only rewrites the same text.
        if (IsTextAllowed(m_Edit.GetText(), m_Kind) && m_Edit.GetText().Compare(before) != 0)
            UpdateVisual();
        else
        {
            // The edit is undone; the cursor stays within the text.
            m_Edit.SetText(before.GetText());
            m_Edit.ClampCursor();
        }
    }
    // Return is read straight from the current keyboard, not from the navigation word.
    const CSystemKeyboard* keyboard = CControlEngine::GetCurrentKeyboard();
    if (keyboard && keyboard->IsStroke(CControlEditString::Key_Enter))
    {
        // A standalone entry drops the focus itself.
        if (CControlContainer* parent = GetParent())
            parent->ClearFocusChild(this);
        else
            OnFocusLost();
        // With ValidateOnLostFocus the focus-lost path has already committed, so the text is
        // committed once either way.
        if (!m_ValidateOnLostFocus)
            Commit();
        UpdateVisual();
        CControl::OnFocusLost();
        // The caret is not blinked or placed on the frame that ends the editing.
        return;
    }
    if (m_CaretTree)
    {
        const u32 now = GameTime();
        // The difference is unsigned, so a wrap of the clock still gives the elapsed time.
        if (now - m_BlinkTime > BlinkMs)
        {
            m_CaretTree->SetFlag(CPlugTree::Flag_IsVisible, !m_CaretTree->IsVisible());
            m_BlinkTime = now;
        }
        // A cursor of -1 leaves the caret where it is.
        if (m_Edit.GetCursor() != -1)
            PlaceCaret();
    }
    CControl::UpdateFocused();
}

// ---------------------------------------------------------------------------
// Value

void CControlEntry::Commit()
{
    // Nothing is written when unbound, read-only or without a member path.
    if (!GetNod() || IsReadOnly() || GetMemberPath().GetCount() == 0)
        return;
    const CFastString& text = m_Edit.GetText();
    // The type at the end of the member path picks the conversion.
    switch (ControlPathEndTypeCode(GetMemberPath()))
    {
    case EMwType_Natural:
    {
        u32 value = 0;
        text.ToNaturalOrHex(value, false);
        SetValue(&value);
        break;
    }
    case EMwType_Integer:
    {
        s32 value = 0;
        text.ToInteger(value);
        SetValue(&value);
        break;
    }
    case EMwType_Real:
    {
        f32 value = 0.f;
        text.ToReal(value);
        SetValue(&value);
        break;
    }
    case EMwType_String:
    {
        const CFastString value = text;
        SetValue(&value);
        // RefreshValue skips a string equal to this one, so the text just written is not set back
        // over the edit.
        m_LastCommitted = value;
        break;
    }
    default:
        // Any other type at the path's end is only logged.
        LogLine.Clear();
        LogLine << "Wrong entry's stack."
                << "\r\n";
        LogFlush();
        break;
    }
}

void CControlEntry::RefreshValue()
{
    if (!GetNod() || GetMemberPath().GetCount() == 0)
        return;
    CMwValueHolder read;
    // A failed read leaves the text as it is.
    if (!GetValue(&read) || !read.m_Value)
        return;
    const CFastString& text = m_Edit.GetText();
    CFastString shown;
    switch (ControlPathEndTypeCode(GetMemberPath()))
    {
    case EMwType_Natural:
    {
        const u32 value = *static_cast<const u32*>(read.m_Value);
        // Skipped while the text starts with the same number, so the player's text stays; e.g. the
        // text "42 " with a value of 42 is kept.
        if (m_Kind == Kind_Natural && LeadingInteger(text) == static_cast<s64>(value))
            return;
        // Grouped only the first time the kind is taken.
        shown.SetNatural(value, m_Kind != Kind_Natural);
        m_Kind = Kind_Natural;
        break;
    }
    case EMwType_Integer:
    {
        const s32 value = *static_cast<const s32*>(read.m_Value);
        if (m_Kind == Kind_Integer && LeadingInteger(text) == value)
            return;
        shown.SetInteger(value, m_Kind != Kind_Integer);
        m_Kind = Kind_Integer;
        break;
    }
    case EMwType_Real:
    {
        const f32 value = *static_cast<const f32*>(read.m_Value);
        f32 current = 0.f;
        text.ToReal(current);
        // The shown text is read as a real and compared exactly with the value.
        if (m_Kind == Kind_Real && current == value)
            return;
        // Reals are shown with three decimals.
        shown.SetReal(value, 3);
        m_Kind = Kind_Real;
        break;
    }
    case EMwType_String:
    {
        const CFastString& value = *static_cast<const CFastString*>(read.m_Value);
        if (m_Kind == Kind_String && value.Compare(m_LastCommitted) == 0)
            return;
        // Once the kind is string, a changed member value becomes the new reference for later
        // refreshes.
        if (m_Kind == Kind_String)
            m_LastCommitted = value;
        shown = value;
        m_Kind = Kind_String;
        break;
    }
    default:
        return;
    }
    // The text is replaced and redrawn only when one of the cases above found a change.
    m_Edit.SetText(shown.GetText());
    UpdateVisual();
}

bool CControlEntry::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    if (!member)
        return false;
    switch (member->m_TypeCode)
    {
    // These types can be bound; any other type refuses binding.
    case EMwType_Natural:
    case EMwType_NaturalRange:
    case EMwType_Integer:
    case EMwType_IntegerRange:
    case EMwType_Real:
    case EMwType_RealRange:
    case EMwType_String:
        return true;
    default:
        return false;
    }
}

void CControlEntry::SetFontAndSize(CPlugFont* font, f32 height, f32 ratioXY)
{
    // A null font falls back to the default control font.
    m_Font = font ? font : ControlDefaultFont();
    m_Height = height;
    m_RatioXY = ratioXY;
}
