/*
 * Owns one CHmsListener. Once SetAudioPort has found a port, the listener is set on the audio
 * engine's global port when switched on, and removed from it on switch-off and destruction. Update
 * copies the listener's location to the port on each call.
 */
#include "scene/SceneListener.h"

#include "audio/AudioEngine.h"
#include "foundation/engine/MwEngineTable.h"
#include "hms/HmsListener.h"

MW_REGISTER_CLASS(CSceneListener, CScenePoc)

CSceneListener::CSceneListener()
{
    SetHmsPoc(new CHmsListener);
}

CSceneListener::~CSceneListener()
{
    if (CAudioPort* port = GetAudioPort())
        port->RemoveListener(GetListener());
}

CAudioPort* CSceneListener::GetAudioPort() const
{
    // Only a flag is kept; the port is fetched from the engine on each call.
    return m_HasPort ? CAudioEngine::GetGlobalPort() : nullptr;
}

CHmsListener* CSceneListener::GetListener() const
{
    return static_cast<CHmsListener*>(GetHmsPoc());
}

void CSceneListener::SetAudioPort(CSystemWindow* window)
{
    CAudioEngine* engine = MwGetGlobalEngine<CAudioEngine>();
    // With no engine, the flag keeps its earlier value.
    if (!engine)
        return;
    CAudioPort* port = engine->GetAudioPort(window);
    m_HasPort = port != nullptr;
    if (port)
        port->SwitchOn();
}

void CSceneListener::SwitchOn()
{
    CScenePoc::SwitchOn();
    if (CAudioPort* port = GetAudioPort())
        port->SetListener(GetListener());
}

void CSceneListener::SwitchOff()
{
    CScenePoc::SwitchOff();
    if (CAudioPort* port = GetAudioPort())
        port->RemoveListener(GetListener());
}

void CSceneListener::Update()
{
    CAudioPort* port = GetAudioPort();
    if (!port || !GetListener()->IsSwitchedOn() || !port->IsActive())
        return;
    const GmIso4& location = GetListener()->GetLocation();
    port->SetListenerPosition(location.m_Trans, true);
    // Column 2 of the rotation is the front axis and column 1 the top axis.
    port->SetListenerOrientation(location.m_Rot.GetColumn(2), location.m_Rot.GetColumn(1), true);
}
