// Zones: corpus buckets by category, the fog and mirror members, sounds,
// effects and the reverb, chunks and destruction.
#include "HmsZoneTestUtil.h"

#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugSound.h"
#include "foundation/MwTestPaths.h"
#include "hms/HmsFogPlane.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A zone with three movable items a, b, c and a static item s.
struct SZoneWithItems
{
    SZoneWithItems()
    {
        s->SetIsVisionStatic(true);
        for (CHmsItem* item : {s.Get(), a.Get(), b.Get(), c.Get()})
            zone->AddItem(item, GmIso4Identity);
    }
    std::string Layout()
    {
        return ZoneLayout(*zone, {{a.Get(), "a"}, {b.Get(), "b"}, {c.Get(), "c"}, {s.Get(), "s"}});
    }
    CMwNodRef<CHmsZone> zone{new CHmsZone};
    CMwNodRef<CHmsZone> child{new CHmsZone};
    CMwNodRef<CHmsItem> a{new CHmsItem}, b{new CHmsItem}, c{new CHmsItem}, s{new CHmsItem};
};
} // namespace

// A corpus whose item gains a child zone goes to the end of bucket 2 by one
// exchange: the first corpus of bucket 3 takes its place, the others stay.
TEST(HmsZone, CorpusGainingAStructureMovesWithAtMostOneExchange)
{
    SZoneWithItems z;
    ASSERT_EQ(z.Layout(), "s|||abc||||");
    z.b->SetChildZone(z.child.Get());
    EXPECT_EQ(z.Layout(), "s||b|ac||||");
    EXPECT_EQ(z.zone->GetCorpusBuckets().m_Elements[1]->GetItem(), z.b.Get());
    // The first of bucket 3 moves without any exchange.
    z.a->SetChildZone(z.child.Get());
    EXPECT_EQ(z.Layout(), "s||ba|c||||");
    // Losing it moves the corpus back to the front of bucket 3.
    z.b->SetChildZone(nullptr);
    EXPECT_EQ(z.Layout(), "s||a|bc||||");
    EXPECT_FALSE(z.b->GetIsVisionStatic());
}

// The category of an item's corpus, with the flag normalisation it does.
TEST(HmsZone, CategoryFollowsTheItemFlags)
{
    struct SCase
    {
        const char* m_Name;
        void (*m_Setup)(CHmsItem&);
        u32 m_Category;
        u32 m_FlagsAfter;
    };
    const SCase cases[] = {
        {"default", [](CHmsItem&) {}, EHmsCorpusCategory_Movable, 0x800000},
        {"vision static", [](CHmsItem& i) { i.SetIsVisionStatic(true); }, EHmsCorpusCategory_Static,
         0x800100},
        {"static emitter",
         [](CHmsItem& i)
         {
             i.SetIsVisionStatic(true);
             i.SetIsLightEmitter(true);
         },
         EHmsCorpusCategory_StaticEmitter, 0x800500},
        {"movable emitter", [](CHmsItem& i) { i.SetIsLightEmitter(true); }, EHmsCorpusCategory_MovableEmitter,
         0x800400},
        {"shadow caster clears static and emitter",
         [](CHmsItem& i)
         {
             i.SetIsVisionStatic(true);
             i.SetIsLightEmitter(true);
             i.SetCountShadowTexCasted(3, false);
         },
         EHmsCorpusCategory_ShadowCaster, 0x000003},
        {"background drops shadows",
         [](CHmsItem& i)
         {
             i.SetCountShadowTexCasted(2, false);
             i.SetIsBackground(true);
         },
         EHmsCorpusCategory_Background, 0x800200},
        {"background emitter",
         [](CHmsItem& i)
         {
             i.SetIsBackground(true);
             i.SetIsLightEmitter(true);
             i.SetIsVisionStatic(true);
         },
         EHmsCorpusCategory_BackgroundEmitter, 0x800600},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        CMwNodRef<CHmsItem> item(new CHmsItem);
        c.m_Setup(*item);
        zone->AddItem(item.Get(), GmIso4Identity);
        EXPECT_EQ(u32(zone->FindCorpusBucket(item->GetCorpus(0))), c.m_Category) << c.m_Name;
        EXPECT_EQ(item->GetFlags(), c.m_FlagsAfter) << c.m_Name;
    }
}

