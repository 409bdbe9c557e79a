/*
 * Exercises boat record nodes through the archive helpers. For CBoatParam it covers defaults,
 * members read and written in degrees but held in radians, a vector member set whole or by one
 * component, and its current and older main chunks. It also covers CManoeuvre defaults and round
 * trip, and CBoatSounds slots: read from raw chunks through a pool archive, set as members, placed
 * on a followed mobil, and refused when a node is not a sound. Real and CountAndRefs build the raw
 * chunk bytes that ReadChunk consumes.
 */
#include "BoatArchiveTestUtil.h"
#include "foundation/nod/MwRefBuffer.h"

#include "scene/SceneMobil.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/Manoeuvre.h"

#include <cstring>
#include <vector>

namespace
{
class BoatRecords : public CBoatArchiveTest
{
};

// Returns the four bytes of a float in host byte order, for comparison with a chunk's bytes.
std::string Real(f32 value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

TEST_F(BoatRecords, ParamDefaultsAndDegreeMembers)
{
    // Made through the class id rather than new; the checks read the values a fresh node carries.
    CMwNodRef<CBoatParam> param(static_cast<CBoatParam*>(NewNodFromClassId(CBoatParam::ClassId)));
    ASSERT_TRUE(param);
    const struct
    {
        u32 id;
        f32 value;
    } reals[] = {
        {CBoatParam::Member_BoatWidth, 10.0f},           {CBoatParam::Member_CoefAccelCataGite, 0.3f},
        {CBoatParam::Member_InertieBateau, 0.2f},        {CBoatParam::Member_InertieBateauDeceleration, 0.6f},
        {CBoatParam::Member_WreckAngle, 1.13f},          {CBoatParam::Member_AngleLimiteSpi, 30.0f},
        {CBoatParam::Member_Flottaison, 500.01f},        {CBoatParam::Member_AngleOscillationGite, 1.0f},
        {CBoatParam::Member_CameraFollowMinZoom, 12.0f}, {CBoatParam::Member_MaxChoquer, 1.5707964f},
    };
    // AngleLimiteSpi reads 30 though the field holds radians, as the set of 45 below shows: this
    // member reads and writes degrees.
    for (const auto& r : reals)
        EXPECT_NEAR(BoatGet<f32>(*param, r.id), r.value, 1e-4f) << std::hex << r.id;
    EXPECT_EQ(BoatGet<GmVec3>(*param, CBoatParam::Member_CameraFollow), GmVec3({4, 20, -90}));
    // These fields are read directly, not through the member table.
    EXPECT_EQ(param->m_fMaxRudderAngle, 0.8726f);
    EXPECT_EQ(param->m_fCode0CoefDevent, 5.0f);
    EXPECT_EQ(param->m_fTrinkCoefDevent, 5.0f);

    const f32 deg45 = 45.0f;
    // 0 means success. Setting 45 stores 45 x pi / 180 = 0.785398, and the Spi chunk saves that
    // radian value in the first four of its eight bytes.
    EXPECT_EQ(BoatSet(*param, CBoatParam::Member_AngleLimiteSpi, &deg45), 0u);
    EXPECT_NEAR(param->m_fAngleLimiteSpi, 0.785398f, 1e-6f);
    EXPECT_NEAR(BoatGet<f32>(*param, CBoatParam::Member_AngleLimiteSpi), 45.0f, 1e-4f);
    const std::string spi = ChunkBytes(*param, CBoatParam::ChunkSpi);
    ASSERT_EQ(spi.size(), 8u);
    f32 stored = 0.0f;
    std::memcpy(&stored, spi.data(), 4);
    EXPECT_NEAR(stored, 0.785398f, 1e-6f);

    // A declared range is not enforced.
    const f32 big = 3.0f;
    // The InertieGite member writes m_fGiteInertia.
    EXPECT_EQ(BoatSet(*param, CBoatParam::Member_InertieGite, &big), 0u);
    EXPECT_EQ(param->m_fGiteInertia, 3.0f);

    // WindIndicatorDistance: whole, then one component.
    const GmVec3 whole{1, 2, 3};
    EXPECT_EQ(BoatSet(*param, CBoatParam::Member_WindIndicatorDistance, &whole), 0u);
    // The path names the member, then index 1, so ParamSet writes only the y component.
    CMwMemberPath y(2);
    y.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CBoatParam::Member_WindIndicatorDistance)),
             MwPathKind_Member);
    ASSERT_EQ(y.Append(1, MwPathKind_Index), 0u);
    y.ResetCursor();
    const f32 seven = 7.0f;
    EXPECT_EQ(param->ParamSet(&y, &seven), 0u);
    EXPECT_EQ(param->m_WindIndicatorDistance, GmVec3({1, 7, 3}));
}

