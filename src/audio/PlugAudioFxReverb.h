// CPlugAudioFxReverb: the environmental (I3DL2) reverb effect, kind 7. Least
// form until the audio runtime completes it: the user mark and the fourteen
// values Room to Preset, with the copy a zone pushes into the reverbs of the
// sounds played in it. A reverb that is not a user reverb follows its
// environment: the zone copies its own reverb's values into it.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxReverb : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxReverb, 0x0905F000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Preset_None = 30,
    };

    // The fourteen values, Room to Preset.
    struct SValues
    {
        s32 m_Room = -1000;
        s32 m_RoomHf = 0;
        f32 m_RoomRolloffFactor = 0.0f;
        f32 m_DecayTime = 1.49f;
        f32 m_DecayHfRatio = 0.83f;
        s32 m_Reflections = -2602;
        f32 m_ReflectionsDelay = 0.007f;
        s32 m_Reverb = 200;
        f32 m_ReverbDelay = 0.011f;
        f32 m_Diffusion = 100.0f;
        f32 m_Density = 100.0f;
        f32 m_HfReference = 5000.0f;
        s32 m_Quality = 2;
        u32 m_Preset = Preset_None;

        bool operator==(const SValues&) const = default;
    };

    CPlugAudioFxReverb() : CPlugAudioFx(Kind_Reverb) {}
    ~CPlugAudioFxReverb() override = default;

    // The fourteen values in order (and, in the current chunk, the user mark).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    bool IsUserReverb() const { return m_IsUserReverb != 0; }
    void SetIsUserReverb(bool user) { m_IsUserReverb = user ? 1u : 0u; }

    const SValues& GetValues() const { return m_Values; }
    // Stores every value; the listeners are told.
    void SetValues(const SValues& values);
    // Copies the other reverb's fourteen values; the listeners are told.
    void CopyValues(const CPlugAudioFxReverb& other);
    // Stores the preset; the listeners are told when it changes.
    void SetPreset(u32 preset);
    u32 GetPreset() const { return m_Values.m_Preset; }

protected:
    // Also the user mark.
    void CopyParamsFrom(const CPlugAudioFx& other) override;

private:
    u32 m_IsUserReverb = 0;
    SValues m_Values;
};
