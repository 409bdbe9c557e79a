// hms's audio zone access: installed by the engine and removed by its
// shutdown and destruction; zones with their sounds and reverb, a zone's
// portals and their zones, the listener's switch, zone, location and
// portal-crossing notice; nodes of other kinds answered with nothing.
#include "hms/HmsAudioZoneAccess.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugSound.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsEngine.h"
#include "hms/HmsListener.h"
#include "hms/HmsPortalWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the process's access as it was around a test.
class CAudioAccessScope
{
public:
    // Saves the access the process had and clears it, so the test starts with none installed. The
    // destructor puts the saved pointer back even when a failed ASSERT returns early from the
    // test.
    CAudioAccessScope() : m_Previous(GetAudioZoneAccess()) { SetAudioZoneAccess(nullptr); }
    ~CAudioAccessScope() { SetAudioZoneAccess(m_Previous); }
    CAudioAccessScope(const CAudioAccessScope&) = delete;
    CAudioAccessScope& operator=(const CAudioAccessScope&) = delete;

private:
    // The access that was installed when the scope began. It is only restored, never owned.
    CAudioZoneAccess* m_Previous;
};

// Asks the access, for each notice the listener sends, which portal it crossed.
class CCrossingWatcher : public CMwNod
{
public:
    // Runs once for each notice from a node this watcher listens to. The code arrives by pointer
    // and is dereferenced, so sender, code and value reach GetCrossedPortal as the listener sent
    // them. The result is recorded even when it is null, so the test can count notices as well as
    // check the portal.
    void OnNodChanged(const u32* code, CMwNod* sender, const void* value) override
    {
        m_Portals.push_back(m_Access.GetCrossedPortal(sender, *code, value));
    }
    // The watcher's own access object, separate from any installed one.
    CHmsAudioZoneAccess m_Access;
    std::vector<CMwNod*> m_Portals;
};

// Listener moves take effect only when frames run, and this fixture supplies Frame.
class HmsAudioZoneAccessListener : public CSchedulerFixture
{
};
} // namespace

TEST(HmsAudioZoneAccess, TheEngineInstallsItAndItsShutdownAndDestructionRemoveIt)
{
    // The scope lets the test clear and inspect the global access without leaving it changed for
    // later tests.
    CAudioAccessScope scope;
    {
        CHmsEngine engine;
        engine.Init();
        // Init must install an access, and Shutdown must take it out again.
        EXPECT_TRUE(CHmsAudioZoneAccess::IsInstalled());
        ASSERT_NE(GetAudioZoneAccess(), nullptr);
        engine.Shutdown();
        EXPECT_EQ(GetAudioZoneAccess(), nullptr);
    }
    {
        // This engine is destroyed without Shutdown, so its destructor alone must remove the
        // access it installed.
        CHmsEngine engine;
        engine.Init();
    }
    EXPECT_EQ(GetAudioZoneAccess(), nullptr) << "an engine deleted without its shutdown";

    // An access installed by someone else stays.
    CHmsAudioZoneAccess other;
    // This access is installed by someone other than the engine. The engine below is never
    // Init'ed, and its Shutdown must leave this pointer in place.
    SetAudioZoneAccess(&other);
    {
        CHmsEngine engine;
        engine.Shutdown();
    }
    EXPECT_EQ(GetAudioZoneAccess(), &other);
}

