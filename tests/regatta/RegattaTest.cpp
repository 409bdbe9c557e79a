// The regatta and the course component as classes: members, chunk lists, the
// chunks through memory archives and regatta files, reflection.
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameStageTriggers.h"
#include "plug/shader/PlugShaderApply.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"

#include "../foundation/LogCapture.h"
#include "../foundation/MwMemberTestUtil.h"
#include "../script/ScriptTestUtil.h"
#include "RegattaCourseTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Adds chunk-level write and read helpers on top of CRegattaFixture, so each test can drive one
// chunk of a regatta through a memory archive without a whole file.
class RegattaTest : public CRegattaFixture
{
protected:
    // Serialises only the named chunk of the fixture's regatta, so the bytes returned are that
    // chunk's body exactly as ArchiveChunk writes it.
    std::vector<u8> WriteChunk(u32 chunkId)
    {
        CScriptTestArchive ar(true, false);
        m_Regatta->ArchiveChunk(ar, chunkId);
        return ar.Bytes();
    }
    // A CClassicBufferException from the archive or the regatta turns into false, so the
    // malformed-input tests can check failure and then inspect the regatta; any other exception
    // still propagates.
    bool ReadChunk(COrqRegatta& regatta, u32 chunkId, const std::vector<u8>& bytes)
    {
        CScriptTestArchive ar(bytes, true, false);
        try
        {
            regatta.ArchiveChunk(ar, chunkId);
        }
        catch (const CClassicBufferException&)
        {
            return false;
        }
        return true;
    }
    // A course chunk of three arrays: {version, count, references...}.
    static std::vector<u8> CourseChunk(const std::vector<std::vector<CMwNod*>>& arrays,
                                       std::vector<u32> counts = {})
    {
        // Each array is a version word 10, a count, then one reference per node, in the order the
        // caller gives: course mobils first and components last, as the malformed-chunk cases use
        // them.
        CScriptTestArchive ar(true, false);
        for (size_t a = 0; a < arrays.size(); ++a)
        {
            // The count defaults to the array's real size; passing counts lets a test claim a
            // count the following references do not match, e.g. {0x40000000, 0, 0} with no
            // references at all.
            u32 words[2] = {10, a < counts.size() ? counts[a] : static_cast<u32>(arrays[a].size())};
            ar.ArchiveNat32(words, 2);
            for (CMwNod* nod : arrays[a])
                ar.ArchiveNodRef(nod);
        }
        return ar.Bytes();
    }
};
} // namespace

