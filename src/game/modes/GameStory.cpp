#include "game/modes/GameStory.h"

#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "game/GameNodLists.h"
#include "game/GameStageAudio.h"
#include "game/GameStageTriggers.h"
#include "script/MwCmdBlockMain.h"

#include <vector>

MW_REGISTER_CLASS(CGameStory, CGameStage)

namespace
{
// A node reference read for a slot of class T: a node of another class is
// let go (the slot stays empty) with a log line.
template <class T>
T* ReadStoryNod(CClassicArchive& ar, const char* slot)
{
    CMwNod* nod = nullptr;
    ar.ArchiveNodRef(nod);
    if (!nod || nod->IsKindOf(T::ClassId))
        return static_cast<T*>(nod);
    CSystemNodArchive::DropReadNod(ar, nod);
    LogLine.Clear();
    LogLine << "Story: a " << slot << " of another class is left empty"
            << "\r\n";
    LogFlush();
    return nullptr;
}

// u32 n (checked against the bytes left), then n references of class T.
template <class T>
std::vector<T*> ReadStoryNodList(CClassicArchive& ar, const char* slot)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    GameCheckCount(ar, count, 4);
    std::vector<T*> nods;
    nods.reserve(count);
    for (u32 i = 0; i < count; ++i)
        nods.push_back(ReadStoryNod<T>(ar, slot));
    return nods;
}
} // namespace

CGameStory::CGameStory() = default;

CGameStory::~CGameStory() = default;

u32 CGameStory::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != Chunk_Scripts && chunkId != Chunk_ScriptsAudio)
        return CGameStage::ArchiveChunk(ar, chunkId);
    // Read only: nothing is ever written in these layouts.
    if (ar.IsWriting())
        return 0;
    ReadOldScripts(ar);
    AddDefaultProps();
    if (chunkId == Chunk_ScriptsAudio)
        ReadOldAudio(ar);
    return 0;
}

void CGameStory::ReadOldScripts(CClassicArchive& ar)
{
    CMwCmdBlockMain* main = ReadStoryNod<CMwCmdBlockMain>(ar, "main script");
    const std::vector<CMwCmdBlockMain*> scripts = ReadStoryNodList<CMwCmdBlockMain>(ar, "script");
    SetMainScript(main);
    // The list resized to the count: a refused script leaves its slot empty.
    while (GetScriptCount() > 0)
        RemoveScript(GetScriptCount() - 1);
    for (CMwCmdBlockMain* script : scripts)
    {
        AddScript(script);
        if (script)
            script->SetThisNod(this);
    }
}

void CGameStory::ReadOldAudio(CClassicArchive& ar)
{
    // The lists are read whole before any is kept: a short read keeps none.
    const std::vector<CPlugSound*> sounds = ReadStoryNodList<CPlugSound>(ar, "sound");
    const std::vector<CPlugMusic*> musics = ReadStoryNodList<CPlugMusic>(ar, "music");
    const std::vector<CPlugSoundMood*> moods = ReadStoryNodList<CPlugSoundMood>(ar, "mood");
    const std::vector<CPlugInteractiveMusic*> interactive =
        ReadStoryNodList<CPlugInteractiveMusic>(ar, "interactive music");
    CGameStageProps* prop = FindProp(CGameStageAudio::ClassId);
    if (prop)
        static_cast<CGameStageAudio*>(prop)->ReplaceLists(sounds, musics, moods, interactive);
}

void CGameStory::AddDefaultProps()
{
    AddProp(CMwNodRef<CGameStageProps>(new CGameStageTriggers).Get());
    AddProp(CMwNodRef<CGameStageProps>(new CGameStageAudio).Get());
}
