/*
 * Runs the chat panel: Setup creates the entry line, the two scroll buttons and the history lines,
 * and BuildVisual stacks the history lines under the first and adds a caret tree once. AddLine
 * breaks text into entries, and RefreshLines copies the window starting at m_Scroll into the seven
 * history lines. Update runs each frame: it keeps the dock out while a line is asked for or typed,
 * folds it after the auto-hide delay, feeds keys to m_Edit, mirrors m_Edit into the entry line and
 * blinks and places the caret. A pending m_ValidateRequest is turned into EnterEntryMode or
 * LeaveEntryMode at the end of Update; entry mode is simply m_Edit's cursor being 0 or more.
 */
#include "regatta/OrqChatDock.h"

#include "control/ControlEngine.h"
#include "geometry/GmBox.h"
#include "geometry/GmMat3.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqTextFit.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "system/SystemKeyboard.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Style flags passed to both scroll buttons' SetupByName.
constexpr u32 ButtonStyleFlags = 0x40000000;
constexpr f32 HistoryHeightScale = 7.0f;
constexpr f32 HistoryCharRatio = 1.1f;
// The size each history line gets in Setup; BuildVisual replaces it with the built line's own char
// height and HistoryCharRatio.
constexpr f32 HistoryInitialHeight = 0.1f;
constexpr f32 HistoryInitialRatio = 0.85f;
constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};

// The tree's box in the global frame (a node's box is in its parent's frame).
GmBox GlobalBox(const CPlugTree& tree)
{
    // Flag false gives the location the box is expressed in, matching the parent-frame box.
    GmIso4 parent;
    tree.GetGlobalLocation(parent, false);
    GmBox box;
    box.SetTransformed(tree.GetBBox(), parent);
    return box;
}

// A box held by a tree in another tree's frame, given in the global frame.
GmBox GlobalBoxIn(const CPlugTree& frame, const GmBox& box)
{
    GmIso4 location;
    // Flag true includes the frame tree's own location, since the box is held in that tree's
    // frame.
    frame.GetGlobalLocation(location, true);
    GmBox out;
    out.SetTransformed(box, location);
    return out;
}
} // namespace

COrqChatDock::COrqChatDock()
{
    SetHandleName(HandleName);
    // Typing is capped at MaxChars, the same capacity the entry line is set up with.
    m_Edit.SetMaxLength(static_cast<s32>(MaxChars));
    m_Edit.SetOwner(this);
    // The idle time starts with the dock.
    m_IdleTime = GameTimeNow();
}

COrqChatDock::~COrqChatDock()
{
    // The caret is only dropped, not released: the dock's tree holds it.
    m_EntryLine.Reset();
    m_Up.Reset();
    m_Down.Reset();
    for (CMwNodRef<COrqUIEdit>& line : m_HistoryLines)
        line.Reset();
    m_Caret = nullptr;
}

// ---------------------------------------------------------------------------
// Set-up and build

void COrqChatDock::Setup(const char* solidName, COrqUIBase* parent, COrqUIPlayer* ui)
{
    // Side 1, as the header states.
    COrqHudDock::Setup(solidName, parent, 1);
    m_UI = ui;

    m_EntryLine = new COrqUIEdit;
    m_EntryLine->SetupOnParentTree(1, MaxChars, EntryName, this, false, TextStyleFlags);
    m_EntryLine->SetFontByName(FontName);
    // One sub-tree per character: the caret is placed on them.
    m_EntryLine->SetTreeBuilder(true);

    m_Up = new COrqUIButton;
    m_Up->SetupByName(UpName, this, ButtonStyleFlags);
    m_Down = new COrqUIButton;
    m_Down->SetupByName(DownName, this, ButtonStyleFlags);

    // Every history line starts empty, so RefreshLines can overwrite them in any order.
    for (CMwNodRef<COrqUIEdit>& line : m_HistoryLines)
    {
        line = new COrqUIEdit;
        line->SetupOnParentTree(1, MaxChars, HistoryName, this, true, TextStyleFlags);
        line->SetFontByName(FontName);
        static_cast<void>(line->SetText("", false));
        line->SetCharSize(HistoryInitialHeight, HistoryInitialRatio);
    }
}

void COrqChatDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    if (m_EntryLine)
        m_EntryLine->BuildVisual();
    if (m_Up)
        m_Up->BuildVisual();
    if (m_Down)
        m_Down->BuildVisual();

    GmVec3 first{0.f, 0.f, 0.f};
    f32 step = 0.f;
    for (u32 i = 0; i < HistoryLineCount; ++i)
    {
        COrqUIEdit* line = m_HistoryLines[i].Get();
        if (!line)
            continue;
        line->SetHeightScale(HistoryHeightScale);
        line->BuildVisual();
        if (i == 0)
        {
            first = line->GetPosition();
            step = line->GetControlHeight();
        }
        else if (line->GetElementTree())
            line->SetPosition(GmVec3{first.x, first.y - static_cast<f32>(i) * step, first.z});
        line->SetCharSize(line->GetCharHeight(), HistoryCharRatio);
    }

    CPlugTree* entryTree = m_EntryLine ? m_EntryLine->GetElementTree() : nullptr;
    CPlugTree* dockTree = GetElementTree();
    // The !m_Caret test keeps a second BuildVisual from adding another caret.
    if (entryTree && dockTree && !m_Caret)
    {
        m_Caret = new CPlugTree;
        // Without a font the caret stays an empty tree and PlaceCaret only moves nothing visible.
        if (CPlugFont* font = GetFont())
            font->FillTextVisual(m_Caret, 1, "_",
                                 GmVec2{m_EntryLine->GetCharHeight(), m_EntryLine->GetCharRatio()}, White,
                                 false);
        m_Caret->SetUseLocation(true);
        // A starting spot only; PlaceCaret moves the caret every typing frame.
        m_Caret->SetLocation(entryTree->GetLocation());
        // Hidden until entry mode; Update's blink then toggles it.
        m_Caret->SetFlag(CPlugTree::Flag_IsVisible, false);
        dockTree->AddChild(m_Caret);
    }
    RefreshBBox();
    SetShown(true);
}

// ---------------------------------------------------------------------------
// History

u32 COrqChatDock::AddLine(const char* text, const COrqHudMessage::SColour& colour, bool logged)
{
    // Null or empty text adds nothing; the return value is 0 on every path.
    if (!text || !*text)
        return 0;
    // The whole unbroken text is kept for GetLastLine, while the entries hold its pieces.
    m_LastText = text;
    // The history lines are alike: the first one measures.
    const COrqUIEdit* measure = m_HistoryLines[0].Get();
    // The fitter counts how many characters of the rest fit on a history line; without a measuring
    // line the whole rest fits, so the text becomes a single entry.
    for (const std::string& line :
         OrqBreakLines(text,
                       [measure](const char* rest) -> size_t
                       { return measure ? measure->CountFitting(rest) : std::strlen(rest); }))
        AppendEntry(line.c_str(), colour, logged);
    // One refresh after all pieces, not one per piece.
    RefreshLines();
    return 0;
}

void COrqChatDock::AppendEntry(const char* text, const COrqHudMessage::SColour& colour, bool logged)
{
    SEntry& entry = m_Entries.emplace_back();
    entry.m_Text = text;
    entry.m_Colour = colour;
    entry.m_Logged = logged;
    // Past MaxEntries the oldest goes. Erasing shifts every index down by one, so a view already
    // at the end still shows the end without m_Scroll moving.
    if (m_Entries.size() > MaxEntries)
        m_Entries.erase(m_Entries.begin());
    // The view follows only when it showed the last entry before this append. With m_Scroll 0 and
    // seven entries, the eighth makes the size 8 = 0 + 7 + 1, so m_Scroll becomes 1 and lines show
    // entries 1 to 7. Scrolled back, the size never matches and the view stays.
    if (m_Entries.size() == static_cast<size_t>(m_Scroll) + HistoryLineCount + 1)
        ++m_Scroll;
}

void COrqChatDock::RefreshLines()
{
    for (u32 i = 0; i < HistoryLineCount; ++i)
    {
        COrqUIEdit* line = m_HistoryLines[i].Get();
        if (!line)
            continue;
        const size_t index = static_cast<size_t>(m_Scroll) + i;
        // Window rows past the last entry are blanked.
        if (index < m_Entries.size())
        {
            const SEntry& entry = m_Entries[index];
            line->ApplyColour(entry.m_Colour.r, entry.m_Colour.g, entry.m_Colour.b);
            static_cast<void>(line->SetText(entry.m_Text.GetText(), false));
        }
        else
            static_cast<void>(line->SetText("", false));
    }
}

