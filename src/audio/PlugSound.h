// CPlugSound: one sound resource: the sample it plays (from its sample file),
// whether and how it is placed in 3D, and its current position, velocity,
// orientation, volume and pitch. Its playing object (the audio runtime's)
// listens to it: every setter given the notify flag, and every set through
// the member interface, sends the change code of what changed (the codes
// below are numbers of their own, not member ids); the listener reads the
// new values from the sound.
//
// Primaries and instances: a sound made by AcquireInstance is an instance of
// its primary, sharing the primary's sample; each has its own properties and
// playing object. The primary holds one reference to each instance; a
// released instance goes to a free list (last in, first out) for reuse.
//
// The zone the sound plays in is kept as a plain node (no reference): the
// managed scene lies above the audio resources.
#pragma once

#include "audio/PlugAudio.h"
#include "audio/PlugFileSnd.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmVec3.h"

class CSoundSample;

class CPlugSound : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugSound, 0x0901A000)
    MW_CHUNK_LIST(CPlugAudio, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_Read}, {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_Read},
                  {ClassId + 7, MwChunk_Read}, {ClassId + 8, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_NativeSound = ClassId,
        Member_IsAudible,
        Member_IsMood,
        Member_Type3d,
        Member_CanHaveOcclusion,
        Member_CanHaveObstruction,
        Member_IsStreamed,
        Member_NeedPreload,
        Member_CleanProperties,
        Member_VolumeAttenuation,
        Member_Position,
        Member_Velocity,
        Member_Frequency,
        Member_Mode3d,
        Member_MinDistance,
        Member_MaxDistance,
        Member_Direction,
        Member_InsideConeAngle,
        Member_OutsideConeAngle,
        Member_ConeOutsideVolume,
        Member_CleanData,
        Member_SoundKind,
    };

    // Change codes sent to the listeners (no payload).
    enum : u32
    {
        Change_VolumeAttenuation = ClassId,
        Change_Position = ClassId + 0x1,
        Change_Velocity = ClassId + 0x2,
        Change_Frequency = ClassId + 0x3,
        Change_Mode3d = ClassId + 0x4,
        Change_Type3d = ClassId + 0x5,
        Change_MinDistance = ClassId + 0x6,
        Change_MaxDistance = ClassId + 0x7,
        Change_Direction = ClassId + 0x8,
        Change_InsideConeAngle = ClassId + 0x9,
        Change_OutsideConeAngle = ClassId + 0xA,
        Change_ConeOutsideVolume = ClassId + 0xB,
        Change_CleanProperties = ClassId + 0xC,
        Change_Zone = ClassId + 0xD,
    };

    enum EType3d : u32
    {
        EType3d_Standard2d = 0,
        EType3d_Hard3d = 1, // hardware 3D: mono samples only
        EType3d_Soft3d = 2,
        EType3d_Soft3dNoAttenuation = 3,
    };

    // Bits of the flag word (the others are kept as read).
    enum : u32
    {
        Flag_IsStreamed = 1u << 0,
        Flag_CanHaveOcclusion = 1u << 1,
        Flag_CanHaveObstruction = 1u << 2,
        Flag_NeedPreload = 1u << 3,
    };

    CPlugSound() = default;
    // Frees the sample data; an instance leaves its lists; a primary detaches
    // and releases its instances, then its sample file.
    ~CPlugSound() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The hook for a sound with a sample file; the sample at once when it
    // must stay preloaded.
    void OnLoaded() override;
    // CleanData unless NeedPreload is set.
    void ReleaseData() override;

    // ---- Sample ----
    // Only on a primary: holds the file (a reference) and, for a file, asks
    // the hook for a playing object.
    void SetSampleFile(CPlugFileSnd* file);
    CPlugFileSnd* GetSampleFile() const { return m_SampleFile.Get(); }
    // The primary's sample (loaded on first use); fills the primary's
    // Frequency from it while that is 0. None without sample file.
    CSoundSample* GetSampleData();
    // Seconds: the data bytes over the average bytes a second; 0 without
    // sample data.
    f32 GetDuration();
    // Keeps nothing.
    void SetDuration(f32 seconds);
    // Samples a second of the sample; 0 without sample data.
    u32 GetSampleRate();
    // The sample file's name; false, out untouched, without a sample file.
    bool GetSampleFileName(CFastString& out) const;
    // Volume, position, velocity back to zero and Frequency to the sample's
    // rate (kept without sample data), then Change_CleanProperties.
    void CleanProperties();
    // Frees the sample file's loaded sample; the next use loads it again.
    void CleanData();

    // ---- Properties ----
    void SetVolumeAttenuation(s32 hundredths, bool notify);
    s32 GetVolumeAttenuation() const { return m_VolumeAttenuation; }
    void SetPosition(const GmVec3& position, bool notify);
    const GmVec3& GetPosition() const { return m_Position; }
    void SetVelocity(const GmVec3& velocity, bool notify);
    const GmVec3& GetVelocity() const { return m_Velocity; }
    void SetFrequency(u32 hz, bool notify);
    u32 GetFrequency() const { return m_Frequency; }
    void SetMode3d(u32 mode, bool notify);
    u32 GetMode3d() const { return m_Mode3d; }
    void SetMinDistance(f32 distance, bool notify);
    f32 GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(f32 distance, bool notify);
    f32 GetMaxDistance() const { return m_MaxDistance; }
    void SetDirection(const GmVec3& direction, bool notify);
    const GmVec3& GetDirection() const { return m_Direction; }
    void SetInsideConeAngle(u32 degrees, bool notify);
    u32 GetInsideConeAngle() const { return m_InsideConeAngle; }
    void SetOutsideConeAngle(u32 degrees, bool notify);
    u32 GetOutsideConeAngle() const { return m_OutsideConeAngle; }
    void SetConeOutsideVolume(s32 hundredths, bool notify);
    s32 GetConeOutsideVolume() const { return m_ConeOutsideVolume; }

    // The same value: true, no notice. Hard3d only for a mono sample (else
    // logged, false, nothing changes); any other value is stored.
    bool SetType3d(u32 type);
    u32 GetType3d() const { return m_3dType; }

    // A new zone: the old one is the previous zone while Change_Zone is sent.
    void SetZone(CMwNod* zone);
    CMwNod* GetZone() const { return m_Zone; }
    CMwNod* GetPreviousZone() const { return m_PreviousZone; }

    u32 GetFlags() const { return m_Flags; }
    bool IsStreamed() const { return (m_Flags & Flag_IsStreamed) != 0; }
    bool NeedPreload() const { return (m_Flags & Flag_NeedPreload) != 0; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool IsAudible() const { return m_IsAudible != 0; }
    void SetIsAudible(bool audible) { m_IsAudible = audible ? 1u : 0u; }
    bool IsMood() const { return m_IsMood != 0; }
    void SetIsMood(bool mood) { m_IsMood = mood ? 1u : 0u; }
    u32 GetSoundKind() const { return m_SoundKind; }
    void SetSoundKind(u32 kind) { m_SoundKind = kind; }

    // The playing object stores itself here (no reference).
    CMwNod* GetNativeSound() const { return m_NativeSound; }
    void SetNativeSound(CMwNod* nod) { m_NativeSound = nod; }

    // ---- Instances ----
    // A free instance (the last released), or a new one with every default
    // sharing this sound's primary.
    CPlugSound* AcquireInstance();
    // Puts this instance on the free list once.
    void ReleaseInstance();
    CPlugSound* GetPrimary() const { return m_Primary; }
    u32 GetInstanceCount() const { return m_Instances ? m_Instances->GetCount() : 0; }
    CPlugSound* GetInstance(u32 index) const
    {
        return index < GetInstanceCount() ? (*m_Instances)[index] : nullptr;
    }
    u32 GetFreeInstanceCount() const { return m_FreeInstances ? m_FreeInstances->GetCount() : 0; }

private:
    using CSoundList = CFastBuffer<CPlugSound*>;

    u32 ArchiveType3d(CClassicArchive& ar);
    u32 SetVectorMember(CMwMemberPath* path, const void* value, const GmVec3& current,
                        void (CPlugSound::*setter)(const GmVec3&, bool));
    static void RemoveFromList(CSoundList* list, CPlugSound* sound);

    MwId m_Id;
    CMwNod* m_NativeSound = nullptr;
    u32 m_IsAudible = 1;
    u32 m_IsMood = 0;
    u32 m_Flags = 0;
    u32 m_3dType = EType3d_Standard2d;
    CMwNodRef<CPlugFileSnd> m_SampleFile;
    CSoundList* m_Instances = nullptr;     // shared with every instance
    CSoundList* m_FreeInstances = nullptr; // shared likewise; no references
    CPlugSound* m_Primary = nullptr;
    GmVec3 m_Position{0.0f, 0.0f, 0.0f};
    GmVec3 m_Velocity{0.0f, 0.0f, 0.0f};
    u32 m_InsideConeAngle = 360;
    u32 m_OutsideConeAngle = 360;
    GmVec3 m_Direction{0.0f, 0.0f, 1.0f};
    s32 m_ConeOutsideVolume = 0;
    f32 m_MinDistance = 1.0f;
    f32 m_MaxDistance = 100.0f;
    u32 m_Mode3d = 0;
    s32 m_VolumeAttenuation = 0;
    u32 m_Frequency = 0;
    CMwNod* m_Zone = nullptr;
    CMwNod* m_PreviousZone = nullptr;
    u32 m_SoundKind = 0;
};
