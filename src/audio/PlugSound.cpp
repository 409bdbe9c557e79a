/*
 * Implements a sound resource: a sample file read on demand, playback and 3D properties, flag bits
 * and a pool of instances. The sound that first hands out an instance becomes the primary and
 * creates two lists shared with all its instances: one of every instance, each holding one
 * reference, and one of those released for reuse. Instances keep a pointer to the primary and read
 * sample data through it. Setters store a value and, when asked, notify listeners with a change
 * code, and member-path writes reach those setters with notification on.
 */
#include "audio/PlugSound.h"

#include "audio/SoundSample.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CPlugSound, CPlugAudio)

namespace
{
constexpr u32 Read = MwAccess_Read;
// ReadNoticed members may also be written through VirtualSet, which goes through the setter so
// listeners hear the change; ByNod members have no field and are read and written only through
// VirtualGet and VirtualSet, as bits of m_Flags.
constexpr u32 ReadNoticed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

const char* const s_Type3dNames[] = {"Standard2d", "Hard3d", "Soft3d", "Soft3dNoAttenuation"};
const char* const s_Mode3dNames[] = {"World", "HeadRelative", "Disabled"};
const char* const s_SoundKindNames[] = {"Point", "Directional"};

// Clears the shared log line first so earlier text isn't repeated, then ends the message with CRLF
// and flushes.
void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}
} // namespace

