// The adventure mode's story: its record and chunk list, the default props,
// the two older script layouts (read only, never written), their counts
// checked against the bytes, and slots of the wrong class left empty. The
// files written here are seeds of the game-mode chunk target.
#include "game/modes/GameStory.h"
#include "../GameStageTestUtil.h"
#include "GalevinTestUtil.h"
#include "audio/PlugSound.h"
#include "game/GameEngine.h"
#include "game/GameStageAudio.h"

#include <cstring>

namespace
{
// Writes a story file in an older layout: a story (by its class id) whose
// only chunk is the older scripts chunk, written from the fields given.
class CStoryOldLayoutWriter : public CGameStory
{
public:
    u32 GetChunkCount() const override { return 2; }
    u32 GetChunkId(u32 index) const override
    {
        return index == 0 ? 0x01001000u : index == 1 ? m_Chunk : MwChunk_End;
    }
    u32 GetChunkFlags(u32 chunkId) const override
    {
        return chunkId == m_Chunk ? 3u : CGameStory::GetChunkFlags(chunkId);
    }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != m_Chunk)
            return CGameStory::ArchiveChunk(ar, chunkId);
        ar.ArchiveNodRef(m_Main);
        WriteList(ar, m_OldScripts);
        if (m_Chunk == Chunk_ScriptsAudio)
            for (std::vector<CMwNod*>& list : m_Lists)
                WriteList(ar, list);
        return 0;
    }
    static void WriteList(CClassicArchive& ar, std::vector<CMwNod*>& list)
    {
        u32 count = static_cast<u32>(list.size());
        ar.ArchiveNat32(&count);
        for (CMwNod*& nod : list)
            ar.ArchiveNodRef(nod);
    }

    u32 m_Chunk = Chunk_ScriptsAudio;
    CMwNod* m_Main = nullptr;
    std::vector<CMwNod*> m_OldScripts;
    std::vector<CMwNod*> m_Lists[4];
};

bool PatchStoryWord(std::vector<u8>& bytes, u32 word, u32 value, size_t offset)
{
    for (size_t i = 0; i + offset + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &word, 4) == 0)
        {
            std::memcpy(bytes.data() + i + offset, &value, 4);
            return true;
        }
    return false;
}

CGameStageAudio* StoryAudio(CGameStory& story)
{
    return static_cast<CGameStageAudio*>(story.FindProp(CGameStageAudio::ClassId));
}

class GameStoryTest : public CGameTest
{
protected:
    CMwNodRef<CGameStory> Load(const std::vector<u8>& bytes)
    {
        CMwNodRef<CMwNod> back = LoadKnv(bytes);
        if (!back || !back->IsKindOf(CGameStory::ClassId))
            return {};
        return CMwNodRef<CGameStory>(static_cast<CGameStory*>(back.Get()));
    }

    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodRef<CMwCmdBlockMain> m_Script{new CMwCmdBlockMain};
    CMwNodRef<CPlugSound> m_Sound{new CPlugSound};
};
} // namespace

TEST_F(GameStoryTest, RecordChunksAndDefaultProps)
{
    CGameEngine engine;
    CMwNodRef<CMwNod> made(engine.CreateNodByClassId(CGameStory::ClassId, nullptr, nullptr));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->GetClassId(), CGameStory::ClassId);
    auto& story = static_cast<CGameStory&>(*made);
    for (u32 id : {0x0304A000u, 0x03038000u, 0x01001000u})
        EXPECT_TRUE(story.IsKindOf(id)) << std::hex << id;
    // The stage's members alone, Reset the last.
    EXPECT_EQ(story.GetMemberId(story.GetMemberCount() - 1), static_cast<u32>(CGameStage::Member_Reset));
    const u32 ids[] = {0x01001000, 0x03038000, 0x03038001, 0x03038002,
                       0x03038003, 0x03038004, 0x0304A000, 0x0304A001};
    const u32 flags[] = {3, 1, 1, 3, 3, 3, 1, 1};
    ASSERT_EQ(story.GetChunkCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(story.GetChunkId(i), ids[i]) << i;
        if (i > 0)
        {
            EXPECT_EQ(story.GetChunkFlags(ids[i]), flags[i]) << std::hex << ids[i];
        }
    }
    // Never written: writing the older chunks emits nothing.
    EXPECT_TRUE(WriteChunk(story, 0x0304A000).empty());
    EXPECT_TRUE(WriteChunk(story, 0x0304A001).empty());

    story.AddDefaultProps();
    story.AddDefaultProps();
    ASSERT_EQ(story.GetPropCount(), 2u);
    EXPECT_EQ(story.GetProp(0)->GetClassId(), CGameStageTriggers::ClassId);
    EXPECT_EQ(story.GetProp(1)->GetClassId(), CGameStageAudio::ClassId);
}

