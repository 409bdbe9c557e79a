// The nine effect classes: kinds, member tables (order, ranges, defaults,
// labels), parameter sets and their notices, the reverb's gate, copies and
// chunks.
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
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One row per effect class: its class id, the value GetFxKind must return, the number of members
// the class adds to the two of CPlugAudioFx, and the seed name its archive round trip is saved
// under.
struct SFxClass
{
    u32 m_ClassId;
    u32 m_Kind;
    u32 m_ParamCount; // own members
    const char* m_Seed;
};
// Kinds run 0 to 8 in table order. Own member ids start at the class id, so the last one is
// ClassId + m_ParamCount - 1. For the echo, with 5 members, that is ClassId + 4.
const SFxClass s_FxClasses[] = {
    {CPlugAudioFxChorus::ClassId, 0, 7, "audio_fx_chorus"},
    {CPlugAudioFxCompressor::ClassId, 1, 6, "audio_fx_compressor"},
    {CPlugAudioFxDistortion::ClassId, 2, 5, "audio_fx_distortion"},
    {CPlugAudioFxEcho::ClassId, 3, 5, "audio_fx_echo"},
    {CPlugAudioFxFlanger::ClassId, 4, 7, "audio_fx_flanger"},
    {CPlugAudioFxGargle::ClassId, 5, 2, "audio_fx_gargle"},
    {CPlugAudioFxParamEq::ClassId, 6, 3, "audio_fx_parameq"},
    {CPlugAudioFxReverb::ClassId, 7, 15, "audio_fx_reverb"},
    {CPlugAudioFxWavesReverb::ClassId, 8, 4, "audio_fx_wavesreverb"},
};

// Makes the effect by class id. A wrong or missing class is reported, but the pointer is still
// wrapped, so callers assert on the result before using it.
CMwNodRef<CPlugAudioFx> MakeFx(u32 classId)
{
    CMwNod* nod = NewNodFromClassId(classId);
    EXPECT_TRUE(nod && nod->IsKindOf(CPlugAudioFx::ClassId)) << std::hex << classId;
    return CMwNodRef<CPlugAudioFx>(static_cast<CPlugAudioFx*>(nod));
}