// Pins what tools and files rely on: class ancestry, the regatta's member ids, names and labels,
// the chunk table with its flags, the defaults, and the course component's enums.
TEST_F(RegattaTest, ClassMembersAndChunksAsDeclared)
{
    COrqRegatta& regatta = *m_Regatta;
    EXPECT_TRUE(regatta.IsKindOf(COrqRegatta::ClassId));
    EXPECT_TRUE(regatta.IsKindOf(CGameStage::ClassId));
    EXPECT_TRUE(regatta.IsKindOf(CMwNod::ClassId));
    EXPECT_NE(regatta.GetMwIdPtr(), nullptr);
    // Of the 21 members, the loop below checks the last 14, at indices 7 to 20.
    EXPECT_EQ(regatta.GetMemberCount(), 21u);

    struct SMember
    {
        const char* m_Name;
        const char* m_Field;
        const char* m_Label;
    };
    const SMember members[] = {
        {"CourseStartLocations", "m_CourseStartLocations", "Course Start Locations"},
        {"CourseComponents", "m_CourseComponents", "Course Components"},
        {"CourseMobils", "m_CourseMobils", "Course Mobils"},
        {"Nombredetours", "m_NumberOfRounds", "NombreDeTours"},
        {"RemainingTime", "m_RemainingTime", "RemainingTime"},
        {"LeftPassingIndicator", "m_LeftPassingIndicator", "LeftPassingIndicator"},
        {"RightPassingIndicator", "m_RightPassingIndicator", "RightPassingIndicator"},
        {"StartEndLineIndicator", "m_StartEndLineIndicator", "StartEndLineIndicator"},
        {"StartLineShader", "m_StartShader", "StartLineShader"},
        {"EndLineShader", "m_EndShader", "EndLineShader"},
        {"RotationSpeed", "m_RotationSpeed", "RotationSpeed"},
        {"BounceSpeed", "m_BounceSpeed", "BounceSpeed"},
        {"BounceAmplitude", "m_BounceAmplitude", "BounceAmplitude"},
        {"GunSound", "m_GunSound", "Gun Sound"},
    };
    for (u32 i = 0; i < 14; ++i)
    {
        // Member ids are the class id plus the declaration index: index 7 gives ClassId + 0
        // (CourseStartLocations) and index 20 gives ClassId + 13 (GunSound).
        EXPECT_EQ(regatta.GetMemberId(7 + i), COrqRegatta::ClassId + i) << i;
        const CMwMemberInfo* info = CMwMemberInfo::FromMemberId(COrqRegatta::ClassId + i);
        ASSERT_NE(info, nullptr) << i;
        // Name, field and label can differ, e.g. "Nombredetours" is stored in m_NumberOfRounds
        // with the label "NombreDeTours"; the exact strings are pinned.
        EXPECT_STREQ(info->m_Name, members[i].m_Name);
        EXPECT_STREQ(info->m_FieldName, members[i].m_Field);
        EXPECT_STREQ(info->m_Label, members[i].m_Label);
    }
    // The element classes tools read are the declared ones.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(COrqRegatta::Member_CourseMobils)->AsContainer()->m_ElemClassInfo,
              &CSceneMobil::s_MwClassInfo);
    EXPECT_EQ(
        CMwMemberInfo::FromMemberId(COrqRegatta::Member_CourseStartLocations)->AsContainer()->m_ElemClassInfo,
        CMwClassInfo::FromClassId(0x0A007000));
    // RemainingTime is read-only through reflection.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(COrqRegatta::Member_RemainingTime)->m_Flags, MwAccess_Read);

    // Listed in the order GetChunkId reports them; 0x03038002 has no flags and 0x21002002 only
    // Read, and the file round-trip test checks that neither is written.
    const std::pair<u32, u32> chunks[] = {
        {0x01001000, MwChunk_Read},      {0x03038000, MwChunk_Read},
        {0x03038001, MwChunk_Read},      {0x03038002, 0},
        {0x03038003, MwChunk_ReadWrite}, {0x03038004, MwChunk_ReadWrite},
        {0x21002000, MwChunk_ReadWrite}, {0x21002001, MwChunk_ReadWrite},
        {0x21002002, MwChunk_Read},      {0x21002003, MwChunk_ReadWrite},
        {0x21002004, MwChunk_ReadWrite}, {0x21002005, MwChunk_ReadWrite},
        {0x21002006, MwChunk_ReadWrite}, {0x21002007, MwChunk_ReadWrite},
    };
    ASSERT_EQ(regatta.GetChunkCount(), 14u);
    for (u32 i = 0; i < 14; ++i)
    {
        EXPECT_EQ(regatta.GetChunkId(i), chunks[i].first) << i;
        EXPECT_EQ(regatta.GetChunkFlags(chunks[i].first), chunks[i].second) << i;
    }

    // Defaults; no default props.
    EXPECT_EQ(regatta.GetNombredetours(), 2u);
    EXPECT_EQ(regatta.GetRemainingTime(), 30.f);
    EXPECT_EQ(regatta.GetRotationSpeed(), 0.5f);
    EXPECT_EQ(regatta.GetBounceSpeed(), 1.f);
    EXPECT_EQ(regatta.GetBounceAmplitude(), 10.f);
    // InitProps adds no props of its own, so the count stays 0 after it.
    regatta.InitProps();
    EXPECT_EQ(regatta.GetPropCount(), 0u);

    // A bare component starts as an In point on the Left side, with 4 members and 2 chunks.
    COrqCourseComponent component;
    EXPECT_EQ(component.GetMemberCount(), 4u);
    EXPECT_EQ(component.GetChunkCount(), 2u);
    EXPECT_EQ(component.GetChunkFlags(0x21005000), MwChunk_ReadWrite);
    EXPECT_EQ(component.GetType(), EOrqCourseComponentType_In);
    EXPECT_EQ(component.GetSide(), EOrqCourseComponentSide_Left);
    const CMwMemberInfoEnum* type = CMwMemberInfo::FromMemberId(COrqCourseComponent::Member_Type)->AsEnum();
    ASSERT_NE(type, nullptr);
    // The Type enum has exactly three values; only the names of the first and the last are pinned
    // here.
    ASSERT_EQ(type->m_ValueCount, 3u);
    EXPECT_STREQ(type->m_ValueNames[0], "Start");
    EXPECT_STREQ(type->m_ValueNames[2], "End");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(COrqCourseComponent::Member_Side)->AsEnum()->m_ValueNames[1],
                 "Right");
}

