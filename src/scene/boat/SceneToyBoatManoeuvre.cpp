// The boat's change of sail set: the timed sequence of manoeuvre entries,
// its timeline, the crew's phase bookkeeping and the slow-down. The crew's
// actions are played by the crew track once the crew is bound; here only
// which entry was played last is kept.
#include "scene/boat/SceneToyBoat.h"

namespace
{
// First table entry of each kind's four (hoist, lower, prepare hoist,
// prepare lower); kinds 1..4.
constexpr u32 EntryBase[CSceneToyBoat::SailKindCount] = {0, 4, 0, 8, 12};
constexpr u32 NoSet = 5;
} // namespace

void CSceneToyBoat::ChangeSailTo(u32 kind)
{
    if (m_bManoeuvre || m_bCapsized || kind == m_eVoile || kind == m_eVoileWanted || !HasSail(kind))
        return;
    m_eVoileWanted = kind;
    m_ManoeuvrePhases.SetCount(SequenceLength);
    for (u32& entry : m_ManoeuvrePhases)
        entry = Manoeuvre_Aucune;

    m_ManoeuvrePhases[0] = EntryBase[kind] + 2;
    m_ManoeuvrePhases[1] = EntryBase[kind];
    m_eHoistSet = kind;
    m_bHoisted[kind - 1] = 1;
    HoistSails(kind, 0.0f);
    m_bHoisted[kind - 1] = 0;
    const u32 first = m_ManoeuvrePhases[0];

    if (m_eVoile >= Sail_VoileAvant && m_eVoile <= Sail_Trink)
    {
        m_ManoeuvrePhases[2] = EntryBase[m_eVoile] + 3;
        m_ManoeuvrePhases[3] = EntryBase[m_eVoile] + 1;
    }
    m_eLowerSet = m_eVoile;
    m_ManoeuvrePhases[4] = Manoeuvre_Termine;
    ComputeManoeuvreTimes();
    PlayCrewAction(first);
    StartManoeuvre();
}

void CSceneToyBoat::StartManoeuvre()
{
    m_fTempsEcouleManoeuvre = 0.0f;
    m_fManoeuvreEnd = 0.0f;
    m_ManoeuvreCursor = 0;
    m_bManoeuvre = 1;
    m_bManoeuvreDone = 0;
}

void CSceneToyBoat::HoistSails(u32 kind, f32 f)
{
    if (!m_bHoisted[kind - 1])
        return;
    for (CVoile* sail : m_SailKindLists[kind])
    {
        if (kind == Sail_Spi)
            sail->AnimateSpinnakerHoisting(m_fVentIntense, 0.0f, m_bStarboardWind ? 1.0f : 0.0f, f);
        else
            sail->AnimateHeadSailHoisting(m_fVentIntense, 0.0f, f);
    }
}

u32 CSceneToyBoat::AdvanceManoeuvre(f32 dt)
{
    if (m_fManoeuvreEnd == -1.0f)
        return m_eTimelinePhase;
    m_fTempsEcouleManoeuvre += dt;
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
        const u32 shown = m_eHoistSet == kind || m_eLowerSet == kind ? 1 : 0;
        if (shown != m_bHoisted[kind - 1])
            for (CVoile* sail : m_SailKindLists[kind])
                sail->SetVisible(shown != 0);
        m_bHoisted[kind - 1] = shown;
    }
    const u32 entry = m_eTimelinePhase;
    m_fManoeuvreSlowdown = entry < m_ManoeuvresTable.GetCount() && m_ManoeuvresTable[entry].Get()
                               ? m_ManoeuvresTable[entry]->m_fRalentisement
                               : 1.0f;
}

void CSceneToyBoat::PlayCrewAction(u32 entry)
{
    if (entry != m_ePhase)
    {
        m_ePhase = entry;
        m_LastPoseEntry = entry;
        return;
    }
    if (entry != Manoeuvre_Aucune && entry < m_ManoeuvresTable.GetCount() &&
        m_ManoeuvresTable[entry]->m_ActionIndex != CManoeuvre::NoAction)
        return;
    if (m_eCrewPose != m_LastPoseEntry)
    {
        m_LastPoseEntry = m_eCrewPose;
        m_LastWinchEntry = m_eCrewPose;
    }
    if (m_eWinch != m_LastWinchEntry)
        m_LastWinchEntry = m_eWinch;
}
