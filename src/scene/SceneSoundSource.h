// CSceneSoundSource: a scene object owning one managed-scene sound source. It
// plays its sound through the audio engine's port, looping in its zone while
// switched on, and sends the sound the position, velocity and direction of
// the mobil it is linked to whenever that mobil moved. A source loaded
// switched on stays off until it enters a scene, where it starts on its
// second update (with a hidden carrier mobil of its own when no mobil holds
// it). Its archive chunk carries the sound source's own chunk stream inline.
#pragma once

#include "scene/ScenePocEmitter.h"

class CHmsSoundSource;
class CPlugSound;

class CSceneSoundSource : public CScenePocEmitter
{
    MW_DECLARE_CLASS(CSceneSoundSource, 0x0A00E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CScenePoc, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Play = ClassId,
    };
    // Updates before a source entering a scene starts by itself.
    static constexpr u32 StartUpdates = 2;

    CSceneSoundSource();
    ~CSceneSoundSource() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Ends switched off; the archived on-state is kept for the entry.
    void OnLoaded() override;
    void OnAddedToScene() override;
    void GetBBox(GmBox& out) override;
    void SwitchOn() override;
    void SwitchOff() override;
    void Update() override;

    // Plays the sound once in the source's zone, switched on or not.
    void Play();
    CPlugSound* GetSound() const;
    void SetSound(CPlugSound* sound);
    // While switched on: the sound's velocity.
    void SetSoundVelocity(const GmVec3& velocity);

    CHmsSoundSource* GetSoundSource() const;
    u32 GetStartCountdown() const { return m_StartCountdown; }

private:
    // The sound at the source's place; looping or played once.
    void PlayAtSource(bool looping);

    u32 m_LastUpdateTick = 0;
    u32 m_StartCountdown = 0;
};
