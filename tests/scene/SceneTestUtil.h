// Helpers of the scene tests: the registry and name table set up once, a
// scheduler on the manual clock, a 3D scene with one sector, locations, and
// a mobil that records what its scene tells it.
#pragma once

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "hms/HmsEngine.h"
#include "hms/HmsItem.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"

#include <string>
#include <vector>

inline GmIso4 SceneAt(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(x, y, z);
    return location;
}

// An engine table with the audio engine (and, when asked, the managed-scene
// engine, which installs the zone-sound hook) and its port switched on; all
// of it let go again at the end of the test.
class CSceneAudioPort
{
public:
    explicit CSceneAudioPort(bool withHms)
    {
        m_Table->AddRef();
        auto* audio = new CAudioEngine;
        m_Table->AddEngine(CAudioEngine::EngineId, audio);
        if (withHms)
            m_Table->AddEngine(CHmsEngine::EngineId, new CHmsEngine);
        m_Port = audio->GetAudioPort(nullptr); // the engine keeps its one reference
        m_Port->SwitchOn();
    }
    ~CSceneAudioPort()
    {
        m_Port = nullptr;
        m_Table->ShutdownAll();
        m_Table->Release();
    }
    CSceneAudioPort(const CSceneAudioPort&) = delete;
    CSceneAudioPort& operator=(const CSceneAudioPort&) = delete;

    CAudioPort* operator->() const { return m_Port; }
    CAudioPort* Get() const { return m_Port; }

private:
    CMwEngineTable* m_Table = new CMwEngineTable;
    CAudioPort* m_Port = nullptr;
};

// A mobil that logs its entries and leavings, with what it sees then.
class CRecordingMobil : public CSceneMobil
{
public:
    void OnAddedToScene() override
    {
        CSceneMobil::OnAddedToScene();
        m_Log.push_back("added");
        m_SectorAtEntry = GetSector();
        const GmIso4* location = GetLocation(nullptr);
        m_XAtEntry = location ? location->m_Trans.x : -1.f;
    }
    void OnRemovedFromScene() override
    {
        m_CorpusesAtLeaving = GetItem()->GetCorpusCount();
        m_Log.push_back("removed");
        CSceneMobil::OnRemovedFromScene();
    }

    std::vector<std::string> m_Log;
    CSceneSector* m_SectorAtEntry = nullptr;
    f32 m_XAtEntry = 0.f;
    u32 m_CorpusesAtLeaving = 99;
};

// The scheduler on the manual clock and a 3D scene with one sector; the
// motions' scene access installed.
class CSceneFixture : public CSchedulerFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    CSceneFixture() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector(0))
    {
        CSceneMotionAccess::Install();
    }
    ~CSceneFixture() override { CSceneMotionAccess::Uninstall(); }

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
};
