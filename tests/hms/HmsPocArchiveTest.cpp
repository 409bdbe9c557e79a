// Members, chunks and archive round trips of portals, portal properties,
// point objects and lights.
#include "audio/PlugSound.h"
#include "foundation/base/Log.h"
#include "hms/HmsForceField.h"
#include "hms/HmsLight.h"
#include "hms/HmsListener.h"
#include "hms/HmsPortal.h"
#include "hms/HmsPortalProperty.h"
#include "hms/HmsSoundSource.h"
#include "hms/HmsZoneTestUtil.h"

#include <gtest/gtest.h>

// Each row gives a class's member count, its chunk count and the id of its last member. Each node
// is held only for one pass of the loop, so it is released when that pass ends.
TEST(HmsPocMembers, CountsAndIdsOfMembersAndChunks)
{
    const struct
    {
        CMwNod* m_Nod;
        u32 m_Members;
        u32 m_Chunks;
        u32 m_LastMemberId;
    } cases[] = {
        {new CHmsListener, 4, 1, 0x06007001}, {new CHmsForceField, 4, 1, 0x06007001},
        {new CHmsLight, 8, 3, 0x0600C003},    {new CHmsSoundSource, 5, 2, 0x0600D000},
        {new CHmsPortal, 18, 4, 0x06006010},  {new CHmsPortalProperty, 5, 5, 0x0600E003},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CMwNod> held(c.m_Nod);
        SCOPED_TRACE(c.m_Nod->GetClassInfo()->GetName());
        EXPECT_EQ(c.m_Members, c.m_Nod->GetMemberCount());
        EXPECT_EQ(c.m_Chunks, c.m_Nod->GetChunkCount());
        // The last member sits at index count minus one, so each table count must match the class
        // exactly for this id check to line up.
        EXPECT_EQ(c.m_LastMemberId, c.m_Nod->GetMemberId(c.m_Members - 1));
    }
    CMwNodRef<CHmsPortal> portal(new CHmsPortal);
    // Chunk 0x06006000 is read-only, while chunks 0x06006001 and 0x06006002 are both read and
    // written. The fourth chunk's flags are compared as a literal word.
    EXPECT_EQ(MwChunk_Read, portal->GetChunkFlags(0x06006000));
    EXPECT_EQ(MwChunk_ReadWrite, portal->GetChunkFlags(0x06006001));
    EXPECT_EQ(MwChunk_ReadWrite, portal->GetChunkFlags(0x06006002));
    EXPECT_EQ(0xFACADE01u, portal->GetChunkFlags(0x06006003));
}

TEST(HmsPocMembers, SwitchActionsAndSoundMemberGoThroughTheOperations)
{
    CMwNodRef<CHmsListener> listener(new CHmsListener);
    CMwMemberPath path;
    path.SetFromMemberIds({CHmsPoc::Member_SwitchOn});
    // SwitchOn and SwitchOff are members that act when set with a null value, toggling the
    // listener on and off.
    EXPECT_EQ(MwParam_Ok, listener->ParamSet(&path, nullptr));
    EXPECT_TRUE(listener->IsSwitchedOn());
    path.SetFromMemberIds({CHmsPoc::Member_SwitchOff});
    EXPECT_EQ(MwParam_Ok, listener->ParamSet(&path, nullptr));
    EXPECT_FALSE(listener->IsSwitchedOn());

    CMwNodRef<CHmsSoundSource> source(new CHmsSoundSource);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    path.SetFromMemberIds({CHmsSoundSource::Member_Sound});
    // Setting the sound member stores the sound and changes its 3D type, as the comment below
    // records.
    EXPECT_EQ(MwParam_Ok, source->ParamSet(&path, sound.Get()));
    EXPECT_EQ(sound.Get(), source->GetSound());
    // No mono sample: refused hardware 3D, software asked for.
    EXPECT_EQ(CPlugSound::EType3d_Soft3d, sound->GetType3d());
    CMwNodRef<CHmsListener> notASound(new CHmsListener);
    path.SetFromMemberIds({CHmsSoundSource::Member_Sound});
    // A node that is not a sound is refused with MwParam_NotFound, and the sound set before stays
    // in place.
    EXPECT_EQ(MwParam_NotFound, source->ParamSet(&path, notASound.Get()));
    EXPECT_EQ(sound.Get(), source->GetSound());
}

