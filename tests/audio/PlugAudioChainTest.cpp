// The effect chain of the audio resources: adds without duplicates, removes
// keeping order, the transient and copied sweeps, the member interface (the
// nine add actions, adds, removes and paths through an element) and the
// chain's chunk.
#include "audio/PlugAudio.h"
#include "audio/PlugAudioFxChorus.h"
#include "audio/PlugAudioFxCompressor.h"
#include "audio/PlugAudioFxDistortion.h"
#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioFxFlanger.h"
#include "audio/PlugAudioFxGargle.h"
#include "audio/PlugAudioFxParamEq.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugAudioFxWavesReverb.h"
#include "audio/PlugAudioTestUtil.h"
#include "audio/PlugMusicScheme.h"
#include "audio/PlugSound.h"
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the chain in index order, so a whole sequence can be compared in one expectation.
std::vector<CPlugAudioFx*> Chain(const CPlugAudio& audio)
{
    std::vector<CPlugAudioFx*> fxs;
    for (u32 i = 0; i < audio.GetFxCount(); ++i)
        fxs.push_back(audio.GetFx(i));
    return fxs;
}

// By default the effect is transient and not a copy; the returned ref holds its only reference
// until it is added to a chain.
CMwNodRef<CPlugAudioFx> Echo(bool persistent = false, bool copy = false)
{
    CMwNodRef<CPlugAudioFx> fx(new CPlugAudioFxEcho);
    fx->SetIsPersistent(persistent);
    fx->SetIsCopy(copy);
    return fx;
}
} // namespace

TEST(PlugAudio, AbstractBaseWithFourteenMembersAndOneHook)
{
    EXPECT_EQ(CPlugAudio::ClassId, 0x09001000u);
    // The base class is abstract: creating it by class id gives nullptr.
    EXPECT_EQ(NewNodFromClassId(CPlugAudio::ClassId), nullptr);
    EXPECT_EQ(CPlugAudio::AudioObjectHook, nullptr);
    const struct
    {
        u32 m_Id;
        const char* m_Label;
    } labels[] = {{CPlugAudio::Member_IsLooping, "Is Looping"},
                  {CPlugAudio::Member_CanHaveFx, "Can Have Fx"},
                  {CPlugAudio::Member_AddFxParamEq, "Add Fx ParamEq"},
                  {CPlugAudio::Member_AddFxWavesReverb, "Add Fx Waves Reverb"},
                  {CPlugAudio::Member_LastAddedFx, "Last Added Fx"}};
    for (const auto& l : labels)
        EXPECT_STREQ(CMwMemberInfo::FromMemberId(l.m_Id)->m_Label, l.m_Label);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugAudio::Member_AudioFxs)->AsContainer()->m_ElemName,
                 "Audio Fx");
    EXPECT_EQ(CMwMemberInfo::FromMemberId(CPlugAudio::Member_LastAddedFx)->m_MemberId, 0x0900100Cu);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_FALSE(sound->CanHaveFx());
    // Chunk 1 of a sound is the base class's chunk, the chain chunk tested below.
    EXPECT_EQ(sound->GetChunkId(1), CPlugAudio::ClassId);

    // The hook is one function for every resource.
    static CPlugAudio* s_Asked = nullptr;
    // A capture-less lambda converts to the function-pointer hook; the static lets it record which
    // resource asked.
    CPlugAudio::AudioObjectHook = [](CPlugAudio* resource) -> s32
    {
        s_Asked = resource;
        return 7;
    };
    EXPECT_EQ(sound->CallAudioObjectHook(), 7);
    EXPECT_EQ(s_Asked, sound.Get());
    // Reset so that the hook does not outlive this test; without it the call falls back to 0.
    CPlugAudio::AudioObjectHook = nullptr;
    EXPECT_EQ(sound->CallAudioObjectHook(), 0);
}

TEST(PlugAudio, AddAndRemoveKeepOrderAndLastAdded)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    // Each ref holds one reference, and the chain adds one more per effect, so a's count becomes
    // 2.
    CMwNodRef<CPlugAudioFx> a = Echo(), b = Echo(), c = Echo();
    for (CPlugAudioFx* fx : {a.Get(), b.Get(), c.Get()})
        sound->AddFx(fx);
    EXPECT_EQ(sound->GetLastAddedFx(), c.Get());
    sound->AddFx(a.Get()); // already there: nothing changes, the last added included
    EXPECT_EQ(Chain(*sound), (std::vector<CPlugAudioFx*>{a.Get(), b.Get(), c.Get()}));
    EXPECT_EQ(sound->GetLastAddedFx(), c.Get());
    EXPECT_EQ(a->GetRefCount(), 2u);

    // Index 3 equals the count of 3, so it is past the end and ignored.
    sound->RemoveFxAt(3); // past the count: nothing
    // Removing a shifts b and c down. The last added stays c, since a was not it.
    sound->RemoveFx(a.Get());
    EXPECT_EQ(Chain(*sound), (std::vector<CPlugAudioFx*>{b.Get(), c.Get()}));
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(sound->GetLastAddedFx(), c.Get());
    // Removing c, the last added, clears the last-added pointer.
    sound->RemoveFxAt(1);
    EXPECT_EQ(sound->GetLastAddedFx(), nullptr);
    EXPECT_EQ(Chain(*sound), (std::vector<CPlugAudioFx*>{b.Get()}));
    // Releasing the sound drops the chain's reference, so b's count falls back to the test's one.
    sound.Reset();
    EXPECT_EQ(b->GetRefCount(), 1u);
}