TEST_F(RegattaTest, CurrentRegattaIsTheLastMadeUntilItGoes)
{
    EXPECT_EQ(COrqRegatta::GetCurrent(), m_Regatta.Get());
    {
        CMwNodRef<COrqRegatta> other(new COrqRegatta);
        EXPECT_EQ(COrqRegatta::GetCurrent(), other.Get());
    }
    // Once the newer regatta is destroyed, current is null even though the fixture's regatta still
    // lives; it does not fall back to an older one.
    EXPECT_EQ(COrqRegatta::GetCurrent(), nullptr);
}

TEST_F(RegattaTest, LapsChunkWritesThirtyAndIgnoresTheRealOnReading)
{
    m_Regatta->SetNombredetours(3);
    const std::vector<u8> bytes = WriteChunk(COrqRegatta::Chunk_Laps);
    // The first four bytes are the lap count 3, little-endian; the last four are the bytes of an
    // f32 that does not come from the lap count.
    EXPECT_EQ(bytes, (std::vector<u8>{3, 0, 0, 0, 0x00, 0x00, 0xF0, 0x41}));

    CMwNodRef<COrqRegatta> back(new COrqRegatta);
    std::vector<u8> seven = bytes;
    const f32 value = 7.5f;
    // The real is overwritten with 7.5 to show reading ignores it: the laps stay 3 and
    // RemainingTime keeps its default 30.
    std::memcpy(&seven[4], &value, 4);
    ASSERT_TRUE(ReadChunk(*back, COrqRegatta::Chunk_Laps, seven));
    EXPECT_EQ(back->GetNombredetours(), 3u);
    EXPECT_EQ(back->GetRemainingTime(), 30.f);
    // The old flag is read and dropped; nothing is written for it.
    EXPECT_TRUE(ReadChunk(*back, COrqRegatta::Chunk_OldFlag, {1, 0, 0, 0}));
    EXPECT_TRUE(WriteChunk(COrqRegatta::Chunk_OldFlag).empty());
}

TEST_F(RegattaTest, CourseChunkReplacesWithCountsAndKeepsWithZero)
{
    // Five components, each built with a mobil because of the true argument.
    std::vector<COrqCourseComponent*> course = BuildCourse("SL SR I EL ER", true);
    CMwNodRef<CGameMobil> location(m_Regatta->AddStartLocation());
    const std::vector<u8> bytes = WriteChunk(COrqRegatta::Chunk_Course);
    // The chunk body begins with the version word 10, the same layout CourseChunk produces.
    EXPECT_EQ(FindWord(bytes, 10), 0u);

    CMwNodRef<COrqRegatta> back(new COrqRegatta);
    ASSERT_TRUE(ReadChunk(*back, COrqRegatta::Chunk_Course, bytes));
    // A fresh regatta rebuilds all three arrays, and component i is linked again to course mobil
    // i.
    EXPECT_EQ(back->GetCourseMobilCount(), 5u);
    EXPECT_EQ(back->GetStartLocationCount(), 1u);
    ASSERT_EQ(back->GetCourseComponentCount(), 5u);
    EXPECT_EQ(back->GetCourseComponent(4)->GetType(), EOrqCourseComponentType_End);
    EXPECT_EQ(back->GetCourseComponent(4)->GetSide(), EOrqCourseComponentSide_Right);
    EXPECT_EQ(back->GetCourseComponent(2)->GetGameMobil(), back->GetCourseMobil(2));
    // Each entry is held by the regatta alone once the read is over.
    EXPECT_EQ(back->GetCourseMobil(0)->GetRefCount(), 1u);
    EXPECT_EQ(back->GetCourseComponent(0)->GetRefCount(), 1u);

    // Arrays of count 0 leave the buffers as they were; a count replaces.
    CMwNodRef<COrqCourseComponent> lone(new COrqCourseComponent);
    // The first two arrays have count 0 and keep the 5 mobils and the 1 start location; the third
    // has count 1 and replaces the five components with a single one.
    ASSERT_TRUE(ReadChunk(*back, COrqRegatta::Chunk_Course, CourseChunk({{}, {}, {lone.Get()}})));
    EXPECT_EQ(back->GetCourseMobilCount(), 5u);
    EXPECT_EQ(back->GetStartLocationCount(), 1u);
    ASSERT_EQ(back->GetCourseComponentCount(), 1u);
    // The component read is a node made from the bytes, not lone itself; otherwise the regatta's
    // reference and lone's would give a count of 2.
    EXPECT_EQ(back->GetCourseComponent(0)->GetType(), EOrqCourseComponentType_In);
    EXPECT_EQ(back->GetCourseComponent(0)->GetRefCount(), 1u);
    EXPECT_EQ(course.size(), 5u);
}

