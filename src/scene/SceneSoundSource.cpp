/*
 * Makes a scene emitter out of a managed-scene sound source and drives its sound through the audio
 * engine's global port. A stored on state is held back during loading and applied on entry into
 * the scene. There the source is switched off, given a hidden carrier mobil when nothing holds it,
 * and switched on again by Update after a countdown. While on, Update copies the source's
 * location, velocity and forward axis to the sound whenever the carrying mobil has changed since
 * the last run.
 */
#include "scene/SceneSoundSource.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsItem.h"
#include "hms/HmsSoundSource.h"
#include "hms/HmsZone.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CSceneSoundSource, CScenePocEmitter)

struct CSceneSoundSource::SMwMembers
{
    static inline CMwMemberInfoAction PlayAction =
        MwMemberAction(Member_Play, "Play", MW_ACTION(CSceneSoundSource, Play), "Play", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&PlayAction};
};
MW_REGISTER_MEMBERS(CSceneSoundSource, CSceneSoundSource::SMwMembers::Table)

CSceneSoundSource::CSceneSoundSource()
{
    // GetSoundSource's static_cast relies on this poc being the sound source set here.
    SetHmsPoc(new CHmsSoundSource);
}

CSceneSoundSource::~CSceneSoundSource()
{
    if (CPlugSound* sound = GetSound())
        if (CAudioPort* port = CAudioEngine::GetGlobalPort())
            port->StopSound(sound);
}

CHmsSoundSource* CSceneSoundSource::GetSoundSource() const
{
    return static_cast<CHmsSoundSource*>(GetHmsPoc());
}

CPlugSound* CSceneSoundSource::GetSound() const
{
    return GetSoundSource()->GetSound();
}

void CSceneSoundSource::SetSound(CPlugSound* sound)
{
    GetSoundSource()->SetSound(sound);
}

u32 CSceneSoundSource::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CScenePocEmitter::ArchiveChunk(ar, chunkId);
    return GetSoundSource()->Archive(ar);
}

void CSceneSoundSource::OnLoaded()
{
    // The base's OnLoaded sees an off stored state; the real one is put back for OnAddedToScene to
    // read.
    const bool stored = GetStoredOnState();
    SetStoredOnState(false);
    CScenePocEmitter::OnLoaded();
    SetStoredOnState(stored);
}

void CSceneSoundSource::OnAddedToScene()
{
    if (!GetStoredOnState())
        return;
    // Switched off first, which also clears any countdown, then switched on only when the
    // countdown ends.
    SwitchOff();
    CSceneSector* sector = GetSector();
    if (GetHoldingLinkCount() == 0 && sector)
    {
        // Identity when the source has no location in the sector.
        GmIso4 location;
        location.SetIdentity();
        if (const GmIso4* at = GetLocation(sector))
            location = *at;
        // The reference keeps the carrier alive through its setup; the link is switched on only
        // when attaching answers 0 with a link.
        CMwNodRef<CSceneMobil> carrier(new CSceneMobil);
        carrier->CreateSolid();
        carrier->Hide();
        sector->AddMobil(carrier.Get(), location);
        CSceneObjectLink* link = nullptr;
        if (carrier->AttachObject(this, link) == 0 && link)
            link->SwitchOn();
    }
    m_StartCountdown = StartUpdates;
}

void CSceneSoundSource::GetBBox(GmBox& out)
{
    // A fixed cube of side 2 around the object's origin.
    out.m_Center = {0.f, 0.f, 0.f};
    out.m_HalfSize = {1.f, 1.f, 1.f};
}

void CSceneSoundSource::PlayAtSource(bool looping)
{
    CPlugSound* sound = GetSound();
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!sound || !port)
        return;
    // The sound is positioned at the source before playing, and plays in the source's zone.
    sound->SetPosition(GetSoundSource()->GetLocation().m_Trans, true);
    sound->SetIsLooping(looping);
    port->PlaySound(sound, GetSoundSource()->GetZone());
}

void CSceneSoundSource::SwitchOn()
{
    CScenePocEmitter::SwitchOn();
    if (GetSoundSource()->GetZone())
        PlayAtSource(true);
}

void CSceneSoundSource::SwitchOff()
{
    CScenePocEmitter::SwitchOff();
    if (CPlugSound* sound = GetSound())
        if (CAudioPort* port = CAudioEngine::GetGlobalPort())
            port->StopSound(sound);
    // Clearing the countdown keeps a pending start from switching the source back on.
    m_StartCountdown = 0;
}

void CSceneSoundSource::Play()
{
    PlayAtSource(false);
}

void CSceneSoundSource::SetSoundVelocity(const GmVec3& velocity)
{
    CPlugSound* sound = GetSound();
    // Ignored while the source is off.
    if (sound && GetSoundSource()->IsSwitchedOn())
        sound->SetVelocity(velocity, true);
}

void CSceneSoundSource::Update()
{
    // Counts down once from an entry; a countdown already spent stays spent.
    if (m_StartCountdown > 0 && --m_StartCountdown == 0)
        SwitchOn();

    CPlugSound* sound = GetSound();
    if (!sound)
        return;
    CSceneObjectLink* link = GetActiveLink();
    if (!link)
    {
        // With no active link the sound is held at the origin.
        sound->SetPosition({0.f, 0.f, 0.f}, true);
        return;
    }
    CHmsSoundSource* source = GetSoundSource();
    CSceneMobil* mobil = link->GetMobil();
    if (!source->IsSwitchedOn() || !mobil)
        return;
    // The >= lets a change in the same tick as the last run still count; the tick is stored on
    // every pass that gets past the checks above.
    if (mobil->GetItem()->GetChangeTick() >= m_LastUpdateTick)
    {
        const GmIso4& location = source->GetLocation();
        sound->SetPosition(location.m_Trans, true);
        sound->SetVelocity(source->GetVelocity(), true);
        sound->SetDirection(location.m_Rot.GetColumn(2), true);
    }
    StoreSchedulerTick(&m_LastUpdateTick);
}