TEST_F(BoatRecords, ParamChunksRoundTripAndOldChunkKeepsZoom)
{
    CMwNodRef<CBoatParam> param(new CBoatParam);
    param->m_BoatType = CBoatParam::BoatType_Trimaran;
    param->m_bIsCata = 1;
    param->m_CameraAerialReal = 2.5f;
    param->m_CameraFollowMinZoom = 20.0f;
    param->m_fTrinkCoefDevent = 6.0f;
    param->m_fWreckAngle = 2.0f;
    param->m_WindIndicatorDistance = GmVec3{1, 2, 3};
    param->m_fAngleLimiteSpi = 0.5f;
    // Every field set above comes back after a save and load through the boat_param file.
    CMwNodRef<CBoatParam> back = RoundTrip(param.Get(), "boat_param");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_BoatType, CBoatParam::BoatType_Trimaran);
    EXPECT_EQ(back->m_bIsCata, 1u);
    EXPECT_EQ(back->m_CameraAerialReal, 2.5f);
    EXPECT_EQ(back->m_CameraFollowMinZoom, 20.0f);
    EXPECT_EQ(back->m_fTrinkCoefDevent, 6.0f);
    EXPECT_EQ(back->m_fWreckAngle, 2.0f);
    EXPECT_EQ(back->m_WindIndicatorDistance, GmVec3({1, 2, 3}));
    EXPECT_EQ(back->m_fAngleLimiteSpi, 0.5f);

    // The older chunk is the same without the zoom (which stays at 12).
    std::string main = ChunkBytes(*param, CBoatParam::ChunkMain);
    // 8 + 48 + 4 + 116 + 12 = 188 bytes, with the zoom at offset 56, right after 8 + 12 x 4.
    // Cutting those four bytes gives the older layout, and the fields after the cut still read
    // back correctly.
    ASSERT_EQ(main.size(), 8u + 12u * 4u + 4u + 29u * 4u + 12u);
    ASSERT_EQ(main.substr(56, 4), Real(20.0f));
    std::string old = main.substr(0, 56) + main.substr(60);
    CMwNodRef<CBoatParam> fresh(new CBoatParam);
    CClassicArchive ar;
    ReadChunk(ar, *fresh, CBoatParam::ChunkOld, old);
    EXPECT_EQ(fresh->m_CameraFollowMinZoom, 12.0f);
    EXPECT_EQ(fresh->m_fWreckAngle, 2.0f);
    EXPECT_EQ(fresh->m_WindIndicatorDistance, GmVec3({1, 2, 3}));
    EXPECT_EQ(fresh->m_BoatType, CBoatParam::BoatType_Trimaran);
}