// Flags changed on a placed item move its corpuses in every zone.
TEST(HmsZone, PlacedItemsAreResortedWhenTheirFlagsChange)
{
    CMwNodRef<CHmsZone> first(new CHmsZone), second(new CHmsZone), child(new CHmsZone);
    CMwNodRef<CHmsItem> item(new CHmsItem);
    item->SetIsVisionStatic(true);
    item->SetIsLightEmitter(true);
    first->AddItem(item.Get(), GmIso4Identity);
    second->AddItem(item.Get(), GmIso4Identity);
    EXPECT_EQ(first->FindCorpusBucket(item->FindCorpus(first.Get())), s32(EHmsCorpusCategory_StaticEmitter));

    item->SetCountShadowTexCasted(3, true);
    EXPECT_FALSE(item->GetIsVisionStatic());
    EXPECT_FALSE(item->GetIsLightEmitter());
    for (CHmsZone* zone : {first.Get(), second.Get()})
        EXPECT_EQ(zone->FindCorpusBucket(item->FindCorpus(zone)), s32(EHmsCorpusCategory_ShadowCaster));

    item->SetChildZone(child.Get());
    EXPECT_EQ(item->GetCountShadowTexCasted(), 0u);
    EXPECT_EQ(first->FindCorpusBucket(item->FindCorpus(first.Get())), s32(EHmsCorpusCategory_PortalCarrier));
    item->SetChildZone(nullptr);
    EXPECT_EQ(first->FindCorpusBucket(item->FindCorpus(first.Get())), s32(EHmsCorpusCategory_Movable));
}

TEST(HmsZone, RemoveItemAndDestructionKeepItemsAndZonesConsistent)
{
    SZoneWithItems z;
    z.zone->RemoveItem(z.b.Get());
    EXPECT_EQ(z.b->GetCorpusCount(), 0u);
    EXPECT_EQ(z.Layout(), "s|||ac||||");
    z.zone->RemoveItem(z.b.Get()); // no corpus there: nothing
    EXPECT_EQ(z.zone->GetCorpusBuckets().GetCount(), 3u);

    // An item that dies leaves the zone; a zone that dies leaves the items.
    z.c.Reset();
    EXPECT_EQ(z.Layout(), "s|||a||||");
    z.zone.Reset();
    EXPECT_EQ(z.a->GetCorpusCount(), 0u);
    EXPECT_EQ(z.a->GetMainCorpus(), nullptr);
    EXPECT_EQ(z.s->GetCorpusCount(), 0u);
}

// Linear clamps End into [0, 1] and Start to min(start, end), 0 unless
// positive; unchanged formulas and other formulas leave the reals alone.
TEST(HmsZone, FogFormulaMemberClampsOnlyWhenSwitchingToLinear)
{
    struct SCase
    {
        f32 m_Start, m_End;
        u32 m_Formula;
        f32 m_StartAfter, m_EndAfter;
    };
    const SCase cases[] = {
        {2.0f, 5.0f, EHmsFogFormula_Linear, 1.0f, 1.0f},  {-3.0f, 0.5f, EHmsFogFormula_Linear, 0.0f, 0.5f},
        {0.2f, -1.0f, EHmsFogFormula_Linear, 0.0f, 0.0f}, {2.0f, 5.0f, EHmsFogFormula_Exp, 2.0f, 5.0f},
        {2.0f, 5.0f, EHmsFogFormula_Exp2, 2.0f, 5.0f}, // the default formula: unchanged
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        EXPECT_EQ(SetMember(*zone, CHmsZone::Member_FogLinearStart, c.m_Start), MwParam_Ok);
        EXPECT_EQ(SetMember(*zone, CHmsZone::Member_FogLinearEnd, c.m_End), MwParam_Ok);
        EXPECT_EQ(SetMember(*zone, CHmsZone::Member_FogFormula, c.m_Formula), MwParam_Ok);
        EXPECT_EQ(zone->GetFogFormula(), c.m_Formula);
        EXPECT_EQ(zone->m_FogLinearStart, c.m_StartAfter) << c.m_Start << " " << c.m_End;
        EXPECT_EQ(zone->m_FogLinearEnd, c.m_EndAfter) << c.m_Start << " " << c.m_End;
    }
    // Setting Linear again while it is Linear clamps nothing.
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    zone->SetFogFormula(EHmsFogFormula_Linear);
    zone->m_FogLinearEnd = 7.0f;
    SetMember(*zone, CHmsZone::Member_FogFormula, u32(EHmsFogFormula_Linear));
    EXPECT_EQ(zone->m_FogLinearEnd, 7.0f);
    EXPECT_EQ(zone->GetFogWord(), 6u);
    SetMember(*zone, CHmsZone::Member_FogByVertex, u32(1));
    EXPECT_EQ(zone->GetFogWord(), 7u);
}