// One parameter member: its label, range and default (integers and enums
// compare as integers; an enum has no range here).
struct SParam
{
    // Member id. The member table test masks its low twelve bits to find the owning class.
    u32 m_MemberId;
    const char* m_Label;
    bool m_IsReal;
    // Kept as f64 so one table holds reals and integers; values are narrowed to f32 or s32 when
    // compared.
    f64 m_Min, m_Max, m_Default;
};
// Short names keep each table row on one line: Re marks a real member, In an integer or enum.
constexpr bool Re = true;
constexpr bool In = false;
// Rows are grouped per class in member order. The reverb's Preset default of 30 is the same value
// CurrentAndOldChunks checks on a new reverb.
const SParam s_Params[] = {
    {CPlugAudioFxChorus::Member_WetDryMix, "Wet Dry Mix", Re, 0, 100, 0},
    {CPlugAudioFxChorus::Member_Depth, "Depth", Re, 0, 100, 25},
    {CPlugAudioFxChorus::Member_Feedback, "Feedback", Re, -99, 99, 0},
    {CPlugAudioFxChorus::Member_Frequency, "Frequency", Re, 0, 10, 0},
    {CPlugAudioFxChorus::Member_Waveform, "Waveform", In, 0, 1, 1},
    {CPlugAudioFxChorus::Member_Delay, "Delay", Re, 0, 20, 0},
    {CPlugAudioFxChorus::Member_Phase, "Phase", In, 0, 4, 2},
    {CPlugAudioFxCompressor::Member_Gain, "Gain", Re, -60, 60, 0},
    {CPlugAudioFxCompressor::Member_Attack, "Attack", Re, 0.01, 500, 0.01},
    {CPlugAudioFxCompressor::Member_Release, "Release", Re, 50, 3000, 50},
    {CPlugAudioFxCompressor::Member_Threshold, "Threshold", Re, -60, 0, -10},
    {CPlugAudioFxCompressor::Member_Ratio, "Ratio", Re, 1, 100, 10},
    {CPlugAudioFxCompressor::Member_Predelay, "Predelay", Re, 0, 5, 0},
    {CPlugAudioFxDistortion::Member_Gain, "Gain", Re, -60, 0, 0},
    {CPlugAudioFxDistortion::Member_Edge, "Edge", Re, 0, 100, 50},
    {CPlugAudioFxDistortion::Member_PostEQCenterFrequency, "Post EQ Center Frequency", Re, 100, 8000, 4000},
    {CPlugAudioFxDistortion::Member_PostEQBandwidth, "Post EQ Bandwidth", Re, 100, 8000, 4000},
    {CPlugAudioFxDistortion::Member_PreLowpassCutoff, "Pre Lowpass Cutoff", Re, 100, 8000, 4000},
    {CPlugAudioFxEcho::Member_WetDryMix, "Wet Dry Mix", Re, 0, 100, 0},
    {CPlugAudioFxEcho::Member_Feedback, "Feedback", Re, 0, 100, 0},
    {CPlugAudioFxEcho::Member_LeftDelay, "Left Delay", Re, 1, 2000, 333},
    {CPlugAudioFxEcho::Member_RightDelay, "Right Delay", Re, 1, 2000, 333},
    {CPlugAudioFxEcho::Member_PanDelay, "Pan Delay", In, 0, 1, 0},
    {CPlugAudioFxFlanger::Member_Depth, "Depth", Re, 0, 100, 25},
    {CPlugAudioFxFlanger::Member_Waveform, "Waveform", In, 0, 1, 1},
    {CPlugAudioFxFlanger::Member_Delay, "Delay", Re, 0, 4, 0},
    {CPlugAudioFxFlanger::Member_Phase, "Phase", In, 0, 4, 2},
    {CPlugAudioFxGargle::Member_RateHz, "Rate Hz", In, 1, 1000, 1},
    {CPlugAudioFxGargle::Member_WaveShape, "Wave Shape", In, 0, 1, 0},
    {CPlugAudioFxParamEq::Member_Center, "Center", Re, 80, 16000, 7350},
    {CPlugAudioFxParamEq::Member_Bandwidth, "Bandwidth", Re, 1, 36, 1},
    {CPlugAudioFxParamEq::Member_Gain, "Gain", Re, -15, 15, 0},
    {CPlugAudioFxReverb::Member_Room, "Room", In, -10000, 0, -1000},
    {CPlugAudioFxReverb::Member_RoomHf, "Room Hf", In, -10000, 0, 0},
    {CPlugAudioFxReverb::Member_RoomRolloffFactor, "Room Rolloff Factor", Re, 0, 10, 0},
    {CPlugAudioFxReverb::Member_DecayTime, "Decay Time", Re, 0.1, 20, 1.49},
    {CPlugAudioFxReverb::Member_DecayHfRatio, "Decay Hf Ratio", Re, 0.1, 2, 0.83},
    {CPlugAudioFxReverb::Member_Reflections, "Reflections", In, -10000, 1000, -2602},
    {CPlugAudioFxReverb::Member_ReflectionsDelay, "Reflections Delay", Re, 0, 0.3, 0.007},
    {CPlugAudioFxReverb::Member_Reverb, "Reverb", In, -10000, 2000, 200},
    {CPlugAudioFxReverb::Member_ReverbDelay, "ReverbDelay", Re, 0, 0.1, 0.011},
    {CPlugAudioFxReverb::Member_Diffusion, "Diffusion", Re, 0, 100, 100},
    {CPlugAudioFxReverb::Member_Density, "Density", Re, 0, 100, 100},
    {CPlugAudioFxReverb::Member_HfReference, "Hf Reference", Re, 20, 5000, 5000},
    {CPlugAudioFxReverb::Member_Quality, "Quality", In, 0, 3, 2},
    {CPlugAudioFxReverb::Member_Preset, "Preset", In, 0, 30, 30},
    {CPlugAudioFxWavesReverb::Member_InGain, "In Gain", Re, -96, 0, 0},
    {CPlugAudioFxWavesReverb::Member_ReverbMix, "Reverb Mix", Re, -96, 0, 0},
    {CPlugAudioFxWavesReverb::Member_ReverbTime, "Reverb Time", Re, -0.001, 3000, 1000},
    {CPlugAudioFxWavesReverb::Member_HighFreqRTRatio, "High Freq RT Ratio", Re, 0.001, 0.999, 0.001},
};
} // namespace

