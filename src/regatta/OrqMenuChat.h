// COrqMenuChat: the chat box of the network lobby pages, named "Chat". The
// player types a line in its entry child "Text" (bound to the widget's Text
// member); validating the line writes Text, which sends it through the
// game's chat routing and empties it. Lines from the network session come
// back through AddChatLine ("name : text") and AddLine (system lines) once
// the widget, on entering a scene, has registered itself as the game's menu
// chat. Its label child "History" shows the last twelve lines; the widget
// keeps the last hundred. A line wider than the box's panel (its tree
// "Panel") goes on over the next rows of the label, broken between words:
// the label then shows the last twelve rows. While networking is off no line can go out or
// come in: the label's last line then says so (the notice is no line of the
// history), and a line typed goes nowhere.
#pragma once

#include "regatta/OrqMenuObject.h"

#include "foundation/base/FastString.h"

#include <string>

class CControlLabel;

class COrqMenuChat : public COrqMenuObject
{
    MW_DECLARE_CLASS(COrqMenuChat, 0x21026000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberText = ClassId,
        MemberHistory,
        MemberClearHistory,
    };
    // The identifier name the widget takes, and its children's.
    static constexpr const char* IdName = "Chat";
    static constexpr const char* TextChildName = "Text";
    static constexpr const char* HistoryChildName = "History";
    // The tree of the box's own solid under its texts.
    static constexpr const char* PanelTreeName = "Panel";
    // Lines the label shows, and lines the widget keeps.
    static constexpr u32 ShownLineCount = 12;
    static constexpr u32 KeptLineCount = 100;
    // The target of a typed line: everybody.
    static constexpr s32 EveryoneTarget = -1;

    // Named "Chat", focusable by keys and by the mouse.
    COrqMenuChat();
    ~COrqMenuChat() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The container's start and the widget's refresh; the history shown;
    // registered as the game's menu chat; the "History" trees of the
    // widget's own tree never catch the mouse.
    void OnAddedToScene() override;
    // The entry child "Text" takes the focus.
    void DoAction() override;
    // A click on the box (a menu file may give it a panel that catches the
    // mouse): the control's own handling, then the action, so that a click
    // anywhere on the box puts the cursor in its line.
    void OnSelect(CScenePickEvent* event) override;
    // While the line has the focus: the focus leaves it (what was typed
    // stays there, unsent) and true; otherwise false. The game calls it on
    // Escape, which then does not leave the page.
    bool LeaveLine();
    // The entry child "Text" has the focus.
    bool IsLineFocused() const;
    // Lines arrive through AddChatLine and AddLine; each frame only the
    // networking notice follows the game's networking being switched.
    void Update() override;

    // Writing Text: the text is stored and sent (SendText).
    void SetText(const char* text);
    // A non-empty Text goes to everybody through the game's chat routing;
    // Text is emptied in any case.
    void SendText();
    // "name : text" appended as one more line, and shown.
    void AddChatLine(const char* name, const char* text);
    // The network session's entry: a player's line with a name, a system
    // line (AddLine(text)) without one (null).
    void AddLine(const char* name, const char* text);
    // A system line appended as it is, and shown.
    void AddLine(const char* text);
    void ClearHistory();
    // The label "History" (a direct child that is a label) shows the last
    // twelve rows, the last of them the networking notice while networking
    // is off; nothing without one. A line too wide for the panel takes
    // several rows.
    void RefreshHistory();
    // The width a row of the label may take: from the label's start to the
    // panel's far side, less the margin the panel keeps on its near side; 0
    // (rows as long as their lines) without a panel.
    f32 GetHistoryWidth(CControlLabel& history);

    const CFastString& GetText() const { return m_Text; }
    const CFastString& GetHistory() const { return m_History; }
    // Lines held: the count of "\n" plus one, none for an empty history.
    static u32 CountLines(const CFastString& text);

    CFastString m_Text;
    CFastString m_History;

private:
    // One line appended after a "\n" (none before the first); the oldest
    // lines dropped past KeptLineCount.
    void AppendLine(const std::string& line);
    // Networking is off in the game the widget serves (never without one).
    bool IsNetworkOff() const;

    bool m_ShowsNetworkOff = false; // the label shows the networking notice
};