TEST_F(BoatRecords, ManoeuvreDefaultsAndRoundTrip)
{
    CMwNodRef<CManoeuvre> step(static_cast<CManoeuvre*>(NewNodFromClassId(CManoeuvre::ClassId)));
    ASSERT_TRUE(step);
    // A fresh step has no action (all bits set), lasts 1 and has an unassigned id.
    EXPECT_EQ(BoatGet<u32>(*step, CManoeuvre::Member_ActionIndex), 0xFFFFFFFFu);
    EXPECT_EQ(BoatGet<f32>(*step, CManoeuvre::Member_Duree), 1.0f);
    EXPECT_TRUE(step->GetMwIdPtr()->IsUnassigned());
    step->m_fDuree = 2.5f;
    step->m_fRalentisement = 0.4f;
    step->m_ActionIndex = 3;
    step->m_Extra = 99;
    *step->GetMwIdPtr() = MwId::CreateFromName("Hisser");
    CMwNodRef<CManoeuvre> back = RoundTrip(step.Get(), "boat_manoeuvre");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_fDuree, 2.5f);
    EXPECT_EQ(back->m_fRalentisement, 0.4f);
    EXPECT_EQ(back->m_ActionIndex, 3u);
    // m_Extra is not carried through the round trip and comes back 0; the id comes back by name.
    EXPECT_EQ(back->m_Extra, 0u);
    EXPECT_STREQ(back->GetMwIdPtr()->GetName().GetText(), "Hisser");
}

// Node references as u32 indices into a pool (0 the null reference).
class CPoolArchive : public CClassicArchive
{
public:
    std::vector<CMwNod*> m_Pool;
    void ArchiveNodRef(CMwNod*& nod) override
    {
        u32 index = 0;
        ArchiveNat32(&index);
        // Indices are 1-based; 0 or an index past the pool gives null.
        nod = index && index <= m_Pool.size() ? m_Pool[index - 1] : nullptr;
    }
};

// Builds a count word followed by the indices 1 to refs. A count above refs describes more
// references than the bytes hold.
std::string CountAndRefs(u32 count, u32 refs)
{
    std::string bytes(reinterpret_cast<const char*>(&count), 4);
    for (u32 i = 1; i <= refs; ++i)
        bytes += std::string(reinterpret_cast<const char*>(&i), 4);
    return bytes;
}

TEST_F(BoatRecords, SoundChunkCountsFillReleaseOrFail)
{
    std::vector<CMwNodRef<CPlugSound>> sounds;
    CPoolArchive ar;
    for (u32 i = 0; i < 30; ++i)
    {
        sounds.emplace_back(new CPlugSound);
        ar.m_Pool.push_back(sounds.back().Get());
    }
    CMwNodRef<CBoatSounds> set(new CBoatSounds);
    // Thirty references for fewer slots: the slots take the first ones in order and the rest are
    // released, leaving the vector as their only holder (count 1).
    ReadChunk(ar, *set, CBoatSounds::ClassId, CountAndRefs(30, 30));
    for (u32 i = 0; i < CBoatSounds::SlotCount; ++i)
        EXPECT_EQ(set->GetSound(i), sounds[i].Get());
    for (u32 i = 27; i < 30; ++i)
        EXPECT_EQ(sounds[i]->GetRefCount(), 1u) << "extra reference " << i << " released";

    // A count of 25 fills slots 0 to 24 and empties the rest, releasing what the previous read put
    // there.
    ReadChunk(ar, *set, CBoatSounds::ClassId, CountAndRefs(25, 25));
    EXPECT_EQ(set->GetSound(24), sounds[24].Get());
    EXPECT_EQ(set->GetSound(CBoatSounds::Slot_SoundExtra8), nullptr);
    EXPECT_EQ(set->GetSound(CBoatSounds::Slot_SoundExtra9), nullptr);
    EXPECT_EQ(sounds[25]->GetRefCount(), 1u);

    // A count the stream cannot hold fails before anything is read.
    EXPECT_THROW(ReadChunk(ar, *set, CBoatSounds::ClassId, CountAndRefs(0x40000000u, 2)),
                 CClassicBufferException);
    // The failed read leaves slot 0 holding its earlier sound.
    EXPECT_EQ(set->GetSound(0), sounds[0].Get());

    // A node of another class, in a slot or past them, fails the read.
    CMwNodRef<CBoatSounds> notASound(new CBoatSounds);
    // 0 is a slot index; 28 lies past the slots, among the references otherwise released.
    for (u32 at : {0u, 28u})
    {
        CPoolArchive other;
        for (u32 i = 0; i < 30; ++i)
            other.m_Pool.push_back(i == at ? static_cast<CMwNod*>(notASound.Get()) : sounds[i].Get());
        EXPECT_THROW(ReadChunk(other, *set, CBoatSounds::ClassId, CountAndRefs(30, 30)),
                     CClassicBufferException)
            << at;
    }
}

