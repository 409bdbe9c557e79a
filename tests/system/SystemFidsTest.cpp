/*
 * Covers the tree of folders and file ids. The tests take in path splitting and the check on names
 * read from data, and file ids placed into folders that are found or made while ignoring case.
 * They also cover removal that moves the last leaf into the gap, and tree archiving that fails on
 * bad input. Rescans against the disk, the non-owning link from a file id to its node, the mark
 * operations used to copy, number and merge folders, and computed members read through reflection
 * complete the set. Every drive a test builds is emptied with DeleteAll at its end.
 */
#include "system/SystemFids.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "system/NodSystem.h"
#include "system/SystemEngine.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileSystem.h"
#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

TEST(SystemPath, SplitFilePath)
{
    CFastString drive, folder, base, ext, suffix;
    // Forward slashes come back as backslashes in the folder part, and the extension runs from the
    // first dot after the base name.
    SplitFilePath("Media/Solid/Cube.Solid.Knv", &drive, &folder, &base, &ext, &suffix);
    EXPECT_STREQ(drive.GetText(), "");
    EXPECT_STREQ(folder.GetText(), "Media\\Solid\\");
    EXPECT_STREQ(base.GetText(), "Cube");
    EXPECT_STREQ(ext.GetText(), ".Solid.Knv");
    EXPECT_STREQ(suffix.GetText(), "Solid");
    SplitFilePath("C:\\Data\\Grid.Texture.knv", &drive, &folder, &base, &ext, &suffix);
    // With a drive letter, the folder part keeps its leading backslash.
    EXPECT_STREQ(drive.GetText(), "C:");
    EXPECT_STREQ(folder.GetText(), "\\Data\\");
    SplitFilePath("Readme", &drive, &folder, &base, &ext, &suffix);
    EXPECT_STREQ(base.GetText(), "Readme");
    EXPECT_STREQ(ext.GetText(), "");
    // The class suffix is the text between the first and the last dot, so "a.b.c.knv" gives "b.c",
    // and "a.txt", which has one dot, gives an empty suffix.
    GetClassSuffixOfPath("a.b.c.knv", suffix);
    EXPECT_STREQ(suffix.GetText(), "b.c");
    GetClassSuffixOfPath("a.txt", suffix);
    EXPECT_STREQ(suffix.GetText(), "");
    CFastString server;
    // Two leading backslashes mark a UNC path; the server is the part up to the next backslash,
    // and the call answers 1.
    EXPECT_EQ(GetUncServer("\\\\server\\share\\x", server), 1u);
    EXPECT_STREQ(server.GetText(), "server");
}

TEST(SystemPath, NamesFromDataThatWouldEscapeAreRefused)
{
    // One part may hold at most 255 characters, since 256 is refused and 255 accepted. longPath
    // has no part longer than 200, yet its 200+3*201=803 characters are refused as a whole.
    const std::string longPart(256, 'a');
    std::string longPath(200, 'b');
    for (char part : {'c', 'd', 'e'})
        longPath.append(1, '\\').append(200, part);
    struct Case
    {
        std::string m_Name;
        bool m_Valid;
    } cases[] = {{"Menus\\Menu\\Main.Knv", true},
                 {"a/b.txt", true},
                 {"", false},
                 {"..\\x", false},
                 {"a\\.\\b", false},
                 {"a\\\\b", false},
                 {"\\etc\\passwd", false},
                 {"C:x", false},
                 {longPart, false},
                 {longPath, false},
                 {std::string(255, 'a'), true}};
    // A valid name is relative, may use either slash, and has no empty part, no "." or ".." part
    // and no drive.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidDataName(c.m_Name.c_str()), c.m_Valid) << c.m_Name;
}