// A file may hold the course chunk twice; the second read names the nodes
// the first one made. Each entry ends held once, whether the second read
// replaces the arrays or keeps them (counts 0).
TEST_F(RegattaTest, CourseChunkReadTwiceCountsEachEntryOnce)
{
    BuildCourse("SL SR I EL ER", true);
    // keep false writes the course chunk twice; keep true writes it once and then three empty
    // arrays.
    for (const bool keep : {false, true})
    {
        // One writer for both chunks: the second names the nodes by index.
        CScriptTestArchive out(true, false);
        m_Regatta->ArchiveChunk(out, COrqRegatta::Chunk_Course);
        if (keep)
        {
            // Three {version 10, count 0} pairs: the empty-array layout CourseChunk writes.
            u32 words[6] = {10, 0, 10, 0, 10, 0};
            out.ArchiveNat32(words, 6);
        }
        else
            m_Regatta->ArchiveChunk(out, COrqRegatta::Chunk_Course);
        CMwNodRef<COrqRegatta> back(new COrqRegatta);
        {
            CScriptTestArchive ar(out.Bytes(), true, false);
            // Both reads share one archive, so the second resolves its references to the nodes the
            // first read made rather than to new ones.
            back->ArchiveChunk(ar, COrqRegatta::Chunk_Course);
            back->ArchiveChunk(ar, COrqRegatta::Chunk_Course);
        }
        // Whether the second read replaces the arrays with the same nodes or keeps them, the
        // course stays five long and no entry gains an extra reference.
        ASSERT_EQ(back->GetCourseComponentCount(), 5u) << keep;
        ASSERT_EQ(back->GetCourseMobilCount(), 5u) << keep;
        for (u32 i = 0; i < 5; ++i)
        {
            EXPECT_EQ(back->GetCourseComponent(i)->GetRefCount(), 1u) << keep << i;
            EXPECT_EQ(back->GetCourseMobil(i)->GetRefCount(), 1u) << keep << i;
        }
    }
}

TEST_F(RegattaTest, MalformedCourseChunksFailAndLeaveTheCourse)
{
    BuildCourse("SL SR", true);
    CMwNodRef<CSceneMobil> notAGameMobil(new CSceneMobil);
    CMwNodRef<CGameMobil> notAComponent(new CGameMobil);
    struct SCase
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    };
    // The full chunk less its last six bytes, so the final reference is cut mid-way.
    std::vector<u8> cut = WriteChunk(COrqRegatta::Chunk_Course);
    cut.resize(cut.size() - 6);
    const SCase cases[] = {
        {"count beyond the bytes", CourseChunk({{}, {}, {}}, {0x40000000, 0, 0})},
        {"last count beyond the bytes", CourseChunk({{}, {}, {}}, {0, 0, 0xFFFFFFFF})},
        {"a scene mobil among the game mobils", CourseChunk({{notAGameMobil.Get()}, {}, {}})},
        {"a game mobil among the components", CourseChunk({{}, {}, {notAComponent.Get()}})},
        {"cut short", cut},
    };
    for (const SCase& c : cases)
    {
        // Each case fails as a whole and the two-component course is untouched, so no array is
        // swapped in before the chunk has been read to its end.
        EXPECT_FALSE(ReadChunk(*m_Regatta, COrqRegatta::Chunk_Course, c.m_Bytes)) << c.m_Name;
        EXPECT_EQ(m_Regatta->GetCourseComponentCount(), 2u) << c.m_Name;
        EXPECT_EQ(m_Regatta->GetCourseMobilCount(), 2u) << c.m_Name;
    }
    // Empty entries of an array read are dropped with a log line.
    CLogCapture log;
    // Two null references in the mobils array: the read succeeds, the nulls are dropped, which
    // leaves no mobils, and the log names the array.
    ASSERT_TRUE(ReadChunk(*m_Regatta, COrqRegatta::Chunk_Course, CourseChunk({{nullptr, nullptr}, {}, {}})));
    EXPECT_EQ(m_Regatta->GetCourseMobilCount(), 0u);
    EXPECT_NE(log.Text().find("empty entries of CourseMobils"), std::string::npos);
}