// The base class id is fixed and, being abstract, the base cannot be made. Each effect has the two
// base members plus its own, e.g. 2 + 15 = 17 for the reverb. No effect starts persistent or as a
// copy. Chunk 1 belongs to the base and chunk 2 to the class itself.
TEST(PlugAudioFx, ClassesKindsAndMemberCounts)
{
    EXPECT_EQ(CPlugAudioFx::ClassId, 0x09057000u);
    EXPECT_EQ(NewNodFromClassId(CPlugAudioFx::ClassId), nullptr); // abstract
    for (const SFxClass& c : s_FxClasses)
    {
        CMwNodRef<CPlugAudioFx> fx = MakeFx(c.m_ClassId);
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->GetClassId(), c.m_ClassId);
        EXPECT_EQ(fx->GetFxKind(), c.m_Kind);
        EXPECT_EQ(fx->GetMemberCount(), 2u + c.m_ParamCount) << std::hex << c.m_ClassId;
        EXPECT_FALSE(fx->IsPersistent());
        EXPECT_FALSE(fx->IsCopy());
        ASSERT_GE(fx->GetChunkCount(), 3u);
        EXPECT_EQ(fx->GetChunkId(1), CPlugAudioFx::ClassId);
        EXPECT_EQ(fx->GetChunkId(2), c.m_ClassId);
        // Every other class keeps one four-byte word per own member. The reverb is excluded
        // because its 15 members include IsUserReverb, and its block size counts fewer words.
        if (c.m_ClassId != CPlugAudioFxReverb::ClassId)
        {
            EXPECT_EQ(fx->GetParamsSize(), c.m_ParamCount * 4u);
        }
    }
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    // 48 bytes are twelve words, and the block starts at the values themselves. Preset, word 13 of
    // the values in the chunk test, lies past this size.
    EXPECT_EQ(reverb->GetParamsSize(), 48u);
    EXPECT_EQ(reverb->GetParams(), &reverb->GetValues());
    EXPECT_EQ(CMwMemberInfo::FromMemberId(CPlugAudioFx::Member_IsPersistent)->m_Label,
              std::string("Is Persistent"));
}

// The owning class comes from masking the low twelve bits of the member id, which relies on each
// class id having them clear, as 0x09057000 does. Real members must have a real range and an f32
// default. Other members have an integer range, an enum, or neither, and their default is read as
// s32 in every case.
TEST(PlugAudioFx, MemberTablesGiveLabelsRangesAndDefaults)
{
    for (const SParam& p : s_Params)
    {
        const CMwMemberInfo* info = CMwMemberInfo::FromMemberId(p.m_MemberId);
        ASSERT_NE(info, nullptr) << std::hex << p.m_MemberId;
        EXPECT_STREQ(info->m_Label, p.m_Label);
        CMwNodRef<CPlugAudioFx> fx = MakeFx(p.m_MemberId & ~0xFFFu);
        if (p.m_IsReal)
        {
            ASSERT_NE(info->AsRealRange(), nullptr) << p.m_Label;
            EXPECT_FLOAT_EQ(info->AsRealRange()->m_Min, f32(p.m_Min)) << p.m_Label;
            EXPECT_FLOAT_EQ(info->AsRealRange()->m_Max, f32(p.m_Max)) << p.m_Label;
            EXPECT_FLOAT_EQ(MemberGet<f32>(*fx, p.m_MemberId), f32(p.m_Default)) << p.m_Label;
        }
        else
        {
            if (const auto* range = info->AsIntegerRange())
            {
                EXPECT_EQ(range->m_Min, s32(p.m_Min)) << p.m_Label;
                EXPECT_EQ(range->m_Max, s32(p.m_Max)) << p.m_Label;
            }
            else if (const auto* names = info->AsEnum())
            {
                // An enum's last value is the table's max, so its name count is one more: Preset's
                // 0 to 30 gives 31 names.
                EXPECT_EQ(names->m_ValueCount, u32(p.m_Max) + 1) << p.m_Label;
            }
            EXPECT_EQ(MemberGet<s32>(*fx, p.m_MemberId), s32(p.m_Default)) << p.m_Label;
        }
    }
    const CMwMemberInfoEnum* presets =
        CMwMemberInfo::FromMemberId(CPlugAudioFxReverb::Member_Preset)->AsEnum();
    ASSERT_NE(presets, nullptr);
    // Value names are indexed by the stored value; index 30 is the reverb's default Preset.
    EXPECT_STREQ(presets->m_ValueNames[18], "Moutains");
    EXPECT_STREQ(presets->m_ValueNames[30], "None");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugAudioFxChorus::Member_Phase)->AsEnum()->m_ValueNames[4],
                 "Pos180");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugAudioFxGargle::Member_WaveShape)->AsEnum()->m_ValueNames[1],
                 "Square");
}

