// CPlugAudioFxReverb: the environmental (I3DL2) reverb effect, kind 7: the
// user mark and the fourteen values Room to Preset (the device's block is the
// twelve from Room to HfReference; Preset 30 "None" means those explicit
// values apply, 0 to 29 are the device's environment presets). A reverb that
// is not a user reverb follows its environment: the zone copies its own
// reverb's values into it, and the member interface cannot change them.
#pragma once

#include "audio/PlugAudioFx.h"

class CPlugAudioFxReverb : public CPlugAudioFx
{
    MW_DECLARE_CLASS(CPlugAudioFxReverb, 0x0905F000)
    MW_CHUNK_LIST(CPlugAudioFx, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsUserReverb = ClassId,
        Member_Room,
        Member_RoomHf,
        Member_RoomRolloffFactor,
        Member_DecayTime,
        Member_DecayHfRatio,
        Member_Reflections,
        Member_ReflectionsDelay,
        Member_Reverb,
        Member_ReverbDelay,
        Member_Diffusion,
        Member_Density,
        Member_HfReference,
        Member_Quality,
        Member_Preset,
    };

    enum : u32
    {
        Preset_None = 30,
        PresetCount = 31,
    };
    // The preset names, 0 to 30.
    static const char* const PresetNames[PresetCount];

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
    static_assert(sizeof(SValues) == 14 * sizeof(u32));

    CPlugAudioFxReverb() : CPlugAudioFx(Kind_Reverb) {}
    ~CPlugAudioFxReverb() override = default;

    // Room to Preset: ignored while not a user reverb; Quality and Preset
    // only when they change.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // The fourteen values in order (and, in the current chunk, the user mark).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    bool IsUserReverb() const { return m_IsUserReverb != 0; }
    void SetIsUserReverb(bool user) { m_IsUserReverb = user ? 1u : 0u; }

    const SValues& GetValues() const { return m_Values; }
    // Stores every value; the listeners are told.
    void SetValues(const SValues& values);
    // Copies the other reverb's fourteen values; the listeners are told.
    void CopyValuesFrom(const CPlugAudioFxReverb& other);
    // Store the value; the listeners are told when it changes.
    void SetPreset(u32 preset);
    u32 GetPreset() const { return m_Values.m_Preset; }
    void SetQuality(s32 quality);
    s32 GetQuality() const { return m_Values.m_Quality; }

    // Also the user mark; the listeners are told.
    void CopyParamsFrom(CPlugAudioFx* other) override;
    // The twelve values Room to HfReference.
    const void* GetParams() const override { return &m_Values; }
    u32 GetParamsSize() const override { return 12 * sizeof(u32); }

private:
    u32 m_IsUserReverb = 0;
    SValues m_Values;
};