// The first letter case wins: "Vsh" is placed in the existing "vsh".
TEST(SystemFids, PlacementCreatesFoldersOnceIgnoringCase)
{
    CSystemFidsDrive drive;
    // A drive with an empty name holds rooted paths, the ones that start with a backslash.
    drive.SetDriveName("");
    const char* names[] = {"\\Media\\Text\\vsh\\Sprites.vsh.txt", "\\Media\\Text\\Vsh\\Projector1.vsh.txt"};
    CSystemFidFile* fids[2];
    for (u32 i = 0; i < 2; ++i)
    {
        fids[i] = new CSystemFidFile;
        fids[i]->SetName(names[i]);
        fids[i]->SetFolder(&drive);
        // AttachToFolder(true) places each file id by its name and makes the missing folders. The
        // second name's "Vsh" matches the "vsh" that the first one made.
        fids[i]->AttachToFolder(true);
    }
    ASSERT_EQ(fids[0]->GetFolder(), fids[1]->GetFolder());
    // The folder keeps the spelling of the first name that created it.
    EXPECT_STREQ(static_cast<CSystemFidsFolder*>(fids[0]->GetFolder())->GetDirName().GetText(), "vsh");
    EXPECT_EQ(fids[0]->GetFolder()->GetLeafCount(), 2u);
    CFastString full;
    fids[1]->GetFullFileName(full);
    // The full name is rebuilt from the folders, so the second file id now reads with "vsh".
    EXPECT_STREQ(full.GetText(), "\\Media\\Text\\vsh\\Projector1.vsh.txt");

    // A relative name is refused by an empty drive.
    CSystemFidFile relative;
    relative.SetName("Media\\x.txt");
    relative.SetFolder(&drive);
    // The empty-named drive accepts only rooted names, so the relative one is refused.
    EXPECT_FALSE(drive.TryInsertFid(&relative, false));
    relative.SetFolder(nullptr);
    drive.DeleteAll();
}

TEST(SystemFids, FindOrAddFidCountsAndRemoveLeafSwapsTheLast)
{
    CSystemFidsDrive drive;
    u32 created = 0;
    // created counts every object made: folders A and B and the file c.txt, so 3.
    CSystemFidFile* fid = drive.FindOrAddFid("A\\B\\c.txt", &created, false);
    ASSERT_NE(fid, nullptr);
    EXPECT_EQ(created, 3u);
    // Lookup ignores case, so this call finds the same file id and creates nothing.
    EXPECT_EQ(drive.FindOrAddFid("a\\b\\C.TXT", &created, false), fid);
    EXPECT_EQ(created, 0u);
    // A path that ends in a backslash has no file name and answers null.
    EXPECT_EQ(drive.FindOrAddFid("A\\B\\", &created, false), nullptr);

    CSystemFids* b = fid->GetFolder();
    CSystemFid* second = drive.FindOrAddFid("A\\B\\d.txt", nullptr, false);
    CSystemFid* third = drive.FindOrAddFid("A\\B\\e.txt", nullptr, false);
    // Removing the first of three leaves moves the last one, e, into its slot, so the order
    // becomes e, d. Leaf order is not kept across removals.
    b->RemoveLeaf(fid);
    ASSERT_EQ(b->GetLeafCount(), 2u);
    EXPECT_EQ(b->GetLeaf(0), third);
    EXPECT_EQ(b->GetLeaf(1), second);
    // RemoveLeaf only detaches the file id, so the test deletes it itself.
    delete fid;
    drive.DeleteAll();
}

// Written trees read back; a count beyond the data, a bad name or a tree
// too deep fails as a short read and leaves nothing behind.
TEST(SystemFids, ArchiveTreeRoundTripAndBreaches)
{
    CSystemFidsDrive source;
    source.FindOrAddFolderByPath("Menus\\Menu", nullptr, false);
    source.FindOrAddFolderByPath("Boats", nullptr, false);
    // The same tree is written and read in both the binary and the text form.
    for (bool text : {false, true})
    {
        CClassicBufferMemory memory;
        CClassicArchive ar;
        ar.SetText(text);
        ar.OpenWrite(&memory);
        source.ArchiveTree(ar, nullptr);
        ar.CloseRead();
        CClassicArchive in;
        in.SetText(text);
        in.OpenRead(&memory);
        CSystemFidsDrive copy;
        copy.ArchiveTree(in, nullptr);
        in.CloseRead();
        // GetTreeCount counts only direct subfolders, Menus and Boats, and the lookup that follows
        // ignores case.
        ASSERT_EQ(copy.GetTreeCount(), 2u);
        EXPECT_NE(copy.FindFolderByPath("menus\\MENU", false), nullptr);
        copy.DeleteAll();
    }
    source.DeleteAll();

    // Reads hand-written binary bytes into a fresh drive. Each case must throw the buffer
    // exception and leave the drive with no folders.
    auto readBinary = [](const std::vector<u8>& bytes)
    {
        CClassicBufferMemory memory;
        memory.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CClassicArchive in;
        in.OpenRead(&memory);
        CSystemFidsDrive drive;
        bool threw = false;
        try
        {
            drive.ArchiveTree(in, nullptr);
        }
        catch (const CClassicBufferException&)
        {
            threw = true;
        }
        in.CloseRead();
        EXPECT_EQ(drive.GetTreeCount(), 0u);
        return threw;
    };
    // A subfolder count of 0x7FFFFFFF with nothing after it fails as a short read.
    EXPECT_TRUE(readBinary({0xFF, 0xFF, 0xFF, 0x7F}));
    // One folder whose name is length 2 and the text "..", followed by a zero count. That name
    // would step out of the tree, so the read fails.
    EXPECT_TRUE(readBinary({1, 0, 0, 0, 2, 0, 0, 0, '.', '.', 0, 0, 0, 0}));
    std::vector<u8> deep;
    // Each pass adds one folder named "a" holding one subfolder, giving 100 nested levels closed
    // by a zero count, which is deeper than the read accepts.
    for (u32 i = 0; i < 100; ++i)
        deep.insert(deep.end(), {1, 0, 0, 0, 1, 0, 0, 0, 'a'});
    deep.insert(deep.end(), {0, 0, 0, 0});
    EXPECT_TRUE(readBinary(deep));
}