// A member set stores the value as given, also out of its range, and tells
// the listeners once with the effect's change code.
TEST(PlugAudioFx, ParameterSetsStoreAndNotify)
{
    CMwNodRef<CPlugAudioFxEcho> echo(new CPlugAudioFxEcho);
    CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
    echo->ListenerAdd(log.Get());
    const f32 delay = 5000.0f; // beyond 2000
    EXPECT_EQ(MemberSet(*echo, CPlugAudioFxEcho::Member_LeftDelay, &delay), MwParam_Ok);
    const u32 pan = 1;
    EXPECT_EQ(MemberSet(*echo, CPlugAudioFxEcho::Member_PanDelay, &pan), MwParam_Ok);
    EXPECT_EQ(echo->GetValues().m_LeftDelay, 5000.0f);
    EXPECT_EQ(echo->GetValues().m_PanDelay, 1u);
    // Each set sends exactly one notice. Its code is the base class id checked earlier,
    // 0x09057000, and not the echo's own class id.
    EXPECT_EQ(log->m_Codes, (std::vector<u32>{0x09057000u, 0x09057000u}));
    // The block is the values in member order.
    const f32* block = static_cast<const f32*>(echo->GetParams());
    EXPECT_EQ(block[2], 5000.0f);
    EXPECT_EQ(block[3], 333.0f);
    // IsPersistent is a plain member.
    const u32 yes = 1;
    // Unlike a parameter, setting IsPersistent sends no notice, so the log still holds two codes.
    EXPECT_EQ(MemberSet(*echo, CPlugAudioFx::Member_IsPersistent, &yes), MwParam_Ok);
    EXPECT_TRUE(echo->IsPersistent());
    EXPECT_EQ(log->m_Codes.size(), 2u);
    // The log is detached before both references go at the end of scope.
    echo->ListenerRemove(log.Get());
}

// A reverb that follows its environment ignores every value set; a user
// reverb takes them, Quality and Preset only when they change.
TEST(PlugAudioFxReverb, UserReverbGateAndNoticesOnChange)
{
    // A new reverb is not a user reverb. Both sets answer Ok, yet they leave the values equal to a
    // default-made SValues and send nothing.
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
    reverb->ListenerAdd(log.Get());
    const s32 room = -500;
    const u32 preset = 4;
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Room, &room), MwParam_Ok);
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Preset, &preset), MwParam_Ok);
    EXPECT_EQ(reverb->GetValues(), CPlugAudioFxReverb::SValues());
    EXPECT_TRUE(log->m_Codes.empty());

    const u32 yes = 1;
    // Switching to a user reverb sends no notice by itself; only the following Room set does.
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_IsUserReverb, &yes), MwParam_Ok);
    EXPECT_TRUE(reverb->IsUserReverb());
    EXPECT_TRUE(log->m_Codes.empty());
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Room, &room), MwParam_Ok);
    EXPECT_EQ(reverb->GetValues().m_Room, -500);
    EXPECT_EQ(log->m_Codes.size(), 1u);
    // 30 is already the Preset and 2 already the Quality, so these sets change nothing and notify
    // nothing.
    const u32 none = 30;
    const s32 quality = 2;
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Preset, &none), MwParam_Ok);
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Quality, &quality), MwParam_Ok);
    EXPECT_EQ(log->m_Codes.size(), 1u) << "same Preset and Quality: no notice";
    // Preset 4 and the first SetQuality(3) each differ from the stored value and notify. The
    // second SetQuality(3) matches the stored value and does not, which gives three notices in
    // all.
    EXPECT_EQ(MemberSet(*reverb, CPlugAudioFxReverb::Member_Preset, &preset), MwParam_Ok);
    reverb->SetQuality(3);
    reverb->SetQuality(3);
    EXPECT_EQ(reverb->GetPreset(), 4u);
    EXPECT_EQ(log->m_Codes, (std::vector<u32>(3, 0x09057000u)));

    // CopyValuesFrom copies the value block only. The user mark stays off, so the follower still
    // ignores member sets.
    CMwNodRef<CPlugAudioFxReverb> follower(new CPlugAudioFxReverb);
    follower->CopyValuesFrom(*reverb);
    EXPECT_EQ(follower->GetValues(), reverb->GetValues());
    EXPECT_FALSE(follower->IsUserReverb());
    reverb->ListenerRemove(log.Get());
}

