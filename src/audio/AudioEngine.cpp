#include "audio/AudioEngine.h"

#include "audio/AudioPort.h"
#include "foundation/engine/MwEngineTable.h"

CAudioEngine::CAudioEngine() = default;

CAudioEngine::~CAudioEngine() = default;

void CAudioEngine::Shutdown()
{
    m_Port = nullptr;
    CMwEngine::Shutdown();
}

CAudioPort* CAudioEngine::GetAudioPort(CSystemWindow* window)
{
    if (!m_Port)
        m_Port = new CAudioPort(window);
    m_Port->AddRef();
    return m_Port.Get();
}

CAudioPort* CAudioEngine::GetGlobalPort()
{
    CAudioEngine* engine = MwGetGlobalEngine<CAudioEngine>();
    return engine ? engine->GetPort() : nullptr;
}
