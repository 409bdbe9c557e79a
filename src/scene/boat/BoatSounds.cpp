/*
 * Reflects a boat model's 27 sound slots as node members, stores them in a single archive chunk
 * and places them at a followed mobil. A member id is ClassId plus the slot's ESlot value, so
 * SlotOf maps the current member of a path back to an index into m_Sounds. Every id outside that
 * range is passed to CMwNod. Writing always emits all 27 references. Reading checks the stated
 * count against the bytes left before reading any reference, fills slots in order and empties the
 * slots the stream does not cover. FollowMobil stores the mobil, and PlaceSound puts sounds at its
 * location.
 */
#include "scene/boat/BoatSounds.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "light/GxLightAccess.h"
#include "scene/SceneMobil.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

// Registers the class as derived from CMwNod.
MW_REGISTER_CLASS(CBoatSounds, CMwNod)

namespace
{
// Makes every slot readable and writable, both directly and through the virtual calls. With
// MW_NO_FIELD in each entry below, slot access goes through VirtualGet and VirtualSet.
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// The slot of a member id; SlotCount for another member.
u32 SlotOf(u32 memberId)
{
    // The subtraction is unsigned. ClassId + 3 gives slot 3 (SoundHisserSpi). An id below ClassId
    // wraps to a large value, for example ClassId - 1 gives 0xFFFFFFFF, and so fails the range
    // test like any id from ClassId + 27 on.
    const u32 slot = memberId - CBoatSounds::ClassId;
    return slot < CBoatSounds::SlotCount ? slot : CBoatSounds::SlotCount;
}
} // namespace

