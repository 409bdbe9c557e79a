// CBoatSounds: the sound set of one boat model, 27 slots of sounds (wind,
// contact, spray, sail handling, flapping, sheets, winch, gybe, deck, mast,
// protest and nine spares) that all sit at the position of the mobil the set
// follows.
#pragma once

#include "audio/PlugSound.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CSceneMobil;

class CBoatSounds : public CMwNod
{
    MW_DECLARE_CLASS(CBoatSounds, 0x0A10F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    enum ESlot : u32
    {
        Slot_SoundWind,
        Slot_SoundContact,
        Slot_SoundEcume,
        Slot_SoundHisserSpi,
        Slot_SoundGonflerSpi,
        Slot_SoundAffalerSpi,
        Slot_SoundHisserVoile,
        Slot_SoundGonflerVoile,
        Slot_SoundAffalerVoile,
        Slot_SoundFaseyage,
        Slot_SoundFaseyageSpi,
        Slot_SoundCrack_Border,
        Slot_SoundCrack_Choquer,
        Slot_SoundWinch,
        Slot_SoundEmpannage,
        Slot_SoundPont,
        Slot_SoundMat,
        Slot_SoundProtest,
        Slot_SoundExtra1,
        Slot_SoundExtra2,
        Slot_SoundExtra3,
        Slot_SoundExtra4,
        Slot_SoundExtra5,
        Slot_SoundExtra6,
        Slot_SoundExtra7,
        Slot_SoundExtra8,
        Slot_SoundExtra9,
        SlotCount
    };

    CBoatSounds() = default;
    ~CBoatSounds() override = default;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // A slot takes the new sound (referenced before the old one is released);
    // a path going on below a slot is handed to that sound.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // u32 count, then count references, one a slot; 27 are written, each
    // sound bound to a file detached from it first. Extra references read are
    // released; a count the stream cannot hold fails the read.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Stores the mobil (not counted) and places every filled slot at it.
    void FollowMobil(CSceneMobil* mobil);
    // Places one sound at the stored mobil; nothing without one.
    void PlaceSound(CPlugSound* sound);

    CPlugSound* GetSound(u32 slot) const { return slot < SlotCount ? m_Sounds[slot].Get() : nullptr; }
    void SetSound(u32 slot, CPlugSound* sound)
    {
        if (slot < SlotCount)
            m_Sounds[slot] = sound;
    }
    CSceneMobil* GetMobil() const { return m_Mobil; }

private:
    CMwNodRef<CPlugSound> m_Sounds[SlotCount];
    CSceneMobil* m_Mobil = nullptr;
};
