// The audio engine keeps the one reference to its port: the game
// application and a scene listener that both ask for it take none, so the
// port goes with the engine and nobody releases it twice.
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "game/GameAppTestFixture.h"
#include "hms/HmsListener.h"
#include "scene/SceneListener.h"

#include <gtest/gtest.h>

using GameAudioPort = GameAppFixture;

TEST_F(GameAudioPort, TheApplicationAndAListenerTakeNoReference)
{
    auto* audio = new CAudioEngine;
    m_Engines->AddEngine(CAudioEngine::EngineId, audio);
    m_App->Init(nullptr, nullptr);
    CAudioPort* port = m_App->GetAudioPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port, audio->GetPort());

    CMwNodRef<CSceneListener> listener(new CSceneListener);
    listener->SetAudioPort(nullptr);
    EXPECT_EQ(listener->GetAudioPort(), port);
    EXPECT_TRUE(port->IsActive()) << "the listener switches the port on";
    m_App->Init(nullptr, nullptr); // asking again changes nothing
    EXPECT_EQ(port->GetRefCount(), 1u) << "the engine's one reference";

    listener->SwitchOn();
    EXPECT_EQ(port->GetListener(), static_cast<CMwNod*>(listener->GetListener()));
    listener = nullptr;
    EXPECT_EQ(port->GetListener(), nullptr) << "a listener that goes leaves the port";
    EXPECT_EQ(port->GetRefCount(), 1u);
    audio->Shutdown();
    EXPECT_EQ(audio->GetPort(), nullptr);
}
