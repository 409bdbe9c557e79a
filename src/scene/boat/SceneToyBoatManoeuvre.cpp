// The boat's change of sail set: the choice by best VMG, the timed sequence
// of manoeuvre entries, its timeline, the crew's actions and the slow-down,
// and the manoeuvre frame that turns the sails, plays the handling sounds and
// animates the sets being hoisted, lowered and flown.
#include "scene/boat/SceneToyBoat.h"

#include "audio/AudioPort.h"
#include "plug/func/MotionTeamManager.h"

#include <algorithm>

namespace
{
// First table entry of each kind's four (hoist, lower, prepare hoist,
// prepare lower); kinds 1..4.
constexpr u32 EntryBase[CSceneToyBoat::SailKindCount] = {0, 4, 0, 8, 12};
// The kind of the timed entries 0..15, by groups of four.
constexpr u32 EntryKind[4] = {CSceneToyBoat::Sail_Spi, CSceneToyBoat::Sail_VoileAvant,
                              CSceneToyBoat::Sail_Code0, CSceneToyBoat::Sail_Trink};
// Entries 0 to 15 are timed sail steps. UpdateManoeuvre treats any entry from this value up as no
// sail step.
constexpr u32 TimedEntryCount = 16;
// This value lies outside kinds 1 to 4, so AnimateSails and the visibility check in UpdateCrew
// ignore it. It becomes m_eLowerSet when a manoeuvre ends.
constexpr u32 NoSet = 5;
// The spinnaker hoists for this part of its hoisting phase, then inflates.
constexpr f32 SpiHoistPart = 0.9f;

// Step of a timed entry within its group.
enum EEntryStep : u32
{
    Step_Hoist = 0,
    Step_Lower = 1,
    Step_PrepareHoist = 2,
    Step_PrepareLower = 3,
};
} // namespace

// Among the sets the boat carries, this picks the one whose polar gives the highest best VMG at
// the current wind. Ties keep the lower kind, and with no positive VMG nothing changes.
// ChangeSailTo can still refuse the choice.
void CSceneToyBoat::ChangeSail(bool upwind)
{
    if (m_bManoeuvre || m_bCapsized)
        return;
    u32 best = 0;
    f32 bestVmg = 0.0f;
    for (u32 set = Sail_VoileAvant; set <= Sail_Trink; ++set)
    {
        if (!HasSail(set))
            continue;
        CBoatPolar& polar = GetPolar(set);
        const f32 vmg =
            upwind ? polar.GetBestUpwindVMG(m_fVentIntense) : polar.GetBestDownwindVMG(m_fVentIntense);
        if (vmg > bestVmg)
        {
            best = set;
            bestVmg = vmg;
        }
    }
    if (best != 0)
        ChangeSailTo(best);
}

void CSceneToyBoat::ChangeSailTo(u32 kind)
{
    // The change is refused while a manoeuvre runs, when capsized, for the current or already
    // wanted set, and for a set the boat does not carry.
    if (m_bManoeuvre || m_bCapsized || kind == m_eVoile || kind == m_eVoileWanted || !HasSail(kind))
        return;
    m_eVoileWanted = kind;
    // The sequence is: prepare hoist and hoist of the new set, prepare lower and lower of the old
    // set, then Manoeuvre_Termine; all other entries stay Manoeuvre_Aucune. For example, going
    // from kind 1 (base 4) to kind 2 (base 0) gives 2, 0, 7, 5.
    m_ManoeuvrePhases.SetCount(SequenceLength);
    for (u32& entry : m_ManoeuvrePhases)
        entry = Manoeuvre_Aucune;

    m_ManoeuvrePhases[0] = EntryBase[kind] + 2;
    m_ManoeuvrePhases[1] = EntryBase[kind];
    m_eHoistSet = kind;
    // AnimateSails skips unhoisted kinds, so the flag is raised only to pose the new set at hoist
    // progress 0. Clearing it again lets the next UpdateCrew see the change and make those sails
    // visible.
    m_bHoisted[kind - 1] = 1;
    AnimateSails(kind, SailMove_Hoist, 0.0f, 0.0f);
    m_bHoisted[kind - 1] = 0;
    const u32 first = m_ManoeuvrePhases[0];

    // With no current set (kind 0), no lowering entries are added and entries 2 and 3 stay
    // Manoeuvre_Aucune.
    if (m_eVoile >= Sail_VoileAvant && m_eVoile <= Sail_Trink)
    {
        m_ManoeuvrePhases[2] = EntryBase[m_eVoile] + 3;
        m_ManoeuvrePhases[3] = EntryBase[m_eVoile] + 1;
    }
    m_eLowerSet = m_eVoile;
    m_ManoeuvrePhases[4] = Manoeuvre_Termine;
    // The times are computed and the first entry is handed to PlayCrewAction before StartManoeuvre
    // resets the clock and the cursor.
    ComputeManoeuvreTimes();
    PlayCrewAction(first);
    StartManoeuvre();
}

