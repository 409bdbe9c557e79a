// A game object on its own for the tests of its services: the scheduler on a
// manual clock, a system engine over a temporary program folder ("GameData"
// below it), a stand-in viewport and the audio port from their engines (the
// port on a headless sound device, whatever the environment), and the race
// description that chooses the current boat class.
#pragma once

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "foundation/engine/MwEngineTable.h"
#include "platform/HeadlessSoundStart.h"
#include "plug/text/PlugFileText.h"
#include "regatta/Salvorin.h"
#include "regatta/SalvorinTestPort.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include "foundation/MwSchedulerTestUtil.h"
#include "system/KnvTestUtil.h"

#include <optional>
#include <string>

class SalvorinGameFixture : public CSchedulerFixture
{
protected:
    SalvorinGameFixture() : m_Engine(m_Root)
    {
        CVisionEngine::SetViewportMaker([](CSystemWindow* window) { return new CVisionViewportDx8(window); });
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CVisionEngine::EngineId, new CVisionEngine);
        m_Engines->AddEngine(CAudioEngine::EngineId, new CAudioEngine);
        m_Desc = new COrqNetServerDesc;
    }
    ~SalvorinGameFixture() override
    {
        m_Game = nullptr;
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
        CVisionEngine::SetViewportMaker(nullptr);
    }

    // Makes the game object (after the test has written its files) with its
    // viewport and audio port; the catalogues are read again from the files,
    // whatever the construction read.
    CSalvorin& Game()
    {
        if (!m_Game)
        {
            m_Game = WithTestServerPort(MakeGameObject());
            {
                // Headless sound even where the program was run with a
                // display: the port's device is a headless one, unless the
                // test has set a device of its own.
                std::optional<CHeadlessSoundStart> sound;
                if (!m_OwnSoundDevice)
                    sound.emplace();
                m_Game->Init(nullptr, nullptr);
            }
            m_Game->SetRaceDesc(m_Desc.Get());
            ReloadCatalogues();
        }
        return *m_Game;
    }
    // The game object a test makes (a plain one unless a fixture says else).
    virtual CSalvorin* MakeGameObject() { return new CSalvorin; }
    void ReloadCatalogues()
    {
        for (s32 c = 0; c < static_cast<s32>(CSalvorin::BoatClassCount); ++c)
            m_Game->GetBoatList(c).SetCount(0);
        m_Game->GetFlagCodes().SetCount(0);
        m_Game->LoadBoatList();
        m_Game->LoadFlagList();
        m_Game->BuildSiteNames();
    }
    void SetBoatClass(u32 boatClass) { m_Desc->SetBoatType(boatClass); }

    // A file below GameData, written as given (the name in the native form).
    void WriteData(const std::string& name, const std::string& bytes)
    {
        m_Root.Write("GameData/" + name, bytes);
    }
    // A text file below GameData in the scrambled form the game reads.
    void WriteScrambled(const std::string& name, const std::string& text)
    {
        CMwNodRef<CPlugFileText> file = new CPlugFileText;
        file->SetText(text.c_str());
        ASSERT_TRUE(file->Save(CFastString(m_Engine.Path(name).c_str())));
    }
    void WriteBoatList(const std::string& text)
    {
        WriteScrambled("OrqCommon\\Media\\Text\\BoatList.cry", text);
    }
    void WriteFlagList(const std::string& text)
    {
        WriteScrambled("OrqCommon\\Media\\Text\\FlagList.cry", text);
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<COrqNetServerDesc> m_Desc;
    CMwNodRef<CSalvorin> m_Game;
    // Set by a test that gives the sound start-up a device of its own
    // (SetSoundStartupDevice) before the game is made.
    bool m_OwnSoundDevice = false;
};
