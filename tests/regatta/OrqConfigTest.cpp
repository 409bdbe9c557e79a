/*
 * Tests for how COrqConfig archives its settings. They cover the chunk table, the exact bytes of
 * each written chunk body, round trips in binary and text form, older chunk layouts, values out of
 * range falling back to defaults, a sound-volume chunk that is read but never written, passwords
 * kept in the secret store instead of the file, damaged files that fail with
 * CClassicBufferException, and loading through the engine's node files. The fixture makes a
 * temporary configuration folder, a CCatalogueGame and a COrqConfig. Much of what the config
 * archives lives on the game object, so tests set game fields before a save and swap in a fresh
 * game before a load to see what was read. Save, SaveChunk, LoadChunk and LoadInto wrap
 * CMemoryArchive, and Seed can copy any input out as a fuzz seed.
 */
#include "regatta/OrqConfig.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "input/InputBindingsConfig.h"
#include "platform/SecretStore.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/RegattaTestUtil.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace
{
// Base id of this node's chunks: chunk n is Chunk + n, which is how the tests below name chunks
// 0x0 to 0x12.
constexpr u32 Chunk = 0x2102D000;

class OrqConfig : public testing::Test
{
protected:
    // Gives the game the config's solo description, so a race description read from a file reaches
    // the same object the game uses.
    void SetUp() override { m_Game->SetRaceDesc(m_Config->GetSoloRaceDesc()); }

    // Archives the whole node (each written chunk with its id, then the end mark); text selects
    // the text form of the archive.
    std::vector<u8> Save(bool text = false)
    {
        CMemoryArchive out(text);
        m_Config->Archive(out.Get());
        return out.Bytes();
    }
    // Writes the body of one chunk only, without its id in front, so the result can be compared
    // with a hand-built body.
    std::vector<u8> SaveChunk(u32 chunk)
    {
        CMemoryArchive out;
        m_Config->ArchiveChunk(out.Get(), chunk);
        return out.Bytes();
    }
    // Reads one chunk body; false when the read fails.
    bool LoadChunk(u32 chunk, const std::vector<u8>& bytes)
    {
        CMemoryArchive in(bytes);
        try
        {
            // Only CClassicBufferException is turned into false; any other exception escapes and
            // fails the test.
            m_Config->ArchiveChunk(in.Get(), chunk);
        }
        catch (const CClassicBufferException&)
        {
            return false;
        }
        return true;
    }
    // Reads a whole file into a new configuration of the same game.
    bool LoadInto(CMwNodRef<COrqConfig>& config, const std::vector<u8>& bytes, bool text = false)
    {
        // The caller's reference always gets a fresh node, even when the read then fails; the
        // fixture's m_Config is never touched.
        config = new COrqConfig;
        CMemoryArchive in(bytes, text);
        try
        {
            config->Archive(in.Get());
        }
        catch (const CClassicBufferException&)
        {
            return false;
        }
        return true;
    }
    // Writes a fuzz seed when SALVORIN_SEED_DIR names a folder.
    static void Seed(const char* name, const std::vector<u8>& bytes, bool text = false)
    {
        const char* dir = std::getenv("SALVORIN_SEED_DIR");
        if (dir == nullptr)
            return;
        std::ofstream file(std::string(dir) + "/" + name, std::ios::binary);
        // The first byte records the form (1 text, 0 binary) ahead of the archive bytes.
        file.put(text ? 1 : 0); // the form
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Temporary folder whose path is also where the secret store's file is checked and restored;
    // it is declared first, so it is built before the game and config.
    CTempConfigFolder m_Folder;
    CMwNodRef<CCatalogueGame> m_Game = new CCatalogueGame;
    CMwNodRef<COrqConfig> m_Config = new COrqConfig;
};

// Looks for the characters of text, without its terminating NUL, anywhere in the bytes.
bool Contains(const std::vector<u8>& bytes, const char* text)
{
    return std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text)) != bytes.end();
}