TEST_F(RegattaTest, RegattaFileRoundTripWritesOnlyItsChunks)
{
    // Six components with two marks, one on each side; the loaded regatta reports this course as a
    // match race.
    BuildCourse("SL SR I:R I:L EL ER", true);
    m_Regatta->AddStartLocation();
    m_Regatta->SetNombredetours(4);
    CMwNodRef<CPlugShaderApply> start(new CPlugShaderApply);
    CMwNodRef<CPlugShaderApply> end(new CPlugShaderApply);
    CMwNodRef<CPlugSound> gun(new CPlugSound);
    m_Regatta->SetStartLineShader(start.Get());
    m_Regatta->SetEndLineShader(end.Get());
    m_Regatta->SetGunSound(gun.Get());
    f32 speed = 0.25f;
    // Rotation speed is set through reflection, not a setter, to show a member value set that way
    // reaches the file.
    EXPECT_EQ(MemberSet(*m_Regatta, COrqRegatta::Member_RotationSpeed, &speed), MwParam_Ok);

    const std::vector<u8> bytes = SaveRegattaFile(*m_Regatta, "match_course");
    // The chunk flagged with nothing and the Read-only one are absent from the file; every 0x21002
    // ReadWrite chunk is present.
    for (u32 id : {0x03038002u, 0x21002002u})
        EXPECT_EQ(FindWord(bytes, id), std::string::npos) << std::hex << id;
    for (u32 id : {0x21002000u, 0x21002001u, 0x21002003u, 0x21002004u, 0x21002005u, 0x21002006u, 0x21002007u})
        EXPECT_NE(FindWord(bytes, id), std::string::npos) << std::hex << id;

    CMwNodRef<CMwNod> nod = LoadRegattaFile(bytes);
    ASSERT_TRUE(nod);
    ASSERT_TRUE(nod->IsKindOf(COrqRegatta::ClassId));
    auto* back = static_cast<COrqRegatta*>(nod.Get());
    EXPECT_EQ(back->GetNombredetours(), 4u);
    EXPECT_EQ(back->GetRotationSpeed(), 0.25f);
    EXPECT_TRUE(back->IsMatchRace());
    EXPECT_EQ(back->GetStartLocationCount(), 1u);
    ASSERT_EQ(back->GetCourseMobilCount(), 6u);
    // After a file load, component i is linked again to course mobil i.
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(back->GetCourseComponent(i)->GetGameMobil(), back->GetCourseMobil(i)) << i;
    EXPECT_EQ(back->GetCourseComponent(2)->GetSide(), EOrqCourseComponentSide_Right);
    EXPECT_NE(back->GetStartLineShader(), nullptr);
    EXPECT_NE(back->GetEndLineShader(), nullptr);
    EXPECT_NE(back->GetGunSound(), nullptr);
    EXPECT_EQ(back->GetCourseMobil(3)->GetSavedLocation().m_Trans.x, 30.f);

    // The text form carries the same regatta.
    CMwNodRef<CMwNod> fromText = LoadRegattaFile(SaveRegattaFile(*m_Regatta, "match_course_text", true));
    ASSERT_TRUE(fromText);
    auto* textBack = static_cast<COrqRegatta*>(fromText.Get());
    EXPECT_EQ(textBack->GetNombredetours(), 4u);
    EXPECT_EQ(textBack->GetRotationSpeed(), 0.25f);
    ASSERT_EQ(textBack->GetCourseComponentCount(), 6u);
    EXPECT_EQ(textBack->GetCourseComponent(5)->GetGameMobil(), textBack->GetCourseMobil(5));
    EXPECT_EQ(textBack->GetCourseMobil(5)->GetSavedLocation().m_Trans.x, 50.f);
}