TEST(SystemFids, ScanFollowsTheDiskAndKeepsVanishedFolders)
{
    CSystemTempFolder t;
    t.Write("b.txt", "1");
    t.Write("A.txt", "22");
    t.Write("Sub/x.txt", "333");
    CSystemFidsDrive drive;
    // The temporary folder's Windows path becomes a chain of folders in the drive, and root is the
    // last of them.
    CSystemFids* root = drive.FindOrAddFolderByPath(t.Win().c_str(), nullptr, false);
    // A built-in file id whose file is missing only reads as absent.
    CSystemFidFile* builtIn = new CSystemFidFile;
    // Kind 5 marks the built-in file id, whose file does not exist; the scan must keep it.
    builtIn->SetKind(5);
    builtIn->SetName("Missing.Solid.Knv");
    root->AddLeaf(builtIn);
    // The scan adds A.txt and b.txt, adds Sub as a subfolder and keeps the built-in file id. The
    // leaves are then sorted ignoring case.
    root->ScanFolder(t.Win().c_str(), true);
    ASSERT_EQ(root->GetLeafCount(), 3u);
    EXPECT_EQ(root->GetLeaf(2), builtIn); // sorted ignoring case: A, b, Missing
    root->RemoveLeaf(builtIn);
    delete builtIn;
    ASSERT_EQ(root->GetLeafCount(), 2u);
    EXPECT_STREQ(static_cast<CSystemFidFile*>(root->GetLeaf(0))->GetFileName().GetText(), "A.txt");
    ASSERT_EQ(root->GetTreeCount(), 1u);
    EXPECT_EQ(root->GetTree(0)->GetLeafCount(), 1u);

    std::filesystem::remove(t.Native() + "/b.txt");
    std::filesystem::remove_all(t.Native() + "/Sub");
    // With b.txt and Sub gone from disk, the rescan drops the b.txt file id but keeps the Sub
    // folder.
    root->ScanFolder(t.Win().c_str(), true);
    EXPECT_EQ(root->GetLeafCount(), 1u);
    EXPECT_EQ(root->GetTreeCount(), 1u);

    // Folders only: the sums come from what the file ids already hold.
    root->UpdateInfo(true, true);
    // With true as the first argument the file ids are not refreshed, and the sizes they hold from
    // the scan sum to 0.
    EXPECT_EQ(static_cast<CSystemFidsFolder*>(root)->GetSummedSize(), 0u);
    // With false the file ids read their sizes from disk, and A.txt holds two bytes.
    root->UpdateInfo(false, true);
    EXPECT_EQ(static_cast<CSystemFidsFolder*>(root)->GetSummedSize(), 2u);
    // The file ids refresh once: a later change on disk is not seen.
    t.Write("A.txt", "4444");
    root->UpdateInfo(false, true);
    EXPECT_EQ(static_cast<CSystemFidsFolder*>(root)->GetSummedSize(), 2u);
    drive.DeleteAll();
}