// A file in the newer older layout: scripts told their story, one triggers
// prop and one audio prop with the lists of the chunk.
TEST_F(GameStoryTest, OlderLayoutWithAudioLists)
{
    CMwNodRef<CStoryOldLayoutWriter> writer(new CStoryOldLayoutWriter);
    writer->m_Main = m_Main.Get();
    writer->m_OldScripts = {m_Script.Get()};
    writer->m_Lists[0] = {m_Sound.Get()};
    const std::vector<u8> bytes = SaveKnv(*writer);
    WriteGameModeSeed("story-scripts-audio", "CGameStory::ClassId", bytes);
    CMwNodRef<CGameStory> story = Load(bytes);
    ASSERT_TRUE(story);
    EXPECT_EQ(story->GetClassId(), CGameStory::ClassId);
    ASSERT_NE(story->GetMainScript(), nullptr);
    EXPECT_EQ(story->GetMainScript()->GetThisNod(), story.Get());
    ASSERT_EQ(story->GetScriptCount(), 1u);
    ASSERT_NE(story->GetScript(0), nullptr);
    EXPECT_EQ(story->GetScript(0)->GetThisNod(), story.Get());
    ASSERT_EQ(story->GetPropCount(), 2u);
    EXPECT_EQ(story->GetProp(0)->GetClassId(), CGameStageTriggers::ClassId);
    ASSERT_NE(StoryAudio(*story), nullptr);
    ASSERT_EQ(StoryAudio(*story)->GetSounds().GetCount(), 1u);
    EXPECT_NE(StoryAudio(*story)->GetSounds()[0], nullptr);
    EXPECT_EQ(StoryAudio(*story)->GetMusics().GetCount(), 0u);

    // Saved again: the stage's chunks only, and it loads the same.
    const std::vector<u8> again = SaveKnv(*story);
    u32 oldId = 0x0304A001;
    EXPECT_EQ(std::search(again.begin(), again.end(), reinterpret_cast<u8*>(&oldId),
                          reinterpret_cast<u8*>(&oldId) + 4),
              again.end());
    CMwNodRef<CGameStory> reloaded = Load(again);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->GetScriptCount(), 1u);
    EXPECT_EQ(reloaded->GetPropCount(), 2u);
}

// The first layout with no script: an empty list, the props added all the
// same; a count past the bytes fails the load.
TEST_F(GameStoryTest, NoScriptAndCountsPastTheBytes)
{
    CMwNodRef<CStoryOldLayoutWriter> writer(new CStoryOldLayoutWriter);
    writer->m_Chunk = CGameStory::Chunk_Scripts;
    std::vector<u8> bytes = SaveKnv(*writer);
    WriteGameModeSeed("story-scripts-none", "CGameStory::ClassId", bytes);
    CMwNodRef<CGameStory> story = Load(bytes);
    ASSERT_TRUE(story);
    EXPECT_EQ(story->GetMainScript(), nullptr);
    EXPECT_EQ(story->GetScriptCount(), 0u);
    EXPECT_EQ(story->GetPropCount(), 2u);

    // Chunk id, then the main script's null reference, then the count.
    ASSERT_TRUE(PatchStoryWord(bytes, CGameStory::Chunk_Scripts, 0x7FFFFFFF, 8));
    WriteGameModeSeed("story-script-count-past-bytes", "CGameStory::ClassId", bytes);
    EXPECT_FALSE(Load(bytes));

    CMwNodRef<CStoryOldLayoutWriter> audio(new CStoryOldLayoutWriter);
    audio->m_Lists[3] = {m_Sound.Get()};
    std::vector<u8> lists = SaveKnv(*audio);
    // The moods' count (after the main script, the scripts and two lists).
    ASSERT_TRUE(PatchStoryWord(lists, CGameStory::Chunk_ScriptsAudio, 0x7FFFFFF0, 20));
    WriteGameModeSeed("story-audio-count-past-bytes", "CGameStory::ClassId", lists);
    EXPECT_FALSE(Load(lists));
}

// A script slot or a list element of another class is left empty: the rest
// of the story loads.
TEST_F(GameStoryTest, SlotsOfAnotherClassLeftEmpty)
{
    CMwNodRef<CStoryOldLayoutWriter> writer(new CStoryOldLayoutWriter);
    writer->m_Main = m_Sound.Get();
    writer->m_OldScripts = {m_Sound.Get(), m_Script.Get()};
    writer->m_Lists[1] = {m_Script.Get()};
    writer->m_Lists[0] = {m_Sound.Get()};
    const std::vector<u8> bytes = SaveKnv(*writer);
    WriteGameModeSeed("story-script-slot-another-class", "CGameStory::ClassId", bytes);
    CLogCapture log;
    CMwNodRef<CGameStory> story = Load(bytes);
    ASSERT_TRUE(story);
    EXPECT_EQ(story->GetMainScript(), nullptr);
    ASSERT_EQ(story->GetScriptCount(), 2u);
    EXPECT_EQ(story->GetScript(0), nullptr);
    ASSERT_NE(story->GetScript(1), nullptr);
    EXPECT_EQ(story->GetScript(1)->GetThisNod(), story.Get());
    ASSERT_NE(StoryAudio(*story), nullptr);
    ASSERT_EQ(StoryAudio(*story)->GetMusics().GetCount(), 1u);
    EXPECT_EQ(StoryAudio(*story)->GetMusics()[0], nullptr);
    ASSERT_EQ(StoryAudio(*story)->GetSounds().GetCount(), 1u);
    EXPECT_NE(StoryAudio(*story)->GetSounds()[0], nullptr);
    EXPECT_NE(log.Text().find("Story: a script of another class is left empty"), std::string::npos);
}