const char* COrqChatDock::GetLastLine() const
{
    // A logged last entry hides the last line: "" and white are returned.
    if (m_Entries.empty() || m_Entries.back().m_Logged)
        return "";
    return m_LastText.GetText();
}

COrqHudMessage::SColour COrqChatDock::GetLastColour() const
{
    if (m_Entries.empty() || m_Entries.back().m_Logged)
        return {1.f, 1.f, 1.f};
    return m_Entries.back().m_Colour;
}

void COrqChatDock::ScrollUp()
{
    // Stops at the first entry.
    if (m_Scroll == 0)
        return;
    --m_Scroll;
    RefreshLines();
}

void COrqChatDock::ScrollDown()
{
    // m_Scroll can go up to the last entry's index, leaving just that entry on the top line; with
    // 10 entries its maximum is 9.
    if (static_cast<size_t>(m_Scroll) + 1 >= m_Entries.size())
        return;
    ++m_Scroll;
    RefreshLines();
}

// ---------------------------------------------------------------------------
// Entry mode

COrqHudMessage* COrqChatDock::GetMessageLine() const
{
    // Null without a UI player; every caller checks it.
    return m_UI ? &m_UI->GetMessage() : nullptr;
}

void COrqChatDock::SetTyping(bool typing)
{
    if (m_UI)
        m_UI->SetChatTyping(typing);
}

void COrqChatDock::SetCaretVisible(bool visible)
{
    if (m_Caret)
        m_Caret->SetFlag(CPlugTree::Flag_IsVisible, visible);
}

void COrqChatDock::OpenEntry()
{
    // A folded dock unfolds now; one folding away (its panel key pressed a
    // moment before) comes back once folded (Update). The typing starts at
    // the next step either way.
    m_ValidateRequest = true;
    // Only a folded dock at rest is toggled here; one still moving is toggled by Update once it
    // stops.
    if (GetState() == 1 && !IsAnimating())
        Toggle();
    // The player is about to type: from now on the keys are no game keys,
    // or the text typed while the dock turns would toggle panels.
    if (!IsInEntryMode())
        SetTyping(true);
}

void COrqChatDock::EnterEntryMode()
{
    // A cursor of 0 or more is what makes IsInEntryMode true; text left by a fold is kept and the
    // cursor goes after it.
    m_Edit.SetCursor(static_cast<s32>(m_Edit.GetLength()));
    // The blink period restarts, so the caret shows for a full period first.
    m_BlinkTime = GameTimeNow();
    SetCaretVisible(true);
    if (COrqHudMessage* line = GetMessageLine())
        line->Show(COrqLanguage::GetString(ChatModeSlot), 1, 1, 1);
    SetTyping(true);
}

void COrqChatDock::LeaveEntryMode()
{
    // The cursor goes to -1 first, which leaves entry mode before the text is sent.
    m_Edit.SetCursor(-1);
    if (m_Edit.GetLength() != 0)
    {
        // Target -1 is everyone; with no sender the line is shown locally as the player's own.
        if (s_ChatSender)
            s_ChatSender(m_Edit.GetText().GetText(), -1);
        else
            ShowOwnLine(m_Edit.GetText().GetText());
        m_Edit.SetText("");
    }
    SetTyping(false);
    SetCaretVisible(false);
    if (m_EntryLine)
        static_cast<void>(m_EntryLine->SetText("", false));
    if (COrqHudMessage* line = GetMessageLine())
        line->Clear();
}

void COrqChatDock::ShowOwnLine(const char* text)
{
    // As a network game shows a line come back: the name, " : ", the text.
    const COrqPlayerInfo* info = nullptr;
    // The name is used only when the owner is a COrqPlayer with info and a non-empty name;
    // otherwise the bare text is shown.
    if (CGamePlayer* owner = GetOwner(); owner && owner->IsKindOf(COrqPlayer::ClassId))
        info = static_cast<COrqPlayer*>(owner)->GetPlayerInfo();
    CFastString shown;
    if (info && info->m_Name.GetLength() != 0)
        shown.Format("%s : %s", info->m_Name.GetText(), text);
    else
        shown = text;
    // Not logged, so GetLastLine returns it.
    AddLine(shown.GetText(), PlayerLineColour, false);
}