// The file id never keeps its node alive: released to zero, the node goes
// and the link drops; the file id stays in its folder.
TEST(SystemFid, ReleasingTheNodeDropsTheLink)
{
    CSystemFidsDrive drive;
    // A file id made through the drive starts as text and read-only, not compressed, with main
    // class id 0xFFFFFFFF.
    CSystemFidFile* fid = drive.FindOrAddFid("Boat.Solid.Knv", nullptr, false);
    ASSERT_NE(fid, nullptr);
    EXPECT_EQ(fid->GetFlags() &
                  (CSystemFid::Flag_Text | CSystemFid::Flag_Compressed | CSystemFid::Flag_ReadOnly),
              u32{CSystemFid::Flag_Text | CSystemFid::Flag_ReadOnly});
    EXPECT_EQ(fid->GetMainClassId(), 0xFFFFFFFFu);
    CSystemEngine engine;
    CMwNod* nod = new CNodSystem;
    // The test holds the only reference, and binding does not add one, so the Release below brings
    // the count to zero.
    nod->AddRef();
    engine.BindNodToFid(nod, fid);
    EXPECT_EQ(nod->GetFid(), fid);
    EXPECT_EQ(fid->GetNod(), nod);
    nod->Release();
    // Destroying the node clears the file id's link, while the file id stays as the drive's only
    // leaf.
    EXPECT_EQ(fid->GetNod(), nullptr);
    EXPECT_EQ(fid->GetFolder(), &drive);
    EXPECT_EQ(drive.GetLeafCount(), 1u);
    drive.DeleteAll();
}

// The archive reference operations: counting references up the tree finds
// their common root, the marked part copies, numbers and collects, and read
// folders merge into the tree they stand for.
TEST(SystemFids, ReferenceMarksFindTheRootCopyAndMerge)
{
    CSystemFidsDrive drive;
    CSystemFids* a = drive.FindOrAddFolderByPath("Root\\A", nullptr, false);
    CSystemFids* b = drive.FindOrAddFolderByPath("Root\\A\\B", nullptr, false);
    CSystemFids* c = drive.FindOrAddFolderByPath("Root\\A\\C", nullptr, false);
    CSystemFids* d = drive.FindOrAddFolderByPath("Root\\D", nullptr, false);
    CSystemFids* root = a->GetParent();

    // Each AddMarkToParents call adds one to the folder and to every folder above it.
    // DescendWhileSingleMarked walks down from the drive while one child holds all the marks.
    // After B and C, A holds 2 and each child holds 1, so the walk stops at A.
    drive.ClearMarks();
    b->AddMarkToParents();
    c->AddMarkToParents();
    EXPECT_EQ(drive.DescendWhileSingleMarked(), a); // B and C each hold one of two
    a->AddMarkToParents();
    EXPECT_EQ(drive.DescendWhileSingleMarked(), a);
    drive.ClearMarks();
    b->AddMarkToParents();
    EXPECT_EQ(drive.DescendWhileSingleMarked(), b);

    drive.ClearMarks();
    // MarkWithParents sets the mark to 1 instead of adding, so A, reached from both B and C, stays
    // at 1, and D, never reached, stays at 0.
    b->MarkWithParents();
    c->MarkWithParents();
    EXPECT_EQ(a->m_Mark, 1u); // not marked twice
    EXPECT_EQ(d->m_Mark, 0u);
    // Only marked folders are copied, under a new top folder that the test deletes. Each copy and
    // its source point at each other through the mark link.
    CSystemFids* copy = drive.CopyMarkedTree();
    ASSERT_EQ(copy->GetTreeCount(), 1u);
    CSystemFids* copyRoot = copy->GetTree(0);
    EXPECT_EQ(copyRoot->GetMarkLink(), root);
    EXPECT_EQ(root->GetMarkLink(), copyRoot);
    ASSERT_EQ(copyRoot->GetTreeCount(), 1u); // D is not copied
    CSystemFids* copyA = copyRoot->GetTree(0);
    ASSERT_EQ(copyA->GetTreeCount(), 2u);
    CFastString name;
    copyA->GetTree(1)->GetName(name);
    EXPECT_STREQ(name.GetText(), "C");
    // Steps count the parents climbed: from C to A to Root is 2, a folder to itself is 0, and B
    // cannot reach D by climbing, so -1.
    EXPECT_EQ(copyA->GetTree(1)->GetStepsUpTo(copyRoot), 2);
    EXPECT_EQ(copyA->GetStepsUpTo(copyA), 0);
    EXPECT_EQ(b->GetStepsUpTo(d), -1);

    // NumberSubFolders numbers the folders below the copied root depth first and returns 3, for A,
    // B and C. CollectNumbered then puts each folder at its number, with the root in slot 0.
    EXPECT_EQ(copyRoot->NumberSubFolders(), 3u);
    CFastBuffer<CSystemFids*> table;
    copyRoot->CollectNumbered(table);
    ASSERT_EQ(table.GetCount(), 4u);
    EXPECT_EQ(table[0], copyRoot);
    EXPECT_EQ(table[1], copyA);
    EXPECT_EQ(table[2], copyA->GetTree(0));
    EXPECT_EQ(table[3], copyA->GetTree(1));
    copy->DeleteAll();
    delete copy;

    // Read folders "a" (holding "E" and "b") and "F", numbered 1 to 4 depth
    // first, merge below Root: "a" is Root's "A", its "b" is "B", "E" and "F" are new.
    CSystemFidsFolder* readA = new CSystemFidsFolder;
    readA->SetDirName("a");
    CSystemFids* readE = readA->FindOrAddSubFolder("E", nullptr, false);
    CSystemFids* readB = readA->FindOrAddSubFolder("b", nullptr, false);
    CSystemFidsFolder* readF = new CSystemFidsFolder;
    readF->SetDirName("F");
    u32 next = 0;
    // NumberTree continues from next and gives the next number to the folder itself before its
    // subfolders: a 1, E 2, b 3, F 4.
    readA->NumberTree(next);
    readF->NumberTree(next);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(readB->m_Mark, 3u);
    EXPECT_EQ(readF->m_Mark, 4u);
    CFastBuffer<CSystemFids*> list;
    list.Add(readA);
    list.Add(readF);
    CFastBuffer<CSystemFids*> merged;
    // Read folders are matched by name, ignoring case, against the existing ones. A match records
    // the existing folder as its merged folder and lands in merged, deepest first, and the test
    // deletes those. An unmatched folder is moved into the tree and is its own merged folder. E
    // goes under A and F under Root, so each now holds three subfolders.
    root->MergeFolders(list, merged);
    EXPECT_EQ(readA->GetMergedFolder(), a);
    EXPECT_EQ(readB->GetMergedFolder(), b);
    EXPECT_EQ(readE->GetMergedFolder(), readE); // new below A, its mark cleared
    EXPECT_EQ(readE->GetParent(), a);
    EXPECT_EQ(readF->GetParent(), root);
    EXPECT_EQ(a->GetTreeCount(), 3u);
    EXPECT_EQ(root->GetTreeCount(), 3u);
    ASSERT_EQ(merged.GetCount(), 2u);
    EXPECT_EQ(merged[0], readB); // deepest first
    EXPECT_EQ(merged[1], readA);
    for (CSystemFids* folder : merged)
        delete folder;
    drive.DeleteAll();
}