struct CBoatSounds::SMwMembers
{
    // Each entry pairs an id from ESlot with the member's name and declares CPlugSound as its node
    // class.
    static inline CMwMemberInfoClass SoundWind =
        MwMemberClass(ClassId + Slot_SoundWind, "SoundWind", MW_NO_FIELD, "SoundWind", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundContact =
        MwMemberClass(ClassId + Slot_SoundContact, "SoundContact", MW_NO_FIELD, "SoundContact", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundEcume =
        MwMemberClass(ClassId + Slot_SoundEcume, "SoundEcume", MW_NO_FIELD, "SoundEcume", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundHisserSpi =
        MwMemberClass(ClassId + Slot_SoundHisserSpi, "SoundHisserSpi", MW_NO_FIELD, "SoundHisserSpi", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundGonflerSpi =
        MwMemberClass(ClassId + Slot_SoundGonflerSpi, "SoundGonflerSpi", MW_NO_FIELD, "SoundGonflerSpi",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundAffalerSpi =
        MwMemberClass(ClassId + Slot_SoundAffalerSpi, "SoundAffalerSpi", MW_NO_FIELD, "SoundAffalerSpi",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundHisserVoile =
        MwMemberClass(ClassId + Slot_SoundHisserVoile, "SoundHisserVoile", MW_NO_FIELD, "SoundHisserVoile",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundGonflerVoile =
        MwMemberClass(ClassId + Slot_SoundGonflerVoile, "SoundGonflerVoile", MW_NO_FIELD, "SoundGonflerVoile",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundAffalerVoile =
        MwMemberClass(ClassId + Slot_SoundAffalerVoile, "SoundAffalerVoile", MW_NO_FIELD, "SoundAffalerVoile",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundFaseyage =
        MwMemberClass(ClassId + Slot_SoundFaseyage, "SoundFaseyage", MW_NO_FIELD, "SoundFaseyage", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundFaseyageSpi =
        MwMemberClass(ClassId + Slot_SoundFaseyageSpi, "SoundFaseyageSpi", MW_NO_FIELD, "SoundFaseyageSpi",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundCrack_Border =
        MwMemberClass(ClassId + Slot_SoundCrack_Border, "SoundCrack_Border", MW_NO_FIELD, "SoundCrack_Border",
                      ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundCrack_Choquer =
        MwMemberClass(ClassId + Slot_SoundCrack_Choquer, "SoundCrack_Choquer", MW_NO_FIELD,
                      "SoundCrack_Choquer", ByNod, MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundWinch =
        MwMemberClass(ClassId + Slot_SoundWinch, "SoundWinch", MW_NO_FIELD, "SoundWinch", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundEmpannage =
        MwMemberClass(ClassId + Slot_SoundEmpannage, "SoundEmpannage", MW_NO_FIELD, "SoundEmpannage", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundPont =
        MwMemberClass(ClassId + Slot_SoundPont, "SoundPont", MW_NO_FIELD, "SoundPont", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundMat =
        MwMemberClass(ClassId + Slot_SoundMat, "SoundMat", MW_NO_FIELD, "SoundMat", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundProtest =
        MwMemberClass(ClassId + Slot_SoundProtest, "SoundProtest", MW_NO_FIELD, "SoundProtest", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra1 =
        MwMemberClass(ClassId + Slot_SoundExtra1, "SoundExtra1", MW_NO_FIELD, "SoundExtra1", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra2 =
        MwMemberClass(ClassId + Slot_SoundExtra2, "SoundExtra2", MW_NO_FIELD, "SoundExtra2", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra3 =
        MwMemberClass(ClassId + Slot_SoundExtra3, "SoundExtra3", MW_NO_FIELD, "SoundExtra3", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra4 =
        MwMemberClass(ClassId + Slot_SoundExtra4, "SoundExtra4", MW_NO_FIELD, "SoundExtra4", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra5 =
        MwMemberClass(ClassId + Slot_SoundExtra5, "SoundExtra5", MW_NO_FIELD, "SoundExtra5", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra6 =
        MwMemberClass(ClassId + Slot_SoundExtra6, "SoundExtra6", MW_NO_FIELD, "SoundExtra6", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra7 =
        MwMemberClass(ClassId + Slot_SoundExtra7, "SoundExtra7", MW_NO_FIELD, "SoundExtra7", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra8 =
        MwMemberClass(ClassId + Slot_SoundExtra8, "SoundExtra8", MW_NO_FIELD, "SoundExtra8", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundExtra9 =
        MwMemberClass(ClassId + Slot_SoundExtra9, "SoundExtra9", MW_NO_FIELD, "SoundExtra9", ByNod,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    // Holds 27 entries in ESlot order, one per slot, and is registered as the class's member list
    // just below.
    static inline CMwMemberInfo* const Table[] = {
        &SoundWind,        &SoundContact,      &SoundEcume,         &SoundHisserSpi,    &SoundGonflerSpi,
        &SoundAffalerSpi,  &SoundHisserVoile,  &SoundGonflerVoile,  &SoundAffalerVoile, &SoundFaseyage,
        &SoundFaseyageSpi, &SoundCrack_Border, &SoundCrack_Choquer, &SoundWinch,        &SoundEmpannage,
        &SoundPont,        &SoundMat,          &SoundProtest,       &SoundExtra1,       &SoundExtra2,
        &SoundExtra3,      &SoundExtra4,       &SoundExtra5,        &SoundExtra6,       &SoundExtra7,
        &SoundExtra8,      &SoundExtra9};
};
MW_REGISTER_MEMBERS(CBoatSounds, CBoatSounds::SMwMembers::Table)

u32 CBoatSounds::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // The slot answers with its sound node, which is null for an empty slot.
    const u32 slot = SlotOf(MwCurrentMemberId(path));
    if (slot == SlotCount)
        return CMwNod::VirtualGet(path, out);
    return MwAnswerNod(path, out, m_Sounds[slot].Get());
}

u32 CBoatSounds::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 slot = SlotOf(MwCurrentMemberId(path));
    if (slot == SlotCount)
        return CMwNod::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // result starts as MwParam_Ok. It is returned only when MwForwardPastNod reports that it
    // forwarded the path.
    if (MwForwardPastNod(path, m_Sounds[slot].Get(), result,
                         [&](CMwNod& sound) { return sound.ParamSet(path, value); }))
        return result;
    // A node member's value is the node itself (null empties the member).
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node of another class is refused with MwParam_NullOrRange and the slot keeps its sound. A
    // null value passes this test and empties the slot.
    if (nod && !nod->IsKindOf(CPlugSound::ClassId))
        return MwParam_NullOrRange;
    m_Sounds[slot] = static_cast<CPlugSound*>(nod);
    return MwParam_Ok;
}

u32 CBoatSounds::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only chunk ClassId is handled here; any other id goes to CMwNod.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        // The count is always SlotCount, so a written set reads back into all 27 slots.
        u32 count = SlotCount;
        ar.ArchiveNat32(&count);
        CSystemEngine* engine = GetSystemEngine();
        for (CMwNodRef<CPlugSound>& sound : m_Sounds)
        {
            // A sound with a nonzero file id is detached from that file through the engine before
            // its reference is written. Without an engine, it is written still attached.
            if (sound && sound->GetFid() && engine)
                engine->DetachNod(sound.Get());
            CMwNod* nod = sound.Get();
            ar.ArchiveNodRef(nod);
        }
        return 0;
    }
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // Each reference takes at least a u32 in binary and a character in text.
    const CClassicBuffer* stream = ar.GetBuffer();
    // A missing buffer counts as zero bytes left, so any nonzero count throws.
    const u64 remaining = stream ? stream->GetRemaining() : 0;
    // The product is taken in 64 bits so that a count near 2^32 cannot wrap. For example, a binary
    // count of 1000 needs 4000 bytes left; with 3999 the read throws before any slot changes.
    if (static_cast<u64>(count) * (ar.IsText() ? 1u : 4u) > remaining)
        throw CClassicBufferException(0, CFastString("Sound set count exceeds the stream"));
    // A node of another class than a sound fails the read (the load then
    // frees every node it made); kept as none, a node made inline for it
    // would be held by nothing once the load ends. Sounds past the slots are
    // read and dropped.
    for (u32 i = 0; i < count; ++i)
    {
        if (i >= SlotCount)
        {
            // References past slot 26 are still read, so the stream is consumed up to the chunk's
            // end. A non-sound among them fails the read, just as one inside the slots would.
            CMwNod* past = CSystemNodArchive::ArchiveDroppedNodRef(ar);
            if (past && !past->IsKindOf(CPlugSound::ClassId))
                throw CClassicBufferException(0,
                                              CFastString("Sound set entry of another class than a sound"));
            continue;
        }
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugSound::ClassId);
        // Slots are replaced as they are read. So if entry i fails, slots 0 to i - 1 hold the new
        // sounds and the later slots keep their old ones.
        m_Sounds[i] = static_cast<CPlugSound*>(nod);
    }
    for (u32 i = count; i < SlotCount; ++i)
        m_Sounds[i] = nullptr;
    return 0;
}

void CBoatSounds::FollowMobil(CSceneMobil* mobil)
{
    // The mobil is stored even when null, which turns later PlaceSound calls into no-ops. The set
    // takes no reference, so it must be given another mobil or null before this one is freed.
    m_Mobil = mobil;
    // Each call places the filled slots once at the mobil's current location; empty slots are
    // skipped.
    for (CMwNodRef<CPlugSound>& sound : m_Sounds)
        if (sound)
            PlaceSound(sound.Get());
}

void CBoatSounds::PlaceSound(CPlugSound* sound)
{
    if (!m_Mobil || !sound)
        return;
    const GmIso4* location = m_Mobil->GetLocation();
    // A mobil without a location puts the sound at the origin.
    sound->SetPosition(location ? location->m_Trans : GmVec3{0.0f, 0.0f, 0.0f}, true);
}
