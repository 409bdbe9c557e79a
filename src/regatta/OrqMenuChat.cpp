/*
 * Runs the lobby chat box. A write to the Text member sends the typed line through the
 * COrqChatDock chat sender and empties Text, while lines from the session are appended to the
 * History member and drawn into the History label. History keeps up to 100 lines joined by
 * newlines. RefreshHistory breaks the newest lines into rows that fit a width measured from the
 * Panel tree and shows at most 12 rows, ending with the networking notice while the game has no
 * client. OnAddedToScene registers the widget with the game and does the first refresh; after
 * that, Update refreshes only when networking switches.
 */
#include "regatta/OrqMenuChat.h"

#include "control/ControlLabel.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/OrqTextFit.h"
#include "regatta/Salvorin.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

MW_REGISTER_CLASS(COrqMenuChat, COrqMenuObject)

struct COrqMenuChat::SMwMembers
{
    using C = COrqMenuChat;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_String, MemberText, "Text", MW_FIELD(C, m_Text), "Text", ReadSet);
    static inline CMwMemberInfo History = MwMemberValue(EMwType_String, MemberHistory, "History",
                                                        MW_FIELD(C, m_History), "History", MwAccess_Read);
    static inline CMwMemberInfoAction ClearHistory = MwMemberAction(
        MemberClearHistory, "ClearHistory", MW_ACTION(C, ClearHistory), "ClearHistory", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Text, &History, &ClearHistory};
};
MW_REGISTER_MEMBERS(COrqMenuChat, COrqMenuChat::SMwMembers::Table)

namespace
{
const char* TextOf(const CFastString& text)
{
    return text.GetText() ? text.GetText() : "";
}
} // namespace

COrqMenuChat::COrqMenuChat()
{
    // The identifier name lets pages find the widget as "Chat"; the two flags make it focusable by
    // keys and by the mouse.
    SetIdName(IdName);
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsMouseFocus, true);
}

COrqMenuChat::~COrqMenuChat() = default;

// ---------------------------------------------------------------------------
// Members

u32 COrqMenuChat::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberText)
        return COrqMenuObject::VirtualSet(path, value);
    // A null value is refused; the path is popped before the string is read and passed to SetText,
    // which sends Text and empties it straight away.
    if (!value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    const CFastString text = *static_cast<const CFastString*>(value);
    SetText(text.GetText());
    return MwParam_Ok;
}

void COrqMenuChat::SetText(const char* text)
{
    m_Text = CFastString(text ? text : "");
    SendText();
}

void COrqMenuChat::SendText()
{
    // An empty line is not sent; Text is emptied either way, so reading the member after a write
    // gives an empty string.
    if (*TextOf(m_Text) != '\0')
    {
        // The game's chat routing, shared with the race's chat dock; without
        // one the line goes nowhere.
        if (COrqChatDock::FChatSender send = COrqChatDock::GetChatSender())
            send(TextOf(m_Text), EveryoneTarget);
    }
    m_Text = CFastString("");
}

// ---------------------------------------------------------------------------
// History

u32 COrqMenuChat::CountLines(const CFastString& text)
{
    const char* c = TextOf(text);
    // Example: "a\nb" holds 2 lines, "a\n" also holds 2 (the last one empty), and "" holds none.
    if (*c == '\0')
        return 0;
    u32 lines = 1;
    for (; *c; ++c)
        lines += *c == '\n' ? 1 : 0;
    return lines;
}

namespace
{
// The text without its oldest lines beyond `keep` (lines separated by "\n").
std::string LastLines(std::string text, u32 keep)
{
    if (text.empty())
        return text;
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    size_t from = 0;
    // Each dropped line moves the start past the next newline. Example: "a\nb\nc" with keep 2
    // counts 3 lines, drops one, and returns "b\nc".
    for (; lines > keep; --lines)
        from = text.find('\n', from) + 1;
    return text.substr(from);
}

// The last `keep` rows of the text's lines (separated by "\n"), each line
// broken into the rows that fit (an empty line is one empty row).
std::vector<std::string> MenuChatLastRows(const std::string& text, u32 keep,
                                          const std::function<size_t(const char*)>& fitting)
{
    std::vector<std::string> rows;
    if (text.empty())
        return rows;
    size_t end = text.size();
    // Walks back from the newest line, putting each line's rows in front of those already
    // gathered, until enough rows are gathered or the first line is done; keep 0 gives no rows.
    while (rows.size() < keep)
    {
        // end is the exclusive end of the line being taken; searching from end - 1 finds the
        // newline before that line, and a text ending in a newline yields one empty last row.
        const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
        const size_t begin = newline == std::string::npos ? 0 : newline + 1;
        std::vector<std::string> lineRows = OrqBreakLines(text.substr(begin, end - begin), fitting);
        if (lineRows.empty())
            lineRows.emplace_back();
        rows.insert(rows.begin(), lineRows.begin(), lineRows.end());
        if (newline == std::string::npos)
            break;
        end = newline;
    }
    // The oldest line taken can add more rows than are needed; the excess is cut from the front,
    // so the newest rows stay.
    if (rows.size() > keep)
        rows.erase(rows.begin(), rows.end() - keep);
    return rows;
}
} // namespace

void COrqMenuChat::AppendLine(const std::string& line)
{
    // The first line goes in without a leading newline; after the append, only the last 100 lines
    // are kept, and the label is redrawn.
    std::string history = TextOf(m_History);
    if (!history.empty())
        history += '\n';
    history += line;
    m_History = CFastString(LastLines(std::move(history), KeptLineCount).c_str());
    RefreshHistory();
}

