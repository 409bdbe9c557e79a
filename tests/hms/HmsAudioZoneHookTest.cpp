// The managed-scene engine lets the audio port register the sounds it plays
// in a zone.
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "hms/HmsEngine.h"
#include "hms/HmsZone.h"

#include <gtest/gtest.h>

TEST(HmsEngine, InitInstallsTheZoneSoundHook)
{
    const CAudioPort::ZoneSoundHook previous = CAudioPort::GetZoneSoundHook();
    CAudioPort::SetZoneSoundHook(nullptr);
    CHmsEngine engine;
    engine.Init();
    ASSERT_NE(CAudioPort::GetZoneSoundHook(), nullptr);

    const CAudioPort::ZoneSoundHook hook = CAudioPort::GetZoneSoundHook();
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    hook(zone.Get(), sound.Get());
    ASSERT_EQ(zone->GetSoundCount(), 1u);
    EXPECT_EQ(zone->GetSound(0), sound.Get());

    // A node that is not a zone registers nothing.
    CMwNodRef<CPlugSound> other(new CPlugSound);
    CMwNodRef<CMwNod> notAZone(new CMwNod);
    hook(notAZone.Get(), other.Get());
    EXPECT_EQ(zone->GetSoundCount(), 1u);
    zone->RemoveSound(sound.Get());
    CAudioPort::SetZoneSoundHook(previous);
}