// A copy has the class and block of its original, keeps the original alive,
// and is neither persistent nor marked.
TEST(PlugAudioFx, CreateCopyKeepsTheOriginal)
{
    // For each class, the test sets the first own value, marks the effect persistent and as a
    // copy, then copies it. The first own member has the class id as its id, except on the reverb,
    // where that id is IsUserReverb and Room is ClassId + 1. The reverb is made a user reverb
    // first because a set on it is ignored otherwise. The gargle's first member is an integer, so
    // it gets 7 instead of the bits of 3.0f.
    for (const SFxClass& c : s_FxClasses)
    {
        CMwNodRef<CPlugAudioFx> fx = MakeFx(c.m_ClassId);
        // Change the first word of the block through its member.
        CMwNodRef<CPlugAudioFx> source = fx;
        if (c.m_ClassId == CPlugAudioFxReverb::ClassId)
            static_cast<CPlugAudioFxReverb*>(fx.Get())->SetIsUserReverb(true);
        const u32 first = c.m_ClassId == CPlugAudioFxReverb::ClassId ? c.m_ClassId + 1 : c.m_ClassId;
        const u32 word = c.m_ClassId == CPlugAudioFxGargle::ClassId ? 7u : 0x40400000u; // 3.0f
        EXPECT_EQ(MemberSet(*fx, first, &word), MwParam_Ok);
        fx->SetIsPersistent(true);
        fx->SetIsCopy(true);
        // A raw pointer, because both references are dropped before the final count check.
        CPlugAudioFx* original = fx.Get();
        CMwNodRef<CPlugAudioFx> copy(original->CreateCopy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetClassId(), c.m_ClassId);
        EXPECT_EQ(copy->GetCopiedFrom(), original);
        // The copy's block must equal the original's byte for byte over the original's size.
        EXPECT_EQ(std::memcmp(copy->GetParams(), original->GetParams(), original->GetParamsSize()), 0);
        EXPECT_FALSE(copy->IsPersistent());
        EXPECT_FALSE(copy->IsCopy());
        fx.Reset();
        source.Reset();
        EXPECT_EQ(original->GetRefCount(), 1u) << "held by its copy";
    }
}

