// Test helper: a DirectSound port on a headless device of the test's own,
// initialised and switched on, with a fake zone access installed. Tests
// move the device's clock by hand (Step) and run the port's Update.
#pragma once

#include "audio/AudioPortDx8.h"
#include "audio/AudioSound.h"
#include "audio/AudioTestSound.h"
#include "audio/FakeAudioZoneAccess.h"
#include "foundation/LogCapture.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include <gtest/gtest.h>

class CAudioPortFixture : public testing::Test
{
protected:
    CAudioPortFixture()
    {
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
    }
    ~CAudioPortFixture() override
    {
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
    }

    // The listener node, in the zone, and the port's listener.
    void SetListenerIn(CMwNod* zone)
    {
        m_Zones->AddZone(zone);
        m_Zones->m_ListenerZone = zone;
        m_Port->SetListener(m_Listener.Get());
    }

    // The buffer record of the sound's playing object (null without buffer).
    const SSoundBufferRecord* Record(CPlugSound* sound) const
    {
        auto* object = static_cast<CAudioSound*>(sound->GetNativeSound());
        return object && object->GetBuffer() ? m_Device->FindRecord(object->GetBuffer()) : nullptr;
    }
    CAudioSound* Object(CPlugSound* sound) const
    {
        return static_cast<CAudioSound*>(sound->GetNativeSound());
    }
    // The last volume and pan the sound's buffer was given (1 when none).
    s32 LastVolume(CPlugSound* sound) const
    {
        const SSoundBufferRecord* record = Record(sound);
        return record && !record->m_Volumes.empty() ? record->m_Volumes.back() : 1;
    }
    s32 LastPan(CPlugSound* sound) const
    {
        const SSoundBufferRecord* record = Record(sound);
        return record && !record->m_Pans.empty() ? record->m_Pans.back() : 1;
    }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CAudioZoneScope m_Zones;
    CMwNodRef<CMwNod> m_Listener{new CMwNod};
    CMwNodRef<CAudioPortDx8> m_Port;
};