void CSceneToyBoat::StartManoeuvre()
{
    m_fTempsEcouleManoeuvre = 0.0f;
    // A value of 0 marks a running timeline; AdvanceManoeuvre sets -1 when it finishes.
    m_fManoeuvreEnd = 0.0f;
    m_ManoeuvreCursor = 0;
    m_bManoeuvre = 1;
    m_bManoeuvreDone = 0;
}

void CSceneToyBoat::AnimateSails(u32 kind, ESailMove move, f32 dt, f32 progress)
{
    // Only kinds 1 to 4 that are flagged as hoisted are animated.
    if (kind < Sail_VoileAvant || kind > Sail_Trink || !m_bHoisted[kind - 1])
        return;
    const f32 wind = m_fVentIntense;
    const bool side = m_bStarboardWind != 0;
    // The spinnaker's hoist, lower and inflate calls take the side as 1 or 0. Headsails have no
    // inflation step.
    const f32 sideValue = side ? 1.0f : 0.0f;
    for (CVoile* sail : m_SailKindLists[kind])
    {
        if (kind == Sail_Spi)
        {
            switch (move)
            {
            case SailMove_Fly:
                sail->AnimateSpinnaker(wind, dt, side);
                break;
            case SailMove_Hoist:
                sail->AnimateSpinnakerHoisting(wind, dt, sideValue, progress);
                break;
            case SailMove_Lower:
                sail->AnimateSpinnakerLowering(wind, dt, sideValue, progress);
                break;
            case SailMove_Inflate:
                sail->AnimateSpinnakerInflating(wind, dt, sideValue, progress);
                break;
            }
            continue;
        }
        switch (move)
        {
        case SailMove_Fly:
            sail->AnimateHeadSail(wind, dt, side);
            break;
        case SailMove_Hoist:
            sail->AnimateHeadSailHoisting(wind, dt, progress);
            break;
        case SailMove_Lower:
            sail->AnimateHeadSailLowering(wind, dt, progress);
            break;
        case SailMove_Inflate:
            break;
        }
    }
}

u32 CSceneToyBoat::AdvanceManoeuvre(f32 dt)
{
    // A finished timeline neither advances time nor changes the phase.
    if (m_fManoeuvreEnd == -1.0f)
        return m_eTimelinePhase;
    m_fTempsEcouleManoeuvre += dt;
    // Past the total time the manoeuvre ends: the phase clears, the lowered set becomes NoSet and
    // m_bManoeuvreDone is set.
    if (m_fTempsEcouleManoeuvre > m_fManoeuvreTotal)
    {
        m_eTimelinePhase = Manoeuvre_Aucune;
        m_fManoeuvreEnd = -1.0f;
        m_bManoeuvre = 0;
        m_bManoeuvreDone = 1;
        m_eLowerSet = NoSet;
        return m_eTimelinePhase;
    }
    const u32 count = m_ManoeuvrePhases.GetCount();
    if (m_ManoeuvreCursor >= count)
        return m_eTimelinePhase;
    u32 phase = m_ManoeuvrePhases[m_ManoeuvreCursor];
    // Several entries can be passed in one call. The cursor stops at the last entry or at an entry
    // outside the table. For example, with starts of 0 and 2 and a first duration of 2, the cursor
    // moves from 0 to 1 once the elapsed time exceeds 2.
    while (m_ManoeuvreCursor + 1 < count && phase < m_ManoeuvresTable.GetCount() &&
           m_fTempsEcouleManoeuvre >
               m_ManoeuvreStarts[m_ManoeuvreCursor] + m_ManoeuvresTable[phase]->m_fDuree)
    {
        phase = m_ManoeuvrePhases[++m_ManoeuvreCursor];
        m_bManoeuvreDone = 0;
    }
    m_eTimelinePhase = phase;
    return phase;
}