void COrqChatDock::Toggle()
{
    // State 0 before the toggle means the dock is about to fold. The cursor goes to -1, but m_Edit
    // keeps its text for the next entry.
    if (GetState() == 0 && IsInEntryMode())
    {
        // Folded away while typing: nothing is sent. The message line lets
        // "Chat Mode Active" go too, or it would hold every later message off.
        m_Edit.SetCursor(-1);
        SetTyping(false);
        SetCaretVisible(false);
        if (COrqHudMessage* line = GetMessageLine())
            line->Clear();
    }
    COrqHudDock::Toggle();
    // Reaching state 0 restarts the idle clock, so auto-hide counts from here.
    if (GetState() == 0)
        m_IdleTime = GameTimeNow();
}

// ---------------------------------------------------------------------------
// Per-frame step

void COrqChatDock::Update()
{
    const u32 now = GameTimeNow();
    // State 1 is the folded or unfolding dock.
    if (GetState() == 1)
    {
        // Folded or unfolding: the idle time counts from the end of the unfold.
        m_IdleTime = now;
        // A line asked for or being typed keeps the dock out: folded away
        // meanwhile, it comes back, and the typing goes on as it turns.
        const bool typing = m_ValidateRequest || IsInEntryMode();
        if (typing && !IsAnimating())
            Toggle();
        // Nothing else happens for a folded dock unless a line is asked for or typed.
        if (!typing)
            return;
    }

    if (!IsInEntryMode())
    {
        u32 setting = 0;
        if (const CSalvorin* game = GetSalvorin())
            setting = game->m_UIChatAutoHide;
        // Unsigned difference: a clock that wrapped still counts.
        if (setting >= 1 && setting <= 4 && now - m_IdleTime > setting * 10000u && !IsAnimating() &&
            !m_ValidateRequest)
            Toggle();
        SetCaretVisible(false);
    }
    else
    {
        const CSystemKeyboard* keyboard = CControlEngine::GetCurrentKeyboard();
        if (keyboard)
            m_Edit.ProcessKeys(*keyboard);
        // Enter only raises the request; the block at the end of Update then leaves entry mode and
        // sends in this same frame.
        if (keyboard && keyboard->IsStroke(CControlEditString::Key_Enter))
            m_ValidateRequest = true;
        else
        {
            // SetText answers with how many characters it shows. If fewer than typed fit, m_Edit
            // is cut to them: 45 typed, 40 shown, keeps the first 40 with the cursor at 40.
            if (m_EntryLine && std::strcmp(m_EntryLine->GetText().GetText(), m_Edit.GetText().GetText()) != 0)
            {
                const s32 shown = m_EntryLine->SetText(m_Edit.GetText().GetText(), false);
                // A negative answer (no entry line tree) leaves the text alone.
                if (shown >= 0 && static_cast<u32>(shown) < m_Edit.GetLength())
                {
                    CFastString kept;
                    kept.SetBytes(static_cast<u32>(shown), m_Edit.GetText().GetText());
                    m_Edit.SetText(kept.GetText());
                    m_Edit.SetCursor(shown);
                    static_cast<void>(m_EntryLine->SetText(kept.GetText(), false));
                }
            }
            if (m_Caret)
            {
                // Unsigned difference as for the idle time; the caret flips every CaretBlinkMs.
                if (now - m_BlinkTime > CaretBlinkMs)
                {
                    SetCaretVisible(!m_Caret->IsVisible());
                    m_BlinkTime = now;
                }
                PlaceCaret();
            }
            // Typing keeps the dock from auto-hiding.
            m_IdleTime = now;
        }
    }

    // One request flips the mode: it enters when not typing, and leaves and sends when typing. It
    // is cleared either way.
    if (m_ValidateRequest)
    {
        if (!IsInEntryMode())
            EnterEntryMode();
        else
            LeaveEntryMode();
        m_ValidateRequest = false;
    }
}