// Joins the parts end to end, in the order given.
std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts)
{
    std::vector<u8> out;
    for (const std::vector<u8>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
} // namespace

TEST_F(OrqConfig, DefaultsAndChunkTable)
{
    // Default unlocks: sites 0 and 2 and championship 2 are open, and the rest are closed.
    const u32 sites[5] = {1, 0, 1, 0, 0};
    const u32 championships[4] = {0, 0, 1, 0};
    EXPECT_TRUE(std::equal(sites, sites + 5, m_Config->m_SiteUnlocked));
    EXPECT_TRUE(std::equal(championships, championships + 4, m_Config->m_ChampionshipUnlocked));
    EXPECT_EQ(m_Config->m_Force7Unlocked, 0u);
    // Every class starts with a locked boat count of 4, and every panel starts shown.
    for (u32 locked : m_Config->m_NbBoatsLocked)
        EXPECT_EQ(locked, 4u);
    for (u32 shown : m_Config->m_PanelShown)
        EXPECT_EQ(shown, 1u);
    EXPECT_EQ(m_Config->m_UseProxy, 0u);
    ASSERT_NE(m_Config->GetBindings(), nullptr);
    ASSERT_NE(m_Config->GetGuestRaceDesc(), nullptr);
    EXPECT_EQ(m_Config->GetMemberCount(), 1u);

    // 18 chunks: a first id of its own, then seventeen ids running from Chunk + 0x0 to Chunk +
    // 0x10.
    ASSERT_EQ(m_Config->GetChunkCount(), 18u);
    EXPECT_EQ(m_Config->GetChunkId(0), 0x01001000u);
    std::vector<u32> written;
    for (u32 i = 1; i < 18; ++i)
    {
        const u32 id = m_Config->GetChunkId(i);
        EXPECT_EQ(id, Chunk + i - 1);
        // Flag 3 marks a chunk that is both read and written, flag 1 one that is only read. The
        // whole-file check in the next test writes exactly the ten chunks collected here, in this
        // order.
        if (m_Config->GetChunkFlags(id) == 3)
            written.push_back(id - Chunk);
        else
            EXPECT_EQ(m_Config->GetChunkFlags(id), 1u) << std::hex << id;
    }
    EXPECT_EQ(written, (std::vector<u32>{0x3, 0x6, 0x7, 0x8, 0x9, 0xB, 0xC, 0xE, 0xF, 0x10}));
    Seed("default_binary", Save());
    Seed("default_text", Save(true), true);
}

TEST_F(OrqConfig, WrittenChunkBodiesAreByteExact)
{
    CSalvorin& g = *m_Game;
    g.m_MenuOptionsResolution = 1;
    g.m_MenuOptionsColorDepth = 1;
    g.m_MenuOptionsTexturesQuality = 2;
    g.m_MenuOptionsSeaQuality = 4;
    g.m_MenuOptionsShowCharacters = 2;
    g.m_MenuOptionsBoatQuality = 1;
    g.m_MenuOptionsShaderQuality = 2;
    g.m_MenuOptionsAntialiasing = 1;
    g.m_MenuConcurrents = 5;
    g.m_UIIsafBehavior = 1;
    g.m_UIChatAutoHide = 3;
    g.m_ChosenBoatNames[1] = "Zephyr";
    m_Config->m_Login = "skipper";
    m_Config->m_UseProxy = 1;
    m_Config->m_ProxyLogin = "proxy";
    m_Config->m_GroupName = "club";
    m_Config->m_SiteUnlocked[4] = 1;
    m_Config->m_Force7Unlocked = 1;
    m_Config->m_NbBoatsLocked[3] = 2;
    m_Config->m_ChampionshipUnlocked[0] = 1;
    m_Config->m_PanelShown[2] = 0;
    m_Config->GetSoloRaceDesc()->m_RegattaName = "Solo";
    m_Config->GetHostRaceDesc()->m_RegattaName = "Host";

    // PackSettings gives the settings word that RaceDescEntry puts at the head of each description
    // entry.
    const u32 soloWord = m_Config->GetSoloRaceDesc()->PackSettings();
    const u32 hostWord = m_Config->GetHostRaceDesc()->PackSettings();
    CBytes b9;
    RaceDescEntry(b9, soloWord).Str("Solo");
    // The host entry carries four more values: 0, then m_MenuConcurrents 5, m_UIIsafBehavior 1 and
    // m_UIChatAutoHide 3, exactly as set above.
    RaceDescEntry(b9, hostWord).Str("Host").U32(0).U32(5).U32(1).U32(3);
    // Chunk 3 is the eight menu options in field order. Chunk 8 is login, an empty password, the
    // proxy switch, the proxy login and an empty proxy password. Chunk B is the six panel flags,
    // with index 2 at 0. Chunk C is sites, force 7, locked boats and championships. Chunk F is the
    // group name and an empty group password. Chunk 0x10 is the four chosen boat names.
    const std::pair<u32, std::vector<u8>> cases[] = {
        {0x3, CBytes().U32(1).U32(1).U32(2).U32(4).U32(2).U32(1).U32(2).U32(1).m_Bytes},
        {0x8, CBytes().Str("skipper").Str("").U32(1).Str("proxy").Str("").m_Bytes},
        {0x9, b9.m_Bytes},
        {0xB, CBytes().U32(1).U32(1).U32(0).U32(1).U32(1).U32(1).m_Bytes},
        {0xC, CBytes()
                  .U32(1)
                  .U32(0)
                  .U32(1)
                  .U32(0)
                  .U32(1)
                  .U32(1)
                  .U32(4)
                  .U32(4)
                  .U32(4)
                  .U32(2)
                  .U32(1)
                  .U32(0)
                  .U32(1)
                  .U32(0)
                  .m_Bytes},
        {0xF, CBytes().Str("club").Str("").m_Bytes},
        {0x10, CBytes().Str("").Str("Zephyr").Str("").Str("").m_Bytes},
    };
    // Chunks 6, 7 and E hold game records, so they are checked separately below.
    for (const auto& [chunk, expected] : cases)
        EXPECT_EQ(SaveChunk(Chunk + chunk), expected) << std::hex << chunk;

    // 006: four class sets, then the menu record, for each position.
    CBytes b6;
    // Chunk 6 begins with its class-set count, 4, then for each of the 8 positions the four class
    // participants followed by the menu participant.
    b6.U32(4);
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 j = 0; j < 4; ++j)
            RecordEntryOf(b6, g.GetClassParticipant(j, i));
        RecordEntryOf(b6, g.GetMenuParticipant(i));
    }
    EXPECT_EQ(SaveChunk(Chunk + 0x6), b6.m_Bytes);

    // 00E: the progress, then per position the four entrants and their scores.
    g.m_ChampionshipProgress[2] = 999;
    // Cumulated score of entrant (3, 7): it appears as the fourth score of position 7, as the loop
    // below builds.
    g.GetChampionshipEntrant(3, 7)->m_CumuledScore = 42;
    CBytes bE;
    // The four championship progress values, with index 2 at 999.
    bE.U32(0).U32(0).U32(999).U32(0);
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 j = 0; j < 4; ++j)
            RecordEntryOf(bE, g.GetChampionshipEntrant(j, i));
        // The four scores after each position's entrants; only position 7 has a non-zero fourth
        // score.
        bE.U32(0).U32(0).U32(0).U32(i == 7 ? 42 : 0);
    }
    EXPECT_EQ(SaveChunk(Chunk + 0xE), bE.m_Bytes);

    // The whole node: the written chunks in order, each with its id.
    const std::vector<u8> file = Save();
    // Chunk 7's body is rebuilt from its parts: the f32 mouse sensitivity, 1.0 because it is not
    // set here, followed by the bindings' own archive.
    const std::vector<u8> sensitivity = CBytes().F32(1.0f).m_Bytes;
    CMemoryArchive bindings;
    m_Config->GetBindings()->Archive(bindings.Get());
    std::vector<u8> expected;
    for (u32 chunk : {0x3u, 0x6u, 0x7u, 0x8u, 0x9u, 0xBu, 0xCu, 0xEu, 0xFu, 0x10u})
    {
        expected = Cat({expected, CBytes().U32(Chunk + chunk).m_Bytes,
                        chunk == 0x7 ? Cat({sensitivity, bindings.Bytes()}) : SaveChunk(Chunk + chunk)});
    }
    // The file closes with the end mark word after the last chunk.
    expected = Cat({expected, CBytes().U32(0xFACADE01).m_Bytes});
    EXPECT_EQ(file, expected);
}