struct CPlugSound::SMwMembers
{
    using C = CPlugSound;
    static inline CMwMemberInfoClass NativeSound =
        MwMemberClass(Member_NativeSound, "NativeSound", MW_FIELD(C, m_NativeSound), "Native Sound",
                      MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                          MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo IsAudible = MwMemberValue(EMwType_Bool, Member_IsAudible, "IsAudible",
                                                          MW_FIELD(C, m_IsAudible), "Is Audible", Read);
    static inline CMwMemberInfo IsMood =
        MwMemberValue(EMwType_Bool, Member_IsMood, "IsMood", MW_FIELD(C, m_IsMood), "Is Mood", Read);
    static inline CMwMemberInfoEnum Type3d =
        MwMemberEnum(Member_Type3d, "Type3d", MW_FIELD(C, m_3dType), "3d Type", ReadNoticed,
                     MwToolFlags_Default, "", s_Type3dNames);
    // The four MW_NO_FIELD members map to bits of m_Flags through FlagOfMember.
    static inline CMwMemberInfo CanHaveOcclusion = MwMemberValue(
        EMwType_Bool, Member_CanHaveOcclusion, "CanHaveOcclusion", MW_NO_FIELD, "Can Have Occlusion", ByNod);
    static inline CMwMemberInfo CanHaveObstruction =
        MwMemberValue(EMwType_Bool, Member_CanHaveObstruction, "CanHaveObstruction", MW_NO_FIELD,
                      "Can Have Obstruction", ByNod);
    static inline CMwMemberInfo IsStreamed =
        MwMemberValue(EMwType_Bool, Member_IsStreamed, "IsStreamed", MW_NO_FIELD, "Is Streamed", ByNod);
    static inline CMwMemberInfo NeedPreload =
        MwMemberValue(EMwType_Bool, Member_NeedPreload, "NeedPreload", MW_NO_FIELD, "Need Preload", ByNod);
    static inline CMwMemberInfoAction CleanProperties =
        MwMemberAction(Member_CleanProperties, "CleanProperties", MW_ACTION(C, CleanProperties),
                       "Clean Properties", MwAccess_Write);
    static inline CMwMemberInfoIntegerRange VolumeAttenuation =
        MwMemberIntegerRange(Member_VolumeAttenuation, "VolumeAttenuation", MW_FIELD(C, m_VolumeAttenuation),
                             "Volume Attenuation", ReadNoticed, MwToolFlags_Default, -10000, 0);
    static inline CMwMemberInfoVec3 Position =
        MwMemberVec3(Member_Position, "Position", MW_FIELD(C, m_Position), "Position", ReadNoticed);
    static inline CMwMemberInfoVec3 Velocity =
        MwMemberVec3(Member_Velocity, "Velocity", MW_FIELD(C, m_Velocity), "Velocity", ReadNoticed);
    static inline CMwMemberInfoNaturalRange Frequency =
        MwMemberNaturalRange(Member_Frequency, "Frequency", MW_FIELD(C, m_Frequency), "Frequency",
                             ReadNoticed, MwToolFlags_Default, 100, 100000);
    static inline CMwMemberInfoEnum Mode3d =
        MwMemberEnum(Member_Mode3d, "Mode3d", MW_FIELD(C, m_Mode3d), "Mode 3d", ReadNoticed,
                     MwToolFlags_Default, "", s_Mode3dNames);
    static inline CMwMemberInfo MinDistance =
        MwMemberValue(EMwType_Real, Member_MinDistance, "MinDistance", MW_FIELD(C, m_MinDistance),
                      "Min Distance", ReadNoticed);
    static inline CMwMemberInfo MaxDistance =
        MwMemberValue(EMwType_Real, Member_MaxDistance, "MaxDistance", MW_FIELD(C, m_MaxDistance),
                      "Max Distance", ReadNoticed);
    static inline CMwMemberInfoVec3 Direction =
        MwMemberVec3(Member_Direction, "Direction", MW_FIELD(C, m_Direction), "Direction", ReadNoticed);
    static inline CMwMemberInfoNaturalRange InsideConeAngle =
        MwMemberNaturalRange(Member_InsideConeAngle, "InsideConeAngle", MW_FIELD(C, m_InsideConeAngle),
                             "Inside Cone Angle", ReadNoticed, MwToolFlags_Default, 0, 360);
    static inline CMwMemberInfoNaturalRange OutsideConeAngle =
        MwMemberNaturalRange(Member_OutsideConeAngle, "OutsideConeAngle", MW_FIELD(C, m_OutsideConeAngle),
                             "Outside Cone Angle", ReadNoticed, MwToolFlags_Default, 0, 360);
    static inline CMwMemberInfoIntegerRange ConeOutsideVolume =
        MwMemberIntegerRange(Member_ConeOutsideVolume, "ConeOutsideVolume", MW_FIELD(C, m_ConeOutsideVolume),
                             "Cone Outside Volume", ReadNoticed, MwToolFlags_Default, -10000, 0);
    static inline CMwMemberInfoAction CleanData =
        MwMemberAction(Member_CleanData, "CleanData", MW_ACTION(C, CleanData), "Clean Data", MwAccess_Write);
    static inline CMwMemberInfoEnum SoundKind =
        MwMemberEnum(Member_SoundKind, "SoundKind", MW_FIELD(C, m_SoundKind), "Sound Kind",
                     MwAccess_Read | MwAccess_Write, MwToolFlags_Default, "", s_SoundKindNames);

    static inline CMwMemberInfo* const Table[] = {
        &NativeSound,        &IsAudible,  &IsMood,          &Type3d,           &CanHaveOcclusion,
        &CanHaveObstruction, &IsStreamed, &NeedPreload,     &CleanProperties,  &VolumeAttenuation,
        &Position,           &Velocity,   &Frequency,       &Mode3d,           &MinDistance,
        &MaxDistance,        &Direction,  &InsideConeAngle, &OutsideConeAngle, &ConeOutsideVolume,
        &CleanData,          &SoundKind};
};
MW_REGISTER_MEMBERS(CPlugSound, CPlugSound::SMwMembers::Table)

// ---------------------------------------------------------------------------
// Life

CPlugSound::~CPlugSound()
{
    // Sample data is freed first, whatever role the sound has in an instance pool.
    CleanData();
    // An instance only takes itself out of the primary's shared lists; the lists stay with the
    // primary.
    if (m_Primary)
    {
        RemoveFromList(m_Instances, this);
        RemoveFromList(m_FreeInstances, this);
        m_Primary = nullptr;
        m_Instances = nullptr;
        m_FreeInstances = nullptr;
    }
    else if (m_Instances)
    {
        // A primary with instances detaches itself from the lists, then clears every instance's
        // links, so that as each instance is destroyed its destructor takes neither branch and
        // doesn't touch the lists being torn down.
        CSoundList* instances = m_Instances;
        CSoundList* freeInstances = m_FreeInstances;
        m_Instances = nullptr;
        m_FreeInstances = nullptr;
        for (CPlugSound* instance : *instances)
        {
            instance->m_Primary = nullptr;
            instance->m_Instances = nullptr;
            instance->m_FreeInstances = nullptr;
        }
        // Each reference is taken off the list before a temporary adopts and releases it, working
        // from the last entry back.
        while (instances->GetCount() > 0)
        {
            CPlugSound* instance = (*instances)[instances->GetCount() - 1];
            instances->RemoveLast();
            (void)CMwNodRef<CPlugSound>::Adopt(instance);
        }
        delete instances;
        // The free list only repeats entries of the instance list and holds no reference of its
        // own, so deleting it releases nothing.
        delete freeInstances;
    }
    m_SampleFile.Reset();
}

// Removes the first match by moving the last entry into its slot, so order is not kept: removing A
// from [A, B, C] leaves [C, B]. A null list or an absent sound leaves things unchanged.
void CPlugSound::RemoveFromList(CSoundList* list, CPlugSound* sound)
{
    if (!list)
        return;
    for (u32 i = 0; i < list->GetCount(); ++i)
    {
        if ((*list)[i] != sound)
            continue;
        (*list)[i] = (*list)[list->GetCount() - 1];
        list->RemoveLast();
        return;
    }
}

CPlugSound* CPlugSound::AcquireInstance()
{
    // The lists are made on the first call; a sound that already shares an instance list reuses
    // it.
    if (!m_Instances)
    {
        m_Instances = new CSoundList;
        m_FreeInstances = new CSoundList;
    }
    if (m_FreeInstances->GetCount() > 0)
    {
        // Reuses the most recently released instance; it stays in the instance list, which still
        // holds its reference.
        CPlugSound* instance = (*m_FreeInstances)[m_FreeInstances->GetCount() - 1];
        m_FreeInstances->RemoveLast();
        return instance;
    }
    CMwNodRef<CPlugSound> made(new CPlugSound);
    made->m_Instances = m_Instances;
    made->m_FreeInstances = m_FreeInstances;
    // An instance made from an instance points at that instance's primary, so every instance reads
    // the sample file of the same sound.
    made->m_Primary = m_Primary ? m_Primary : this;
    CPlugSound* instance = made.Get();
    // Detach hands the one reference to the instance list; the caller gets a pointer without a
    // reference of its own.
    m_Instances->Add(made.Detach());
    // The hook runs only for a new instance, not for a reused one.
    instance->CallAudioObjectHook();
    return instance;
}

void CPlugSound::ReleaseInstance()
{
    // A primary is never free for reuse.
    if (!m_Primary || !m_FreeInstances)
        return;
    // A sound outside any pool is ignored too, and releasing the same instance again doesn't list
    // it twice; it stays in the instance list with its reference.
    for (CPlugSound* listed : *m_FreeInstances)
        if (listed == this)
            return;
    m_FreeInstances->Add(this);
}

void CPlugSound::OnLoaded()
{
    CPlugAudio::OnLoaded();
    // The hook runs after loading only when a sample file was read; preloaded sounds read their
    // sample data at once.
    if (m_SampleFile)
        CallAudioObjectHook();
    if (NeedPreload())
        (void)GetSampleData();
}

void CPlugSound::ReleaseData()
{
    // Preloaded sounds keep their data.
    if (!NeedPreload())
        CleanData();
}

// ---------------------------------------------------------------------------
// Sample

void CPlugSound::SetSampleFile(CPlugFileSnd* file)
{
    // Instances ignore this because they read the primary's file; setting the held file again does
    // nothing, and clearing it with null runs no hook.
    if (m_Primary || file == m_SampleFile.Get())
        return;
    m_SampleFile = file;
    if (file)
        CallAudioObjectHook();
}

CSoundSample* CPlugSound::GetSampleData()
{
    // Reads the primary's file. The primary's frequency is filled from the format's sample rate
    // only while it is 0, so a frequency already set stays: a frequency of 0 and a 22050 Hz file
    // give 22050.
    CPlugSound* primary = m_Primary ? m_Primary : this;
    if (!primary->m_SampleFile)
        return nullptr;
    CSoundSample* sample = primary->m_SampleFile->GetData();
    if (sample && primary->m_Frequency == 0 && sample->GetFormat())
        primary->m_Frequency = sample->GetFormat()->m_SamplesPerSec;
    return sample;
}

u32 CPlugSound::GetSampleRate()
{
    CSoundSample* sample = GetSampleData();
    return sample && sample->GetFormat() ? sample->GetFormat()->m_SamplesPerSec : 0;
}

f32 CPlugSound::GetDuration()
{
    CSoundSample* sample = GetSampleData();
    const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
    if (!format || format->m_AvgBytesPerSec == 0)
        return 0.0f;
    // Duration is buffer bytes over average bytes per second: 441000 bytes at 88200 bytes/s give
    // 5.0 s. No format, or a zero byte rate, gives 0.
    return static_cast<f32>(sample->GetDescription().m_BufferBytes) /
           static_cast<f32>(format->m_AvgBytesPerSec);
}

void CPlugSound::SetDuration(f32) {}

bool CPlugSound::GetSampleFileName(CFastString& out) const
{
    if (!m_SampleFile)
        return false;
    m_SampleFile->GetFileName(out);
    return true;
}

// Resets volume, position and velocity, and sets the frequency back to the sample rate, which may
// read sample data; direction, distances and cone stay. Listeners get one Change_CleanProperties.
void CPlugSound::CleanProperties()
{
    m_VolumeAttenuation = 0;
    m_Position = GmVec3{0.0f, 0.0f, 0.0f};
    m_Velocity = GmVec3{0.0f, 0.0f, 0.0f};
    // Without sample data the frequency stays as it is.
    if (const u32 rate = GetSampleRate())
        m_Frequency = rate;
    NotifyListeners(Change_CleanProperties, nullptr);
}

void CPlugSound::CleanData()
{
    // Frees loaded data only when the file has an open sample; the file itself stays held.
    if (m_SampleFile && m_SampleFile->GetOpenSample())
        m_SampleFile->FreeLoadedData();
}

// ---------------------------------------------------------------------------
// Properties

void CPlugSound::SetVolumeAttenuation(s32 hundredths, bool notify)
{
    // These setters check no range; the member table's bounds are not enforced here. With notify
    // false the value changes silently, and listeners don't get its change code.
    m_VolumeAttenuation = hundredths;
    if (notify)
        NotifyListeners(Change_VolumeAttenuation, nullptr);
}

void CPlugSound::SetPosition(const GmVec3& position, bool notify)
{
    m_Position = position;
    if (notify)
        NotifyListeners(Change_Position, nullptr);
}

void CPlugSound::SetVelocity(const GmVec3& velocity, bool notify)
{
    m_Velocity = velocity;
    if (notify)
        NotifyListeners(Change_Velocity, nullptr);
}

void CPlugSound::SetFrequency(u32 hz, bool notify)
{
    m_Frequency = hz;
    if (notify)
        NotifyListeners(Change_Frequency, nullptr);
}

void CPlugSound::SetMode3d(u32 mode, bool notify)
{
    m_Mode3d = mode;
    if (notify)
        NotifyListeners(Change_Mode3d, nullptr);
}

void CPlugSound::SetMinDistance(f32 distance, bool notify)
{
    m_MinDistance = distance;
    if (notify)
        NotifyListeners(Change_MinDistance, nullptr);
}

void CPlugSound::SetMaxDistance(f32 distance, bool notify)
{
    m_MaxDistance = distance;
    if (notify)
        NotifyListeners(Change_MaxDistance, nullptr);
}

void CPlugSound::SetDirection(const GmVec3& direction, bool notify)
{
    m_Direction = direction;
    if (notify)
        NotifyListeners(Change_Direction, nullptr);
}

void CPlugSound::SetInsideConeAngle(u32 degrees, bool notify)
{
    m_InsideConeAngle = degrees;
    if (notify)
        NotifyListeners(Change_InsideConeAngle, nullptr);
}

void CPlugSound::SetOutsideConeAngle(u32 degrees, bool notify)
{
    m_OutsideConeAngle = degrees;
    if (notify)
        NotifyListeners(Change_OutsideConeAngle, nullptr);
}

void CPlugSound::SetConeOutsideVolume(s32 hundredths, bool notify)
{
    m_ConeOutsideVolume = hundredths;
    if (notify)
        NotifyListeners(Change_ConeOutsideVolume, nullptr);
}

bool CPlugSound::SetType3d(u32 type)
{
    // An unchanged type returns true without notifying.
    if (type == m_3dType)
        return true;
    // Hardware 3D needs mono sample data, which may be read here. Without a format, or with more
    // than one channel, the type stays, one line is logged and false is returned.
    if (type == EType3d_Hard3d)
    {
        CSoundSample* sample = GetSampleData();
        const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
        if (!format || format->m_Channels != 1)
        {
            LogText("Cannot set hardware 3D sound => stereo sound.");
            return false;
        }
    }
    // Every other type is taken without a check.
    m_3dType = type;
    NotifyListeners(Change_Type3d, nullptr);
    return true;
}

void CPlugSound::SetZone(CMwNod* zone)
{
    if (zone == m_Zone)
        return;
    // Listeners can read the previous zone only during the notification; it is cleared right
    // after.
    m_PreviousZone = m_Zone;
    m_Zone = zone;
    NotifyListeners(Change_Zone, nullptr);
    m_PreviousZone = nullptr;
}

// ---------------------------------------------------------------------------
// Member interface

namespace
{
// The flag bit of a flag member, 0 for another member.
u32 FlagOfMember(u32 memberId)
{
    switch (memberId)
    {
    case CPlugSound::Member_IsStreamed:
        return CPlugSound::Flag_IsStreamed;
    case CPlugSound::Member_CanHaveOcclusion:
        return CPlugSound::Flag_CanHaveOcclusion;
    case CPlugSound::Member_CanHaveObstruction:
        return CPlugSound::Flag_CanHaveObstruction;
    case CPlugSound::Member_NeedPreload:
        return CPlugSound::Flag_NeedPreload;
    default:
        return 0;
    }
}
} // namespace

u32 CPlugSound::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    const u32 flag = member ? FlagOfMember(member->m_MemberId) : 0;
    if (!flag)
        return CPlugAudio::VirtualGet(path, out);
    path->Pop(nullptr);
    // A flag has no sub-members, so any path left after it is not found.
    if (path->HasCurrent())
        return MwParam_NotFound;
    // Flag members have no field, so the value, 0 or 1, goes out through a thread-local u32 whose
    // address the caller gets. That address stays valid only until the next flag read on the same
    // thread.
    static thread_local u32 s_Value;
    s_Value = (m_Flags & flag) ? 1u : 0u;
    if (out)
        out->m_Value = &s_Value;
    return MwParam_Ok;
}