// Both sweeps fill each gap with the last effect and clear the last added.
TEST(PlugAudio, TransientAndCopiedSweepsSwapWithTheLast)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugAudioFx> t1 = Echo(), p = Echo(true), t2 = Echo();
    for (CPlugAudioFx* fx : {t1.Get(), p.Get(), t2.Get()})
        sound->AddFx(fx);
    // [t1, p, t2]: t1's gap gets t2, giving [t2, p]; t2 is transient too, so p fills the gap,
    // leaving [p].
    sound->RemoveTransientFxs();
    EXPECT_EQ(Chain(*sound), (std::vector<CPlugAudioFx*>{p.Get()}));
    EXPECT_EQ(sound->GetLastAddedFx(), nullptr);
    EXPECT_EQ(t1->GetRefCount(), 1u);

    CMwNodRef<CPlugAudioFx> a = Echo(true), copy = Echo(true, true), c = Echo(true), d = Echo(true);
    CMwNodRef<CPlugSound> other(new CPlugSound);
    for (CPlugAudioFx* fx : {a.Get(), copy.Get(), c.Get(), d.Get()})
        other->AddFx(fx);
    // [a, copy, c, d]: copy at index 1 is removed and d, the last, takes its place, giving [a, d,
    // c] rather than the original order.
    other->RemoveCopiedFxs();
    EXPECT_EQ(Chain(*other), (std::vector<CPlugAudioFx*>{a.Get(), d.Get(), c.Get()}));
    EXPECT_EQ(other->GetLastAddedFx(), nullptr);
    // d is already in the chain, so this add is ignored and the count stays 3.
    other->AddFx(d.Get());
    other->RemoveCopiedFxs(); // nothing to remove: still clears the last added
    EXPECT_EQ(other->GetFxCount(), 3u);
    EXPECT_EQ(other->GetLastAddedFx(), nullptr);
}

TEST(PlugAudio, MemberInterfaceAddsRemovesAndForwards)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    // The nine add-action member ids are consecutive from Member_AddFxChorus, and this table
    // follows that order.
    const u32 classes[] = {
        CPlugAudioFxChorus::ClassId,  CPlugAudioFxCompressor::ClassId, CPlugAudioFxDistortion::ClassId,
        CPlugAudioFxEcho::ClassId,    CPlugAudioFxFlanger::ClassId,    CPlugAudioFxGargle::ClassId,
        CPlugAudioFxParamEq::ClassId, CPlugAudioFxReverb::ClassId,     CPlugAudioFxWavesReverb::ClassId};
    for (u32 i = 0; i < 9; ++i)
    {
        // Setting an add action with no value creates that effect at the end of the chain; a count
        // of 1 means only the chain holds it.
        EXPECT_EQ(MemberSet(*sound, CPlugAudio::Member_AddFxChorus + i, nullptr), MwParam_Ok);
        ASSERT_EQ(sound->GetFxCount(), i + 1);
        EXPECT_EQ(sound->GetFx(i)->GetClassId(), classes[i]);
        EXPECT_EQ(sound->GetFx(i)->GetRefCount(), 1u);
        EXPECT_EQ(AudioGetNod(*sound, CPlugAudio::Member_LastAddedFx), sound->GetFx(i));
    }
    // A value set through an element of the chain reaches the effect.
    const f32 center = 1000.0f;
    // The path runs from the chain member through element 6, the ParamEq per the table above, to
    // that effect's own member.
    EXPECT_EQ(
        AudioPathSet(*sound,
                     {{CPlugAudio::Member_AudioFxs}, AudioIndex(6), {CPlugAudioFxParamEq::Member_Center}},
                     &center),
        MwParam_Ok);
    EXPECT_EQ(static_cast<CPlugAudioFxParamEq*>(sound->GetFx(6))->GetValues().m_Center, 1000.0f);
    // Element 9 is past the nine effects (0 to 8), so the path fails.
    EXPECT_NE(
        AudioPathSet(*sound,
                     {{CPlugAudio::Member_AudioFxs}, AudioIndex(9), {CPlugAudioFxParamEq::Member_Center}},
                     &center),
        MwParam_Ok);
    EXPECT_EQ(AudioGetNod(*sound, CPlugAudio::Member_AudioFxs, {2}), sound->GetFx(2));

    // Removing at or past the count does nothing; below it keeps the order.
    CPlugAudioFx* third = sound->GetFx(2);
    const u32 past = 9, first = 0;
    // Setting the chain member itself is refused.
    EXPECT_NE(MemberSet(*sound, CPlugAudio::Member_AudioFxs, nullptr), MwParam_Ok);
    // Subtracting takes an index; 9 equals the count and is refused with the chain unchanged.
    EXPECT_NE(AudioPathSub(*sound, {{CPlugAudio::Member_AudioFxs}}, &past), MwParam_Ok);
    EXPECT_EQ(sound->GetFxCount(), 9u);
    // Unlike the sweeps, removal by index keeps the order, so the old index 2 moves to index 1.
    EXPECT_EQ(AudioPathSub(*sound, {{CPlugAudio::Member_AudioFxs}}, &first), MwParam_Ok);
    EXPECT_EQ(sound->GetFx(1), third);
    // A path ending on an element removes that element with no value: the former index 2 goes,
    // leaving 7 effects with the compressor first.
    EXPECT_EQ(AudioPathSub(*sound, {{CPlugAudio::Member_AudioFxs}, AudioIndex(1)}, nullptr), MwParam_Ok);
    EXPECT_EQ(sound->GetFxCount(), 7u);
    EXPECT_EQ(sound->GetFx(0)->GetClassId(), CPlugAudioFxCompressor::ClassId);

    // Adding a node: an effect joins once, another node is refused.
    CMwNodRef<CPlugAudioFx> echo = Echo();
    EXPECT_EQ(AudioPathAdd(*sound, {{CPlugAudio::Member_AudioFxs}}, echo.Get()), MwParam_Ok);
    // A second add of the same effect still reports success but changes nothing: 7 becomes 8 only
    // once.
    EXPECT_EQ(AudioPathAdd(*sound, {{CPlugAudio::Member_AudioFxs}}, echo.Get()), MwParam_Ok);
    EXPECT_EQ(sound->GetFxCount(), 8u);
    CMwNodRef<CPlugMusicScheme> scheme(new CPlugMusicScheme);
    // A node that is not an effect is refused, and the chain keeps 8.
    EXPECT_NE(AudioPathAdd(*sound, {{CPlugAudio::Member_AudioFxs}}, scheme.Get()), MwParam_Ok);
    EXPECT_EQ(sound->GetFxCount(), 8u);
}