TEST_F(OrqConfig, SaveAndLoadRoundTrip)
{
    CSalvorin& g = *m_Game;
    g.m_MenuConcurrents = 6;
    g.m_MouseSensitivity = 0.25f;
    g.m_MenuOptionsShaderQuality = 2;
    g.GetClassParticipant(2, 5)->m_Name = "Ewa";
    g.GetMenuParticipant(1)->m_Flag = 44;
    g.GetChampionshipEntrant(1, 3)->m_CumuledScore = 17;
    g.GetChampionshipEntrant(1, 3)->m_Name = "Cup";
    g.m_ChampionshipProgress[3] = 2;
    g.m_ChosenBoatNames[0] = "Mistral";
    m_Config->m_Login = "skipper";
    m_Config->m_Pass = "pw";
    m_Config->m_PanelShown[5] = 0;
    m_Config->m_NbBoatsLocked[1] = 1;
    m_Config->GetHostRaceDesc()->m_RegattaName = "Evening race";
    m_Config->GetHostRaceDesc()->m_WindForce = 4;
    // files[false] is the binary save and files[true] the text one, indexed below by the loop's
    // bool.
    const std::vector<u8> files[2] = {Save(false), Save(true)};

    // A fresh game object and configuration read each form back.
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        // A fresh game object before each load, so every game value checked below can only have
        // come from the file.
        m_Game = new CCatalogueGame;
        CMwNodRef<COrqConfig> loaded;
        ASSERT_TRUE(LoadInto(loaded, files[text], text));
        CSalvorin& h = *m_Game;
        EXPECT_EQ(h.m_MenuConcurrents, 6u);
        EXPECT_EQ(h.m_MouseSensitivity, 0.25f);
        EXPECT_EQ(h.m_MenuOptionsShaderQuality, 2u);
        EXPECT_STREQ(h.GetClassParticipant(2, 5)->m_Name.GetText(), "Ewa");
        EXPECT_EQ(h.GetMenuParticipant(1)->m_Flag, 44u);
        EXPECT_EQ(h.GetChampionshipEntrant(1, 3)->m_CumuledScore, 17u);
        EXPECT_STREQ(h.GetChampionshipEntrant(1, 3)->m_Name.GetText(), "Cup");
        EXPECT_EQ(h.m_ChampionshipProgress[3], 2u);
        EXPECT_STREQ(h.m_ChosenBoatNames[0].GetText(), "Mistral");
        EXPECT_STREQ(loaded->m_Login.GetText(), "skipper");
        EXPECT_STREQ(loaded->m_Pass.GetText(), "pw");
        EXPECT_EQ(loaded->m_PanelShown[5], 0u);
        EXPECT_EQ(loaded->m_NbBoatsLocked[1], 1u);
        EXPECT_STREQ(loaded->GetHostRaceDesc()->m_RegattaName.GetText(), "Evening race");
        EXPECT_EQ(loaded->GetHostRaceDesc()->m_WindForce, 4u);
        // m_Rebuilds counts rebuilds of the game: exactly one per successful load.
        EXPECT_EQ(m_Game->m_Rebuilds, 1u);      // OnLoaded
        EXPECT_EQ(m_Game->m_BindingSetups, 1u); // before the bindings were read
        // The guest description is not archived.
        EXPECT_STREQ(loaded->GetGuestRaceDesc()->m_RegattaName.GetText(), "");
    }
    const std::vector<u8>& file = files[0];
    CMwNodRef<COrqConfig> loaded;

    // No game object: the file still reads through.
    m_Game = nullptr;
    ASSERT_TRUE(LoadInto(loaded, file));
    EXPECT_STREQ(loaded->m_Login.GetText(), "skipper");
}

TEST_F(OrqConfig, OneParticipantSetFillsEverySet)
{
    CBytes b;
    // Old chunk 1 layout: a description entry, then 0, concurrents 4, level 3, ISAF behavior 1,
    // chat auto-hide 2, and sensitivity 0.5, followed by eight records of name, flag and 0.
    RaceDescEntry(b, 0).U32(0).U32(4).U32(3).U32(1).U32(2).F32(0.5f);
    const char* names[8] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    for (u32 i = 0; i < 8; ++i)
        RecordEntry(b, names[i], 10 + i, 0);
    Seed("old_layout_001",
         Cat({CBytes().U32(Chunk + 1).m_Bytes, b.m_Bytes, CBytes().U32(0xFACADE01).m_Bytes}));
    // Each record read here is copied into all four class sets and into the menu participant at
    // its position.
    ASSERT_TRUE(LoadChunk(Chunk + 0x1, b.m_Bytes));
    EXPECT_EQ(m_Game->m_MenuConcurrents, 4u);
    EXPECT_EQ(m_Config->GetSoloRaceDesc()->GetLevel(), 3u); // the level of the current description
    EXPECT_EQ(m_Game->m_UIIsafBehavior, 1u);
    EXPECT_EQ(m_Game->m_UIChatAutoHide, 2u);
    EXPECT_EQ(m_Game->m_MouseSensitivity, 0.5f);
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 set = 0; set < 4; ++set)
        {
            EXPECT_STREQ(m_Game->GetClassParticipant(set, i)->m_Name.GetText(), names[i]) << set << " " << i;
            EXPECT_EQ(m_Game->GetClassParticipant(set, i)->m_Flag, 10 + i);
        }
        EXPECT_STREQ(m_Game->GetMenuParticipant(i)->m_Name.GetText(), names[i]);
    }
    // Filled, not replaced.
    EXPECT_NE(m_Game->GetClassParticipant(1, 0), m_Game->GetClassParticipant(0, 0));
}

