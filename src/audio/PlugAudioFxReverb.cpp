/*
 * Describes the environmental reverb's members and keeps its fourteen values, Room to Preset, in
 * one SValues block, with the user mark kept beside it. Gets read the block. Sets reach the block
 * only for a user reverb, and Quality and Preset are routed through their setters so listeners
 * hear only real changes. SetValues, CopyValuesFrom and CopyParamsFrom all end in a ParamsChanged
 * notice. Archiving handles the fourteen values in block order and, in chunk ClassId + 1, the mark
 * after them.
 */
#include "audio/PlugAudioFxReverb.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_CLASS(CPlugAudioFxReverb, CPlugAudioFx)

const char* const CPlugAudioFxReverb::PresetNames[PresetCount] = {
    "Default",       "Generic",     "PaddedCell", "Room",      "BathRoom",   "LivingRoom",      "StoneRoom",
    "Auditorium",    "ConcertHall", "Cave",       "Arena",     "Hangar",     "CarpetedHallway", "Hallway",
    "StoneCorridor", "Alley",       "Forest",     "City",      "Moutains",   "Quarry",          "Plain",
    "ParkingLot",    "SewerPipe",   "UnderWater", "SmallRoom", "MediumRoom", "LargeRoom",       "MediumHall",
    "LargeHall",     "Plate",       "None"};

namespace
{
constexpr u32 Access = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// This is the number of values reached through VirtualGet and VirtualSet, ids Member_Room to
// Member_Preset; IsUserReverb sits before them and is not counted.
constexpr u32 ValueCount = 14;

// IntRange and RealRange fill in the arguments every ranged reverb member shares: no field, the
// shared Access and default tool flags.
CMwMemberInfoIntegerRange IntRange(u32 id, const char* name, const char* label, s32 min, s32 max)
{
    return MwMemberIntegerRange(id, name, MW_NO_FIELD, label, Access, MwToolFlags_Default, min, max);
}

CMwMemberInfoRealRange RealRange(u32 id, const char* name, const char* label, f32 min, f32 max)
{
    return MwMemberRealRange(id, name, MW_NO_FIELD, label, Access, MwToolFlags_Default, min, max);
}
} // namespace