// Each effect saved and loaded keeps its block; a copy reads its original
// first, then its own values.
TEST(PlugAudioFx, ArchivesRoundTrip)
{
    // For each class, the last own member is set, and the effect is saved and loaded under its
    // seed name. The loaded block must equal the original's and hold the word at that member's
    // index.
    for (const SFxClass& c : s_FxClasses)
    {
        CMwNodRef<CPlugAudioFx> fx = MakeFx(c.m_ClassId);
        if (c.m_ClassId == CPlugAudioFxReverb::ClassId)
            static_cast<CPlugAudioFxReverb*>(fx.Get())->SetIsUserReverb(true);
        // For the echo, 5 members give ClassId + 4. For the reverb, 15 members give ClassId + 14,
        // its Preset.
        const u32 last = c.m_ClassId + c.m_ParamCount - 1;
        // 3.0f for a real, 1 otherwise.
        const u32 word = CMwMemberInfo::FromMemberId(last)->AsRealRange() ? 0x40400000u : 1u;
        EXPECT_EQ(MemberSet(*fx, last, &word), MwParam_Ok);
        CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*fx, c.m_Seed);
        ASSERT_TRUE(back && back->GetClassId() == c.m_ClassId);
        auto* read = static_cast<CPlugAudioFx*>(back.Get());
        EXPECT_EQ(std::memcmp(read->GetParams(), fx->GetParams(), fx->GetParamsSize()), 0) << c.m_Seed;
        // The reverb's first member is IsUserReverb; its last, Preset, is the fourteenth value.
        const u32 wordIndex = c.m_ClassId == CPlugAudioFxReverb::ClassId ? 13u : last - c.m_ClassId;
        EXPECT_EQ(std::memcmp(static_cast<const u32*>(read->GetParams()) + wordIndex, &word, 4), 0)
            << c.m_Seed;
        // The saved effect was not a copy, so the loaded one has no original.
        EXPECT_EQ(read->GetCopiedFrom(), nullptr);
    }

    // The original gets Center 1000, and its copy is then given Center 500, Bandwidth 2 and Gain
    // 3. This way the two sets of values can be told apart after the load.
    CMwNodRef<CPlugAudioFxParamEq> original(new CPlugAudioFxParamEq);
    CPlugAudioFxParamEq::SParams values;
    values.m_Center = 1000.0f;
    original->SetValues(values);
    CMwNodRef<CPlugAudioFx> copy(original->CreateCopy());
    static_cast<CPlugAudioFxParamEq*>(copy.Get())
        ->SetValues(CPlugAudioFxParamEq::SParams{500.0f, 2.0f, 3.0f});
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*copy, "audio_fx_copy");
    ASSERT_TRUE(back);
    auto* read = static_cast<CPlugAudioFxParamEq*>(back.Get());
    // Loading the copy brings its original back with it, together with the original's own Center.
    ASSERT_NE(read->GetCopiedFrom(), nullptr);
    EXPECT_EQ(static_cast<CPlugAudioFxParamEq*>(read->GetCopiedFrom())->GetValues().m_Center, 1000.0f);
    EXPECT_EQ(read->GetValues().m_Center, 500.0f);
    EXPECT_EQ(read->GetValues().m_Gain, 3.0f);
}

// The reverb writes 0x0905F001 (with the user mark at its end) and reads
// the old 0x0905F000 without it; a new reverb has Preset 30.
TEST(PlugAudioFxReverb, CurrentAndOldChunks)
{
    // The old chunk id is read only; the new one, ClassId + 1, is both read and written.
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    EXPECT_EQ(reverb->GetPreset(), 30u);
    EXPECT_EQ(reverb->GetChunkFlags(CPlugAudioFxReverb::ClassId), u32(MwChunk_Read));
    EXPECT_EQ(reverb->GetChunkFlags(CPlugAudioFxReverb::ClassId + 1), u32(MwChunk_ReadWrite));
    reverb->SetIsUserReverb(true);
    // Fifteen words: the fourteen values, with Preset at bytes 52 to 55 as word 13, then the user
    // mark, which is 1 here.
    std::vector<u8> bytes = AudioWriteChunk(*reverb, CPlugAudioFxReverb::ClassId + 1);
    ASSERT_EQ(bytes.size(), 15u * 4u);
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 52, bytes.begin() + 56), AudioWords({30}));
    EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), AudioWords({1}));

    CMwNodRef<CPlugAudioFxReverb> read(new CPlugAudioFxReverb);
    // Dropping the last word leaves the fourteen words the old chunk reads.
    bytes.resize(14 * 4);
    // Room's default -1000 is 0xFFFFFC18, stored low byte first. Writing 0x10 there makes the
    // value -1008.
    bytes[0] = 0x10; // Room -1000 becomes 0xFFFFFC10 -> low byte changed
    ASSERT_TRUE(AudioReadChunk(*read, CPlugAudioFxReverb::ClassId, bytes));
    // The old chunk carries no user mark, so the read leaves IsUserReverb off. The Room value is
    // still taken, so chunk reads are not held back by the user gate.
    EXPECT_FALSE(read->IsUserReverb());
    EXPECT_EQ(read->GetValues().m_Room, s32(0xFFFFFC10u));
    EXPECT_EQ(read->GetPreset(), 30u);
}