void CSceneToyBoat::UpdateCrew(f32 dt)
{
    PlayCrewAction(AdvanceManoeuvre(dt));
    for (u32 kind : {Sail_Spi, Sail_VoileAvant, Sail_Code0, Sail_Trink})
    {
        // A kind is shown only while it is the set being hoisted or lowered, so after a manoeuvre
        // the hoisted set stays and the old set goes. SetVisible is called only when this changes.
        // The mainsail is not in this loop.
        const u32 shown = m_eHoistSet == kind || m_eLowerSet == kind ? 1 : 0;
        if (shown != m_bHoisted[kind - 1])
            for (CVoile* sail : m_SailKindLists[kind])
                sail->SetVisible(shown != 0);
        m_bHoisted[kind - 1] = shown;
    }
    const u32 entry = m_eTimelinePhase;
    // The slowdown comes from the current timeline entry, or is 1 when that entry has no table
    // row.
    m_fManoeuvreSlowdown = entry < m_ManoeuvresTable.GetCount() && m_ManoeuvresTable[entry].Get()
                               ? m_ManoeuvresTable[entry]->m_fRalentisement
                               : 1.0f;
}

u32 CSceneToyBoat::GetEntryAction(u32 entry) const
{
    // Returns NoAction for entries outside the table or with an empty row.
    const CManoeuvre* m = entry < m_ManoeuvresTable.GetCount() ? m_ManoeuvresTable[entry].Get() : nullptr;
    return m ? m->m_ActionIndex : CManoeuvre::NoAction;
}

void CSceneToyBoat::PlayEntryAction(u32 entry)
{
    const u32 action = GetEntryAction(entry);
    // The action is played only when there is a team manager and the crew is shown.
    if (action != CManoeuvre::NoAction && m_TeamManager && m_bViewEquipier)
        m_TeamManager->PlayActionIndex(action);
}

void CSceneToyBoat::PlayCrewAction(u32 entry)
{
    // A new entry plays its own action and resets the pose memory to that entry.
    if (entry != m_ePhase)
    {
        m_ePhase = entry;
        m_LastPoseEntry = entry;
        PlayEntryAction(entry);
        return;
    }
    // While the same entry runs and has its own action, the pose and winch are left alone.
    if (entry != Manoeuvre_Aucune && GetEntryAction(entry) != CManoeuvre::NoAction)
        return;
    // A new crew pose is played and also resets the winch memory, so the winch state is replayed
    // after it. m_eWinch, which UpdateManoeuvre sets, plays once per change.
    if (m_eCrewPose != m_LastPoseEntry)
    {
        m_LastPoseEntry = m_eCrewPose;
        m_LastWinchEntry = m_eCrewPose;
        PlayEntryAction(m_eCrewPose);
    }
    if (m_eWinch != m_LastWinchEntry)
    {
        m_LastWinchEntry = m_eWinch;
        PlayEntryAction(m_eWinch);
    }
}

void CSceneToyBoat::SetViewEquipier(bool visible)
{
    m_bViewEquipier = visible ? 1 : 0;
    if (m_TeamManager)
        m_TeamManager->SetTeamVisible(visible);
}

CPlugSound* CSceneToyBoat::GetHandlingSound(u32 slot) const
{
    // Returns null without a sound set or an audio port, in which case play and stop do nothing.
    return m_BoatSounds && m_AudioPort ? m_BoatSounds->GetSound(slot) : nullptr;
}

void CSceneToyBoat::PlayHandlingSound(u32 slot)
{
    if (!m_bSoundsEnabled)
        return;
    CPlugSound* sound = GetHandlingSound(slot);
    // A sound that is already playing is not restarted, so calls made every frame do not stack.
    if (sound && !m_AudioPort->IsSoundPlaying(sound))
        m_AudioPort->PlaySound(sound, m_SoundZone);
}

void CSceneToyBoat::StopHandlingSound(u32 slot)
{
    // Stopping a sound ignores m_bSoundsEnabled.
    if (CPlugSound* sound = GetHandlingSound(slot))
        m_AudioPort->StopSound(sound);
}

f32 CSceneToyBoat::GetEntryProgress(u32 entry) const
{
    // Returns the progress of the entry's first occurrence in the sequence, clamped to 0..1. It is
    // 0 when the entry is absent, has no row or has a non-positive duration. For example, a start
    // of 2, a duration of 4 and an elapsed time of 3 give 0.25.
    const u32 count = std::min(m_ManoeuvrePhases.GetCount(), m_ManoeuvreStarts.GetCount());
    for (u32 i = 0; i < count; ++i)
    {
        if (m_ManoeuvrePhases[i] != entry)
            continue;
        const CManoeuvre* m = entry < m_ManoeuvresTable.GetCount() ? m_ManoeuvresTable[entry].Get() : nullptr;
        if (!m || !(m->m_fDuree > 0.0f))
            return 0.0f;
        return std::clamp((m_fTempsEcouleManoeuvre - m_ManoeuvreStarts[i]) / m->m_fDuree, 0.0f, 1.0f);
    }
    return 0.0f;
}