struct CPlugAudioFxReverb::SMwMembers
{
    using C = CPlugAudioFxReverb;
    // Unlike the rest, the user mark is bound to m_IsUserReverb by MW_FIELD and has no virtual
    // access flags, so it is read and written directly and can change even while the values
    // cannot.
    static inline CMwMemberInfo IsUserReverb =
        MwMemberValue(EMwType_Bool, Member_IsUserReverb, "IsUserReverb", MW_FIELD(C, m_IsUserReverb),
                      "Is User Reverb", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoIntegerRange Room = IntRange(Member_Room, "Room", "Room", -10000, 0);
    static inline CMwMemberInfoIntegerRange RoomHf = IntRange(Member_RoomHf, "RoomHf", "Room Hf", -10000, 0);
    static inline CMwMemberInfoRealRange RoomRolloffFactor =
        RealRange(Member_RoomRolloffFactor, "RoomRolloffFactor", "Room Rolloff Factor", 0.0f, 10.0f);
    static inline CMwMemberInfoRealRange DecayTime =
        RealRange(Member_DecayTime, "DecayTime", "Decay Time", 0.1f, 20.0f);
    static inline CMwMemberInfoRealRange DecayHfRatio =
        RealRange(Member_DecayHfRatio, "DecayHfRatio", "Decay Hf Ratio", 0.1f, 2.0f);
    static inline CMwMemberInfoIntegerRange Reflections =
        IntRange(Member_Reflections, "Reflections", "Reflections", -10000, 1000);
    static inline CMwMemberInfoRealRange ReflectionsDelay =
        RealRange(Member_ReflectionsDelay, "ReflectionsDelay", "Reflections Delay", 0.0f, 0.3f);
    static inline CMwMemberInfoIntegerRange Reverb =
        IntRange(Member_Reverb, "Reverb", "Reverb", -10000, 2000);
    static inline CMwMemberInfoRealRange ReverbDelay =
        RealRange(Member_ReverbDelay, "ReverbDelay", "ReverbDelay", 0.0f, 0.1f);
    static inline CMwMemberInfoRealRange Diffusion =
        RealRange(Member_Diffusion, "Diffusion", "Diffusion", 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange Density =
        RealRange(Member_Density, "Density", "Density", 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange HfReference =
        RealRange(Member_HfReference, "HfReference", "Hf Reference", 20.0f, 5000.0f);
    static inline CMwMemberInfoIntegerRange Quality = IntRange(Member_Quality, "Quality", "Quality", 0, 3);
    static inline CMwMemberInfoEnum Preset = MwMemberEnum(Member_Preset, "Preset", MW_NO_FIELD, "Preset",
                                                          Access, MwToolFlags_Default, "", PresetNames);
    // Table order follows the member ids, with IsUserReverb first.
    static inline CMwMemberInfo* const Table[] = {
        &IsUserReverb, &Room,         &RoomHf,      &RoomRolloffFactor,
        &DecayTime,    &DecayHfRatio, &Reflections, &ReflectionsDelay,
        &Reverb,       &ReverbDelay,  &Diffusion,   &Density,
        &HfReference,  &Quality,      &Preset};
};
MW_REGISTER_MEMBERS(CPlugAudioFxReverb, CPlugAudioFxReverb::SMwMembers::Table)

void CPlugAudioFxReverb::SetValues(const SValues& values)
{
    // Always notifies, even when the new values equal the old ones.
    m_Values = values;
    NotifyListeners(ParamsChanged, nullptr);
}

void CPlugAudioFxReverb::CopyValuesFrom(const CPlugAudioFxReverb& other)
{
    SetValues(other.m_Values);
}

void CPlugAudioFxReverb::SetPreset(u32 preset)
{
    // An unchanged preset returns before storing, so no notice is sent.
    if (preset == m_Values.m_Preset)
        return;
    m_Values.m_Preset = preset;
    NotifyListeners(ParamsChanged, nullptr);
}

void CPlugAudioFxReverb::SetQuality(s32 quality)
{
    if (quality == m_Values.m_Quality)
        return;
    m_Values.m_Quality = quality;
    NotifyListeners(ParamsChanged, nullptr);
}

void CPlugAudioFxReverb::CopyParamsFrom(CPlugAudioFx* other)
{
    CPlugAudioFx::CopyParamsFrom(other);
    // A null or non-reverb source stops after the base copy.
    if (!other || !other->IsKindOf(ClassId))
        return;
    const auto* reverb = static_cast<const CPlugAudioFxReverb*>(other);
    // The mark is copied before SetValues, so listeners told by that call already see the new
    // mark.
    m_IsUserReverb = reverb->m_IsUserReverb;
    SetValues(reverb->m_Values);
}

u32 CPlugAudioFxReverb::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    u32 index = 0;
    // Index is the offset from Member_Room: Member_Room gives 0, Member_Quality 12 and
    // Member_Preset 13.
    if (!IsBlockMember(path, Member_Room, ValueCount, index))
        return CPlugAudioFx::VirtualGet(path, out);
    return BlockGet(path, out, &m_Values, index);
}

u32 CPlugAudioFxReverb::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32 index = 0;
    if (!IsBlockMember(path, Member_Room, ValueCount, index))
        return CPlugAudioFx::VirtualSet(path, value);
    if (!IsUserReverb())
    {
        // The environment's values: a set changes nothing.
        path->Pop(nullptr);
        // The member is consumed; a path that still has more parts is reported as not found, and
        // otherwise Ok is returned with nothing stored.
        return path->HasCurrent() ? MwParam_NotFound : MwParam_Ok;
    }
    // Quality and Preset bypass BlockSet so their setters can skip unchanged values and notify
    // only on a change.
    if (index + Member_Room == Member_Quality || index + Member_Room == Member_Preset)
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return MwParam_NotFound;
        // A null value is refused only after the path is known to end here.
        if (!value)
            return MwParam_NullOrRange;
        if (index + Member_Room == Member_Quality)
            SetQuality(*static_cast<const s32*>(value));
        else
            SetPreset(*static_cast<const u32*>(value));
        return MwParam_Ok;
    }
    // The other twelve values are stored into their slots by BlockSet.
    return BlockSet(path, value, &m_Values, index);
}

u32 CPlugAudioFxReverb::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both chunk ids share the fourteen-value layout; only ClassId + 1 adds the mark.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CPlugAudioFx::ArchiveChunk(ar, chunkId);
    SValues& v = m_Values;
    ar.ArchiveInt32(&v.m_Room);
    ar.ArchiveInt32(&v.m_RoomHf);
    ar.ArchiveReal(&v.m_RoomRolloffFactor);
    ar.ArchiveReal(&v.m_DecayTime);
    ar.ArchiveReal(&v.m_DecayHfRatio);
    ar.ArchiveInt32(&v.m_Reflections);
    ar.ArchiveReal(&v.m_ReflectionsDelay);
    ar.ArchiveInt32(&v.m_Reverb);
    ar.ArchiveReal(&v.m_ReverbDelay);
    ar.ArchiveReal(&v.m_Diffusion);
    ar.ArchiveReal(&v.m_Density);
    ar.ArchiveReal(&v.m_HfReference);
    ar.ArchiveInt32(&v.m_Quality);
    // Preset is unsigned, so it goes through the unsigned 32-bit call.
    ar.ArchiveNat32(&v.m_Preset);
    // Reading chunk ClassId leaves m_IsUserReverb as it was.
    if (chunkId == ClassId + 1)
        ar.ArchiveBool(&m_IsUserReverb);
    return 0;
}