TEST(HmsAudioZoneAccess, ZonesTakeSoundsInOrderAndSwitchTheirReverb)
{
    SPortalWorld world;
    CHmsAudioZoneAccess access;
    CMwNodRef<CPlugSound> first(new CPlugSound);
    CMwNodRef<CPlugSound> second(new CPlugSound);
    // A zone node answers yes to IsZone.
    EXPECT_TRUE(access.IsZone(world.A()));

    access.AddSound(world.A(), first.Get());
    access.AddSound(world.A(), second.Get());
    // Sounds keep the order in which they were added. An index past the end, such as 2 with two
    // sounds, gives null rather than failing.
    ASSERT_EQ(access.GetSoundCount(world.A()), 2u);
    EXPECT_EQ(access.GetSound(world.A(), 0), first.Get());
    EXPECT_EQ(access.GetSound(world.A(), 1), second.Get());
    EXPECT_EQ(access.GetSound(world.A(), 2), nullptr);
    // The access writes through to the zone itself, so the zone's own count agrees with it.
    EXPECT_EQ(world.A()->GetSoundCount(), 2u);

    // Removing the first sound shifts the second down to index 0.
    access.RemoveSound(world.A(), first.Get());
    ASSERT_EQ(access.GetSoundCount(world.A()), 1u);
    EXPECT_EQ(access.GetSound(world.A(), 0), second.Get());
    access.RemoveSound(world.A(), second.Get());
    EXPECT_EQ(access.GetSoundCount(world.A()), 0u);

    // Reverb is kept per zone: switching it on in B leaves A off.
    access.SetReverbActive(world.B(), true);
    EXPECT_TRUE(world.B()->IsReverbActive());
    EXPECT_FALSE(world.A()->IsReverbActive());
    access.SetReverbActive(world.B(), false);
    EXPECT_FALSE(world.B()->IsReverbActive());
}

TEST(HmsAudioZoneAccess, AZonesPortalsInOrderWithTheirZones)
{
    SPortalWorld world;
    CHmsAudioZoneAccess access;
    // This is the portal the world already placed on A's carrier.
    CHmsPortal* near = world.m_A.m_Portal.Get();
    // A second portal on the same carrier, linked to nothing.
    CHmsPortal* blind = world.m_A.m_Item->AddPortal(nullptr, world.m_A.m_Solid->GetTree());

    // A zone lists the portals of its carriers in the order they were added: near first, then
    // blind. Index 2 is past the end and gives null.
    ASSERT_EQ(access.GetPortalCount(world.A()), 2u);
    EXPECT_EQ(access.GetPortal(world.A(), 0), near);
    EXPECT_EQ(access.GetPortal(world.A(), 1), blind);
    EXPECT_EQ(access.GetPortal(world.A(), 2), nullptr);
    ASSERT_EQ(access.GetPortalCount(world.B()), 1u);
    EXPECT_EQ(access.GetPortal(world.B(), 0), world.m_B.m_Portal.Get());

    // GetPortalZone gives the zone holding a portal. GetLinkedPortalZone gives the zone holding
    // the portal it links to. Near leads from A to B and B's portal leads back to A. Blind has a
    // zone but no linked zone.
    EXPECT_EQ(access.GetPortalZone(near), world.A());
    EXPECT_EQ(access.GetLinkedPortalZone(near), world.B());
    EXPECT_EQ(access.GetLinkedPortalZone(world.m_B.m_Portal.Get()), world.A());
    EXPECT_EQ(access.GetPortalZone(blind), world.A());
    EXPECT_EQ(access.GetLinkedPortalZone(blind), nullptr);

    // The answer is read from the portal's m_SoundCanPassThrough field, so clearing that field to
    // 0 turns it off.
    EXPECT_TRUE(access.SoundCanPassThrough(near));
    near->m_SoundCanPassThrough = 0;
    EXPECT_FALSE(access.SoundCanPassThrough(near));

    // A zone without portal carriers has none.
    CMwNodRef<CHmsZone> bare(new CHmsZone);
    EXPECT_EQ(access.GetPortalCount(bare.Get()), 0u);
    EXPECT_EQ(access.GetPortal(bare.Get(), 0), nullptr);
}

