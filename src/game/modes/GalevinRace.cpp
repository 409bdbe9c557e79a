/*
 * Defines the race stage's archive chunks, its scripting members and how it watches its main
 * checkpoint. The main checkpoint is held as a dependency: SetMainCheckPoint registers with the
 * new one and removes itself from the old one, and the two dependency callbacks clear the pointer
 * when that checkpoint goes away. The old chunk is only ever read: it replaces the scripts, makes
 * the default props and refills the audio prop's lists.
 */
#include "game/modes/GalevinRace.h"

#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "game/GameStageAudio.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinChunkRead.h"
#include "script/MwCmdBlockMain.h"

MW_REGISTER_CLASS(CGalevinRace, CGameStage)

struct CGalevinRace::SMwMembers
{
    using C = CGalevinRace;
    // Exposed read-only and typed by the checkpoint class, so only a checkpoint is shown there.
    static inline CMwMemberInfoClass MainCheckPoint = MwMemberClass(
        Member_MainCheckPoint, "MainCheckPoint", MW_FIELD(C, m_MainCheckPoint), "Main Check Point",
        MwAccess_Read, MwToolFlags_Default, &CGalevinCheckPoint::s_MwClassInfo);
    static inline CMwMemberInfo LapCount =
        MwMemberValue(EMwType_Natural, Member_LapCount, "LapCount", MW_FIELD(C, m_LapCount), "Lap Count",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&MainCheckPoint, &LapCount};
};
MW_REGISTER_MEMBERS(CGalevinRace, CGalevinRace::SMwMembers::Table)

CGalevinRace::CGalevinRace() = default;

CGalevinRace::~CGalevinRace()
{
    // Clearing through the setter removes the stage from the checkpoint's dependants before the
    // stage dies.
    SetMainCheckPoint(nullptr);
}

void CGalevinRace::OnDependencyReleased(CMwNod* nod)
{
    if (nod != nullptr && nod == m_MainCheckPoint)
    {
        m_MainCheckPoint = nullptr;
        // The pointer is cleared before leaving the dependants, and the base stage is not told
        // about this node.
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CGameStage::OnDependencyReleased(nod);
}

void CGalevinRace::OnDependencyDestroyed(CMwNod* nod)
{
    // Only the pointer is cleared here, since the node is being destroyed; the base stage is still
    // told.
    if (nod != nullptr && nod == m_MainCheckPoint)
        m_MainCheckPoint = nullptr;
    CGameStage::OnDependencyDestroyed(nod);
}

void CGalevinRace::AddDefaultProps()
{
    AddProp(new CGameStageTriggers);
    AddProp(new CGameStageAudio);
}

void CGalevinRace::SetMainCheckPoint(CGalevinCheckPoint* checkPoint)
{
    if (checkPoint == m_MainCheckPoint)
        return;
    // The new checkpoint is registered before the old one is removed and collected, so passing the
    // same node twice never drops it; that case already returns above.
    if (checkPoint)
        checkPoint->DependantAdd(this);
    CGalevinCheckPoint* old = std::exchange(m_MainCheckPoint, checkPoint);
    if (old)
        old->DependantRemoveAndCollect(this);
}

CGalevinCheckPoint* CGalevinRace::FindFirstCheckPoint() const
{
    auto* triggers = static_cast<CGameStageTriggers*>(FindProp(CGameStageTriggers::ClassId));
    if (!triggers)
        return nullptr;
    for (u32 i = 0; i < triggers->GetTriggerCount(); ++i)
    {
        CGameTrigger* trigger = triggers->GetTrigger(i);
        // IsKindOf also accepts classes derived from the checkpoint; the first one in the trigger
        // list wins.
        if (trigger && trigger->IsKindOf(CGalevinCheckPoint::ClassId))
            return static_cast<CGalevinCheckPoint*>(trigger);
    }
    return nullptr;
}

u32 CGalevinRace::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_OldScriptsAndAudio:
        // When writing, this chunk does nothing and still returns 0.
        if (!ar.IsWriting()) // never written
            ReadOldScriptsAndAudio(ar);
        return 0;
    case Chunk_LapCount:
        ar.ArchiveNat32(&m_LapCount);
        return 0;
    default:
        return CGameStage::ArchiveChunk(ar, chunkId);
    }
}

// The scripts are taken once all of them are read; then the default props
// (a prop of a class already held is kept) and the audio prop's lists.
void CGalevinRace::ReadOldScriptsAndAudio(CClassicArchive& ar)
{
    CMwCmdBlockMain* main = GalevinReadNodOfClass<CMwCmdBlockMain>(ar, "MainScript");
    const std::vector<CMwCmdBlockMain*> scripts = GalevinReadNodList<CMwCmdBlockMain>(ar, "Script");
    SetMainScript(main);
    // Every script already held is removed, from the last to the first, only after all the new
    // ones are read; then each new one is bound to this stage.
    while (GetScriptCount() != 0)
        RemoveScript(GetScriptCount() - 1);
    for (CMwCmdBlockMain* script : scripts)
    {
        AddScript(script);
        script->SetThisNod(this);
    }
    AddDefaultProps();
    const std::vector<CPlugSound*> sounds = GalevinReadNodList<CPlugSound>(ar, "Sound");
    const std::vector<CPlugMusic*> musics = GalevinReadNodList<CPlugMusic>(ar, "Music");
    const std::vector<CPlugSoundMood*> moods = GalevinReadNodList<CPlugSoundMood>(ar, "Mood");
    const std::vector<CPlugInteractiveMusic*> interactive =
        GalevinReadNodList<CPlugInteractiveMusic>(ar, "InteractiveMusic");
    // Without an audio prop, the lists are still read, so the archive stays in step, but they are
    // not kept.
    if (auto* audio = static_cast<CGameStageAudio*>(FindProp(CGameStageAudio::ClassId)))
        audio->ReplaceLists(sounds, musics, moods, interactive);
    ar.ArchiveNat32(&m_LapCount);
}
