// The least audio port: inactive until switched on, sounds refused while
// inactive, zone registration through the zone-sound hook, music and moods
// ignored while inactive; and the engine's single port.
#include "audio/AudioPort.h"
#include "audio/AudioEngine.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<CMwNod*, CPlugSound*>> s_Registered;

// Installs a recording hook for one test and puts the previous one back.
class CHookScope
{
public:
    CHookScope() : m_Previous(CAudioPort::GetZoneSoundHook())
    {
        s_Registered.clear();
        CAudioPort::SetZoneSoundHook([](CMwNod* zone, CPlugSound* sound)
                                     { s_Registered.emplace_back(zone, sound); });
    }
    ~CHookScope() { CAudioPort::SetZoneSoundHook(m_Previous); }

private:
    CAudioPort::ZoneSoundHook m_Previous;
};
} // namespace

TEST(AudioPort, PlaysOnlyOnceSwitchedOnAndRegistersInTheZone)
{
    CHookScope hook;
    CMwNodRef<CAudioPort> port(new CAudioPort(nullptr));
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CMwNod> zone(new CMwNod);

    EXPECT_FALSE(port->IsActive());
    EXPECT_FALSE(port->PlaySound(sound.Get(), zone.Get())) << "refused while inactive";
    EXPECT_FALSE(port->IsSoundPlaying(sound.Get()));
    EXPECT_TRUE(s_Registered.empty());

    port->SwitchOn();
    EXPECT_TRUE(port->IsActive());
    EXPECT_FALSE(port->PlaySound(nullptr, zone.Get()));
    EXPECT_TRUE(port->PlaySound(sound.Get(), zone.Get()));
    EXPECT_TRUE(port->IsSoundPlaying(sound.Get()));
    ASSERT_EQ(s_Registered.size(), 1u);
    EXPECT_EQ(s_Registered[0].first, zone.Get());
    EXPECT_EQ(s_Registered[0].second, sound.Get());

    // Without a zone nothing is registered; playing again keeps one entry.
    EXPECT_TRUE(port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(s_Registered.size(), 1u);
    EXPECT_GE(sound->GetRefCount(), 2u) << "the port holds a playing sound";

    port->StopSound(sound.Get());
    EXPECT_FALSE(port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(sound->GetRefCount(), 1u) << "a stopped sound is let go";

    CPlugSound* instance = nullptr;
    EXPECT_TRUE(port->AcquireSoundInstance(sound.Get(), instance));
    EXPECT_EQ(instance, sound.Get());
    EXPECT_FALSE(port->AcquireSoundInstance(nullptr, instance));
    EXPECT_EQ(instance, nullptr);
}

TEST(AudioPort, NoHookRegistersNothing)
{
    CHookScope hook;
    CAudioPort::SetZoneSoundHook(nullptr);
    CMwNodRef<CAudioPort> port(new CAudioPort(nullptr));
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CMwNod> zone(new CMwNod);
    port->SwitchOn();
    EXPECT_TRUE(port->PlaySound(sound.Get(), zone.Get()));
    EXPECT_TRUE(s_Registered.empty());
}

TEST(AudioPort, SwitchedOffRefusesSoundsAndTheVolumeStaysInRange)
{
    CMwNodRef<CAudioPort> port(new CAudioPort(nullptr));
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    port->SwitchOn();
    port->SwitchOff();
    EXPECT_FALSE(port->IsActive());
    EXPECT_FALSE(port->PlaySound(sound.Get(), nullptr));

    EXPECT_EQ(port->GetSoundVolume(), CAudioPort::MaxVolume) << "full volume at first";
    const s32 cases[][2] = {{-602, -602}, {-20000, CAudioPort::MinVolume}, {300, CAudioPort::MaxVolume}};
    for (const auto& c : cases)
    {
        port->SetSoundVolume(c[0]);
        EXPECT_EQ(port->GetSoundVolume(), c[1]) << c[0];
    }
}

TEST(AudioPort, MusicAndMoodsDoNothingWhileInactive)
{
    CMwNodRef<CAudioPort> port(new CAudioPort(nullptr));
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);

    port->PlayMusic(music.Get());
    port->PlaySoundMood(mood.Get());
    EXPECT_EQ(port->GetPlayingMusic(), nullptr);
    EXPECT_FALSE(port->IsSoundMoodPlaying(mood.Get()));

    port->SwitchOn();
    port->PlayMusic(music.Get());
    port->PlaySoundMood(mood.Get());
    EXPECT_EQ(port->GetPlayingMusic(), music.Get());
    EXPECT_TRUE(port->IsSoundMoodPlaying(mood.Get()));
    port->PauseMusic(music.Get());
    EXPECT_EQ(port->GetPlayingMusic(), nullptr);
    EXPECT_TRUE(port->IsMusicPaused());
    port->PlayMusic(music.Get());
    EXPECT_EQ(port->GetPlayingMusic(), music.Get());
    port->StopMusic(music.Get());
    port->StopSoundMood(mood.Get());
    EXPECT_EQ(port->GetPlayingMusic(), nullptr);
    EXPECT_FALSE(port->IsSoundMoodPlaying(mood.Get()));
    EXPECT_EQ(music->GetRefCount(), 1u);
    EXPECT_EQ(mood->GetRefCount(), 1u);
}

TEST(AudioEngine, MakesOnePortOnFirstRequest)
{
    CAudioEngine engine;
    EXPECT_EQ(engine.GetPort(), nullptr);
    CMwNodRef<CAudioPort> first = CMwNodRef<CAudioPort>::Adopt(engine.GetAudioPort(nullptr));
    CMwNodRef<CAudioPort> second = CMwNodRef<CAudioPort>::Adopt(engine.GetAudioPort(nullptr));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(engine.GetPort(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 3u) << "the engine's and one per request";
    EXPECT_FALSE(first->IsActive());
    engine.Shutdown();
    EXPECT_EQ(first->GetRefCount(), 2u);
}