void COrqChatDock::PlaceCaret()
{
    CPlugTree* entryTree = m_EntryLine ? m_EntryLine->GetElementTree() : nullptr;
    CPlugTree* placeholder = m_EntryLine ? m_EntryLine->GetPlaceholder() : nullptr;
    if (!m_Caret || !entryTree)
        return;

    // The reference box and the x its leading edge goes on (reading order
    // runs towards -x: a box's leading edge is its +x side).
    const u32 shown = m_EntryLine->GetDisplayedText().GetLength();
    // The cursor is clamped into the text; a negative one counts as 0.
    m_Edit.ClampCursor();
    const u32 cursor = static_cast<u32>(m_Edit.GetCursor() < 0 ? 0 : m_Edit.GetCursor());
    GmBox reference{};
    f32 edge = 0.f;
    bool found = false;
    if (shown != 0)
    {
        // Before a character, the caret goes on that character's leading (+x) edge. At the end it
        // goes on the last character's trailing (-x) edge. With "abc" shown, cursor 1 uses the +x
        // edge of 'b'; cursor 3 uses the -x edge of 'c'.
        const bool atEnd = cursor >= shown;
        const u32 index = atEnd ? shown - 1 : cursor;
        // The child count is checked because a character may have no sub-tree.
        if (index < entryTree->GetChildCount())
            if (const CPlugTree* character = entryTree->GetChild(index))
            {
                reference = GlobalBoxIn(*entryTree, character->GetBBox());
                edge = atEnd ? reference.m_Center.x - reference.m_HalfSize.x
                             : reference.m_Center.x + reference.m_HalfSize.x;
                found = true;
            }
    }
    if (!found)
    {
        // No character shown, or no box for it: the placeholder's leading edge.
        if (!placeholder)
            return;
        reference = GlobalBox(*placeholder);
        edge = reference.m_Center.x + reference.m_HalfSize.x;
    }

    // Reset to identity so the caret's own box is measured at its parent's origin before
    // offsetting.
    m_Caret->SetLocation(GmIso4Identity);
    m_Caret->SetUseLocation(true);
    m_Caret->UpdateBBox(true);
    const GmBox caret = GlobalBox(*m_Caret);
    // The caret's +x edge moves onto the edge, and its bottom onto the reference box's bottom.
    const GmVec3 offset{
        edge - (caret.m_Center.x + caret.m_HalfSize.x),
        (reference.m_Center.y - reference.m_HalfSize.y) - (caret.m_Center.y - caret.m_HalfSize.y), 0.f};
    // The offset is global: into the caret's parent frame.
    GmIso4 parent;
    m_Caret->GetGlobalLocation(parent, false);
    GmMat3 inverse;
    // The transpose of a rotation is its inverse; it turns the global offset into the parent's
    // axes. Because the caret sits at the parent's origin, this is its translation.
    inverse.SetTranspose(parent.m_Rot);
    GmVec3 translation;
    translation.SetRotated(offset, inverse);
    m_Caret->SetLocationTranslation(translation);
    // The box is refreshed after the move so the next GlobalBox reads the new place.
    m_Caret->UpdateBBox(true);
}

// ---------------------------------------------------------------------------
// Mouse

void COrqChatDock::SetPickedItem(CPlugTree* tree)
{
    // The base handles the pick first; the checks below only add focus.
    COrqHudDock::SetPickedItem(tree);
    if (!tree)
        return;
    COrqUIBase* element = nullptr;
    // A click on the empty entry line lands on its placeholder, so both trees count.
    if (m_EntryLine && (tree == m_EntryLine->GetElementTree() || tree == m_EntryLine->GetPlaceholder()))
        element = m_EntryLine.Get();
    else if (m_Up && tree == m_Up->GetElementTree())
        element = m_Up.Get();
    else if (m_Down && tree == m_Down->GetElementTree())
        element = m_Down.Get();
    // Other trees get no focus change here.
    if (element)
        SetFocusedElement(element);
}

void COrqChatDock::SetFocusedElement(COrqUIBase* element)
{
    COrqUIBase* previous = GetFocusedElement();
    if (element == previous)
        return;
    // The top shader override of the previously focused element is removed, which undoes the
    // highlight added below.
    if (previous)
        if (CPlugTree* tree = previous->GetElementTree())
            if (CPlugShader* top = tree->GetShaderOverride())
                tree->RemoveShaderOverride(top);
    // Only the scroll buttons take the focus shader; the entry line gets none.
    if (element && (element == m_Up.Get() || element == m_Down.Get()))
        if (CPlugTree* tree = element->GetElementTree())
            if (CPlugShader* focus = COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Focus))
                tree->AddShaderOverride(focus);
    // An empty tooltip on every focus change.
    if (COrqHudMessage* line = GetMessageLine())
        line->Show("", 0, 1, 0);
    COrqUIBase::SetFocusedElement(element);
}

void COrqChatDock::OnElementAction(COrqUIBase* element)
{
    if (!element)
        return;
    // On the entry line this asks for entry mode, or for sending while already typing.
    if (element == m_EntryLine.Get())
        OpenEntry();
    else if (element == m_Up.Get())
        ScrollUp();
    else if (element == m_Down.Get())
        ScrollDown();
    else if (element == GetHandle())
        Toggle();
}