TEST(HmsZone, MirrorNormalIsNormalisedOrUp)
{
    struct SCase
    {
        GmVec3 m_In, m_Out;
    };
    const SCase cases[] = {
        {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.0f, 1e-6f}, {0.0f, 1.0f, 0.0f}},
        {{-2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        EXPECT_EQ(SetMember(*zone, CHmsZone::Member_MRNormal, c.m_In), MwParam_Ok);
        const GmVec3& n = zone->GetMirrorNormal();
        EXPECT_FLOAT_EQ(n.x, c.m_Out.x);
        EXPECT_FLOAT_EQ(n.y, c.m_Out.y);
        EXPECT_FLOAT_EQ(n.z, c.m_Out.z);
    }
}

// Registering a sound drops the effects another zone gave it and gives it
// fresh copies of this zone's; registering it again changes nothing.
TEST(HmsZone, SoundsGetCopiesOfTheEffectsOfTheZoneTheyPlayIn)
{
    CMwNodRef<CHmsZone> first(new CHmsZone), second(new CHmsZone);
    CMwNodRef<CPlugAudioFxEcho> echo(new CPlugAudioFxEcho);
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    first->AddAudioFx(echo.Get());
    first->AddAudioFx(echo.Get());
    first->AddAudioFx(CMwNodRef<CPlugAudioFxEcho>(new CPlugAudioFxEcho).Get()); // same kind: refused
    EXPECT_EQ(first->GetAudioFxCount(), 1u);
    second->AddAudioFx(reverb.Get());

    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugAudioFxEcho> own(new CPlugAudioFxEcho);
    sound->AddFx(own.Get());
    first->AddSound(sound.Get());
    ASSERT_EQ(sound->GetFxCount(), 2u);
    EXPECT_EQ(sound->GetFx(0), own.Get());
    EXPECT_NE(sound->GetFx(1), echo.Get());
    EXPECT_EQ(sound->GetFx(1)->GetFxKind(), u32(CPlugAudioFx::Kind_Echo));
    EXPECT_TRUE(sound->GetFx(1)->IsCopy());
    EXPECT_EQ(sound->GetDependantCount(), 1u);
    CPlugAudioFx* given = sound->GetFx(1);
    first->AddSound(sound.Get());
    EXPECT_EQ(sound->GetFx(1), given);
    EXPECT_EQ(first->GetSoundCount(), 1u);

    second->AddSound(sound.Get());
    ASSERT_EQ(sound->GetFxCount(), 2u);
    EXPECT_EQ(sound->GetFx(0), own.Get());
    EXPECT_EQ(sound->GetFx(1)->GetFxKind(), u32(CPlugAudioFx::Kind_Reverb));

    first->RemoveSound(sound.Get());
    EXPECT_EQ(first->GetSoundCount(), 0u);
    EXPECT_EQ(sound->GetDependantCount(), 1u);
    // A sound released to zero leaves the zone that still lists it.
    sound.Reset();
    EXPECT_EQ(second->GetSoundCount(), 0u);

    first->RemoveAudioFx(5);
    EXPECT_EQ(first->GetAudioFxCount(), 1u);
    first->RemoveAudioFx(0);
    EXPECT_EQ(first->GetAudioFxCount(), 0u);
    EXPECT_EQ(echo->GetRefCount(), 1u);
}

// The zone's reverb values go into the sounds' reverbs that are not user
// reverbs, only while the zone's reverb is active.
TEST(HmsZone, ActiveReverbIsPushedIntoTheSoundsEnvironmentReverbs)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CPlugAudioFxReverb> environment(new CPlugAudioFxReverb);
    CPlugAudioFxReverb::SValues values;
    values.m_Room = -50;
    values.m_DecayTime = 3.0f;
    environment->SetValues(values);
    zone->SetEnvironmentReverb(environment.Get());
    EXPECT_TRUE(environment->IsUserReverb());
    EXPECT_EQ(environment->GetListenerCount(), 1u);

    CMwNodRef<CPlugSound> sound(new CPlugSound);
    sound->SetCanHaveFx(true);
    CMwNodRef<CPlugAudioFxReverb> follower(new CPlugAudioFxReverb);
    CMwNodRef<CPlugAudioFxReverb> user(new CPlugAudioFxReverb);
    user->SetIsUserReverb(true);
    sound->AddFx(follower.Get());
    sound->AddFx(user.Get());
    zone->AddSound(sound.Get());
    EXPECT_EQ(follower->GetValues().m_Room, -1000); // not active yet

    zone->SetReverbActive(true);
    EXPECT_EQ(follower->GetValues(), values);
    EXPECT_EQ(user->GetValues(), CPlugAudioFxReverb::SValues());

    // A change of the environment reverb reaches the sounds while active.
    environment->SetPreset(5);
    EXPECT_EQ(follower->GetPreset(), 5u);
    zone->SetReverbActive(false);
    environment->SetPreset(6);
    EXPECT_EQ(follower->GetPreset(), 5u);

    // A sound that cannot have effects (as a new sound) is left alone.
    CMwNodRef<CPlugSound> dry(new CPlugSound);
    CMwNodRef<CPlugAudioFxReverb> dryReverb(new CPlugAudioFxReverb);
    EXPECT_FALSE(dry->CanHaveFx());
    dry->AddFx(dryReverb.Get());
    zone->AddSound(dry.Get());
    zone->SetReverbActive(true);
    EXPECT_EQ(dryReverb->GetPreset(), u32(CPlugAudioFxReverb::Preset_None));

    zone.Reset();
    EXPECT_EQ(environment->GetListenerCount(), 0u);
    EXPECT_EQ(environment->GetRefCount(), 1u);
    EXPECT_EQ(sound->GetDependantCount(), 0u);
}

