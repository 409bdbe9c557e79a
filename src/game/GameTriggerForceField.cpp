#include "game/GameTriggerForceField.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameRecording.h"
#include "geometry/GmBox.h"
#include "geometry/GmMat3.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

#include <cmath>

MW_REGISTER_CLASS(CGameTriggerForceField, CGameTriggerContact)

struct CGameTriggerForceField::SMwMembers
{
    using C = CGameTriggerForceField;
    static inline CMwMemberInfoRealRange SpeedFactor =
        MwMemberRealRange(Member_SpeedFactor, "m_SpeedFactor", MW_FIELD(C, m_SpeedFactor), "Speed Factor",
                          MwAccess_Read | MwAccess_Write, MwToolFlags_Default, 0.1f, 2.0f);
    static inline CMwMemberInfo* Table[] = {&SpeedFactor};
};
MW_REGISTER_MEMBERS(CGameTriggerForceField, CGameTriggerForceField::SMwMembers::Table)

CGameTriggerForceField::CGameTriggerForceField()
{
    KeepMobilOutOfCollisionWhenRead();
}

CGameTriggerForceField::~CGameTriggerForceField()
{
    GameStopCommand(m_ForceCommand);
}

u32 CGameTriggerForceField::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId >= ClassId && chunkId < Chunk_Current)
        return 0; // the chunk id alone
    if (chunkId != Chunk_Current)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_SpeedFactor);
    ar.ArchiveReal(&m_TargetDirection.x);
    ar.ArchiveReal(&m_TargetDirection.y);
    ar.ArchiveReal(&m_TargetDirection.z);
    return 0;
}

void CGameTriggerForceField::SwitchOff()
{
    CGameTriggerContact::SwitchOff();
    SetCollisionMobil(nullptr);
    GameStopCommand(m_ForceCommand);
}

void CGameTriggerForceField::SetMobilVisible(bool visible)
{
    CSceneMobil* mobil = GetMobil();
    if (!mobil)
        return;
    if (visible)
        mobil->Show();
    else
        mobil->Hide();
}

CHmsCorpus* CGameTriggerForceField::FindCollisionCorpus() const
{
    CSceneMobil* mobil = GetCollisionMobil();
    CSceneSector* sector = mobil ? mobil->GetSector() : nullptr;
    CHmsZone* zone = sector ? sector->GetZone() : nullptr;
    return zone && mobil->GetItem() ? mobil->GetItem()->FindCorpus(zone) : nullptr;
}

bool CGameTriggerForceField::GetTriggerPosition(GmVec3& out) const
{
    CSceneMobil* mobil = GetMobil();
    CSceneSector* sector = mobil ? mobil->GetSector() : nullptr;
    const GmIso4* location = sector ? mobil->GetLocation(sector) : nullptr;
    if (!location)
        return false;
    out = location->m_Trans;
    return true;
}

// Once running, a new touch changes nothing. The start notes S0 (the
// body's speed, 0 without a body), Z0 (the corpus's Z axis), D0 (its
// distance to the trigger mobil) and R2 (h^2, h the x half-size of the
// trigger mobil's box), then installs the force command; it is refused,
// nothing installed, when the corpus or the trigger mobil's position is
// missing or R2 is 0.
void CGameTriggerForceField::Activate()
{
    CGameTrigger::Activate();
    if (CSceneMobil* mobil = GetMobil(); mobil && mobil->GetItem())
    {
        mobil->GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
        mobil->GetItem()->SetContactInterest(EHmsContactInterest_Minimal);
    }
    if (m_ForceCommand)
        return;
    CHmsCorpus* corpus = FindCollisionCorpus();
    GmVec3 position{0.f, 0.f, 0.f};
    if (!corpus || !GetTriggerPosition(position))
        return;
    GmBox box;
    box.m_Center.Set(0.f, 0.f, 0.f);
    box.m_HalfSize.Set(0.f, 0.f, 0.f);
    GetMobil()->GetBBox(box);
    const f32 width = 2.f * box.m_HalfSize.x;
    const f32 squaredRadius = width * width * 0.25f;
    if (!(squaredRadius > 0.f) || !std::isfinite(squaredRadius))
        return;
    const GmIso4& location = corpus->GetLocation();
    const CHmsDynaBody* body = corpus->GetBody();
    m_InitialSpeed = body ? body->GetLinearVelocity().GetLength() : 0.f;
    m_InitialHeading = location.m_Rot.GetColumn(2);
    m_InitialDistance = (position - location.m_Trans).GetLength();
    m_SquaredRadius = squaredRadius;
    GameStartCommand(m_ForceCommand, this, &CGameTriggerForceField::ForceStep, EMwScheme_ForceFields);
}

// d = p - c, k = |d|^2 / R2, m = 1 - k; the body's velocity becomes
// s x w, w = m d + k v (normalised above 1e-10), s = m_SpeedFactor x D0 x m
// + k x S0; the corpus turns to face m TargetDirection + k Z0 about its own
// Y axis (its rotation kept when that direction vanishes). The force stops
// without a collision mobil, its corpus or the trigger mobil's position.
void CGameTriggerForceField::ForceStep()
{
    CHmsCorpus* corpus = FindCollisionCorpus();
    GmVec3 p{0.f, 0.f, 0.f};
    if (!GetCollisionMobil() || !corpus || !GetTriggerPosition(p))
    {
        GameStopCommand(m_ForceCommand);
        return;
    }
    const GmIso4 location = corpus->GetLocation();
    CHmsDynaBody* body = corpus->GetBody();
    const GmVec3 v = body ? body->GetLinearVelocity() : GmVec3{0.f, 0.f, 0.f};
    const GmVec3 d = p - location.m_Trans;
    const f32 k = d.GetSquaredLength() / m_SquaredRadius;
    const f32 m = 1.f - k;
    GmVec3 w = d * m + v * k;
    if (w.GetSquaredLength() > 1e-10f)
        w *= 1.f / std::sqrt(w.GetSquaredLength());
    const f32 s = m_SpeedFactor * m_InitialDistance * m + k * m_InitialSpeed;
    if (body)
        body->SetLinearVelocity(w * s);

    const GmVec3 dir = m_TargetDirection * m + m_InitialHeading * k;
    if (!(dir.GetSquaredLength() > 1e-10f))
        return;
    GmIso4 turned = location;
    turned.m_Rot.SetFromDirUp(dir, location.m_Rot.GetColumn(1));
    corpus->SetLocation(turned);
}
