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
    if (m_Port)
        m_Port->RemoveListener(GetListener());
}

CHmsListener* CSceneListener::GetListener() const
{
    return static_cast<CHmsListener*>(GetHmsPoc());
}

void CSceneListener::SetAudioPort(CSystemWindow* window)
{
    CAudioEngine* engine = MwGetGlobalEngine<CAudioEngine>();
    if (!engine)
        return;
    m_Port = CMwNodRef<CAudioPort>::Adopt(engine->GetAudioPort(window));
    m_Port->SwitchOn();
}

void CSceneListener::SwitchOn()
{
    CScenePoc::SwitchOn();
    if (m_Port)
        m_Port->SetListener(GetListener());
}

void CSceneListener::SwitchOff()
{
    CScenePoc::SwitchOff();
    if (m_Port)
        m_Port->RemoveListener(GetListener());
}

void CSceneListener::Update()
{
    if (!m_Port || !GetListener()->IsSwitchedOn() || !m_Port->IsActive())
        return;
    const GmIso4& location = GetListener()->GetLocation();
    m_Port->SetListenerPosition(location.m_Trans, true);
    m_Port->SetListenerOrientation(location.m_Rot.GetColumn(2), location.m_Rot.GetColumn(1), true);
}
