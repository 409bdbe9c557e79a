// CGameStageAudio: the stage prop that keeps the level's sounds, music,
// sound moods and interactive music loaded for as long as the stage lives.
// A node added through a member is duplicated: the lists hold the prop's
// own copies (the nodes read from a file are held as they are).
#pragma once

#include "foundation/base/ExactArray.h"
#include "game/GameStageProps.h"

#include <vector>

class CPlugInteractiveMusic;
class CPlugMusic;
class CPlugSound;
class CPlugSoundMood;

class CGameStageAudio : public CGameStageProps
{
    MW_DECLARE_CLASS(CGameStageAudio, 0x0303B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameStageProps, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Sounds = ClassId,
        Member_Musics,
        Member_Moods,
        Member_InteractiveMusics,
    };

    CGameStageAudio();
    ~CGameStageAudio() override;

    void Begin() override;
    void Start() override;
    void Stop() override;

    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // The four lists, each u32 n and n node references.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // A node already in its list changes nothing; otherwise a duplicate of
    // it is appended (nothing when it cannot be duplicated).
    void AddSound(CPlugSound* sound);
    void AddMusic(CPlugMusic* music);
    void AddMood(CPlugSoundMood* mood);
    void AddInteractiveMusic(CPlugInteractiveMusic* music);
    // The four lists become the nodes given (read from a file: held as they
    // are, one reference each); the old elements are let go afterwards.
    void ReplaceLists(const std::vector<CPlugSound*>& sounds, const std::vector<CPlugMusic*>& musics,
                      const std::vector<CPlugSoundMood*>& moods,
                      const std::vector<CPlugInteractiveMusic*>& interactiveMusics);

    // The first element with that identifier; null when none.
    CPlugSound* FindSound(const MwId& id) const;
    CPlugMusic* FindMusic(const MwId& id) const;
    CPlugSoundMood* FindMood(const MwId& id) const;
    CPlugInteractiveMusic* FindInteractiveMusic(const MwId& id) const;

    const CExactArray<CPlugSound*>& GetSounds() const { return m_Sounds; }
    const CExactArray<CPlugMusic*>& GetMusics() const { return m_Musics; }
    const CExactArray<CPlugSoundMood*>& GetMoods() const { return m_Moods; }
    const CExactArray<CPlugInteractiveMusic*>& GetInteractiveMusics() const { return m_InteractiveMusics; }

private:
    CExactArray<CPlugSound*> m_Sounds; // one reference each
    CExactArray<CPlugMusic*> m_Musics;
    CExactArray<CPlugSoundMood*> m_Moods;
    CExactArray<CPlugInteractiveMusic*> m_InteractiveMusics;
};