TEST_F(OrqConfig, FiveClassSetsReadTheMenuRecordTwice)
{
    CBytes b;
    // Five sets: the fifth set's entry at each position is read into the menu participant, and
    // then the menu record is read into it again.
    b.U32(5);
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 j = 0; j < 4; ++j)
            RecordEntry(b, ("C" + std::to_string(j) + std::to_string(i)).c_str());
        // j = 4: the menu record, with a boat name and login.
        b.U32(0x2102A004).Str("Zephyr").Str(("login" + std::to_string(i)).c_str()).U32(0xFACADE01);
        RecordEntry(b, ("M" + std::to_string(i)).c_str(), 30);
    }
    Seed("old_layout_006_five_sets",
         Cat({CBytes().U32(Chunk + 6).m_Bytes, b.m_Bytes, CBytes().U32(0xFACADE01).m_Bytes}));
    ASSERT_TRUE(LoadChunk(Chunk + 0x6, b.m_Bytes));
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 j = 0; j < 4; ++j)
            EXPECT_STREQ(m_Game->GetClassParticipant(j, i)->m_Name.GetText(),
                         ("C" + std::to_string(j) + std::to_string(i)).c_str());
        const COrqPlayerInfo* menu = m_Game->GetMenuParticipant(i);
        EXPECT_STREQ(menu->m_Login.GetText(), ("login" + std::to_string(i)).c_str());
        EXPECT_STREQ(menu->m_BoatName.GetText(), "Zephyr");
        EXPECT_STREQ(menu->m_Name.GetText(), ("M" + std::to_string(i)).c_str());
        EXPECT_EQ(menu->m_Flag, 30u);
    }
}

TEST_F(OrqConfig, OlderOptionAndPanelLayouts)
{
    m_Game->m_MenuOptionsShaderQuality = 1;
    m_Game->m_MenuOptionsAntialiasing = 1;
    // Old chunk 2 has only six options (resolution 4 to boat quality 2), so shader quality and
    // antialiasing keep the values set just before.
    ASSERT_TRUE(LoadChunk(Chunk + 0x2, CBytes().U32(4).U32(1).U32(2).U32(3).U32(1).U32(2).m_Bytes));
    EXPECT_EQ(m_Game->m_MenuOptionsResolution, 4u);
    EXPECT_EQ(m_Game->m_MenuOptionsBoatQuality, 2u);
    EXPECT_EQ(m_Game->m_MenuOptionsShaderQuality, 1u);
    EXPECT_EQ(m_Game->m_MenuOptionsAntialiasing, 1u);

    // Chunks A and B both read the same six panel flags.
    for (u32 chunk : {0xAu, 0xBu})
    {
        CMwNodRef<COrqConfig> config = new COrqConfig;
        CMemoryArchive in(CBytes().U32(0).U32(1).U32(0).U32(1).U32(0).U32(1).m_Bytes);
        // No try here: a thrown read fails the test outright.
        config->ArchiveChunk(in.Get(), Chunk + chunk);
        EXPECT_EQ(std::vector<u32>(config->m_PanelShown, config->m_PanelShown + 6),
                  (std::vector<u32>{0, 1, 0, 1, 0, 1}))
            << chunk;
    }

    // 005 and 00D, read and mostly dropped.
    CBytes b5;
    // Chunk 5: a description entry, then four values. Only the second (concurrents, 1) and the
    // fourth (chat auto-hide, 4) are kept.
    RaceDescEntry(b5, 0).U32(9).U32(1).U32(1).U32(4);
    ASSERT_TRUE(LoadChunk(Chunk + 0x5, b5.m_Bytes));
    EXPECT_EQ(m_Game->m_MenuConcurrents, 1u);
    EXPECT_EQ(m_Game->m_UIChatAutoHide, 4u);
    CBytes bD;
    // Chunk D: four values and 32 records, all read and dropped; no menu participant takes the
    // name "gone".
    bD.U32(1).U32(2).U32(3).U32(4);
    for (u32 i = 0; i < 32; ++i)
        RecordEntry(bD, "gone");
    ASSERT_TRUE(LoadChunk(Chunk + 0xD, bD.m_Bytes));
    for (u32 i = 0; i < 8; ++i)
        EXPECT_STRNE(m_Game->GetMenuParticipant(i)->m_Name.GetText(), "gone");
}

// A description written as a settings chunk (before its word stood alone)
// reads the same settings, and the fields after it stay in step.
TEST_F(OrqConfig, RaceDescriptionWrittenAsAChunkReadsTheSame)
{
    // The description comes as a chunk: a class id, the settings word 2 | 3 << 5 (site 2, laps
    // code 3 at bit 5), and the end mark. The rest of the body is laid out as in chunk 1, so the
    // later fields must still line up.
    CBytes b;
    b.U32(COrqNetServerDesc::ClassId)
        .U32(2u | 3u << 5)
        .U32(0xFACADE01)
        .U32(0)
        .U32(4)
        .U32(3)
        .U32(1)
        .U32(2)
        .F32(0.5f);
    const char* names[8] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    for (u32 i = 0; i < 8; ++i)
        RecordEntry(b, names[i], 10 + i, 0);
    ASSERT_TRUE(LoadChunk(Chunk + 0x1, b.m_Bytes));
    EXPECT_EQ(m_Config->GetSoloRaceDesc()->m_Site, 2u);
    EXPECT_EQ(m_Config->GetSoloRaceDesc()->m_Laps, 3u);
    EXPECT_EQ(m_Game->m_MenuConcurrents, 4u);
    EXPECT_EQ(m_Game->m_MouseSensitivity, 0.5f);
    EXPECT_STREQ(m_Game->GetClassParticipant(0, 7)->m_Name.GetText(), "A7");
}

