/*
 * Builds and configures a boat. The constructor makes the owned parameter, sound set, motion
 * player and animation list, loads the monohull heel curve and the 24 default manoeuvres, and
 * registers the per-frame and simulation fast calls. The setters attach the sea, wind and current
 * fields: the sea is passed on to bow stems, and the wind field registers or drops the boat. The
 * remaining code fills heel curves in radians, keeps the manoeuvre table and its phase start
 * times, and replaces the sail table, rebuilding the per-kind lists that point into it.
 */
#include "scene/boat/SceneToyBoat.h"

#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/image/PlugBitmap.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneObjectLink.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyTrail.h"

#include <utility>

MW_REGISTER_CLASS(CSceneToyBoat, CSceneToy)

f32 CSceneToyBoat::s_ContactForceFluidFrictionCoef = 0.1f;
f32 CSceneToyBoat::s_ReplacementStepLength = 0.015f;
f32 CSceneToyBoat::s_ContactRotationImpulseCoef = 0.03f;
f32 CSceneToyBoat::s_ContactRelSpeedMultCoef = 0.4f;

namespace
{
struct SDefaultManoeuvre
{
    const char* m_Name;
    f32 m_Duree;
    f32 m_Ralentisement;
};

// Row i is the default of manoeuvre index i, in EManoeuvre order; for example row 16 is
// Manoeuvre_Termine and row 17 is Manoeuvre_Aucune. Hoisting and lowering last 5 s at 0.8 of
// target speed; the preparing entries last 2 s at 0.95.
constexpr SDefaultManoeuvre DefaultManoeuvres[CSceneToyBoat::ManoeuvreCount] = {
    {"HisserSpi", 5.0f, 0.8f},
    {"AffalerSpi", 5.0f, 0.8f},
    {"PreparerHisserSpi", 2.0f, 0.95f},
    {"PreparerAffalerSpi", 2.0f, 0.95f},
    {"HisserVA", 5.0f, 0.8f},
    {"AffalerVA", 5.0f, 0.8f},
    {"PreparerHisserVA", 2.0f, 0.95f},
    {"PreparerAffalerVA", 2.0f, 0.95f},
    {"HisserCode0", 5.0f, 0.8f},
    {"AffalerCode0", 5.0f, 0.8f},
    {"PreparerHisserCode0", 2.0f, 0.95f},
    {"PreparerAffalerCode0", 2.0f, 0.95f},
    {"HisserTrink", 5.0f, 0.8f},
    {"AffalerTrink", 5.0f, 0.8f},
    {"PreparerHisserTrink", 2.0f, 0.95f},
    {"PreparerAffalerTrink", 2.0f, 0.95f},
    {"Termine Manoeuvre", -1.0f, 1.0f},
    {"Aucune", -1.0f, 1.0f},
    {"Pres Babord", -1.0f, 1.0f},
    {"Pres Tribord", -1.0f, 1.0f},
    {"Portant Babord", -1.0f, 1.0f},
    {"Portant Tribord", -1.0f, 1.0f},
    {"Use Winch", -1.0f, 1.0f},
    {"Stop Use Winch", -1.0f, 1.0f},
};

// index must be below ManoeuvreCount, the size of DefaultManoeuvres. The new node is handed to the
// caller's table reference.
CManoeuvre* MakeDefaultManoeuvre(u32 index)
{
    const SDefaultManoeuvre& d = DefaultManoeuvres[index];
    CManoeuvre* m = new CManoeuvre;
    m->m_Id = MwId::CreateFromName(d.m_Name);
    m->m_fDuree = d.m_Duree;
    m->m_fRalentisement = d.m_Ralentisement;
    m->m_ActionIndex = CManoeuvre::NoAction;
    return m;
}

// Key angles (degrees of abs(incident angle)) and heels (degrees).
constexpr f32 MonoAngles[10] = {0, 20, 30, 40, 50, 90, 110, 150, 170, 180};
// The monohull heel peaks at 15 degrees at 40 degrees of incidence and falls to 0 dead downwind.
constexpr f32 MonoHeels[10] = {0, 3, 6, 15, 14.25f, 12.75f, 9, 3, 1.5f, 0};
constexpr f32 MultiAngles[10] = {0, 20, 30, 37, 50, 90, 110, 150, 170, 180};
// The multihull never drops below 3 degrees and peaks at 15 degrees at 90 degrees of incidence.
constexpr f32 MultiHeels[10] = {3, 3, 3, 6, 11.25f, 15, 11.25f, 3, 3, 3};

// The table takes the new elements (counted) before dropping the old ones.
template <class T>
void ReplaceTable(CExactArray<CMwNodRef<T>>& table, T* const* elements, u32 count)
{
    // If an element is held only by the old table, clearing first would drop its last reference
    // before the new table counted it.
    CExactArray<CMwNodRef<T>> fresh;
    fresh.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        fresh[i] = elements[i];
    table.Clear();
    table.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        table[i] = std::move(fresh[i]);
}

f32 DegreesToRadians(f32 degrees)
{
    // Example: 90 degrees gives pi/2, about 1.5708.
    return CSceneToyBoat::Pi * (degrees / 180.0f);
}
} // namespace

