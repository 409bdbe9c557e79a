/*
 * Turns two archived naturals, a local player and a race action, into a button's label and a key
 * capture, with the global game object doing the work. GetBindingText asks the game for text only
 * while the player is below 2 and the action below the game's action count, and falls back to
 * NoKeyText when the text is null or empty. DoAction runs the base button's action, asks the game
 * to configure that action, then refreshes the label at once. UpdateFocused refreshes the label
 * after every focused step as well.
 */
#include "regatta/OrqMenuKeyBinding.h"

#include "foundation/base/ClassicArchive.h"
#include "regatta/Salvorin.h"

MW_REGISTER_CLASS(COrqMenuKeyBinding, CControlButton)

struct COrqMenuKeyBinding::SMwMembers
{
    using C = COrqMenuKeyBinding;
    static constexpr u32 Rw = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Player =
        MwMemberValue(EMwType_Natural, MemberPlayer, "Player", MW_FIELD(C, m_Player), "Player", Rw);
    static inline CMwMemberInfo Action =
        MwMemberValue(EMwType_Natural, MemberAction, "Action", MW_FIELD(C, m_Action), "Action", Rw);
    static inline CMwMemberInfo* const Table[] = {&Player, &Action};
};
MW_REGISTER_MEMBERS(COrqMenuKeyBinding, COrqMenuKeyBinding::SMwMembers::Table)

namespace
{
// A menu button made by its class record from a menu file, with nothing to
// hand it the game: the game object is global here, as for every menu object.
CSalvorin* TheGame()
{
    return CSalvorin::Get();
}
} // namespace

COrqMenuKeyBinding::COrqMenuKeyBinding() = default;

COrqMenuKeyBinding::~COrqMenuKeyBinding() = default;

u32 COrqMenuKeyBinding::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControlButton::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_Player);
    ar.ArchiveNat32(&m_Action);
    return 0;
}

CFastString COrqMenuKeyBinding::GetBindingText() const
{
    CFastString text;
    // Both range checks guard the game call, so an archived out-of-range player or action shows
    // NoKeyText instead of reaching the game.
    if (const CSalvorin* game = TheGame())
        if (m_Player < 2 && m_Action < CSalvorin::RaceActionCount)
            game->FormatBindingText(text, m_Player, m_Action);
    // A null and an empty text are treated alike, both becoming NoKeyText.
    if (text.GetText() == nullptr || *text.GetText() == '\0')
        text = NoKeyText;
    return text;
}

void COrqMenuKeyBinding::DoAction()
{
    if (IsReadOnly())
        return;
    CMwNodRef<COrqMenuKeyBinding> self(this);
    CControlButton::DoAction();
    if (CSalvorin* game = TheGame())
        if (m_Player < 2 && m_Action < CSalvorin::RaceActionCount)
            game->ConfigurePlayerAction(m_Player, m_Action);
    // Refreshed right after the game call, so the label shows the game's new text in the same step
    // as the press.
    RefreshValue();
}

void COrqMenuKeyBinding::RefreshValue()
{
    SetLabel(GetBindingText().GetText());
}

void COrqMenuKeyBinding::UpdateFocused()
{
    CControlButton::UpdateFocused();
    RefreshValue();
}
