// CSceneToyVehicleDunestrel: the arcade car: a wheeled vehicle with a timed
// turbo started by driving over turbo ground (kind 7) and four named sounds
// ("Engine", "Horn", "Turbo", "Shock") whose engine pitch follows the rpm.
// The playing sounds are instances of the slots' sounds taken from the
// audio port, rebuilt on every change of the slots (none without a port).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "scene/toys/SceneToyVehicle.h"

class CPlugSound;

class CSceneToyVehicleDunestrel : public CSceneToyVehicle
{
    MW_DECLARE_CLASS(CSceneToyVehicleDunestrel, 0x0A103000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToyVehicle, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_Read},
                  {ClassId + 4, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_TurboDuration = ClassId,
        Member_IsTurbo,
        Member_CurTurboBoost,
        Member_Sounds,
        Member_Horn,
        Member_SoundEngineMinFreq,
        Member_SoundEngineMaxFreq,
        Member_SoundEngineTurboFreq,
    };
    enum : u32
    {
        Sound_Engine = 0,
        Sound_Horn,
        Sound_Turbo,
        Sound_Shock,
        SoundCount,
    };
    static constexpr u32 GroundTurbo = 7;
    static const char* const SoundNames[SoundCount];

    CSceneToyVehicleDunestrel();
    ~CSceneToyVehicleDunestrel() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ResetVehicle() override;
    void OnBeforeForces() override;
    void UpdateEngineSound() override;
    f32 GetFakeEnginePower() override;

    void Horn();
    // The turbo frequency, else min + trunc(sin(r pi / 2) x (max - min)) with
    // r = CurRPM / MaxRPM at most 1 (0 when MaxRPM is not positive).
    u32 GetEngineFrequency() const;
    // Sets a slot (a sound or none; another class is refused: false) and
    // rebuilds the playing sounds.
    bool SetSound(u32 slot, CMwNod* sound);
    CPlugSound* GetSound(u32 slot) const { return m_DataSounds[slot].Get(); }
    // The playing instance of a slot; null when none.
    CPlugSound* GetPlayingSound(u32 slot) const;
    void RebuildSounds();
    u32 GetTurboEndTime() const { return m_TurboEndTime; }

    u32 m_IsTurbo = 0;
    u32 m_TurboEndTime = 0;
    f32 m_CurTurboBoost = 0.f;
    u32 m_TurboDuration = 1000;
    u32 m_SoundEngineMinFreq = 6000;
    u32 m_SoundEngineMaxFreq = 36000;
    u32 m_SoundEngineTurboFreq = 50000;

private:
    void ReleasePlaying();
    void Restart(u32 slot);

    CFastBuffer<CMwNodRef<CPlugSound>> m_DataSounds;
    CFastBuffer<CMwNodRef<CPlugSound>> m_PlayingSounds; // instances, each let go by ReleaseInstance
};