// Computed members read through reflection: sizes in kilobytes, the read-only
// bit, the full names.
TEST(SystemFid, ComputedMembersReadThroughTheMemberPath)
{
    CSystemTempFolder t;
    // 1536 bytes is 1.5 kilobytes, and both size members below read 1, not 2.
    t.Write("Boat.Solid.Knv", std::string(1536, 'x'));
    CSystemFidsDrive drive;
    CSystemFids* root = drive.FindOrAddFolderByPath(t.Win().c_str(), nullptr, false);
    root->ScanFolder(t.Win().c_str(), false);
    root->UpdateInfo(false, true);
    ASSERT_EQ(root->GetLeafCount(), 1u);
    CSystemFid* fid = root->GetLeaf(0);
    // Builds a one-step member path for the id and reads it through ParamGet, which answers 0 on
    // success.
    auto read = [](CMwNod* nod, u32 memberId, CMwValueHolder& out)
    {
        CMwMemberPath path;
        MwTestPaths::Fill(path, {MwTestPaths::M(memberId)});
        return nod->ParamGet(&path, &out);
    };
    CMwValueHolder out;
    for (u32 id : {0x0B00A000u, 0x0B00A001u})
    {
        ASSERT_EQ(read(fid, id, out), 0u) << id;
        EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u) << id;
    }
    ASSERT_EQ(read(fid, 0x0B00A002, out), 0u);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 0u); // writable once refreshed
    ASSERT_EQ(read(fid, 0x0B008001, out), 0u);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u); // Text
    ASSERT_EQ(read(fid, 0x0B00A004, out), 0u);
    EXPECT_EQ(std::string(static_cast<const CFastString*>(out.m_Value)->GetText()),
              t.Win() + "Boat.Solid.Knv");
    // On the folder, the first member reads 1, and the full-name member gives the folder path with
    // its trailing backslash.
    ASSERT_EQ(read(root, 0x0B00B000, out), 0u);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u);
    ASSERT_EQ(read(root, 0x0B00B003, out), 0u);
    EXPECT_EQ(std::string(static_cast<const CFastString*>(out.m_Value)->GetText()), t.Win());
    drive.DeleteAll();
}