class HmsPocArchive : public CHmsArchiveTest
{
};

TEST_F(HmsPocArchive, PortalWritesChunks1And2AndReadsTheOldForm)
{
    CMwNodRef<CHmsPortal> portal(new CHmsPortal);
    portal->m_NeedClipping3D = 1;
    portal->m_CanSeeThrough = 1;
    portal->m_SeeThroughOpacity = 0.75f;
    portal->m_CanPassThrough = 1;
    portal->m_SoundCanPassThrough = 0;
    portal->m_DirectOcclusion = -300;
    portal->m_IndirectObstructionSpectralRatio = 0.125f;
    // Every field set here survives a save and load. m_IsVisualVisible also reads back as 1,
    // though the test never sets it.
    CMwNodRef<CHmsPortal> back = Load<CHmsPortal>(Save(portal.Get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(1u, back->m_NeedClipping3D);
    EXPECT_EQ(1u, back->m_CanSeeThrough);
    EXPECT_EQ(0.75f, back->m_SeeThroughOpacity);
    EXPECT_EQ(1u, back->m_CanPassThrough);
    EXPECT_EQ(0u, back->m_SoundCanPassThrough);
    EXPECT_EQ(-300, back->m_DirectOcclusion);
    EXPECT_EQ(0.125f, back->m_IndirectObstructionSpectralRatio);
    EXPECT_EQ(1u, back->m_IsVisualVisible);

    // The old form: five bools.
    CMwNodRef<CHmsPortal> old(new CHmsPortal);
    // The read-only chunk is fed five words directly, bypassing saving, to check how the old
    // layout fills the clipping, visibility, picking and pass-through fields.
    ReadChunk(*old, 0x06006000, Words({1, 0, 0, 1, 1}));
    EXPECT_EQ(1u, old->m_NeedClipping2D);
    EXPECT_EQ(0u, old->m_IsVisualVisible);
    EXPECT_EQ(1u, old->m_IsPickingPossible);
    EXPECT_EQ(1u, old->m_CanPassThrough);
}

TEST_F(HmsPocArchive, PortalPropertyKeepsItsPortalsAndFlags)
{
    CMwNodRef<CHmsPortalProperty> property(new CHmsPortalProperty);
    CMwNodRef<CHmsPortal> portal(new CHmsPortal);
    portal->m_DirectOcclusion = 12;
    property->SetPortal1(portal.Get());
    property->SetAudibility(true);
    // Saving the property also saves the portal it refers to, so the portal's occlusion of 12
    // comes back. The unset second portal loads as null.
    CMwNodRef<CHmsPortalProperty> back = Load<CHmsPortalProperty>(Save(property.Get()));
    ASSERT_TRUE(back);
    ASSERT_NE(nullptr, back->GetPortal1());
    EXPECT_EQ(12, back->GetPortal1()->m_DirectOcclusion);
    EXPECT_EQ(nullptr, back->GetPortal2());
    EXPECT_TRUE(back->GetAudibility());
    // Visibility was never set, so it loads as false, while audibility loads as the true it was
    // given.
    EXPECT_FALSE(back->GetVisibility());
}

TEST_F(HmsPocArchive, SoundSourceStoresItsReadSoundAsItIs)
{
    CMwNodRef<CHmsSoundSource> source(new CHmsSoundSource);
    source->SetSound(new CPlugSound);
    const std::string bytes = Save(source.Get());
    // The log length is taken before loading so that the final check can show the load wrote no
    // log text.
    const auto logged = GetLog().GetCollector().GetText().GetLength();
    CMwNodRef<CHmsSoundSource> back = Load<CHmsSoundSource>(bytes);
    ASSERT_TRUE(back);
    ASSERT_NE(nullptr, back->GetSound());
    // The sound keeps the software 3D its source gave it when it was set (no
    // sample: hardware refused), read back as written.
    EXPECT_EQ(CPlugSound::EType3d_Soft3d, back->GetSound()->GetType3d());
    EXPECT_EQ(logged, GetLog().GetCollector().GetText().GetLength());
}