void CSceneToyBoat::UpdateManoeuvre(f32 dt)
{
    // Every kind turns towards its commanded angle, the mainsail first; the
    // mainsail's change of motion is the last listed sail's, or the built-in
    // sail's when the boat file gave none.
    bool mainChanged = false;
    for (u32 kind = Sail_GrandVoile; kind < SailKindCount; ++kind)
    {
        bool changed = m_Voiles[kind].UpdateSheet(dt);
        for (CVoile* sail : m_SailKindLists[kind])
        {
            changed = sail->UpdateSheet(dt);
            if (kind == Sail_GrandVoile)
                sail->AnimateMainSail(m_fVentIntense, dt);
        }
        if (kind == Sail_GrandVoile)
            mainChanged = changed;
    }
    if (mainChanged)
    {
        // While the mainsail sheet moves, the winch sound plays, and the crack sound plays only
        // when sheeting in. When the sheet is still, the winch sound stops. m_eWinch passes this
        // state to the crew on the next PlayCrewAction.
        const u32 motion = m_Voiles[Sail_GrandVoile].GetSheetMotion();
        if (motion != CVoile::Sheet_Still)
        {
            PlayHandlingSound(CBoatSounds::Slot_SoundWinch);
            if (motion == CVoile::Sheet_In)
                PlayHandlingSound(CBoatSounds::Slot_SoundCrack_Border);
            else
                StopHandlingSound(CBoatSounds::Slot_SoundCrack_Border);
            m_eWinch = Manoeuvre_UseWinch;
        }
        else
        {
            StopHandlingSound(CBoatSounds::Slot_SoundWinch);
            m_eWinch = Manoeuvre_StopUseWinch;
        }
    }

    if (!m_bManoeuvre)
    {
        // Outside a manoeuvre, only the current set flies.
        AnimateSails(m_eVoile, SailMove_Fly, dt, 0.0f);
        return;
    }
    const u32 phase = m_ePhase;
    if (phase >= TimedEntryCount)
    {
        // Non-timed entries fly kind Sail_VoileAvant.
        AnimateSails(Sail_VoileAvant, SailMove_Fly, dt, 0.0f);
        return;
    }
    // For example, phase 5 is group 1 (Sail_VoileAvant), step 1, which is a lower.
    const u32 kind = EntryKind[phase / 4];
    const bool spi = kind == Sail_Spi;
    // While one set is hoisted, the set being lowered keeps flying; while one set is lowered, the
    // set being hoisted flies. This is skipped when it is the kind already being animated.
    u32 alsoFlying = m_eLowerSet;
    switch (phase % 4)
    {
    case Step_Hoist:
    {
        PlayHandlingSound(spi ? CBoatSounds::Slot_SoundHisserSpi : CBoatSounds::Slot_SoundHisserVoile);
        const f32 g = GetEntryProgress(phase);
        if (!spi || g < SpiHoistPart)
            AnimateSails(kind, SailMove_Hoist, dt, g);
        else
        {
            AnimateSails(kind, SailMove_Inflate, dt, (g - SpiHoistPart) * 10.0f);
            // The inflate sound plays once per hoist; a spinnaker lower or prepare-lower step
            // re-arms it.
            if (!m_bSpiInflateSound)
            {
                m_bSpiInflateSound = 1;
                PlayHandlingSound(CBoatSounds::Slot_SoundGonflerSpi);
            }
        }
        break;
    }
    case Step_Lower:
        PlayHandlingSound(spi ? CBoatSounds::Slot_SoundAffalerSpi : CBoatSounds::Slot_SoundAffalerVoile);
        // The current set becomes the wanted one as soon as a lowering step runs.
        m_eVoile = m_eVoileWanted;
        if (spi)
            m_bSpiInflateSound = 0;
        AnimateSails(kind, SailMove_Lower, dt, GetEntryProgress(phase));
        alsoFlying = m_eHoistSet;
        break;
    case Step_PrepareHoist:
        AnimateSails(kind, SailMove_Hoist, dt, 0.0f);
        break;
    case Step_PrepareLower:
        if (spi)
            m_bSpiInflateSound = 0;
        AnimateSails(kind, SailMove_Fly, dt, 0.0f);
        alsoFlying = m_eHoistSet;
        break;
    }
    if (alsoFlying != kind)
        AnimateSails(alsoFlying, SailMove_Fly, dt, 0.0f);
}
