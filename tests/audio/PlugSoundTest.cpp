// What the managed scene asks of sounds and effects: the 3D mode, the
// effect list with zone-given effects, effect copies and reverb values.
#include "audio/PlugSound.h"
#include "AudioWavFixture.h"
#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugFileWav.h"

#include <gtest/gtest.h>

namespace
{
// A node that counts the change notices it receives.
class CNoticeCounter : public CMwNod
{
public:
    void OnNodChanged(const u32*, CMwNod*, const void*) override { ++m_Count; }
    u32 m_Count = 0;
};
} // namespace

// Hardware 3D needs a mono sample; the other modes are always taken.
TEST(PlugSound, HardwareThreeDNeedsAMonoSample)
{
    struct SCase
    {
        s32 m_Channels; // -1: no sample file
        u32 m_Type;
        bool m_Taken;
    };
    const SCase cases[] = {
        {1, CPlugSound::EType3d_Hard3d, true},   {2, CPlugSound::EType3d_Hard3d, false},
        {-1, CPlugSound::EType3d_Hard3d, false}, {2, CPlugSound::EType3d_Soft3d, true},
        {-1, CPlugSound::EType3d_None, true},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        if (c.m_Channels >= 0)
        {
            SWavFixture fixture;
            fixture.m_Channels = u16(c.m_Channels);
            fixture.m_Data = SWavFixture::Pattern(8);
            const std::string path = fixture.Write("channels" + std::to_string(c.m_Channels) + ".wav");
            CMwNodRef<CPlugFileWav> file(new CPlugFileWav);
            file->ImportFromFile(CFastString(path.c_str()));
            sound->SetSampleFile(file.Get());
        }
        EXPECT_EQ(sound->SetType3d(c.m_Type), c.m_Taken) << c.m_Channels << " " << c.m_Type;
        EXPECT_EQ(sound->GetType3d(), c.m_Taken ? c.m_Type : u32(CPlugSound::EType3d_None));
    }
}

TEST(PlugSound, ZoneEffectsLeaveAndOwnEffectsStayInOrder)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugAudioFx> own1(new CPlugAudioFxEcho), given(new CPlugAudioFxReverb),
        own2(new CPlugAudioFxEcho);
    given->SetZoneGiven(true);
    for (CPlugAudioFx* effect : {own1.Get(), given.Get(), own2.Get(), own1.Get()})
        sound->AddEffect(effect);
    ASSERT_EQ(sound->GetEffectCount(), 3u);
    sound->RemoveZoneEffects();
    ASSERT_EQ(sound->GetEffectCount(), 2u);
    EXPECT_EQ(sound->GetEffect(0), own1.Get());
    EXPECT_EQ(sound->GetEffect(1), own2.Get());
    EXPECT_EQ(given->GetRefCount(), 1u);

    CMwNodRef<CNoticeCounter> counter(new CNoticeCounter);
    sound->ListenerAdd(counter.Get());
    sound->SetPosition(GmVec3{1.0f, 2.0f, 3.0f}, false);
    sound->SetVelocity(GmVec3{1.0f, 0.0f, 0.0f});
    sound->SetDirection(GmVec3{0.0f, 0.0f, 1.0f});
    EXPECT_EQ(counter->m_Count, 2u);
    sound->ListenerRemove(counter.Get());
}

TEST(PlugAudioFxReverb, CloneCopiesValuesAndPresetNotifiesOnChange)
{
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    EXPECT_EQ(reverb->GetFxKind(), 7u);
    CPlugAudioFxReverb::SValues values;
    values.m_Reflections = -100;
    values.m_Preset = 12;
    reverb->SetValues(values);
    reverb->SetIsUserReverb(true);
    reverb->SetZoneGiven(true);

    CMwNodRef<CPlugAudioFx> copy(reverb->Clone());
    ASSERT_TRUE(copy && copy->IsKindOf(CPlugAudioFxReverb::ClassId));
    auto* copied = static_cast<CPlugAudioFxReverb*>(copy.Get());
    EXPECT_EQ(copied->GetValues(), values);
    EXPECT_TRUE(copied->IsUserReverb());
    EXPECT_FALSE(copied->IsZoneGiven());

    CMwNodRef<CNoticeCounter> counter(new CNoticeCounter);
    reverb->ListenerAdd(counter.Get());
    reverb->SetPreset(12);
    EXPECT_EQ(counter->m_Count, 0u);
    reverb->SetPreset(3);
    copied->CopyValues(*reverb);
    EXPECT_EQ(counter->m_Count, 1u);
    EXPECT_EQ(copied->GetPreset(), 3u);
    reverb->ListenerRemove(counter.Get());
}