TEST_F(RegattaTest, FilesWithTheStageSceneChunkOrAStrayMobilLoadAsBuilt)
{
    BuildCourse("SL SR I EL ER", true);
    // A component whose mobil the course mobils do not hold loses it after the load.
    CMwNodRef<CGameMobil> stray(new CGameMobil);
    // The component's mobil is swapped for one the course mobils do not hold; after the load that
    // link is null, the log names index 2, and the other links stay.
    m_Regatta->GetCourseComponent(2)->SetGameMobil(stray.Get());
    const std::vector<u8> bytes = SaveRegattaFile(*m_Regatta, "stray_mobil");
    {
        CLogCapture log;
        CMwNodRef<CMwNod> nod = LoadRegattaFile(bytes);
        ASSERT_TRUE(nod);
        auto* back = static_cast<COrqRegatta*>(nod.Get());
        EXPECT_EQ(back->GetCourseComponent(2)->GetGameMobil(), nullptr);
        EXPECT_EQ(back->GetCourseComponent(1)->GetGameMobil(), back->GetCourseMobil(1));
        EXPECT_NE(log.Text().find("course component 2 has a mobil outside the course mobils"),
                  std::string::npos);
    }

    // The stage's scene-and-game chunk in a regatta file is refused.
    std::vector<u8> withStageChunk = bytes;
    // The four bytes of the laps chunk id are overwritten in place, so the loader meets the
    // stage's scene-and-game chunk where laps was.
    const size_t laps = FindWord(withStageChunk, 0x21002001);
    ASSERT_NE(laps, std::string::npos);
    const u8 stageChunk[4] = {0x02, 0x80, 0x03, 0x03};
    std::copy(stageChunk, stageChunk + 4, withStageChunk.begin() + static_cast<std::ptrdiff_t>(laps));
    WriteRegattaSeed("stage_scene_chunk", withStageChunk);
    // A regatta file carrying that chunk loads as nothing at all.
    EXPECT_FALSE(LoadRegattaFile(withStageChunk));
}

