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

    CMwNodRef<CAudioPort> port(new CAudioPort(nullptr));
    port->SwitchOn();
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    ASSERT_TRUE(port->PlaySound(sound.Get(), zone.Get()));
    ASSERT_EQ(zone->GetSoundCount(), 1u);
    EXPECT_EQ(zone->GetSound(0), sound.Get());

    // A node that is not a zone registers nothing.
    CMwNodRef<CPlugSound> other(new CPlugSound);
    CMwNodRef<CMwNod> notAZone(new CMwNod);
    EXPECT_TRUE(port->PlaySound(other.Get(), notAZone.Get()));
    EXPECT_EQ(zone->GetSoundCount(), 1u);
    zone->RemoveSound(sound.Get());
    CAudioPort::SetZoneSoundHook(previous);
}