// A sound set file whose slot holds a node made inline that is not a sound
// fails to load, and the load frees that node (kept as an empty slot, it
// would be held by nothing once the load ended).
TEST_F(BoatRecords, SoundSetFileWithANodeOfAnotherClassFailsToLoad)
{
    auto word = [](u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string bytes = std::string("KNV\x05\x00"
                                          "BUUR",
                                          9) +
                              word(CBoatSounds::ClassId) + word(2) + word(0) + word(CBoatSounds::ClassId) +
                              word(1) + word(1) + word(CMwRefBuffer::ClassId) + word(MwChunk_End) +
                              word(MwChunk_End);
    EXPECT_FALSE(Load(bytes));
}

TEST_F(BoatRecords, SoundSlotsReferenceFollowAndRoundTrip)
{
    CMwNodRef<CBoatSounds> set(static_cast<CBoatSounds*>(NewNodFromClassId(CBoatSounds::ClassId)));
    ASSERT_TRUE(set);
    CMwNodRef<CPlugSound> wind(new CPlugSound);
    // Slot members are addressed by the class id plus the slot index.
    const u32 windSlot = CBoatSounds::ClassId + CBoatSounds::Slot_SoundWind;
    const u32 lastSlot = CBoatSounds::ClassId + CBoatSounds::Slot_SoundExtra9;
    EXPECT_EQ(BoatSet(*set, windSlot, wind.Get()), 0u);
    EXPECT_EQ(BoatSet(*set, lastSlot, wind.Get()), 0u);
    // The count is 3: the local reference plus one per slot holding the sound.
    EXPECT_EQ(wind->GetRefCount(), 3u);
    EXPECT_EQ(BoatGetNod(*set, lastSlot), wind.Get());
    // A node of another class is refused.
    CMwNodRef<CBoatSounds> notASound(new CBoatSounds);
    // A non-zero result is the refusal, and the slot keeps wind.
    EXPECT_NE(BoatSet(*set, lastSlot, notASound.Get()), 0u);
    EXPECT_EQ(set->GetSound(CBoatSounds::Slot_SoundExtra9), wind.Get());

    // Without a mobil nothing is placed; following one places the filled slots.
    const GmVec3 away{9, 9, 9};
    wind->SetPosition(away, false);
    // No mobil is followed yet, so the sound stays where it was.
    set->PlaceSound(wind.Get());
    EXPECT_EQ(wind->GetPosition(), away);
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    set->FollowMobil(mobil.Get());
    EXPECT_EQ(set->GetMobil(), mobil.Get());
    // The count stays 1, so following takes no reference of its own; following also moves the
    // filled slots to the mobil.
    EXPECT_EQ(mobil->GetRefCount(), 1u);
    EXPECT_EQ(wind->GetPosition(), (GmVec3{0, 0, 0})); // an unplaced mobil stands at the origin

    CMwNodRef<CBoatSounds> back = RoundTrip(set.Get(), "boat_sounds");
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetSound(CBoatSounds::Slot_SoundWind), nullptr);
    // Two slots sharing one sound come back sharing one node, and an empty slot stays null.
    EXPECT_EQ(back->GetSound(CBoatSounds::Slot_SoundWind), back->GetSound(CBoatSounds::Slot_SoundExtra9));
    EXPECT_EQ(back->GetSound(CBoatSounds::Slot_SoundContact), nullptr);
}
} // namespace