// Chunk 0x06004000: a preset of 2 or more makes a reverb of that preset.
TEST(HmsZone, OldReverbChunkMakesAReverbFromPresetTwoOn)
{
    const struct
    {
        u32 m_Preset;
        bool m_Made;
    } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    for (const auto& c : cases)
    {
        CMwNodRef<CHmsZone> zone(new CHmsZone);
        ReadChunk(*zone, CHmsZone::ClassId, Words({c.m_Preset}));
        ASSERT_EQ(zone->GetEnvironmentReverb() != nullptr, c.m_Made) << c.m_Preset;
        if (c.m_Made)
        {
            EXPECT_EQ(zone->GetEnvironmentReverb()->GetPreset(), c.m_Preset);
            EXPECT_TRUE(zone->GetEnvironmentReverb()->IsUserReverb());
        }
    }
}

TEST(HmsZone, ReportsItsMembersAndChunks)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    EXPECT_EQ(zone->GetMemberCount(), 14u);
    EXPECT_EQ(zone->GetMemberId(13), 0x0600400Cu);
    EXPECT_EQ(zone->GetChunkCount(), 6u);
    EXPECT_EQ(zone->GetChunkFlags(0x06004000), 1u);
    EXPECT_EQ(zone->GetChunkFlags(0x06004002), 3u);
    EXPECT_EQ(zone->GetChunkFlags(0x06004005), 0xFACADE01u);
    EXPECT_EQ(zone->GetFogWord(), 4u);
    EXPECT_EQ(zone->GetCorpusBuckets().GetBucketCount(), 8u);
    EXPECT_EQ(zone->GetCorpusBuckets().m_Elements.GetCapacity(), 50u);
    EXPECT_EQ(zone->GetLightBuckets().GetBucketCount(), 6u);
    EXPECT_EQ(zone->GetLightBuckets().m_Elements.GetCapacity(), 10u);
}

using HmsZoneArchive = CHmsArchiveTest;