TEST_F(OrqConfig, EnumeratedValuesOutOfRangeTakeTheirDefaults)
{
    m_Game->m_MenuConcurrents = 5;
    CBytes b9;
    RaceDescEntry(b9, 0).Str("");
    // Host tail 0, 7, 2, 5: concurrents 7 is out of range and becomes 2, ISAF behavior 2 becomes
    // 0, and chat auto-hide 5 becomes 0.
    RaceDescEntry(b9, 0).Str("").U32(0).U32(7).U32(2).U32(5);
    ASSERT_TRUE(LoadChunk(Chunk + 0x9, b9.m_Bytes));
    EXPECT_EQ(m_Game->m_MenuConcurrents, 2u);
    EXPECT_EQ(m_Game->m_UIIsafBehavior, 0u);
    EXPECT_EQ(m_Game->m_UIChatAutoHide, 0u);

    // One value past each option's list takes the option's default (the
    // textures' and the sea's quality that of the device kind, PC1 without
    // a viewport), in both option chunks; the last value of each is kept.
    const CSalvorin& g = *m_Game;
    const auto options = [&g]
    {
        return std::vector<u32>{g.m_MenuOptionsResolution,      g.m_MenuOptionsColorDepth,
                                g.m_MenuOptionsTexturesQuality, g.m_MenuOptionsSeaQuality,
                                g.m_MenuOptionsShowCharacters,  g.m_MenuOptionsBoatQuality,
                                g.m_MenuOptionsShaderQuality,   g.m_MenuOptionsAntialiasing};
    };
    ASSERT_TRUE(
        LoadChunk(Chunk + 0x3, CBytes().U32(5).U32(2).U32(3).U32(5).U32(3).U32(3).U32(3).U32(2).m_Bytes));
    // One past each option's range gives resolution 0, color depth 1, textures 1, sea 1,
    // characters 1, boat 2, shader 2 and antialiasing 0.
    EXPECT_EQ(options(), (std::vector<u32>{0, 1, 1, 1, 1, 2, 2, 0}));
    ASSERT_TRUE(
        LoadChunk(Chunk + 0x3, CBytes().U32(4).U32(1).U32(2).U32(4).U32(2).U32(2).U32(2).U32(1).m_Bytes));
    // The largest accepted values (4, 1, 2, 4, 2, 2, 2, 1) are kept as they were read.
    EXPECT_EQ(options(), (std::vector<u32>{4, 1, 2, 4, 2, 2, 2, 1}));
    ASSERT_TRUE(LoadChunk(Chunk + 0x2, CBytes().U32(9).U32(9).U32(9).U32(9).U32(9).U32(9).m_Bytes));
    // Chunk 2 holds no shader or antialiasing value, so those keep 2 and 1 from the chunk 3 read
    // just before.
    EXPECT_EQ(options(), (std::vector<u32>{0, 1, 1, 1, 1, 2, 2, 1}));

    CBytes b1;
    // The level read after the settings word (4, out of range) replaces the word's level;
    // concurrents 3 is kept.
    RaceDescEntry(b1, 0x00100000).U32(0).U32(3).U32(4).U32(0).U32(0).F32(1);
    for (u32 i = 0; i < 8; ++i)
        RecordEntry(b1, "x");
    ASSERT_TRUE(LoadChunk(Chunk + 0x1, b1.m_Bytes));
    EXPECT_EQ(m_Config->GetSoloRaceDesc()->GetLevel(), 0u); // level 4 is past "Pro"
    EXPECT_EQ(m_Game->m_MenuConcurrents, 3u);
}

// The race descriptions read from the file keep the settings the menus
// offer: a laps, start delay, level, weather or wind force code beyond them
// takes the description's default.
TEST_F(OrqConfig, RaceDescriptionSettingsOutOfRangeTakeTheirDefaults)
{
    // Site 4, length 3, laps code 7, boat type 2, weather 7, wind force 7,
    // match race, start delay 3, level 7.
    const u32 wild = 4 | 3 << 3 | 7 << 5 | 2 << 8 | 7 << 10 | 7 << 13 | 0 << 16 | 3 << 17 | 7 << 19;
    // The last value of each list is kept.
    const u32 edge = 3 << 5 | 4 << 10 | 5 << 13 | 1 << 16 | 2 << 17 | 3 << 19;
    // With wild, laps code 7 becomes 1, weather and wind force become 0, start delay 3 becomes 1
    // and level 7 becomes 0. Site 4, length 3 and boat type 2 are kept.
    CBytes b9;
    RaceDescEntry(b9, wild).Str("");
    RaceDescEntry(b9, edge).Str("").U32(0).U32(0).U32(0).U32(0);
    ASSERT_TRUE(LoadChunk(Chunk + 0x9, b9.m_Bytes));
    const COrqNetServerDesc& solo = *m_Config->GetSoloRaceDesc();
    EXPECT_EQ(solo.GetLevel(), 0u);
    EXPECT_EQ(solo.m_Laps, 1u);
    EXPECT_EQ(solo.m_Weather, 0u);
    EXPECT_EQ(solo.m_WindForce, 0u);
    EXPECT_EQ(solo.m_StartDelay, 1u);
    EXPECT_EQ(solo.m_Site, 4u);
    EXPECT_EQ(solo.m_Length, 3u);
    EXPECT_EQ(solo.GetBoatType(), 2u);
    EXPECT_EQ(solo.m_FleetRace, 0u);
    const COrqNetServerDesc& host = *m_Config->GetHostRaceDesc();
    // edge survives unchanged, so every last value of its list is in range.
    EXPECT_EQ(host.PackSettings(), edge);

    // A read that fails after the settings word still leaves them in range.
    m_Config->GetSoloRaceDesc()->SetLevel(1);
    // The level is first set to 1, so a 0 afterward shows the word's level 7 was replaced before
    // the read failed, not left over from before.
    EXPECT_FALSE(LoadChunk(Chunk + 0x9, CBytes().U32(0x2100F000).U32(7 << 19).U32(0x003F8000).m_Bytes));
    EXPECT_EQ(m_Config->GetSoloRaceDesc()->GetLevel(), 0u);

    // The older chunks read the description too.
    for (u32 chunk : {0x1u, 0x5u})
    {
        // Laps is set to 2 first, so reading 1 shows the default came from the file's laps code 7.
        m_Config->GetSoloRaceDesc()->m_Laps = 2;
        CBytes b;
        RaceDescEntry(b, 7 << 5).U32(0).U32(0);
        if (chunk == 0x1)
        {
            // The rest of chunk 1: 2, 0, 0, sensitivity 1, and eight records. Chunk 5 needs just
            // two more values.
            b.U32(2).U32(0).U32(0).F32(1);
            for (u32 i = 0; i < 8; ++i)
                RecordEntry(b, "x");
        }
        else
            b.U32(0).U32(0);
        ASSERT_TRUE(LoadChunk(Chunk + chunk, b.m_Bytes)) << chunk;
        EXPECT_EQ(m_Config->GetSoloRaceDesc()->m_Laps, 1u) << chunk;
    }
}

