// CSceneMotorbikeEnvMaterial: how one kind of ground behaves under the
// motorbike: the share of lateral grip it gives, how much it shakes the
// rider, the linear fluid friction it gives the bike's solid, and the sounds
// it makes while the bike rolls, skids or scrapes on it. A motorbike holds a
// table of them indexed by the ground kind (the low byte of a contact's
// surface material).
//
// The three sounds are held counted; their playable instances exist between
// AcquireSounds and ReleaseSounds (the motorbike's scene entry and leaving).
//
// Chunks: ClassId (read only) grip, bump; ClassId + 1 (read only) grip, bump,
// slowing and a reference read and dropped; ClassId + 2 (read only) grip,
// bump, slowing and two identifiers read and dropped; ClassId + 3 grip, bump,
// slowing, a count (written 3) and that many references: the ground,
// skidding and chafing sounds, further ones read and dropped. A reference
// that is not a sound leaves no sound; a count beyond the bytes left fails
// the read.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CPlugSound;

class CSceneMotorbikeEnvMaterial : public CMwNod
{
    MW_DECLARE_CLASS(CSceneMotorbikeEnvMaterial, 0x0A06B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Grip = ClassId,
        Member_Bump,
        Member_Slowing,
        Member_SoundGround,
        Member_SoundSkidding,
        Member_SoundChafing,
    };
    // The 3D type the playable instances are given.
    static constexpr u32 InstanceType3d = 2;

    CSceneMotorbikeEnvMaterial();
    // Releases the three sounds and any instance still held.
    ~CSceneMotorbikeEnvMaterial() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Replace the sound (the new one counted, the old one released); false,
    // nothing changed, for a node that is not a sound.
    bool SetSoundGround(CMwNod* sound);
    bool SetSoundSkidding(CMwNod* sound);
    bool SetSoundChafing(CMwNod* sound);
    CPlugSound* GetSoundGround() const { return m_DataSoundGround.Get(); }
    CPlugSound* GetSoundSkidding() const { return m_DataSoundSkidding.Get(); }
    CPlugSound* GetSoundChafing() const { return m_DataSoundChafing.Get(); }

    // With the game's audio port: a playable 3D instance (type 2) of each
    // sound that is set, counted, in the order ground, skidding, chafing;
    // instances of unset sounds are null. Without a port nothing changes.
    void AcquireSounds();
    // Each instance held is released and cleared.
    void ReleaseSounds();
    CPlugSound* GetGroundInstance() const { return m_GroundInstance.Get(); }
    CPlugSound* GetSkiddingInstance() const { return m_SkiddingInstance.Get(); }
    CPlugSound* GetChafingInstance() const { return m_ChafingInstance.Get(); }

    f32 m_Grip = 1.f;
    f32 m_Bump = 0.f;
    f32 m_LinearSlowing = 1.f;
    f32 m_Reserved = 0.3f; // neither archived nor read

private:
    static bool StoreSound(CMwNodRef<CPlugSound>& slot, CMwNod* sound);
    CMwNodRef<CPlugSound>* SoundSlot(u32 memberId);

    CMwNodRef<CPlugSound> m_GroundInstance;
    CMwNodRef<CPlugSound> m_DataSoundGround;
    CMwNodRef<CPlugSound> m_SkiddingInstance;
    CMwNodRef<CPlugSound> m_DataSoundSkidding;
    CMwNodRef<CPlugSound> m_ChafingInstance;
    CMwNodRef<CPlugSound> m_DataSoundChafing;
};