TEST_F(HmsAudioZoneAccessListener, SwitchZoneLocationAndTheCrossedPortal)
{
    SPortalWorld world;
    CHmsAudioZoneAccess access;
    CMwNodRef<CHmsListener> listener(new CHmsListener);
    // The listener is placed in A at z = 1 before it is switched on.
    listener->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));

    access.SwitchListener(listener.Get(), true);
    EXPECT_TRUE(listener->IsSwitchedOn());
    EXPECT_EQ(access.GetListenerZone(listener.Get()), world.A());
    // The location is returned by pointer, and its z matches the placement.
    const GmIso4* location = access.GetListenerLocation(listener.Get());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->m_Trans.z, 1.f);

    // Through the portal: the notice names it, and the listener is in the zone behind.
    CMwNodRef<CCrossingWatcher> watcher(new CCrossingWatcher);
    // The watcher is registered before the move so that it hears the crossing notice.
    listener->ListenerAdd(watcher.Get());
    // The new location waits until frames run. Frame lets the listener's update see it cross A's
    // portal.
    listener->SetLocation(At(1.5f, 1.f, -1.f));
    Frame(10);
    // Exactly one notice arrives and it names A's portal. Afterwards the listener's zone is B, and
    // the reported location is the listener's own.
    ASSERT_EQ(watcher->m_Portals.size(), 1u);
    EXPECT_EQ(watcher->m_Portals[0], world.m_A.m_Portal.Get());
    EXPECT_EQ(access.GetListenerZone(listener.Get()), world.B());
    EXPECT_EQ(access.GetListenerLocation(listener.Get())->m_Trans.z, listener->GetLocation().m_Trans.z);

    // Another notice, or the same code from another node: no portal.
    EXPECT_EQ(
        access.GetCrossedPortal(listener.Get(), CHmsListener::PortalCrossedId + 1, world.m_A.m_Portal.Get()),
        nullptr);
    EXPECT_EQ(access.GetCrossedPortal(world.A(), CHmsListener::PortalCrossedId, world.m_A.m_Portal.Get()),
              nullptr);
    // Even with the right sender and code, a null value gives no portal.
    EXPECT_EQ(access.GetCrossedPortal(listener.Get(), CHmsListener::PortalCrossedId, nullptr), nullptr);

    // The watcher leaves the listener's list before either reference goes out of scope.
    access.SwitchListener(listener.Get(), false);
    EXPECT_FALSE(listener->IsSwitchedOn());
    listener->ListenerRemove(watcher.Get());
}

TEST_F(HmsAudioZoneAccessListener, NodesOfOtherKindsGetNothing)
{
    SPortalWorld world;
    CHmsAudioZoneAccess access;
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CHmsPoc> poc(new CHmsPoc);
    poc->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
    CMwNodRef<CMwNod> plain(new CMwNod);
    CMwNod* const portal = world.m_A.m_Portal.Get();

    // Neither a zone nor a portal nor a listener, each in the others' place.
    for (CMwNod* nod : {static_cast<CMwNod*>(nullptr), plain.Get(), portal, static_cast<CMwNod*>(poc.Get())})
    {
        // SCOPED_TRACE tags failures with the node's class id, or 0 for null.
        SCOPED_TRACE(nod ? nod->GetClassId() : 0u);
        // Every query answers false, 0 or null for these nodes, and every setter does nothing. The
        // poc is placed in A but is not a listener.
        EXPECT_FALSE(access.IsZone(nod));
        access.AddSound(nod, sound.Get());
        EXPECT_EQ(access.GetSoundCount(nod), 0u);
        EXPECT_EQ(access.GetSound(nod, 0), nullptr);
        access.SetReverbActive(nod, true);
        EXPECT_EQ(access.GetPortalCount(nod), 0u);
        EXPECT_EQ(access.GetPortal(nod, 0), nullptr);
        access.SwitchListener(nod, true);
        EXPECT_EQ(access.GetListenerZone(nod), nullptr);
        EXPECT_EQ(access.GetListenerLocation(nod), nullptr);
        EXPECT_EQ(access.GetCrossedPortal(nod, CHmsListener::PortalCrossedId, portal), nullptr);
    }
    // The portal queries are tried on nodes that are not portals, including a zone.
    for (CMwNod* nod : {static_cast<CMwNod*>(nullptr), plain.Get(), static_cast<CMwNod*>(world.A())})
    {
        EXPECT_FALSE(access.SoundCanPassThrough(nod));
        EXPECT_EQ(access.GetPortalZone(nod), nullptr);
        EXPECT_EQ(access.GetLinkedPortalZone(nod), nullptr);
    }
    // The setters in the first loop left no trace: the poc was not switched on, the sound gained
    // no dependant, and A's reverb stayed off.
    EXPECT_FALSE(poc->IsSwitchedOn());
    EXPECT_EQ(sound->GetDependantCount(), 0u);
    EXPECT_FALSE(world.A()->IsReverbActive());

    // A zone given no sound registers none.
    access.AddSound(world.A(), nullptr);
    EXPECT_EQ(access.GetSoundCount(world.A()), 0u);
}