// The other values of the file: switches other than 0 and 1, locked boat
// counts beyond a class's first boats, a championship progress past its
// races (999 stays: finished) and a mouse sensitivity outside 0..1 take
// their defaults.
TEST_F(OrqConfig, OtherValuesOutOfRangeTakeTheirDefaults)
{
    CBytes bC;
    // Site 1 at 7 and site 4 at 2 both fall back to 0. Sites keep only 0 and 1.
    bC.U32(0).U32(7).U32(0).U32(1).U32(2); // sites
    bC.U32(3);                             // force 7
    // The accepted counts differ by class: 8 is kept for class 0 and 9 for class 2, while 9 for
    // class 1 and 10 for class 3 fall back to 4.
    bC.U32(8).U32(9).U32(9).U32(10);       // locked boats
    bC.U32(1).U32(5).U32(0).U32(1);        // championships
    ASSERT_TRUE(LoadChunk(Chunk + 0xC, bC.m_Bytes));
    EXPECT_EQ(std::vector<u32>(m_Config->m_SiteUnlocked, m_Config->m_SiteUnlocked + 5),
              (std::vector<u32>{0, 0, 0, 1, 0}));
    EXPECT_EQ(m_Config->m_Force7Unlocked, 0u);
    EXPECT_EQ(std::vector<u32>(m_Config->m_NbBoatsLocked, m_Config->m_NbBoatsLocked + 4),
              (std::vector<u32>{8, 4, 9, 4}));
    EXPECT_EQ(std::vector<u32>(m_Config->m_ChampionshipUnlocked, m_Config->m_ChampionshipUnlocked + 4),
              (std::vector<u32>{1, 0, 0, 1}));

    // Panel flags of 2 and 0xFFFFFFFF both fall back to 1 (shown).
    ASSERT_TRUE(LoadChunk(Chunk + 0xB, CBytes().U32(0).U32(2).U32(0).U32(1).U32(0xFFFFFFFF).U32(0).m_Bytes));
    EXPECT_EQ(std::vector<u32>(m_Config->m_PanelShown, m_Config->m_PanelShown + 6),
              (std::vector<u32>{0, 1, 0, 1, 1, 0}));

    // Progress 0 starts at 3, so the 0 expected below shows the default was applied.
    m_Game->m_ChampionshipProgress[0] = 3;
    CBytes bE;
    // A progress equal to the championship's race count is already past it and becomes 0. 999
    // (finished) and 1 are kept, and 0x7FFFFFFF becomes 0.
    bE.U32(CSalvorin::s_ChampionshipRaceCounts[0]).U32(999).U32(1).U32(0x7FFFFFFF);
    for (u32 i = 0; i < 8; ++i)
    {
        for (u32 set = 0; set < 4; ++set)
            RecordEntry(bE, "x");
        bE.U32(0).U32(0).U32(0).U32(0);
    }
    ASSERT_TRUE(LoadChunk(Chunk + 0xE, bE.m_Bytes));
    EXPECT_EQ(std::vector<u32>(m_Game->m_ChampionshipProgress, m_Game->m_ChampionshipProgress + 4),
              (std::vector<u32>{0, 999, 1, 0}));

    // Overwrites the first four bytes of a saved chunk 7 body, the f32 sensitivity, and leaves the
    // bindings after it as they were.
    std::vector<u8> b7 = SaveChunk(Chunk + 0x7); // the sensitivity, then the bindings
    for (f32 sensitivity : {1.5f, -0.25f, std::numeric_limits<f32>::quiet_NaN()})
    {
        m_Game->m_MouseSensitivity = 0.5f;
        std::memcpy(b7.data(), &sensitivity, sizeof(sensitivity));
        ASSERT_TRUE(LoadChunk(Chunk + 0x7, b7));
        // 1.5, -0.25 and NaN each lie outside 0..1 and read back as 1.0.
        EXPECT_EQ(m_Game->m_MouseSensitivity, 1.0f) << sensitivity;
    }
}