TEST_F(RegattaTest, MembersGoThroughTheSettersAndRemovals)
{
    BuildCourse("SL SR I EL", true);
    CMwNodRef<CPlugSound> gun(new CPlugSound);
    EXPECT_EQ(MemberSet(*m_Regatta, COrqRegatta::Member_GunSound, gun.Get()), MwParam_Ok);
    EXPECT_EQ(m_Regatta->GetGunSound(), gun.Get());
    // Two references: the test's own and the regatta's.
    EXPECT_EQ(gun->GetRefCount(), 2u);
    // A node of another class is refused.
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    // A shader is refused for the sound member but accepted for the start-line shader, so a member
    // setter checks the node's class.
    EXPECT_EQ(MemberSet(*m_Regatta, COrqRegatta::Member_GunSound, shader.Get()), MwParam_NotFound);
    EXPECT_EQ(MemberSet(*m_Regatta, COrqRegatta::Member_StartLineShader, shader.Get()), MwParam_Ok);
    EXPECT_EQ(m_Regatta->GetStartLineShader(), shader.Get());

    // The stage's Scene member binds the regatta.
    EXPECT_EQ(MemberSet(*m_Regatta, CGameStage::Member_Scene, m_Scene.Get()), MwParam_Ok);
    EXPECT_EQ(m_Regatta->CGameStage::GetScene(), m_Scene.Get());
    EXPECT_EQ(m_Regatta->GetCourseMobil(0)->GetMobil()->GetSector(), m_Sector);

    // Removal by index runs the matching Remove operation.
    COrqCourseComponent* mark = m_Regatta->GetCourseComponent(2);
    // Path: CourseMobils, then element 2; ParamSub with no value removes that entry, which takes
    // the count from 4 to 3 and clears the mark's link to the removed mobil.
    CMwMemberPath path(2);
    path.SetFromMemberIds({COrqRegatta::Member_CourseMobils});
    ASSERT_EQ(path.Append(2, MwPathKind_Index), MwParam_Ok);
    path.ResetCursor();
    EXPECT_EQ(m_Regatta->ParamSub(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Regatta->GetCourseMobilCount(), 3u);
    EXPECT_EQ(mark->GetGameMobil(), nullptr);

    CMwMemberPath far(2);
    far.SetFromMemberIds({COrqRegatta::Member_CourseComponents});
    ASSERT_EQ(far.Append(9, MwPathKind_Index), MwParam_Ok);
    far.ResetCursor();
    // Index 9 is past the four components: ParamSub reports a range error and removes nothing.
    EXPECT_EQ(m_Regatta->ParamSub(&far, nullptr), MwParam_NullOrRange);
    EXPECT_EQ(m_Regatta->GetCourseComponentCount(), 4u);
}

// CourseMobils declares scene mobils but holds game mobils: a path that goes
// on into an element with a scene mobil's member is refused, nothing touched.
TEST_F(RegattaTest, PathIntoACourseMobilWithASceneMobilMemberIsRefused)
{
    BuildCourse("SL SR", true);
    CGameMobil* entry = m_Regatta->GetCourseMobil(0);
    CSceneMobil* before = entry->GetMobil();
    CMwMemberPath path(3);
    path.SetFromMemberIds({COrqRegatta::Member_CourseMobils});
    ASSERT_EQ(path.Append(0, MwPathKind_Index), MwParam_Ok);
    // A member step carries the member info pointer itself, cast to uptr.
    ASSERT_EQ(path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CSceneMobil::MemberModel)),
                          MwPathKind_Member),
              MwParam_Ok);
    path.ResetCursor();
    CMwNodRef<CSceneMobil> model(new CSceneMobil);
    // Refused with NotFound: the entry keeps its scene mobil, and model's count of 1 shows nothing
    // kept a reference to it.
    EXPECT_EQ(m_Regatta->ParamSet(&path, model.Get()), MwParam_NotFound);
    EXPECT_EQ(entry->GetMobil(), before);
    EXPECT_EQ(model->GetRefCount(), 1u);
}

