/*
 * Exercises point objects moving through the linked portals of an SPortalWorld, and also a sound
 * source and force-field corpuses. Listener tests place a CHmsListener in zone A with
 * SetZoneAndLocation, move it with SetLocation, and then run Update, either directly or through
 * the scheduler's Frame. They then check its zone, its crossed flag, its last portal and the
 * notification a watcher receives. The sound test checks the 3D type picked per channel count and
 * the log lines written. The force-field test checks that field corpuses leave both lists
 * whichever of field or zone is released first.
 */
#include "audio/AudioWavFixture.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsForceField.h"
#include "hms/HmsListener.h"
#include "hms/HmsPortalWorld.h"
#include "hms/HmsSoundSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the notifications a node sends it.
class CNotified : public CMwNod
{
public:
    // Each call is stored with the member id dereferenced, while the sender and value pointers are
    // kept as given; the tests only compare those pointers.
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override
    {
        m_Calls.push_back({*memberId, sender, value});
    }
    struct SCall
    {
        u32 m_MemberId;
        CMwNod* m_Sender;
        const void* m_Value;
    };
    std::vector<SCall> m_Calls;
};
} // namespace

TEST(HmsPoc, CrossesAPortalFromUnderFiveUnitsBehindIt)
{
    // Only 4.9 lies strictly between 0 and 5 units behind the opening, so it is the only depth
    // that crosses. At 0 the listener sits on the plane, and at -1 it is in front, at z = 1.
    const struct
    {
        f32 m_Depth;
        bool m_Crosses;
    } cases[] = {{4.9f, true}, {5.f, false}, {0.f, false}, {-1.f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Depth);
        SPortalWorld world;
        CMwNodRef<CHmsListener> listener(new CHmsListener);
        listener->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
        // The listener starts in front of A's opening at z = 1 and moves behind it, staying inside
        // the 0..2 square.
        listener->SetLocation(At(1.5f, 1.f, -c.m_Depth));
        listener->Update();
        // After Update, IsMoved is false both when the listener crosses and when it does not.
        EXPECT_FALSE(listener->IsMoved());
        EXPECT_EQ(c.m_Crosses ? world.B() : world.A(), listener->GetZone());
        EXPECT_EQ(c.m_Crosses, listener->IsCrossed());
        EXPECT_EQ(c.m_Crosses ? world.m_A.m_Portal.Get() : nullptr, listener->GetLastPortal());
        if (c.m_Crosses)
        {
            // In front of the other opening, turned half about y.
            const GmVec3& p = listener->GetOwnLocation().m_Trans;
            // Traced for depth 4.9: both openings sit at the identity and the transfer turns half
            // about y through the centre (1, 1, 0). So x = 1.5 goes to 2 - 1.5 = 0.5, and z = -4.9
            // goes to 4.9.
            EXPECT_NEAR(0.5f, p.x, 1e-5f);
            EXPECT_NEAR(4.9f, p.z, 1e-4f);
        }
    }
}

TEST(HmsPoc, ListenerCrossingIgnoresPassabilityAndNotifiesOnce)
{
    // The portal is made passable (1) and not passable (0), and the crossing and its single
    // notification are expected to be the same either way.
    for (u32 passable : {0u, 1u})
    {
        SCOPED_TRACE(passable);
        SPortalWorld world;
        world.m_A.m_Portal->m_CanPassThrough = passable;
        CMwNodRef<CHmsListener> listener(new CHmsListener);
        CMwNodRef<CNotified> watcher(new CNotified);
        listener->ListenerAdd(watcher.Get());
        listener->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
        listener->SetLocation(At(1.f, 1.f, -1.f));
        listener->Update();
        EXPECT_EQ(world.B(), listener->GetZone());
        ASSERT_EQ(1u, watcher->m_Calls.size());
        // The notification carries the member id checked below, the listener as sender, and the
        // crossed portal as value.
        EXPECT_EQ(0x0600A000u, watcher->m_Calls[0].m_MemberId);
        EXPECT_EQ(listener.Get(), watcher->m_Calls[0].m_Sender);
        EXPECT_EQ(world.m_A.m_Portal.Get(), watcher->m_Calls[0].m_Value);
        listener->ListenerRemove(watcher.Get());
    }
    // A fresh listener declares that same id as its one and only secondary member.
    CMwNodRef<CHmsListener> listener(new CHmsListener);
    ASSERT_EQ(1u, listener->GetSecondaryMemberCount());
    EXPECT_EQ(0x0600A000u, listener->GetSecondaryMemberId(0));
}

TEST(HmsPoc, PortalWithoutFarZoneIsSkipped)
{
    SPortalWorld world;
    // A one-way portal: linked to nothing.
    world.m_A.m_Portal->LinkTo(nullptr);
    CMwNodRef<CHmsListener> listener(new CHmsListener);
    listener->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
    listener->SetLocation(At(1.f, 1.f, -1.f));
    // A portal linked to no far zone is passed over, so the listener stays in A with its crossed
    // flag unset.
    listener->Update();
    EXPECT_EQ(world.A(), listener->GetZone());
    EXPECT_FALSE(listener->IsCrossed());
    // A point object without a zone never crosses.
    CMwNodRef<CHmsListener> lost(new CHmsListener);
    // This listener never had a zone set, so moving it and running Update leaves its zone null.
    lost->SetLocation(At(1.f, 1.f, -1.f));
    lost->Update();
    EXPECT_EQ(nullptr, lost->GetZone());
}