// The build before this one wrote the sound volume as one more chunk after
// the others: such a file reads whole, the volume (hundredths of a decibel,
// -10000 to 0, else full) waits for the game object, and the node saves
// again without it.
TEST_F(OrqConfig, TheLastBuildsSoundVolumeChunkIsReadNotWritten)
{
    CSalvorin& g = *m_Game;
    g.m_MenuConcurrents = 5;
    g.m_ChosenBoatNames[2] = "Sirocco";
    m_Config->m_SiteUnlocked[3] = 1;
    m_Config->m_Login = "skipper";
    const std::vector<u8> saved = Save();
    EXPECT_FALSE(m_Config->GetLegacySoundVolume().has_value());
    // The chunk is read when met but is not among the node's chunks, so a save never writes it.
    EXPECT_EQ(m_Config->GetChunkFlags(Chunk + 0x11), 1u) << "read when met";
    for (u32 i = 0; i < m_Config->GetChunkCount(); ++i)
        EXPECT_NE(m_Config->GetChunkId(i), Chunk + 0x11) << "not among the node's chunks";

    // The saved file with the chunk before the end mark, as it was written.
    const auto withVolume = [&](s32 volume)
    {
        // Drops the 4-byte end mark, then appends the volume chunk's id, the volume as a raw u32,
        // and a new end mark.
        std::vector<u8> file(saved.begin(), saved.end() - 4);
        return Cat({file, CBytes().U32(Chunk + 0x11).U32(static_cast<u32>(volume)).U32(0xFACADE01).m_Bytes});
    };
    Seed("legacy_sound_volume", withVolume(-602));
    struct SVolumeCase
    {
        s32 m_Read;
        s32 m_Kept;
    };
    // Volumes from -10000 to 0 are kept. 1, -10001 and the lowest s32 each become 0.
    for (const SVolumeCase c : {SVolumeCase{-10000, -10000}, SVolumeCase{-602, -602}, SVolumeCase{0, 0},
                                SVolumeCase{1, 0}, SVolumeCase{-10001, 0}, SVolumeCase{-2147483647 - 1, 0}})
    {
        SCOPED_TRACE(c.m_Read);
        // Game values are reset before each load, so a 5 afterward shows the file was read past
        // the extra chunk.
        g.m_MenuConcurrents = 2;
        g.m_ChosenBoatNames[2] = "";
        CMwNodRef<COrqConfig> config;
        ASSERT_TRUE(LoadInto(config, withVolume(c.m_Read)));
        EXPECT_EQ(config->GetLegacySoundVolume(), c.m_Kept);
        EXPECT_EQ(g.m_MenuConcurrents, 5u);
        EXPECT_EQ(config->m_SiteUnlocked[3], 1u);
        EXPECT_STREQ(config->m_Login.GetText(), "skipper");
        // Every setting read, and written back without the chunk.
        std::swap(m_Config, config);
        EXPECT_EQ(Save(), saved);
        std::swap(m_Config, config);
    }

    // Cut short, and followed by a chunk no build wrote: unreadable.
    CMwNodRef<COrqConfig> config;
    // A cut file: the volume chunk with the value 0xFFFF, then one byte taken off, so the volume
    // is short and the end mark is missing.
    std::vector<u8> cut(saved.begin(), saved.end() - 4);
    cut = Cat({cut, CBytes().U32(Chunk + 0x11).U32(0xFFFF).m_Bytes});
    cut.pop_back();
    EXPECT_FALSE(LoadInto(config, cut));
    std::vector<u8> other = withVolume(-602);
    other.insert(other.end() - 4, {0x12, 0xD0, 0x02, 0x21, 0, 0, 0, 0});
    EXPECT_FALSE(LoadInto(config, other));
}

