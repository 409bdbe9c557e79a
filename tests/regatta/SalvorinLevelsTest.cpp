// The game's LevelToMillibels (double precision) and the boat's
// VolumeToDecibels (single precision) map a linear level the same way but
// differ by one at some levels and at an infinite one; whatever either
// gives, the port hands the device a volume of its range.
#include "audio/AudioPortDx8.h"
#include "audio/AudioSound.h"
#include "audio/AudioTestSound.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"
#include "regatta/Salvorin.h"
#include "scene/boat/SceneToyBoat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

TEST(SalvorinLevels, BothConversionsReachTheDeviceInRange)
{
    CMwClassInfo::InitAll();
    CSoundRef<CSoundDeviceHeadless> device = CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    SetSoundStartupDevice(CSoundRef<ISoundDevice>(device.Get()));
    CMwNodRef<CAudioPortDx8> port(new CAudioPortDx8);
    port->Init(nullptr);
    port->SwitchOn();
    CMwNodRef<CPlugSound> sound = AudioTestSound("salvorin_levels.wav");
    sound->SetIsLooping(true);
    ASSERT_TRUE(port->PlaySound(sound.Get(), nullptr));
    const SSoundBufferRecord* primary = device->FindRecord(device->GetRecord().m_PrimaryId);
    const SSoundBufferRecord* buffer =
        device->FindRecord(static_cast<CAudioSound*>(sound->GetNativeSound())->GetBuffer());
    ASSERT_NE(buffer, nullptr);

    const f32 infinite = std::numeric_limits<f32>::infinity();
    const struct
    {
        f32 m_Level;
        s32 m_Game; // LevelToMillibels
        s32 m_Boat; // VolumeToDecibels
    } cases[] = {{0.f, -10000, -10000}, {0.1f, -1999, -2000}, {1.f, 0, 0}, {infinite, 0x7FFFFFFF, -10000}};
    for (const auto& c : cases)
    {
        const s32 game = CSalvorin::LevelToMillibels(c.m_Level);
        const s32 boat = VolumeToDecibels(c.m_Level);
        EXPECT_EQ(game, c.m_Game) << c.m_Level;
        EXPECT_EQ(boat, c.m_Boat) << c.m_Level;
        for (s32 volume : {game, boat})
        {
            const s32 held = std::clamp(volume, -10000, 0);
            port->SetSoundVolume(volume);
            EXPECT_EQ(primary->m_Volumes.back(), held) << c.m_Level;
            sound->SetVolumeAttenuation(volume, true);
            EXPECT_EQ(buffer->m_Volumes.back(), held) << c.m_Level;
        }
    }
    sound = nullptr;
    port = nullptr;
    SetSoundStartupDevice(nullptr);
}
