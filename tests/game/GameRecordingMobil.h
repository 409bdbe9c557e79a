// A recorded mobil of the replay and ghost tests: a point body in a 3D
// scene's sector, moved along x so that each sample's record names it.
#pragma once

#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

#include <gtest/gtest.h>

class CRecordedMobil
{
public:
    CRecordedMobil()
    {
        m_Scene->AddNewSector();
        m_Mobil->GetItem()->SetDynamicType(EHmsDynamicType_Point);
        Sector()->AddMobil(m_Mobil.Get(), GmIso4Identity);
    }
    ~CRecordedMobil() { m_Mobil->Detach(); }

    // Placed again as a zombie, as played-back mobils are: the dynamic zone
    // no longer steps its body, so the states read stay as they were read.
    void MakeZombie()
    {
        m_Mobil->Detach();
        m_Mobil->SetZombie(true);
        Sector()->AddMobil(m_Mobil.Get(), GmIso4Identity);
    }

    CSceneSector* Sector() const { return m_Scene->GetSector(0); }
    CSceneMobil* Get() const { return m_Mobil.Get(); }
    CHmsDynaBody* Body() const
    {
        CHmsCorpus* corpus = m_Mobil->GetItem()->GetCorpus(0);
        return corpus ? corpus->GetBody() : nullptr;
    }

    // The body's states (both) at x.
    void MoveTo(f32 x)
    {
        GmIso4 location = GmIso4Identity;
        location.m_Trans.x = x;
        m_Mobil->SetLocation(location);
    }
    // The x the state slot was last given (1 the older, 0 the newer) and
    // the time noted with it.
    f32 SlotX(u32 slot) const
    {
        return (slot ? Body()->GetOlderState() : Body()->GetNewerState()).m_Location.m_Trans.x;
    }
    u32 SlotTime(u32 slot) const { return m_Mobil->GetItem()->GetStateTime(slot); }

    CMwNodRef<CScene3d> m_Scene = new CScene3d;
    CMwNodRef<CSceneMobil> m_Mobil = new CSceneMobil;
};