TEST_F(OrqConfig, PasswordsGoToTheSecretStoreNotTheFile)
{
    // The process mask is cleared, so the 0600 mode checked below comes from the secret store
    // itself.
    const mode_t old = ::umask(0);
    m_Config->m_Pass = "s3cret-pass";
    m_Config->m_ProxyPass = "pr0xy-pass";
    m_Config->m_GroupPass = "gr0up-pass";
    m_Config->m_Login = "skipper";
    const std::vector<u8> file = Save();
    ::umask(old);
    for (const char* secret : {"s3cret-pass", "pr0xy-pass", "gr0up-pass"})
        EXPECT_FALSE(Contains(file, secret)) << secret;
    EXPECT_TRUE(Contains(file, "skipper"));

    struct stat info;
    // The secret store keeps its file in the configuration folder.
    ASSERT_EQ(::stat((m_Folder.Path() + "/" + PlatformSecretFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string stored;
    EXPECT_TRUE(PlatformSecretGet("ProxyPass", stored));
    EXPECT_EQ(stored, "pr0xy-pass");

    CMwNodRef<COrqConfig> loaded;
    // The loaded passwords come back from the store, since the file holds none of them.
    ASSERT_TRUE(LoadInto(loaded, file));
    EXPECT_STREQ(loaded->m_Pass.GetText(), "s3cret-pass");
    EXPECT_STREQ(loaded->m_ProxyPass.GetText(), "pr0xy-pass");
    EXPECT_STREQ(loaded->m_GroupPass.GetText(), "gr0up-pass");
}

TEST_F(OrqConfig, OldClearPasswordsMoveToTheStoreOnSave)
{
    CBytes old;
    // Old clear layout in chunk 0: login, password, proxy switch, proxy login, proxy password, and
    // one more string that is read and dropped. Chunk F follows directly with the group name and
    // group password.
    old.U32(Chunk).Str("skipper").Str("clear-pass").U32(1).Str("proxy").Str("clear-proxy").Str("dropped");
    old.U32(Chunk + 0xF).Str("club").Str("clear-group").U32(0xFACADE01);
    Seed("old_clear_passwords", old.m_Bytes);
    // The store already holds a different Pass, so the expectation below shows the file's clear
    // value wins over it.
    ASSERT_TRUE(PlatformSecretSet("Pass", "stale"));
    CMwNodRef<COrqConfig> loaded;
    ASSERT_TRUE(LoadInto(loaded, old.m_Bytes));
    EXPECT_STREQ(loaded->m_Pass.GetText(), "clear-pass"); // the file's clear value wins
    EXPECT_STREQ(loaded->m_ProxyPass.GetText(), "clear-proxy");
    EXPECT_STREQ(loaded->m_GroupPass.GetText(), "clear-group");
    EXPECT_EQ(loaded->m_UseProxy, 1u);

    m_Config = loaded;
    // Saving moves the clear values into the store and leaves them out of the file.
    const std::vector<u8> file = Save();
    EXPECT_FALSE(Contains(file, "clear-"));
    std::string stored;
    EXPECT_TRUE(PlatformSecretGet("Pass", stored));
    EXPECT_EQ(stored, "clear-pass");
    EXPECT_TRUE(PlatformSecretGet("GroupPass", stored));
    EXPECT_EQ(stored, "clear-group");
}

TEST_F(OrqConfig, UnwritableStoreKeepsPasswordsForTheRunAndLogsOnce)
{
    // The configuration folder lies below a plain file: nothing can be made there.
    const std::string blocker = m_Folder.Path() + "/blocker";
    // A plain file where a directory would be needed, so creating the folder below it fails.
    std::ofstream(blocker) << "x";
    SetPlatformConfigFolder(blocker + "/sub");
    m_Config->m_Pass = "kept-pass";
    m_Config->m_GroupPass = "kept-group";
    // The log collector is emptied, so only this save's lines are counted below.
    GetLog().GetCollector().Reset();
    const std::vector<u8> file = Save();
    const std::string log = GetLog().GetCollector().GetText().GetText();
    SetPlatformConfigFolder(m_Folder.Path());

    EXPECT_FALSE(Contains(file, "kept-"));
    EXPECT_STREQ(m_Config->m_Pass.GetText(), "kept-pass");
    EXPECT_STREQ(m_Config->m_GroupPass.GetText(), "kept-group");
    EXPECT_NE(log.find("secret store"), std::string::npos);
    EXPECT_EQ(log.find("kept-"), std::string::npos);
    // Two passwords fail to store, yet exactly one line is logged, and it holds neither password.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(OrqConfig, DamagedFilesFailCleanly)
{
    const std::vector<u8> good = Save();
    std::vector<std::vector<u8>> bad;
    // Prefixes of the good file at every 37 bytes, starting with the empty file.
    for (std::size_t size = 0; size < good.size(); size += 37)
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    bad.push_back(CBytes().U32(Chunk + 6).U32(0xFFFFFFFF).m_Bytes);           // set count past the data
    bad.push_back(CBytes().U32(Chunk + 6).U32(5).U32(0xFACADE01).m_Bytes);    // too few entries
    bad.push_back(CBytes().U32(Chunk + 8).U32(0x7FFFFFFF).m_Bytes);           // string longer than the data
    bad.push_back(CBytes().U32(Chunk + 0x12).U32(0).U32(0xFACADE01).m_Bytes); // unknown chunk
    // Chunk E's four progress values, then a word where the first entrant record should start.
    bad.push_back(CBytes().U32(Chunk + 0xE).U32(0).U32(0).U32(0).U32(0).U32(0x13006000).m_Bytes);
    // bad.size() - 5 is the set-count case, the first of the five pushed above.
    Seed("damaged_set_count", bad[bad.size() - 5]);

    for (std::size_t i = 0; i < bad.size(); ++i)
    {
        CMwNodRef<COrqConfig> config;
        EXPECT_FALSE(LoadInto(config, bad[i])) << i;
    }
    // A set count past the data is refused before any record is read, even
    // when the first entries are there.
    m_Game->GetMenuParticipant(0)->m_Name = "kept";
    // The set count is far beyond the five records that follow. A refusal before any record is
    // read leaves class set 0 at its default name, the menu name "kept", and no rebuild.
    CBytes huge;
    huge.U32(Chunk + 6).U32(0x01000000);
    for (u32 j = 0; j < 5; ++j)
        RecordEntry(huge, "lost");
    CMwNodRef<COrqConfig> config;
    EXPECT_FALSE(LoadInto(config, huge.m_Bytes));
    EXPECT_STREQ(m_Game->GetClassParticipant(0, 0)->m_Name.GetText(), "Player 1");
    EXPECT_STREQ(m_Game->GetMenuParticipant(0)->m_Name.GetText(), "kept");
    EXPECT_EQ(m_Game->m_Rebuilds, 0u);
}

// The game's file "Orq2.Config.Knv" goes through the engine's node files:
// saved and loaded back by class id, in memory and on disk.
TEST_F(OrqConfig, ConfigurationFileThroughTheNodeFiles)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    m_Game->m_MenuConcurrents = 3;
    m_Game->GetClassParticipant(1, 2)->m_Name = "Knv";
    m_Config->m_SiteUnlocked[3] = 1;

    CClassicBufferMemory stream;
    // Saves the config through the engine's node archive into a memory stream.
    ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, m_Config.Get(), 8));
    const std::vector<u8> file(stream.GetData(), stream.GetData() + stream.GetSize());
    Seed("config_knv", file);
    engine->RemoveMemoryFid(&stream);

    // A fresh game, so the game values checked below can only have come from the loaded file.
    m_Game = new CCatalogueGame;
    CClassicBufferMemory in;
    in.Write(file.data(), static_cast<u32>(file.size()));
    CMwNod* out = nullptr;
    ASSERT_TRUE(CSystemNodArchive(engine.Get()).LoadFromMemory(&in, out));
    CMwNodRef<CMwNod> loaded = out;
    engine->RemoveMemoryFid(&in);
    // The loaded node's class is checked before the static_cast below.
    ASSERT_TRUE(loaded->IsKindOf(COrqConfig::ClassId));
    EXPECT_EQ(static_cast<COrqConfig*>(loaded.Get())->m_SiteUnlocked[3], 1u);
    EXPECT_EQ(m_Game->m_MenuConcurrents, 3u);
    EXPECT_STREQ(m_Game->GetClassParticipant(1, 2)->m_Name.GetText(), "Knv");
    // Loading through the node files runs exactly one rebuild, as a direct load does.
    EXPECT_EQ(m_Game->m_Rebuilds, 1u);
}