class HmsPocScheduler : public CSchedulerFixture
{
};

// Frame(10) runs ten scheduler frames. The listener's update only happens through its command,
// which is installed by SwitchOn.
TEST_F(HmsPocScheduler, RunsFromBuffer32OnlyWhileSwitchedOn)
{
    SPortalWorld world;
    CMwNodRef<CHmsListener> listener(new CHmsListener);
    EXPECT_FALSE(listener->IsSwitchedOn());
    listener->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
    listener->SetLocation(At(1.f, 1.f, -1.f));
    Frame(10);
    // Switched off: moved through the portal but still in its zone.
    EXPECT_EQ(world.A(), listener->GetZone());

    listener->SwitchOn();
    // SwitchOn installs the listener's command in the core's point-objects scheme buffer.
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_PointObjects), listener->GetCommand()->GetBuffer());
    Frame(10);
    EXPECT_EQ(world.B(), listener->GetZone());
    EXPECT_EQ(world.m_A.m_Portal.Get(), listener->GetLastPortal());

    // SwitchOff clears the last portal but leaves the crossed flag set, and the command is no
    // longer installed after the next frames.
    listener->SwitchOff();
    EXPECT_FALSE(listener->IsSwitchedOn());
    EXPECT_EQ(nullptr, listener->GetLastPortal());
    EXPECT_TRUE(listener->IsCrossed());
    Frame(10);
    EXPECT_FALSE(listener->GetCommand()->IsInstalled());
}

TEST(HmsPoc, SoundSourceAsksForHardware3dThenSoftware)
{
    CMwNodRef<CHmsSoundSource> source(new CHmsSoundSource);
    // Writes a WAV fixture with the given channel count and eight pattern samples, then imports it
    // into a new CPlugFileWav. That file is wrapped in a new CPlugSound, which the CMwNodRef below
    // adopts.
    auto soundOf = [](u32 channels)
    {
        SWavFixture fixture;
        fixture.m_Channels = u16(channels);
        fixture.m_Data = SWavFixture::Pattern(8);
        const std::string path = fixture.Write("source" + std::to_string(channels) + ".wav");
        CPlugFileWav* file = new CPlugFileWav;
        file->ImportFromFile(CFastString(path.c_str()));
        CPlugSound* sound = new CPlugSound;
        sound->SetSampleFile(file);
        return sound;
    };
    CMwNodRef<CPlugSound> mono(soundOf(1));
    CMwNodRef<CPlugSound> stereo(soundOf(2));

    // Taking a snapshot of the log means only the lines written by SetSound are compared. Mono
    // gets hardware 3D without any log output, while stereo falls back to software 3D and writes
    // two lines.
    const std::string before = LogText();
    source->SetSound(mono.Get());
    EXPECT_EQ(CPlugSound::EType3d_Hard3d, mono->GetType3d());
    EXPECT_EQ(before, LogText());
    source->SetSound(stereo.Get());
    EXPECT_EQ(CPlugSound::EType3d_Soft3d, stereo->GetType3d());
    EXPECT_EQ(before + "Cannot set hardware 3D sound => stereo sound.\r\n" +
                  "Sound source is set in soft mode (stereo sound).\r\n",
              LogText());
    EXPECT_EQ(stereo.Get(), source->GetSound());
    // Replacing the sound drops the source's reference to mono, leaving only the test's reference.
    // Stereo holds the test's reference plus the source's.
    EXPECT_EQ(1u, mono->GetRefCount());
    EXPECT_EQ(2u, stereo->GetRefCount());
}

TEST(HmsPoc, ForceFieldCorpusesLeaveTheirZonesWithTheField)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CHmsForceField* field = new CHmsForceField;
    // The field is held by a manual AddRef, so the Release below removes it while the zone stays
    // alive.
    field->AddRef();
    CHmsFieldCorpus* fieldCorpus = zone->AddFieldEmitter(field);
    ASSERT_NE(nullptr, fieldCorpus);
    EXPECT_EQ(field, fieldCorpus->GetForceField());
    EXPECT_EQ(zone.Get(), fieldCorpus->GetZone());
    ASSERT_EQ(1u, field->GetFieldCorpuses().GetCount());
    GmVec3 force{0.f, 0.f, 0.f};
    // A default field is expected to report no force at the origin.
    EXPECT_FALSE(field->GetForce({0.f, 0.f, 0.f}, force));
    field->Release();
    // Releasing the field's last reference also takes its corpus out of the zone's list.
    EXPECT_EQ(0u, zone->GetFieldCorpuses().GetCount());

    // A zone that dies first takes its field corpuses out of the field's list.
    CMwNodRef<CHmsForceField> kept(new CHmsForceField);
    // This checks the reverse order: the zone is released first while the field stays alive.
    CHmsZone* shortLived = new CHmsZone;
    shortLived->AddRef();
    shortLived->AddFieldEmitter(kept.Get());
    shortLived->Release();
    EXPECT_EQ(0u, kept->GetFieldCorpuses().GetCount());
}