CSceneToyBoat::CSceneToyBoat()
    : m_BoatParam(new CBoatParam), m_BoatSounds(new CBoatSounds), m_MotionPlayer(new CMotionPlayer),
      m_AnimList(new CMwRefBuffer)
{
    // The sheets start fully let out, at the parameter's MaxChoquer.
    m_fSheetLetOut = m_BoatParam->m_MaxChoquer;
    m_fMainSheet = m_BoatParam->m_MaxChoquer;
    // Spreads the heel oscillation of different boats apart; a draw of 16384 gives a phase of
    // about 50.
    m_fOscillationPhase = static_cast<f32>(GetMwRandom().Next()) * (1.0f / 32767.0f) * 100.0f;
    m_EquipierToFollowName.Set("None");
    // Slot 0 is this boat's own record.
    m_NetStates[0].m_Boat = this;
    // Each built-in sail's type equals its index, so m_Voiles[kind] lines up with ESailKind.
    for (u32 kind = 0; kind < SailKindCount; ++kind)
        m_Voiles[kind].m_eSailType = kind;

    SetDefaultGiteMono();
    // At this point the phase list is empty, so the computed sequence total is 0.
    CreateDefaultManoeuvres();
    m_Mechs.AddFastCall(this, &CSceneToyBoat::Update, EMwScheme_Update);
    m_Mechs.AddFastCall(this, &CSceneToyBoat::BeginSimulationStep, EMwScheme_SimulationStep);
    m_Mechs.AddFastCall(this, &CSceneToyBoat::EndSimulationStep, EMwScheme_SimulationEnd);
    m_MotionPlayer->SetOwner(this);
    m_MotionPlayer->Play();
    EnableContactCallback(true);
    m_AnimList->SetNodClassId(AnimListClassId);
}

// The wind field lets the boat go first (it is one of the boat's
// dependants) and the wind indicator leaves the hull it hangs under; then
// the members go in reverse order of declaration: the counted references
// and the tables' elements first, then the sails and the polar tables.
CSceneToyBoat::~CSceneToyBoat()
{
    // A set field differs from null, so it goes through the removal branch; with no field set the
    // call returns at once.
    SetVent(nullptr);
    DestroyWindIndicator();
    RemoveWake();
}

// The bow sprays carried by the boat's links take the same sea (none when
// the node is not a sea).
void CSceneToyBoat::SetSea(CMwNod* sea)
{
    // The node is kept even when it is not a sea; the stems then get null.
    m_Sea = sea;
    CSceneToySea* water =
        sea && sea->IsKindOf(CSceneToySea::ClassId) ? static_cast<CSceneToySea*>(sea) : nullptr;
    for (u32 i = 0; i < GetObjectLinkCount(); ++i)
    {
        CSceneObjectLink* link = GetObjectLink(i);
        CSceneObject* object = link ? link->GetObject() : nullptr;
        if (object && object->IsKindOf(CSceneToyStem::ClassId))
            static_cast<CSceneToyStem*>(object)->SetSea(water);
    }
}

namespace
{
CSceneToyMeteo* FieldAsMeteo(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneToyMeteo::ClassId) ? static_cast<CSceneToyMeteo*>(nod) : nullptr;
}
} // namespace

// The new field registers the boat so that the boat's shadow acts on it;
// the old one lets it go.
void CSceneToyBoat::SetVent(CMwNod* field)
{
    // Without this check, setting the same field again would add the boat and then remove it,
    // leaving it unregistered.
    if (field == m_Vent.Get())
        return;
    if (CSceneToyMeteo* meteo = FieldAsMeteo(field))
        meteo->AddBoat(this);
    if (CSceneToyMeteo* old = FieldAsMeteo(m_Vent.Get()))
        old->RemoveBoat(this);
    m_Vent = field;
}

void CSceneToyBoat::SetCourant(CMwNod* field)
{
    if (field != m_Courant.Get())
        m_Courant = field;
}

// A null parameter is refused: every simulation step reads it.
void CSceneToyBoat::SetBoatParam(CBoatParam* param)
{
    if (!param || param == m_BoatParam.Get())
        return;
    m_BoatParam = param;
    // Catamarans and trimarans get the multihull curve; every other type gets the monohull curve.
    // Either way the heel target is zeroed.
    if (param->m_BoatType == CBoatParam::BoatType_Catamaran ||
        param->m_BoatType == CBoatParam::BoatType_Trimaran)
        SetDefaultGiteMulti();
    else
        SetDefaultGiteMono();
}

void CSceneToyBoat::SetBoatSounds(CBoatSounds* sounds)
{
    m_BoatSounds = sounds;
}

void CSceneToyBoat::SetSoundsEnabled(bool enabled)
{
    m_bSoundsEnabled = enabled ? 1 : 0;
    // Enabling sounds again does not bring the set back; SetBoatSounds must supply one.
    if (!enabled)
        m_BoatSounds = nullptr;
}