// Regatta files damaged or odd in the ways a file can be: those that cannot
// be read fail whole; those that can race on as far as their course allows.
TEST_F(RegattaTest, MalformedRegattaFilesFailCleanlyOrRaceOn)
{
    // The regatta is bound before the course is built, so the saved file is one of a course that
    // was already in a scene.
    m_Regatta->SetScene(m_Scene.Get());
    BuildCourse("SL SR I:R I:L EL ER", true);
    const std::vector<u8> good = SaveRegattaFile(*m_Regatta, "bound_match");
    // Byte offsets of the course and laps chunk ids in the saved file, used to patch words and to
    // insert chunks.
    const size_t course = FindWord(good, COrqRegatta::Chunk_Course);
    const size_t laps = FindWord(good, COrqRegatta::Chunk_Laps);
    ASSERT_NE(course, std::string::npos);
    ASSERT_NE(laps, std::string::npos);
    // A copy of the good file with one u32 written little-endian at byte offset at.
    auto patched = [&](size_t at, u32 word)
    {
        std::vector<u8> bytes = good;
        for (u32 i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<u8>(word >> (8 * i));
        return bytes;
    };
    // A copy of the good file with the given words inserted at the laps chunk id's offset, so they
    // are read before the laps chunk.
    auto inserted = [&](std::initializer_list<u32> words)
    {
        std::vector<u8> bytes = good;
        std::vector<u8> chunk;
        for (u32 word : words)
            for (u32 i = 0; i < 4; ++i)
                chunk.push_back(static_cast<u8>(word >> (8 * i)));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(laps), chunk.begin(), chunk.end());
        return bytes;
    };
    struct SCase
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
        bool m_Loads;
        u32 m_Components;
    };
    // Truncated or patched files must fail to load; a second course chunk loads, keeping the six
    // components with counts 0, or leaving none when its component array holds only two entries of
    // 0xFFFFFFFF.
    const SCase cases[] = {
        {"cut_quarter", std::vector<u8>(good.begin(), good.begin() + good.size() / 4), false, 0},
        {"cut_half", std::vector<u8>(good.begin(), good.begin() + good.size() / 2), false, 0},
        {"cut_end", std::vector<u8>(good.begin(), good.end() - 5), false, 0},
        {"count_beyond_bytes", patched(course + 8, 0x40000000), false, 0},
        {"mobil_of_wrong_class", patched(course + 16, COrqCourseComponent::ClassId), false, 0},
        {"course_again_kept", inserted({COrqRegatta::Chunk_Course, 10, 0, 10, 0, 10, 0}), true, 6},
        {"course_again_emptied",
         inserted({COrqRegatta::Chunk_Course, 10, 0, 10, 0, 10, 2, 0xFFFFFFFF, 0xFFFFFFFF}), true, 0},
    };
    for (const SCase& c : cases)
    {
        WriteRegattaSeed(c.m_Name, c.m_Bytes);
        CMwNodRef<CMwNod> nod = LoadRegattaFile(c.m_Bytes);
        ASSERT_EQ(static_cast<bool>(nod), c.m_Loads) << c.m_Name;
        if (!nod)
            continue;
        auto* back = static_cast<COrqRegatta*>(nod.Get());
        EXPECT_EQ(back->GetCourseComponentCount(), c.m_Components) << c.m_Name;
        // Only the component array of the extra chunk differs, so all six course mobils survive in
        // both cases.
        EXPECT_EQ(back->GetCourseMobilCount(), 6u) << c.m_Name;
        // Each loaded regatta must get through building its line mobil and quads with whatever
        // course it has, then it is unbound from the scene.
        back->BuildLineMobil(back->GetScene());
        back->UpdateLineQuads();
        back->SetScene(nullptr);
    }

    // A course whose components have no mobils, and one without ends or marks.
    for (const char* text : {"SL SR I EL ER", "I I"})
    {
        // A fresh regatta for each text replaces the fixture's.
        m_Regatta = new COrqRegatta;
        // Built without the true argument, the components have no mobils.
        BuildCourse(text);
        const std::vector<u8> bytes = SaveRegattaFile(*m_Regatta, text[0] == 'S' ? "no_mobils" : "no_ends");
        CMwNodRef<CMwNod> nod = LoadRegattaFile(bytes);
        ASSERT_TRUE(nod) << text;
        auto* back = static_cast<COrqRegatta*>(nod.Get());
        CLogCapture log;
        back->BuildLineMobil(back->GetScene());
        EXPECT_NE(back->GetLineMobil(), nullptr) << text;
        // The first mark is the first In component: index 2 after the two starts, or index 0 in "I
        // I".
        EXPECT_EQ(back->GetFirstMark(), back->GetCourseComponent(text[0] == 'S' ? 2 : 0)) << text;
    }
}

// The old stage chunks hold a scene: reading one binds the regatta to it.
TEST_F(RegattaTest, OldTriggersChunkBindsTheRegattaToItsScene)
{
    m_Regatta->SetScene(m_Scene.Get());
    BuildCourse("SL SR", true);
    CMwNodRef<CScene3d> harbour(new CScene3d);
    harbour->AddNewSector(0);
    CMwNodRef<CGameStageTriggers> triggers(new CGameStageTriggers);
    CScriptTestArchive out(true, false);
    CMwNod* sceneNod = harbour.Get();
    // The chunk body is a scene reference followed by a trigger list, as ArchiveTriggerList writes
    // it.
    out.ArchiveNodRef(sceneNod);
    triggers->ArchiveTriggerList(out, false);
    ASSERT_TRUE(ReadChunk(*m_Regatta, CGameStage::Chunk_OldTriggers, out.Bytes()));
    CScene3d* bound = m_Regatta->CGameStage::GetScene();
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, m_Scene.Get());
    // Unbound from the scene it had: its course left that scene.
    EXPECT_NE(m_Regatta->GetCourseMobil(0)->GetMobil()->GetScene(), m_Scene.Get());
    EXPECT_FALSE(m_Scene->HasMobil(m_Regatta->GetCourseMobil(0)->GetMobil()));
    EXPECT_EQ(m_Scene->GetRefCount(), 1u);
}