u32 CPlugSound::SetVectorMember(CMwMemberPath* path, const void* value, const GmVec3& current,
                                void (CPlugSound::*setter)(const GmVec3&, bool))
{
    // Starts from the current vector so a one-component write keeps the other two; the caller has
    // already checked that value is not null.
    GmVec3 vector = current;
    if (path->HasCurrent())
    {
        // One component: the others keep their values.
        u32 component = 0;
        // The index picks x, y or z (0..2); a larger index, or a path left after it, is not found.
        // Example: Position (1, 2, 3) with index 1 and value 5 becomes (1, 5, 3).
        if (path->PopIndex(&component) != MwParam_Ok || component > 2 || path->HasCurrent())
            return MwParam_NotFound;
        f32* components[] = {&vector.x, &vector.y, &vector.z};
        *components[component] = *static_cast<const f32*>(value);
    }
    else
    {
        vector = *static_cast<const GmVec3*>(value);
    }
    (this->*setter)(vector, true);
    return MwParam_Ok;
}

u32 CPlugSound::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlugAudio::VirtualSet(path, value);
    const u32 memberId = member->m_MemberId;
    // Ids outside Member_NativeSound..Member_ConeOutsideVolume, and a path with no current member,
    // are left to CPlugAudio.
    if (memberId < Member_NativeSound || memberId > Member_ConeOutsideVolume)
        return CPlugAudio::VirtualSet(path, value);
    path->Pop(nullptr);
    if (memberId == Member_NativeSound)
    {
        // Writes into the native sound go on through the path; replacing the object itself is
        // refused with a log line, and the call answers Ok.
        if (path->HasCurrent())
            return m_NativeSound ? m_NativeSound->ParamSet(path, value) : MwParam_NullOrRange;
        LogText("Forbidden operation : Tried to set native sound in CPlugSound");
        return MwParam_Ok;
    }
    const bool isVector =
        memberId == Member_Position || memberId == Member_Velocity || memberId == Member_Direction;
    // Only the three vectors take a component index after the member.
    if (!isVector && path->HasCurrent())
        return MwParam_NotFound;
    if (!value)
        return MwParam_NullOrRange;
    if (const u32 flag = FlagOfMember(memberId))
    {
        // Any nonzero u32 sets the bit; zero clears it.
        SetFlag(flag, *static_cast<const u32*>(value) != 0);
        return MwParam_Ok;
    }
    // The value is read both as a u32 and, copied bitwise, as an f32; each case uses the form
    // matching its member, and the distances use the f32 one.
    const u32 word = *static_cast<const u32*>(value);
    f32 real = 0.0f;
    std::memcpy(&real, value, sizeof(real));
    switch (memberId)
    {
    case Member_Type3d:
        SetType3d(word);
        return MwParam_Ok;
    case Member_VolumeAttenuation:
        SetVolumeAttenuation(static_cast<s32>(word), true);
        return MwParam_Ok;
    case Member_Position:
        return SetVectorMember(path, value, m_Position, &CPlugSound::SetPosition);
    case Member_Velocity:
        return SetVectorMember(path, value, m_Velocity, &CPlugSound::SetVelocity);
    case Member_Direction:
        return SetVectorMember(path, value, m_Direction, &CPlugSound::SetDirection);
    case Member_Frequency:
        SetFrequency(word, true);
        return MwParam_Ok;
    case Member_Mode3d:
        SetMode3d(word, true);
        return MwParam_Ok;
    case Member_MinDistance:
        SetMinDistance(real, true);
        return MwParam_Ok;
    case Member_MaxDistance:
        SetMaxDistance(real, true);
        return MwParam_Ok;
    case Member_InsideConeAngle:
        SetInsideConeAngle(word, true);
        return MwParam_Ok;
    case Member_OutsideConeAngle:
        SetOutsideConeAngle(word, true);
        return MwParam_Ok;
    case Member_ConeOutsideVolume:
        SetConeOutsideVolume(static_cast<s32>(word), true);
        return MwParam_Ok;
    // Ids in the range with no case here are not found.
    default:
        return MwParam_NotFound;
    }
}