void CSceneToyBoat::SetGiteCurveDegrees(const f32 (&angles)[10], const f32 (&heels)[10])
{
    CFuncKeysReal& curve = m_Performance.GetGiteCurve();
    CExactArray<f32>& xs = curve.GetXs();
    CExactArray<f32>& ys = curve.GetYs();
    // The curve always holds 10 keys. Example, monohull key 3: x = 40 degrees, about 0.698 rad; y
    // = 15 degrees, about 0.262 rad.
    xs.SetCount(10);
    ys.SetCount(10);
    for (u32 i = 0; i < 10; ++i)
    {
        xs[i] = DegreesToRadians(angles[i]);
        ys[i] = DegreesToRadians(heels[i]);
    }
    m_fGiteTarget = 0.0f;
}

void CSceneToyBoat::SetDefaultGiteMono()
{
    SetGiteCurveDegrees(MonoAngles, MonoHeels);
}

void CSceneToyBoat::SetDefaultGiteMulti()
{
    SetGiteCurveDegrees(MultiAngles, MultiHeels);
}

void CSceneToyBoat::CreateDefaultManoeuvres()
{
    // All entries here are fresh nodes, so the old ones can be dropped first.
    m_ManoeuvresTable.Clear();
    m_ManoeuvresTable.SetCount(ManoeuvreCount);
    for (u32 i = 0; i < ManoeuvreCount; ++i)
        m_ManoeuvresTable[i] = MakeDefaultManoeuvre(i);
    ComputeManoeuvreTimes();
}

void CSceneToyBoat::CompleteManoeuvres()
{
    const u32 count = m_ManoeuvresTable.GetCount();
    // A table already holding 24 or more entries is left alone. A shorter one keeps its entries;
    // for example, with 20 entries, defaults 20 to 23 are appended. Phase times are not recomputed
    // here.
    if (count >= ManoeuvreCount)
        return;
    m_ManoeuvresTable.SetCount(ManoeuvreCount);
    for (u32 i = count; i < ManoeuvreCount; ++i)
        m_ManoeuvresTable[i] = MakeDefaultManoeuvre(i);
}

void CSceneToyBoat::ResetManoeuvre()
{
    // Null entries are skipped.
    for (u32 i = 0; i < m_ManoeuvresTable.GetCount(); ++i)
        if (CManoeuvre* m = m_ManoeuvresTable[i].Get())
            m->m_ActionIndex = CManoeuvre::NoAction;
}

void CSceneToyBoat::ComputeManoeuvreTimes()
{
    // Every sequence entry gets a start time, but only a valid, non-null table entry adds its
    // Duree. Example: phases {2, 0} give starts 0 and 2 and a total of 7.
    const u32 n = m_ManoeuvrePhases.GetCount();
    m_ManoeuvreStarts.SetCount(n);
    f32 total = 0.0f;
    for (u32 i = 0; i < n; ++i)
    {
        m_ManoeuvreStarts[i] = total;
        const u32 entry = m_ManoeuvrePhases[i];
        if (entry < m_ManoeuvresTable.GetCount() && m_ManoeuvresTable[entry].Get())
            total += m_ManoeuvresTable[entry]->m_fDuree;
    }
    m_fManoeuvreTotal = total;
}

void CSceneToyBoat::SetManoeuvres(CManoeuvre* const* entries, u32 count)
{
    // Neither completes the table to 24 nor recomputes the phase times.
    ReplaceTable(m_ManoeuvresTable, entries, count);
}

void CSceneToyBoat::SetSails(CVoile* const* sails, u32 count)
{
    // The per-kind lists hold raw pointers into the old table, so they must be rebuilt at once.
    ReplaceTable(m_VoilesTable, sails, count);
    RebuildSailKindLists();
}

void CSceneToyBoat::RebuildSailKindLists()
{
    // There are two passes. The first counts sails per kind so each list can be sized exactly; the
    // counts then serve as write cursors. Null sails and types of 5 or more go into no list.
    // Example: types {0, 2, 2} give list sizes 1, 0, 2, 0, 0.
    u32 counts[SailKindCount] = {};
    for (u32 i = 0; i < m_VoilesTable.GetCount(); ++i)
        if (CVoile* sail = m_VoilesTable[i].Get(); sail && sail->m_eSailType < SailKindCount)
            ++counts[sail->m_eSailType];
    for (u32 kind = 0; kind < SailKindCount; ++kind)
    {
        m_SailKindLists[kind].Clear();
        m_SailKindLists[kind].SetCount(counts[kind]);
        counts[kind] = 0;
    }
    for (u32 i = 0; i < m_VoilesTable.GetCount(); ++i)
        if (CVoile* sail = m_VoilesTable[i].Get(); sail && sail->m_eSailType < SailKindCount)
            m_SailKindLists[sail->m_eSailType][counts[sail->m_eSailType]++] = sail;
}
