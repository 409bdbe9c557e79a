#include "anim/MotionPlay.h"

#include "anim/FuncKeys.h"
#include "anim/MotionCmdBase.h"

MW_REGISTER_ABSTRACT(CMotionPlay, CMotionTrack)

struct CMotionPlay::SMwMembers
{
    using C = CMotionPlay;
    static inline CMwMemberInfo LastPlayedKey =
        MwMemberValue(EMwType_Natural, MemberLastPlayedKey, "LastPlayedKey", MW_FIELD(C, m_LastPlayedKey),
                      "Last Played key", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&LastPlayedKey};
};
MW_REGISTER_MEMBERS(CMotionPlay, CMotionPlay::SMwMembers::Table)

CMotionPlay::CMotionPlay()
{
    AddFastCall(this, &CMotionPlay::RunTrigger, TriggerScheme);
}

bool CMotionPlay::GetDuration(f32& seconds)
{
    const CFuncKeys* keys = GetKeys();
    if (!keys || keys->GetKeyCount() == 0)
        return false;
    seconds = keys->GetXs()[keys->GetKeyCount() - 1];
    return true;
}

CFuncKeys* CMotionPlay::GetKeys() const
{
    return nullptr;
}

void CMotionPlay::RunTrigger()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    if (!clock)
        return;
    PlayPassedKeys(clock->GetNormedValue(), clock->GetLoopCount(), clock->IsOnce());
}

void CMotionPlay::PlayPassedKeys(f32 normedValue, u32 loopCount, bool once)
{
    CMwNodRef<CFuncKeys> keys = GetKeys();
    if (!keys || keys->GetKeyCount() == 0)
        return;
    // A key's command may take the track out of its player: keep it alive
    // until the run ends.
    CMwNodRef<CMotionPlay> self = this;
    if (loopCount > 0)
    {
        // The rest of the loop that ended, then once more the whole loop
        // for any number of loops skipped.
        if (!PlayRange(keys.Get(), m_LastPlayedKey + 1, NoKey))
            return;
        if (once)
        {
            // The end of the only loop: a next one starts from no key.
            m_LastPlayedKey = NoKey;
            return;
        }
        if (loopCount > 1 && !PlayRange(keys.Get(), 0, NoKey))
            return;
        m_LastPlayedKey = NoKey;
    }
    u32 key = m_LastPlayedKey;
    keys->FindKey(normedValue, key);
    if (key == NoKey)
        return;
    if (m_LastPlayedKey != NoKey && key < m_LastPlayedKey)
    {
        // Back within the loop: nothing to play, keys after it play again.
        m_LastPlayedKey = key;
        return;
    }
    const u32 first = m_LastPlayedKey + 1;
    m_LastPlayedKey = key;
    PlayRange(keys.Get(), first, key);
}

bool CMotionPlay::PlayRange(CFuncKeys* keys, u32 first, u32 last)
{
    for (u32 i = first; i <= last && i < keys->GetKeyCount(); ++i)
    {
        PlayKey(i);
        if (GetKeys() != keys)
            return false;
    }
    return true;
}