void COrqMenuChat::AddChatLine(const char* name, const char* text)
{
    AppendLine(std::string(name ? name : "") + " : " + (text ? text : ""));
}

void COrqMenuChat::AddLine(const char* name, const char* text)
{
    // A null name marks a system line, which is appended without the " : " separator.
    if (name)
        AddChatLine(name, text);
    else
        AddLine(text);
}

void COrqMenuChat::AddLine(const char* text)
{
    AppendLine(text ? text : "");
}

void COrqMenuChat::ClearHistory()
{
    m_History = CFastString("");
    RefreshHistory();
}

bool COrqMenuChat::IsNetworkOff() const
{
    const CSalvorin* game = GetGame();
    // Networking counts as off only when a game exists and has no client.
    return game && !game->GetClient();
}

f32 COrqMenuChat::GetHistoryWidth(CControlLabel& history)
{
    const CPlugTree* panel = OrqMenuFindTree(GetTree(), PanelTreeName);
    // No panel, or a panel with no width, gives 0, which the fitting in RefreshHistory reads as no
    // limit.
    if (!panel || panel->GetBBox().m_HalfSize.x <= 0.f)
        return 0.f;
    // The label's start in the box's frame (at its origin while either is
    // out of a scene).
    f32 start = 0.f;
    const GmIso4* box = GetLocation(GetSector());
    const GmIso4* label = history.GetLocation(history.GetSector());
    if (box && label)
        start = label->m_Trans.x - box->m_Trans.x;
    // The text runs towards -x.
    const GmBox& area = panel->GetBBox();
    // Example: with panel centre 0, half-size 10 and label start 8, the far side is 8 - (-10) = 18
    // away and the near margin is 10 - 8 = 2, so a row may take 16; a negative result becomes 0.
    const f32 farSide = start - (area.m_Center.x - area.m_HalfSize.x);
    const f32 nearMargin = area.m_Center.x + area.m_HalfSize.x - start;
    return std::max(farSide - std::max(nearMargin, 0.f), 0.f);
}

void COrqMenuChat::RefreshHistory()
{
    // The notice state is recorded before the label is looked up, so Update does not refresh again
    // every frame while no label exists.
    m_ShowsNetworkOff = IsNetworkOff();
    CControl* child = OrqMenuFindChild(*this, HistoryChildName);
    if (!child || !child->IsKindOf(CControlLabel::ClassId))
        return;
    auto& history = *static_cast<CControlLabel*>(child);
    const f32 width = GetHistoryWidth(history);
    const auto fitting = [&history, width](const char* text) -> size_t
    {
        return width > 0.f ? OrqCountFittingChars(history.GetFont(), text,
                                                  GmVec2{history.GetHeight(), history.GetRatioXY()}, width)
                           : std::strlen(text);
    };
    const std::vector<std::string> notice =
        m_ShowsNetworkOff ? OrqBreakLines(COrqLanguage::GetString(COrqLanguage::SlotNetworkOff), fitting)
                          : std::vector<std::string>();
    // The notice's rows are kept for the bottom; history rows fill what remains of the 12, and
    // none are shown when the notice alone takes them all.
    const u32 room = ShownLineCount > notice.size() ? ShownLineCount - static_cast<u32>(notice.size()) : 0u;
    std::vector<std::string> rows = MenuChatLastRows(TextOf(m_History), room, fitting);
    rows.insert(rows.end(), notice.begin(), notice.end());
    std::string shown;
    for (size_t i = 0; i < rows.size(); ++i)
        shown += (i == 0 ? "" : "\n") + rows[i];
    history.SetLabel(shown.c_str());
}

void COrqMenuChat::Update()
{
    // Appending a line already refreshes the label; per frame, only a switch of networking needs a
    // redraw.
    if (IsNetworkOff() != m_ShowsNetworkOff)
        RefreshHistory();
}

// ---------------------------------------------------------------------------
// Control

void COrqMenuChat::OnAddedToScene()
{
    COrqMenuObject::OnAddedToScene();
    RefreshHistory();
    // Registered as the game's menu chat, so the game can pass session lines to AddChatLine and
    // AddLine.
    if (CSalvorin* game = GetGame())
        game->SetMenuChat(this);
    if (CPlugTree* tree = GetTree())
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
        {
            CPlugTree* child = tree->GetChild(i);
            // Only direct children of the widget's own tree that are named History are made
            // unpickable, so clicks over the history reach the box.
            if (child && OrqMenuHasName(child->GetId(), HistoryChildName))
                child->SetFlag(CPlugTree::Flag_IsPickable, false);
        }
}

void COrqMenuChat::DoAction()
{
    if (CControl* text = OrqMenuFindChild(*this, TextChildName))
        SetFocusChild(text);
}

void COrqMenuChat::OnSelect(CScenePickEvent* event)
{
    COrqMenuObject::OnSelect(event);
    // The base handling runs first; then the action gives the Text child the focus.
    DoAction();
}

bool COrqMenuChat::IsLineFocused() const
{
    const CControl* text = OrqMenuFindChild(*this, TextChildName);
    return text && text->IsFocused();
}

bool COrqMenuChat::LeaveLine()
{
    if (!IsLineFocused())
        return false;
    // Only the focus is cleared; the typed text stays in the line, unsent.
    ClearFocusChild(OrqMenuFindChild(*this, TextChildName));
    return true;
}
