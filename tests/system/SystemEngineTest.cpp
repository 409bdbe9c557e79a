/*
 * Exercises the system engine as its constructor builds it. The tests cover the game-data folder
 * below the current folder and the built-in file ids under Resource. They also cover the drive
 * check, file id lookup that ignores case, the refusal of names that would leave their folder, the
 * per-class list of search folders, and the creation of system classes by id with the engine's own
 * member record. Each test builds its own engine.
 */
#include "system/SystemEngine.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "system/SystemFidFile.h"
#include "system/SystemFids.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFileStream.h"
#include "system/SystemFileSystem.h"

#include <gtest/gtest.h>

// Start-up below the current directory: GameData, the built-in files under
// Resource (index 32 outside the tree), one drive for ordinary paths.
TEST(SystemEngine, GameDataAndBuiltInFiles)
{
    CSystemEngine engine;
    CSystemFids* gameData = engine.GetGameDataFolder();
    ASSERT_NE(gameData, nullptr);
    CFastString path, current;
    gameData->GetFullPath(path);
    GetCurrentFolder(current);
    EXPECT_STREQ(path.GetText(), CFastString(current.GetText(), "\\GameData\\", "").GetText());

    CSystemFid* font = engine.GetSystemFid(0x40000005);
    ASSERT_NE(font, nullptr);
    CFastString full;
    static_cast<CSystemFidFile*>(font)->GetFullFileName(full);
    EXPECT_STREQ(full.GetText(),
                 CFastString(current.GetText(), "\\Resource\\Media\\Font\\Nasa.Font.knv", "").GetText());
    // The built-in file id exists before anything is loaded, so no node is bound to it.
    EXPECT_EQ(engine.GetSystemNod(0x40000005), nullptr);
    // 0x40000020 is index 32, which lies outside the tree, so its file id has no folder.
    EXPECT_EQ(engine.GetSystemFid(0x40000020)->GetFolder(), nullptr);
    // These two built-in ids share one folder.
    EXPECT_EQ(engine.GetSystemFid(0x40000007)->GetFolder(), engine.GetSystemFid(0x4000001F)->GetFolder());
    EXPECT_TRUE(engine.IsUnderSystemDrive(font));

    // A built-in file id names itself by its index in archives, others by their name.
    CClassicBufferMemory names;
    CClassicArchive ar;
    ar.OpenWrite(&names);
    engine.GetSystemFid(0x4000001D)->ArchiveName(ar);
    ar.CloseRead();
    // A built-in id writes only its index, 4 bytes in all, and the first byte holds 0x1D, which is
    // 29.
    ASSERT_EQ(names.GetSize(), 4u);
    EXPECT_EQ(names.GetData()[0], 29u);

    // A relative path or another drive is refused with the log line.
    EXPECT_EQ(engine.GetDriveFolder("C:\\x"), nullptr);
    // The refusal gives null, and its reason goes only to the log collector, which is why the log
    // text is searched here.
    EXPECT_NE(
        std::string(GetLog().GetCollector().GetText().GetText()).find("Cannot use two different drives"),
        std::string::npos);

    u32 isNew = 0;
    // The first request makes the folder "Boats" and the file id and reports isNew as 1. The same
    // path in other letter case finds the same object and reports 0.
    CSystemFid* a = engine.GetOrCreateFid(gameData, "Boats\\Boat.Solid.Knv", &isNew);
    EXPECT_EQ(isNew, 1u);
    EXPECT_EQ(engine.GetOrCreateFid(gameData, "boats\\boat.solid.knv", &isNew), a);
    EXPECT_EQ(isNew, 0u);

    // Names from data that would leave the folder make nothing.
    const u32 folders = gameData->GetTreeCount();
    // The names try parent steps, a rooted path, a drive letter and an empty part. Each answers
    // null and resets isNew from 7 to 0, and the folder count is unchanged, so no folder was made
    // along the way.
    for (const char* name : {"..\\..\\x.txt", "\\etc\\passwd", "C:x", "a\\\\b"})
    {
        isNew = 7;
        EXPECT_EQ(engine.GetOrCreateFid(gameData, name, &isNew), nullptr) << name;
        EXPECT_EQ(isNew, 0u);
    }
    EXPECT_EQ(gameData->GetTreeCount(), folders);

    CClassicBufferMemory stream;
    // A stream that was never registered as a memory file id is ignored, and the memory list stays
    // empty.
    engine.RemoveMemoryFid(&stream); // no memory file id: nothing happens
    EXPECT_EQ(engine.GetMemoryFids()->GetLeafCount(), 0u);
}

TEST(SystemEngine, SearchFoldersInOrderOfRegistration)
{
    CSystemEngine engine;
    // A class id with no search folders answers -1 as its iterator.
    EXPECT_EQ(engine.GetFirstSearchFolder(0x0A001000), -1);
    engine.AddSearchFolder(0x0A001000, "Menus\\Menu\\");
    engine.AddSearchFolder(0x0A001000, "Menus\\");
    // The iterator starts at 0, and each GetNextSearchFolder call fills the folder text and
    // advances the iterator. After the last entry the iterator becomes -1 while the text keeps the
    // previous folder, so a loop must stop on -1 and not on the text.
    s32 it = engine.GetFirstSearchFolder(0x0A001000);
    EXPECT_EQ(it, 0);
    CFastString folder;
    engine.GetNextSearchFolder(it, folder);
    EXPECT_EQ(it, 1);
    EXPECT_STREQ(folder.GetText(), "Menus\\Menu\\");
    engine.GetNextSearchFolder(it, folder);
    EXPECT_EQ(it, 2);
    EXPECT_STREQ(folder.GetText(), "Menus\\");
    engine.GetNextSearchFolder(it, folder);
    EXPECT_EQ(it, -1);
    EXPECT_STREQ(folder.GetText(), "Menus\\");
}

TEST(SystemEngine, CreatesSystemClassesById)
{
    CSystemEngine engine;
    CMwNod* out = nullptr;
    // The new node is returned and also written through the out pointer, and the caller deletes
    // it. An id this engine does not know answers null.
    CMwNod* nod = engine.CreateNodByClassId(0x0B00A000, &out);
    ASSERT_NE(nod, nullptr);
    EXPECT_EQ(nod, out);
    EXPECT_EQ(nod->GetClassId(), 0x0B00A000u);
    delete nod;
    EXPECT_EQ(engine.CreateNodByClassId(0x0B0FF000, &out), nullptr);

    // Its own record: IdName, SynchUpdate, m_BlockSize (1..500, starting at 5).
    ASSERT_EQ(engine.GetMemberCount(), 3u);
    // There are three members: the first is the shared id member and the last is the block size
    // member.
    EXPECT_EQ(engine.GetMemberId(0), 0x01001000u);
    EXPECT_EQ(engine.GetMemberId(2), 0x0B000001u);
    // The block size member is a natural range with a maximum of 500, and reading its field on
    // this engine gives the starting value 5.
    const CMwMemberInfoNaturalRange* blockSize = CMwMemberInfo::FromMemberId(0x0B000001)->AsNaturalRange();
    ASSERT_NE(blockSize, nullptr);
    EXPECT_EQ(blockSize->m_Max, 500u);
    EXPECT_EQ(*static_cast<u32*>(blockSize->GetField(&engine)), 5u);
    EXPECT_EQ(engine.GetInstanceListCount(), 3u);
}
