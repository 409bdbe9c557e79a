// COrqMenuKeyBinding: one race action's key on the key bindings page, a
// button showing the keys bound to action m_Action of local player m_Player
// (the game's binding text, "-" when none; "???" while a key is awaited).
// Pressed, it asks the game to capture a new key for that action: the next
// key pressed replaces the action's key, Escape cancels.
#pragma once

#include "control/ControlButton.h"

class COrqMenuKeyBinding : public CControlButton
{
    MW_DECLARE_CLASS(COrqMenuKeyBinding, 0x21031000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlButton, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberPlayer = ClassId,
        MemberAction,
    };
    // What the button shows for an action without a key.
    static constexpr const char* NoKeyText = "-";

    COrqMenuKeyBinding();
    ~COrqMenuKeyBinding() override;

    // The player (0, 1) and the race action (0 to 30).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The button's sound, then the game captures a key for the action
    // (nothing without a game, outside the menus or for an action that
    // does not exist).
    void DoAction() override;
    // The label follows the game's binding text.
    void RefreshValue() override;
    // The button's keys and effects, then the label, so that a focused
    // button shows the capture too.
    void UpdateFocused() override;
    // Bound to nothing: the player and the action say what it changes.
    bool CanBindMember() override { return false; }

    // The text shown for the action now ("-" without a game or a key).
    CFastString GetBindingText() const;

    u32 m_Player = 0;
    u32 m_Action = 0;
};