// Chunk 0x09001000: CanHaveFx, then the persistent effects when it is set.
TEST(PlugAudio, ChainChunk)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugAudioFx> kept = Echo();
    sound->AddFx(kept.Get());
    // With CanHaveFx false the chunk is just the flag 0 and no effects.
    EXPECT_EQ(AudioWriteChunk(*sound, CPlugAudio::ClassId), AudioWords({0}));
    EXPECT_EQ(sound->GetFxCount(), 1u) << "nothing written, nothing dropped";
    // A chunk with CanHaveFx 0 leaves the chain as it is.
    sound->SetCanHaveFx(true);
    // Reading a 0 flag clears CanHaveFx but does not empty the chain.
    EXPECT_TRUE(AudioReadChunk(*sound, CPlugAudio::ClassId, AudioWords({0})));
    EXPECT_FALSE(sound->CanHaveFx());
    EXPECT_EQ(sound->GetFxCount(), 1u);

    // Writing drops the transient effects, from memory too; those read back
    // are persistent.
    sound->SetCanHaveFx(true);
    CMwNodRef<CPlugAudioFx> persistent(new CPlugAudioFxReverb);
    persistent->SetIsPersistent(true);
    sound->AddFx(persistent.Get());
    sound->AddFx(Echo().Get());
    // The chain then holds kept, the reverb and a new echo, whose only reference is the chain's.
    // Saving drops both transient echoes from the sound in memory, so only the reverb is written.
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*sound, "audio_chain");
    EXPECT_EQ(Chain(*sound), (std::vector<CPlugAudioFx*>{persistent.Get()}));
    ASSERT_TRUE(back && back->IsKindOf(CPlugSound::ClassId));
    auto* read = static_cast<CPlugSound*>(back.Get());
    EXPECT_TRUE(read->CanHaveFx());
    ASSERT_EQ(read->GetFxCount(), 1u);
    EXPECT_EQ(read->GetFx(0)->GetClassId(), CPlugAudioFxReverb::ClassId);
    EXPECT_TRUE(read->GetFx(0)->IsPersistent());
    // A count of 1 means only the reread chain holds the effect, and reading does not set a
    // last-added effect.
    EXPECT_EQ(read->GetFx(0)->GetRefCount(), 1u);
    EXPECT_EQ(read->GetLastAddedFx(), nullptr);

    // A count the rest of the chunk cannot hold fails before anything is made.
    CMwNodRef<CPlugSound> bad(new CPlugSound);
    // After the flag 1, the claimed count is far more effects than the one remaining word can
    // hold, so reading fails and the chain stays empty.
    EXPECT_FALSE(AudioReadChunk(*bad, CPlugAudio::ClassId, AudioWords({1, 0x40000000u, 0})));
    EXPECT_EQ(bad->GetFxCount(), 0u);
}