u32 CPlugSound::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Add and sub only go on into the native sound; the path must continue past it and the object
    // must exist.
    if (!member || member->m_MemberId != Member_NativeSound)
        return CPlugAudio::VirtualAdd(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent() || !m_NativeSound)
        return MwParam_NotFound;
    return m_NativeSound->ParamAdd(path, value);
}

u32 CPlugSound::VirtualSub(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_NativeSound)
        return CPlugAudio::VirtualSub(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent() || !m_NativeSound)
        return MwParam_NotFound;
    return m_NativeSound->ParamSub(path, value);
}

// ---------------------------------------------------------------------------
// Archive

u32 CPlugSound::ArchiveType3d(CClassicArchive& ar)
{
    // A stored type past Soft3dNoAttenuation becomes Standard2d, on read and after write alike.
    ar.ArchiveNat32(&m_3dType);
    if (m_3dType > EType3d_Soft3dNoAttenuation)
        m_3dType = EType3d_Standard2d;
    return 0;
}

u32 CPlugSound::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // On read, the node found replaces the held file; on write, the held file is stored.
        CMwNod* nod = m_SampleFile.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugFileSnd::ClassId);
        if (!ar.IsWriting())
            m_SampleFile = static_cast<CPlugFileSnd*>(nod);
        return 0;
    }
    case ClassId + 0x1:
        // Chunk +1 carries no data.
        return 0;
    case ClassId + 0x2:
        m_Id.Archive(ar);
        return 0;
    case ClassId + 0x3:
        ar.ArchiveReal(&m_MinDistance);
        ar.ArchiveReal(&m_MaxDistance);
        ar.ArchiveNat32(&m_InsideConeAngle);
        ar.ArchiveNat32(&m_OutsideConeAngle);
        ar.ArchiveInt32(&m_ConeOutsideVolume);
        return 0;
    case ClassId + 0x4:
    case ClassId + 0x5:
    case ClassId + 0x6:
    {
        // Chunks +4 to +6 grow by one field each: +4 holds type and streamed, +5 adds the volume
        // attenuation, and +6 adds the sound kind.
        ArchiveType3d(ar);
        // Streamed is a bit of m_Flags, so it travels through a u32 holding 0 or 1.
        u32 streamed = IsStreamed() ? 1u : 0u;
        ar.ArchiveBool(&streamed);
        SetFlag(Flag_IsStreamed, streamed != 0);
        if (chunkId >= ClassId + 0x5)
            ar.ArchiveInt32(&m_VolumeAttenuation);
        if (chunkId == ClassId + 0x6)
            ar.ArchiveNat32(&m_SoundKind);
        return 0;
    }
    case ClassId + 0x7:
    case ClassId + 0x8:
        // Chunks +7 and +8 store the whole flag word after type, attenuation and kind.
        ArchiveType3d(ar);
        ar.ArchiveInt32(&m_VolumeAttenuation);
        ar.ArchiveNat32(&m_SoundKind);
        ar.ArchiveNat32(&m_Flags);
        // Reading +7 clears NeedPreload after the word is read, so only +8 data can turn
        // preloading on.
        if (chunkId == ClassId + 0x7 && !ar.IsWriting())
            SetFlag(Flag_NeedPreload, false);
        return 0;
    default:
        return CPlugAudio::ArchiveChunk(ar, chunkId);
    }
}