// A zone with fog planes, fog values, a forced mirror and a reverb comes back
// whole; the mirror normal is not normalised again on read.
TEST_F(HmsZoneArchive, ZoneRoundTripKeepsFogMirrorAndReverb)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    for (f32 height : {1.0f, 7.0f})
    {
        CMwNodRef<CHmsFogPlane> plane(new CHmsFogPlane);
        plane->SetPlane(GmVec3{0.0f, height, 0.0f}, GmVec3{0.0f, 1.0f, 0.0f}, 0.25f);
        zone->AddFogPlane(plane.Get());
    }
    zone->m_FogRGB = GmVec3{0.5f, 0.25f, 0.125f};
    zone->m_FogLinearStart = -2.0f;
    zone->m_FogLinearEnd = 9.0f;
    zone->m_FogLinearDensity = 0.75f;
    zone->SetFogFormula(EHmsFogFormula_Exp);
    zone->SetFogByVertex(true);
    zone->m_MirrorRenderIsForced = 1;
    zone->m_MirrorRenderPoint = GmVec3{1.0f, 2.0f, 3.0f};
    CMwNodRef<CPlugAudioFxReverb> reverb(new CPlugAudioFxReverb);
    reverb->SetPreset(9);
    zone->SetEnvironmentReverb(reverb.Get());

    const std::string bytes = Save(zone.Get());
    WriteKnvReadSeed("hms_zone", bytes);
    CMwNodRef<CHmsZone> back = Load<CHmsZone>(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetFogPlanes().GetCount(), 2u);
    EXPECT_EQ(back->GetFogPlanes()[1]->GetPlane().m_D, -7.0f);
    EXPECT_EQ(back->GetFogPlanes()[1]->GetZone(), back.Get());
    EXPECT_EQ(back->m_FogRGB.y, 0.25f);
    EXPECT_EQ(back->m_FogLinearStart, -2.0f);
    EXPECT_EQ(back->m_FogLinearEnd, 9.0f);
    EXPECT_EQ(back->m_FogLinearDensity, 0.75f);
    EXPECT_EQ(back->GetFogWord(), 3u);
    EXPECT_EQ(back->m_MirrorRenderIsForced, 1u);
    EXPECT_EQ(back->m_MirrorRenderPoint.z, 3.0f);
    ASSERT_TRUE(back->GetEnvironmentReverb());
    EXPECT_EQ(back->GetEnvironmentReverb()->GetPreset(), 9u);
}

// The fog chunk's count comes from the file: a count beyond the bytes left
// fails the read cleanly; a count of 0 leaves the list as it was.
TEST(HmsZone, FogChunkCountIsCheckedAndZeroKeepsThePlanes)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    zone->AddFogPlane(CMwNodRef<CHmsFogPlane>(new CHmsFogPlane).Get());
    std::vector<u8> bytes = Words({10, 0});
    for (u32 i = 0; i < 7; ++i)
        for (u8 b : Words({i == 6 ? 4u : 0x3F800000u}))
            bytes.push_back(b);
    ReadChunk(*zone, CHmsZone::ClassId + 2, bytes);
    EXPECT_EQ(zone->GetFogPlanes().GetCount(), 1u);
    EXPECT_EQ(zone->m_FogLinearStart, 1.0f);

    EXPECT_THROW(ReadChunk(*zone, CHmsZone::ClassId + 2, Words({10, 0x40000000})), CClassicBufferException);
    EXPECT_EQ(zone->GetFogPlanes().GetCount(), 1u);
}

// Removing an element of FogPlanes deletes that plane; the list closes up.
TEST(HmsZone, RemovingAFogPlaneMemberClosesTheList)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsFogPlane> first(new CHmsFogPlane), second(new CHmsFogPlane), third(new CHmsFogPlane);
    for (CHmsFogPlane* plane : {first.Get(), second.Get(), third.Get()})
        zone->AddFogPlane(plane);
    using namespace MwTestPaths;
    CMwMemberPath path;
    Fill(path, {M(CHmsZone::Member_FogPlanes), I(1)});
    EXPECT_EQ(zone->ParamSub(&path, nullptr), MwParam_Ok);
    ASSERT_EQ(zone->GetFogPlanes().GetCount(), 2u);
    EXPECT_EQ(zone->GetFogPlanes()[0], first.Get());
    EXPECT_EQ(zone->GetFogPlanes()[1], third.Get());
    EXPECT_EQ(second->GetRefCount(), 1u);
}
