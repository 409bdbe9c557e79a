#include "KnvTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwRefBuffer.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemCmdAssert.h"
#include "system/SystemCmdDuplicateNod.h"
#include "system/SystemCmdExec.h"
#include "system/SystemCmdLoadNod.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
std::string U32(u32 v)
{
    std::string s;
    for (u32 i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Str(const std::string& s)
{
    return U32(static_cast<u32>(s.size())) + s;
}

// A binary file at GameData\Bad.Knv: a buffer of one entry that references
// Lib\Shared.Knv. Every field can be replaced.
struct SKnvFields
{
    std::string m_Magic = "KNV";
    u32 m_Version = 5;
    u32 m_ClassId = CMwRefBuffer::ClassId;
    u32 m_NodeCount = 2;
    u32 m_RefCount = 1;
    u32 m_Level = 0;
    std::string m_Folder = "Lib";
    u32 m_Kind = 1;
    std::string m_Name = Str("Shared.Knv");
    u32 m_RefIndex = 1;
    u32 m_UseFile = 0;
    u32 m_FolderIndex = 1;
    u32 m_EntryIndex = 1;
    std::string m_Tail = U32(MwChunk_End);

    std::string Bytes() const
    {
        return m_Magic + static_cast<char>(m_Version) + std::string(1, '\0') + "BUUR" + U32(m_ClassId) +
               U32(m_NodeCount) + U32(m_RefCount) + U32(m_Level) + U32(1) + Str(m_Folder) + U32(0) +
               U32(m_Kind) + m_Name + U32(m_RefIndex) + U32(m_UseFile) + U32(m_FolderIndex) +
               U32(CMwRefBuffer::ChunkId) + U32(0) + U32(1) + U32(10) + U32(1) + U32(m_EntryIndex) + m_Tail;
    }
};

// A buffer nested depth times inside buffers, written inline.
std::string DeepBody(u32 depth)
{
    std::string body;
    for (u32 i = 0; i < depth; ++i)
        body += U32(CMwRefBuffer::ChunkId) + U32(0) + U32(1) + U32(10) + U32(1) + U32(i + 1) +
                U32(CMwRefBuffer::ClassId);
    body += U32(CMwRefBuffer::ChunkId) + U32(0) + U32(1) + U32(10) + U32(0);
    for (u32 i = 0; i <= depth; ++i)
        body += U32(MwChunk_End);
    return body;
}

CSystemCmdLoadNod* NewLoadNodForTest(const char* name)
{
    CSystemCmdLoadNod* cmd = new CSystemCmdLoadNod;
    cmd->SetFileName(name);
    return cmd;
}

// A node that refers to a file itself (not to a node loaded from it).
class CTestFileUser : public CMwNod
{
    MW_DECLARE_CLASS(CTestFileUser, 0x0B0FE000)
    MW_CHUNK_LIST(CMwNod, {0x0B0FE000, MwChunk_ReadWrite})
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId)
            return CMwNod::ArchiveChunk(ar, chunkId);
        ar.ArchiveFidRef(m_File);
        return 0;
    }
    CSystemFid* m_File = nullptr;
};
MW_REGISTER_CLASS(CTestFileUser, CMwNod)

// A reference buffer and a script block that count their destructions.
class CTestCountedBuffer : public CMwRefBuffer
{
    MW_DECLARE_CLASS(CTestCountedBuffer, 0x0B0FD000)
public:
    ~CTestCountedBuffer() override { ++s_Destroyed; }
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestCountedBuffer, CMwRefBuffer)

class CTestCountedBlock : public CMwCmdBlock
{
    MW_DECLARE_CLASS(CTestCountedBlock, 0x0B0FC000)
public:
    ~CTestCountedBlock() override { ++s_Destroyed; }
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestCountedBlock, CMwCmdBlock)

// A node that holds one node (counted) and links to another without
// counting it, as a node names its owner or its parent.
class CTestLinked : public CMwNod
{
    MW_DECLARE_CLASS(CTestLinked, 0x0B0FB000)
    MW_CHUNK_LIST(CMwNod, {0x0B0FB000, MwChunk_ReadWrite})
public:
    ~CTestLinked() override { ++s_Destroyed; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId)
            return CMwNod::ArchiveChunk(ar, chunkId);
        CMwNod* held = m_Held.Get();
        ar.ArchiveNodRef(held);
        if (!ar.IsWriting())
            m_Held = held;
        ar.ArchiveUncountedNodRef(m_Link);
        return 0;
    }
    CMwNodRef<CMwNod> m_Held;
    CMwNod* m_Link = nullptr; // not counted
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestLinked, CMwNod)

// CTestLinked's two references the other way round: the uncounted link first.
class CTestLinkThenHold : public CMwNod
{
    MW_DECLARE_CLASS(CTestLinkThenHold, 0x0B0FA000)
    MW_CHUNK_LIST(CMwNod, {0x0B0FA000, MwChunk_ReadWrite})
public:
    ~CTestLinkThenHold() override { ++s_Destroyed; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId)
            return CMwNod::ArchiveChunk(ar, chunkId);
        ar.ArchiveUncountedNodRef(m_Link);
        CMwNod* held = m_Held.Get();
        ar.ArchiveNodRef(held);
        if (!ar.IsWriting())
            m_Held = held;
        return 0;
    }
    CMwNodRef<CMwNod> m_Held;
    CMwNod* m_Link = nullptr; // not counted
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestLinkThenHold, CMwNod)

// Records, while its chunk is read, what the load answers about itself, the
// node it links to (uncounted) and the node it holds, and drops the node of
// its third reference.
class CTestReadProbe : public CMwNod
{
    MW_DECLARE_CLASS(CTestReadProbe, 0x0B0F7000)
    MW_CHUNK_LIST(CMwNod, {0x0B0F7000, MwChunk_ReadWrite})
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId)
            return CMwNod::ArchiveChunk(ar, chunkId);
        ar.ArchiveUncountedNodRef(m_Link);
        CMwNod* held = m_Held.Get();
        ar.ArchiveNodRef(held);
        CMwNod* dropped = m_Dropped.Get();
        ar.ArchiveNodRef(dropped);
        if (ar.IsWriting())
            return 0;
        m_Held = held;
        m_SelfBeingRead = CSystemNodArchive::IsNodBeingRead(ar, this);
        m_LinkBeingRead = m_Link && CSystemNodArchive::IsNodBeingRead(ar, m_Link);
        m_HeldBeingRead = held && CSystemNodArchive::IsNodBeingRead(ar, held);
        m_DroppedRead = dropped;
        CSystemNodArchive::DropReadNod(ar, dropped);
        return 0;
    }
    CMwNod* m_Link = nullptr; // not counted
    CMwNodRef<CMwNod> m_Held;
    CMwNodRef<CMwNod> m_Dropped;           // written; read and let go
    const CMwNod* m_DroppedRead = nullptr; // for checks only
    bool m_SelfBeingRead = false;
    bool m_LinkBeingRead = false;
    bool m_HeldBeingRead = false;
};
MW_REGISTER_CLASS(CTestReadProbe, CMwNod)

// Lets go of the test's hold on a node when its chunk is read.
class CTestLetGoOnRead : public CMwNod
{
    MW_DECLARE_CLASS(CTestLetGoOnRead, 0x0B0F6000)
    MW_CHUNK_LIST(CMwNod, {0x0B0F6000, MwChunk_ReadWrite})
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId)
            return CMwNod::ArchiveChunk(ar, chunkId);
        if (!ar.IsWriting())
            s_Held = nullptr;
        return 0;
    }
    static inline CMwNodRef<CMwNod> s_Held;
};
MW_REGISTER_CLASS(CTestLetGoOnRead, CMwNod)

// Holds one node through a counted reference: its hold chunk reads the node
// (the one held before goes), its let-go chunk lets go of it, handing it to
// DropReadNod first when the chunk's flag says so.
class CTestReplacingHolder : public CMwNod
{
    MW_DECLARE_CLASS(CTestReplacingHolder, 0x0B0F5000)
    MW_CHUNK_LIST(CMwNod, {0x0B0F5000, MwChunk_ReadWrite}, {0x0B0F5001, MwChunk_Read})
public:
    static constexpr u32 ChunkHold = ClassId;
    static constexpr u32 ChunkLetGo = ClassId + 1;
    ~CTestReplacingHolder() override { ++s_Destroyed; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId == ChunkHold)
        {
            CMwNod* held = m_Held.Get();
            ar.ArchiveNodRef(held);
            if (!ar.IsWriting())
                m_Held = held;
            return 0;
        }
        if (chunkId != ChunkLetGo)
            return CMwNod::ArchiveChunk(ar, chunkId);
        u32 drop = 0;
        ar.ArchiveBool(&drop);
        if (drop)
            CSystemNodArchive::DropReadNod(ar, m_Held.Get());
        m_Held = nullptr;
        return 0;
    }
    CMwNodRef<CMwNod> m_Held;
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestReplacingHolder, CMwNod)

class SystemNodLoad : public testing::Test
{
protected:
    SystemNodLoad() : m_Engine(m_Root)
    {
        CMwNodRef<CMwRefBuffer> shared = new CMwRefBuffer;
        EXPECT_TRUE(
            SaveNodToFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), shared.Get(), nullptr, 8, 0, false));
        m_Engine.Restart();
    }

    // Writes the bytes as GameData\<name> and loads them with a fresh engine;
    // a failed load must leave nothing bound.
    CMwNodRef<CMwNod> LoadBytes(const std::string& bytes, const char* name = "Bad.Knv")
    {
        m_Root.Write(std::string("GameData/") + name, bytes);
        m_Engine.Restart();
        CMwNod* out = nullptr;
        const bool ok = LoadNodFromFile(m_Engine.Path(name).c_str(), out, nullptr, 7, 1);
        EXPECT_EQ(ok, out != nullptr);
        if (!ok)
        {
            EXPECT_EQ(m_Engine->GetOrCreateFid(nullptr, m_Engine.Path(name).c_str(), nullptr)->GetNod(),
                      nullptr);
        }
        return out;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};
} // namespace

// The hand-made file loads; every damage to it fails the load cleanly.
TEST_F(SystemNodLoad, MalformedFilesFail)
{
    const SKnvFields good;
    {
        CMwNodRef<CMwNod> nod = LoadBytes(good.Bytes());
        ASSERT_TRUE(nod);
        CMwNod* shared = static_cast<CMwRefBuffer*>(nod.Get())->GetAt(0);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(CSystemNodArchive::GetFullName(shared->GetFid()).GetText(),
                  m_Engine.Path("Lib\\Shared.Knv"));
    }
    const std::string bytes = good.Bytes();
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(LoadBytes(bytes.substr(0, n))) << "cut at " << n;

    std::vector<std::pair<const char*, SKnvFields>> cases;
    auto add = [&](const char* what, auto change)
    {
        SKnvFields f;
        change(f);
        cases.emplace_back(what, f);
    };
    add("magic", [](SKnvFields& f) { f.m_Magic = "KNW"; });
    add("version 6", [](SKnvFields& f) { f.m_Version = 6; });
    add("node count 0", [](SKnvFields& f) { f.m_NodeCount = 0; });
    add("node count beyond the data", [](SKnvFields& f) { f.m_NodeCount = 0xFFFFFFFF; });
    add("reference count beyond the data", [](SKnvFields& f) { f.m_RefCount = 0x10000000; });
    add("climb above GameData", [](SKnvFields& f) { f.m_Level = 1; });
    add("climb far", [](SKnvFields& f) { f.m_Level = 0xFFFFFFFF; });
    add("folder ..", [](SKnvFields& f) { f.m_Folder = ".."; });
    add("kind 2", [](SKnvFields& f) { f.m_Kind = 2; });
    add("kind 8", [](SKnvFields& f) { f.m_Kind = 8; });
    add("kind 9", [](SKnvFields& f) { f.m_Kind = 9; });
    add("built-in index 40", [](SKnvFields& f) { f.m_Kind = 5, f.m_Name = U32(40); });
    add("file name ..\\x", [](SKnvFields& f) { f.m_Name = Str("..\\Shared.Knv"); });
    add("missing file", [](SKnvFields& f) { f.m_Name = Str("Missing.Knv"); });
    add("file entry read as a node", [](SKnvFields& f) { f.m_UseFile = 1; });
    add("reference index 0", [](SKnvFields& f) { f.m_RefIndex = 0; });
    add("reference index beyond", [](SKnvFields& f) { f.m_RefIndex = 2; });
    add("folder index beyond", [](SKnvFields& f) { f.m_FolderIndex = 2; });
    add("entry index beyond", [](SKnvFields& f) { f.m_EntryIndex = 7; });
    add("unknown inline class",
        [](SKnvFields& f) {
            f.m_NodeCount = 3, f.m_EntryIndex = 2,
            f.m_Tail = U32(0x0DEAD000) + U32(MwChunk_End) + U32(MwChunk_End);
        });
    add("unreadable chunk", [](SKnvFields& f) { f.m_Tail = U32(0x01026001); });
    for (const auto& [what, fields] : cases)
        EXPECT_FALSE(LoadBytes(fields.Bytes())) << what;

    // Inline nodes nested deeper than the cap.
    const std::string head = std::string("KNV\x05\x00"
                                         "BUUR",
                                         9) +
                             U32(CMwRefBuffer::ClassId);
    EXPECT_TRUE(LoadBytes(head + U32(11) + U32(0) + DeepBody(10)));
    EXPECT_FALSE(LoadBytes(head + U32(301) + U32(0) + DeepBody(300)));
}

// A file whose nodes count its own main node through its reference to
// itself, or two files whose nodes count each other's main nodes, would hold
// them in a cycle that nothing frees: the load fails, says why, and frees
// what it made. Held one way only, the files load.
TEST_F(SystemNodLoad, FilesHoldingThemselvesThroughTheirReferencesAreRefused)
{
    SKnvFields self;
    self.m_ClassId = CTestCountedBuffer::ClassId;
    self.m_Level = 1;
    self.m_Folder = "Me";
    self.m_Name = Str("Self.Knv");
    CTestCountedBuffer::s_Destroyed = 0;
    EXPECT_FALSE(LoadBytes(self.Bytes(), "Me/Self.Knv"));
    EXPECT_TRUE(m_Engine.Logged("Load refused : a node refers to itself or to a node that contains it "
                                "(reference to a node still being read, index 0"));
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 1u);

    // A.Knv holds B.Knv's buffer, which holds A.Knv's: from either side.
    SKnvFields a;
    a.m_ClassId = CTestCountedBuffer::ClassId;
    a.m_Name = Str("B.Knv");
    a.m_FolderIndex = 0;
    SKnvFields b = a;
    b.m_Name = Str("A.Knv");
    m_Root.Write("GameData/A.Knv", a.Bytes());
    m_Root.Write("GameData/B.Knv", b.Bytes());
    for (const char* first : {"A.Knv", "B.Knv"})
    {
        CTestCountedBuffer::s_Destroyed = 0;
        EXPECT_FALSE(LoadBytes(m_Root.Read(std::string("GameData/") + first), first)) << first;
        EXPECT_TRUE(m_Engine.Logged("Load refused : a node refers to itself or to a node that contains it "
                                    "(reference to a file that holds this one"))
            << first;
        EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 2u) << first;
    }

    // Held one way only, the two load and go together.
    b.m_Name = Str("Shared.Knv");
    b.m_FolderIndex = 1;
    m_Root.Write("GameData/B.Knv", b.Bytes());
    CTestCountedBuffer::s_Destroyed = 0;
    {
        CMwNodRef<CMwNod> nod = LoadBytes(a.Bytes(), "A.Knv");
        ASSERT_TRUE(nod);
        CMwNod* other = static_cast<CMwRefBuffer*>(nod.Get())->GetAt(0);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(CSystemNodArchive::GetFullName(other->GetFid()).GetText(), m_Engine.Path("B.Knv"));
    }
    m_Engine.Restart();
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 2u);
}

// Saves check where the referenced files lie: a built-in file may not
// reference a local file; a local file may reference a built-in one.
TEST_F(SystemNodLoad, ReferenceChecksBetweenResourceAndLocalFiles)
{
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> local = out;
    std::filesystem::create_directories(m_Root.Native() + "/Resource/Media/Solid");
    {
        CMwNodRef<CMwRefBuffer> solid = new CMwRefBuffer;
        solid->Add(local.Get());
        EXPECT_FALSE(CSystemNodArchive(m_Engine.Get()).SaveSystemFid(0x40000009, solid.Get(), 8, 0));
        EXPECT_TRUE(CKnvTestEngine::Logged("Cannot save a reference to local < " +
                                           m_Engine.Path("Lib\\Shared.Knv") +
                                           " >, within a resource file\r\n"));
        EXPECT_EQ(solid->GetFid(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(m_Root.Native() + "/Resource/Media/Solid/Cube.Solid.Knv"));
    }
    CMwNodRef<CMwRefBuffer> solid = new CMwRefBuffer;
    ASSERT_TRUE(CSystemNodArchive(m_Engine.Get()).SaveSystemFid(0x40000009, solid.Get(), 8, 0));
    CMwNodRef<CMwRefBuffer> scene = new CMwRefBuffer;
    scene->Add(solid.Get());
    ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Scene.Knv").c_str(), scene.Get(), nullptr, 8, 0, false));
    scene.Reset();
    solid.Reset();
    local.Reset();
    m_Engine.Restart();
    ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Scene.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwRefBuffer> back = static_cast<CMwRefBuffer*>(out);
    ASSERT_EQ(back->GetCount(), 1u);
    EXPECT_EQ(back->GetAt(0), m_Engine->GetSystemNod(0x40000009));
    CMwNod* again = nullptr;
    EXPECT_TRUE(LoadSystemNod(0x40000009, again));
    EXPECT_EQ(again, back->GetAt(0));
}

// Loads by name go through the search folders of the class in the order
// they were added; a file of another class, or a name that leaves the
// folder, loads nothing.
TEST_F(SystemNodLoad, LoadByNameThroughSearchFolders)
{
    for (const char* folder : {"A\\", "B\\"})
    {
        CMwNodRef<CMwRefBuffer> buffer = new CMwRefBuffer;
        buffer->Add(NewLoadNodForTest(folder));
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(std::string(folder) + "X.Knv").c_str(), buffer.Get(), nullptr,
                                  8, 0, false));
    }
    m_Engine.Restart();
    m_Engine->AddSearchFolder(CMwRefBuffer::ClassId, "Missing\\");
    m_Engine->AddSearchFolder(CMwRefBuffer::ClassId, "B\\");
    m_Engine->AddSearchFolder(CMwRefBuffer::ClassId, "A\\");
    m_Engine->AddSearchFolder(CMwCmdExpClass::ClassId, "A\\");
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodByName("X.Knv", out, CMwRefBuffer::ClassId));
    CMwNodRef<CMwRefBuffer> found = static_cast<CMwRefBuffer*>(out);
    EXPECT_STREQ(static_cast<CSystemCmdLoadNod*>(found->GetAt(0))->GetFileName().GetText(), "B\\");
    EXPECT_FALSE(LoadNodByName("X.Knv", out, CMwCmdExpClass::ClassId));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("A\\X.Knv").c_str(), nullptr)->GetNod(),
              nullptr);
    EXPECT_FALSE(LoadNodByName("..\\B\\X.Knv", out, CMwRefBuffer::ClassId));
    EXPECT_FALSE(LoadNodByName("Y.Knv", out, CMwRefBuffer::ClassId));
}

// Paths as Linux hands them, with '/': placed one folder per part below the
// drive, the same file ids as their "\" forms, and a reference between two
// files saved through them reads back to the referenced file.
TEST_F(SystemNodLoad, SlashPathsArePlacedFolderByFolder)
{
    u32 isNew = 0;
    CSystemFid* table = m_Engine->GetOrCreateFid(nullptr, "/x/y/Table.Knv", &isNew);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(isNew, 1u);
    EXPECT_STREQ(static_cast<CSystemFidFile*>(table)->GetFileName().GetText(), "Table.Knv");
    CSystemFids* y = table->GetFolder();
    ASSERT_NE(y, nullptr);
    CFastString name;
    y->GetName(name);
    EXPECT_STREQ(name.GetText(), "y");
    CSystemFids* x = y->GetParent();
    ASSERT_NE(x, nullptr);
    name.Clear();
    x->GetName(name);
    EXPECT_STREQ(name.GetText(), "x");
    EXPECT_EQ(x->GetParent(), m_Engine->GetDrive());
    EXPECT_EQ(m_Engine->GetOrCreateFid(nullptr, "\\x\\y\\Table.Knv", nullptr), table);
    EXPECT_EQ(m_Engine->GetFolderOfPath("/x/y/Other.Knv"), y);

    const std::string native = m_Root.Native() + "/GameData/";
    m_Engine.Path("Boats\\Boat.Knv");
    m_Engine.Path("Races\\Race.Knv");
    CMwNodRef<CMwRefBuffer> boat = new CMwRefBuffer;
    ASSERT_TRUE(SaveNodToFile((native + "Boats/Boat.Knv").c_str(), boat.Get(), nullptr, 8, 0, false));
    CMwNodRef<CMwRefBuffer> race = new CMwRefBuffer;
    race->Add(boat.Get());
    ASSERT_TRUE(SaveNodToFile((native + "Races/Race.Knv").c_str(), race.Get(), nullptr, 8, 0, false));
    race.Reset();
    boat.Reset();
    m_Engine.Restart();

    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile((native + "Races/Race.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwRefBuffer> back = static_cast<CMwRefBuffer*>(out);
    ASSERT_EQ(back->GetCount(), 1u);
    ASSERT_NE(back->GetAt(0), nullptr);
    EXPECT_EQ(back->GetAt(0)->GetFid(),
              m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("Boats\\Boat.Knv").c_str(), nullptr));
}

namespace
{
// A file class of the resource layer's kind: imports files holding "ok".
class CTestTextFile : public CMwNod
{
public:
    u32 ImportFromFile(const CFastString& path) override
    {
        ++s_Imports;
        const std::string native = std::string(path.GetText());
        std::string p = native;
        for (char& c : p)
            if (c == '\\')
                c = '/';
        return std::filesystem::file_size(p) == 2 ? 1 : 0;
    }
    static inline u32 s_Imports = 0;
};

CMwNod* CreateTestFile(CSystemFid*)
{
    return new CTestTextFile;
}
} // namespace

// Other extensions go to the file classes' factory: none known logs the
// line; an import that fails leaves no node behind.
TEST_F(SystemNodLoad, OtherExtensionsGoToTheFileClasses)
{
    m_Root.Write("GameData/Good.txt", "ok");
    m_Root.Write("GameData/Bad.txt", "bad");
    CMwNod* out = nullptr;
    EXPECT_FALSE(LoadNodFromFile(m_Engine.Path("Good.txt").c_str(), out, nullptr, 7, 1));
    EXPECT_TRUE(CKnvTestEngine::Logged("Unrecognized format file " + m_Engine.Path("Good.txt") + "\r\n"));

    SSystemFileClassHook hook;
    hook.m_CreateFromExtension = &CreateTestFile;
    SetSystemFileClassHook(&hook);
    CTestTextFile::s_Imports = 0;
    EXPECT_TRUE(LoadNodFromFile(m_Engine.Path("Good.txt").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> good = out;
    CMwNod* again = nullptr;
    EXPECT_TRUE(LoadNodFromFile(m_Engine.Path("Good.txt").c_str(), again, nullptr, 7, 1));
    EXPECT_EQ(again, out);
    EXPECT_FALSE(LoadNodFromFile(m_Engine.Path("Bad.txt").c_str(), out, nullptr, 7, 1));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CTestTextFile::s_Imports, 2u);
    EXPECT_FALSE(CSystemNodArchive(m_Engine.Get())
                     .SaveToFile(m_Engine.Path("Out.txt").c_str(), good.Get(), nullptr, 8, 0, true));
    EXPECT_TRUE(CKnvTestEngine::Logged("Error, knv without good ext : " + m_Engine.Path("Out.txt") + "\r\n"));
    SetSystemFileClassHook(nullptr);
}

// Duplicates have the source's content; the file id stays with the source
// unless it is moved.
TEST_F(SystemNodLoad, DuplicateAndCompare)
{
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwRefBuffer> source = static_cast<CMwRefBuffer*>(out);
    source->Add(NewLoadNodForTest("X.Knv"));
    CSystemFid* fid = source->GetFid();

    CMwNod* copy = source.Get();
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CMwNod> first = copy;
    EXPECT_NE(copy, source.Get());
    EXPECT_EQ(copy->GetFid(), nullptr);
    EXPECT_EQ(source->GetFid(), fid);
    bool equal = false;
    ASSERT_TRUE(CompareNodsByContent(source.Get(), copy, equal));
    EXPECT_TRUE(equal);
    static_cast<CSystemCmdLoadNod*>(static_cast<CMwRefBuffer*>(copy)->GetAt(0))->SetFileName("Y.Knv");
    ASSERT_TRUE(CompareNodsByContent(source.Get(), copy, equal));
    EXPECT_FALSE(equal);

    CMwNod* moved = source.Get();
    ASSERT_TRUE(DuplicateNod(moved, true));
    CMwNodRef<CMwNod> second = moved;
    EXPECT_EQ(moved->GetFid(), fid);
    EXPECT_EQ(fid->GetNod(), moved);
    EXPECT_EQ(source->GetFid(), nullptr);
    EXPECT_EQ(m_Engine->GetMemoryFids()->GetLeafCount(), 0u);
}

// The script commands: loads and copies kept on the main block, their
// warnings, and the two instructions stored but never run.
TEST_F(SystemNodLoad, ScriptCommands)
{
    CMwNodRef<CMwCmdBlockMain> block = new CMwCmdBlockMain;
    CMwNodRef<CSystemCmdLoadNod> missing = NewLoadNodForTest("Boat.Solid.Knv");
    missing->SetParentBlock(block.Get());
    missing->Run();
    EXPECT_EQ(missing->GetValue(), nullptr);
    EXPECT_TRUE(CKnvTestEngine::Logged("Script Warning : Unable to load nod \"Boat.Solid.Knv\"\r\n"));
    CMwNodRef<CSystemCmdLoadNod> escape = NewLoadNodForTest("..\\GameData\\Lib\\Shared.Knv");
    escape->Run();
    EXPECT_EQ(escape->GetValue(), nullptr);

    CMwNodRef<CSystemCmdLoadNod> load = NewLoadNodForTest("Lib\\Shared.Knv");
    CMwNodRef<CSystemCmdDuplicateNod> duplicate = new CSystemCmdDuplicateNod;
    duplicate->SetSource(load.Get());
    duplicate->SetParentBlock(block.Get());
    EXPECT_EQ(load->GetParentBlock(), block.Get());
    EXPECT_EQ(load->GetMainBlock(), block.Get());
    GetLog().GetCollector().Reset();
    duplicate->Run();
    ASSERT_NE(load->GetValue(), nullptr);
    ASSERT_NE(duplicate->GetValue(), nullptr);
    EXPECT_NE(duplicate->GetValue(), load->GetValue());
    EXPECT_EQ(duplicate->GetValue()->GetFid(), nullptr);
    EXPECT_EQ(block->GetKeptNodCount(), 2u); // the loaded node and its copy
    EXPECT_EQ(CKnvTestEngine::LogText(), "");

    load->SetExpectedClassId(CMwCmdExpClass::ClassId); // the file holds another class
    duplicate->Run();
    EXPECT_EQ(duplicate->GetValue(), nullptr);
    EXPECT_TRUE(CKnvTestEngine::Logged("Script Warning : Unable to load nod \"Lib\\Shared.Knv\"\r\n"));
    EXPECT_TRUE(CKnvTestEngine::Logged("Script Warning : Trying to duplicate a null nod.\r\n"));
    EXPECT_EQ(block->GetKeptNodCount(), 2u);

    // Stored with their expressions through a file, never run.
    CMwNodRef<CMwRefBuffer> script = new CMwRefBuffer;
    CSystemCmdExec* exec = new CSystemCmdExec;
    CMwCmdExpClass* value = new CMwCmdExpClass;
    exec->SetExpressions(value, NewLoadNodForTest("Z.Knv"));
    exec->SetFlag(1);
    CSystemCmdAssert* check = new CSystemCmdAssert;
    check->SetExpressions(value, nullptr);
    script->Add(exec);
    script->Add(check);
    script->Add(duplicate.Get());
    ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Script.Knv").c_str(), script.Get(), nullptr, 1, 0, false));
    script.Reset();
    duplicate.Reset();
    load.Reset();
    m_Engine.Restart();
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Script.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwRefBuffer> back = static_cast<CMwRefBuffer*>(out);
    ASSERT_EQ(back->GetCount(), 3u);
    auto* execBack = static_cast<CSystemCmdExec*>(back->GetAt(0));
    auto* checkBack = static_cast<CSystemCmdAssert*>(back->GetAt(1));
    auto* dupBack = static_cast<CSystemCmdDuplicateNod*>(back->GetAt(2));
    EXPECT_EQ(execBack->GetFlag(), 1u);
    EXPECT_EQ(execBack->GetFirst(), checkBack->GetFirst());
    EXPECT_EQ(checkBack->GetSecond(), nullptr);
    EXPECT_STREQ(static_cast<CSystemCmdLoadNod*>(execBack->GetSecond())->GetFileName().GetText(), "Z.Knv");
    ASSERT_NE(dupBack->GetSource(), nullptr);
    EXPECT_EQ(dupBack->GetSource()->GetExpectedClassId(), CMwCmdExpClass::ClassId);
    execBack->Run();
    checkBack->Run();
    EXPECT_EQ(static_cast<CSystemCmdLoadNod*>(execBack->GetSecond())->GetValue(), nullptr);

    // The engine makes all four by class id.
    for (u32 id : {CSystemCmdLoadNod::ClassId, CSystemCmdDuplicateNod::ClassId, CSystemCmdExec::ClassId,
                   CSystemCmdAssert::ClassId})
    {
        CMwNod* made = nullptr;
        m_Engine->CreateNodByClassId(id, &made);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassId(), id);
        delete made;
    }
}

// A command's expression of another class fails the load of its file.
TEST_F(SystemNodLoad, ExpressionOfAnotherClassFailsTheLoad)
{
    const std::string head = std::string("KNV\x05\x00"
                                         "BUUR",
                                         9) +
                             U32(CSystemCmdAssert::ClassId) + U32(2) + U32(0);
    const std::string good = head + U32(CSystemCmdAssert::ClassId) + U32(1) + U32(CMwCmdExpClass::ClassId) +
                             U32(MwChunk_End) + U32(0xFFFFFFFF) + U32(MwChunk_End);
    EXPECT_TRUE(LoadBytes(good));
    const std::string bad = head + U32(CSystemCmdAssert::ClassId) + U32(1) + U32(CMwRefBuffer::ClassId) +
                            U32(MwChunk_End) + U32(0xFFFFFFFF) + U32(MwChunk_End);
    EXPECT_FALSE(LoadBytes(bad));
    // The old form of the execution chunk: one expression and the flag.
    const std::string old = std::string("KNV\x05\x00"
                                        "BUUR",
                                        9) +
                            U32(CSystemCmdExec::ClassId) + U32(2) + U32(0) + U32(CSystemCmdExec::ClassId) +
                            U32(1) + U32(CMwCmdExpClass::ClassId) + U32(MwChunk_End) + U32(1) +
                            U32(MwChunk_End);
    CMwNodRef<CMwNod> exec = LoadBytes(old);
    ASSERT_TRUE(exec);
    EXPECT_EQ(static_cast<CSystemCmdExec*>(exec.Get())->GetFlag(), 1u);
    EXPECT_NE(static_cast<CSystemCmdExec*>(exec.Get())->GetFirst(), nullptr);
}

// A reference to a file itself is written with the use-file flag and read
// back as that file's id, without loading it; only an entry that holds a
// file id may be read as one.
TEST_F(SystemNodLoad, ReferencesToFilesThemselves)
{
    m_Root.Write("GameData/Lib/Data.txt", "data");
    {
        CMwNodRef<CTestFileUser> user = new CTestFileUser;
        user->m_File = m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("Lib\\Data.txt").c_str(), nullptr);
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Use.Knv").c_str(), user.Get(), nullptr, 8, 0, false));
    }
    const std::string bytes = m_Root.Read("GameData/Use.Knv");
    const std::string refs =
        U32(1) + U32(0) + U32(1) + Str("Lib") + U32(0) + U32(1) + Str("Data.txt") + U32(1) + U32(1) + U32(1);
    EXPECT_EQ(bytes.substr(17, refs.size()), refs);
    {
        CMwNodRef<CMwNod> nod = LoadBytes(bytes, "Use.Knv");
        ASSERT_TRUE(nod);
        CSystemFid* file = static_cast<CTestFileUser*>(nod.Get())->m_File;
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(CSystemNodArchive::GetFullName(file).GetText(), m_Engine.Path("Lib\\Data.txt"));
        EXPECT_EQ(file->GetNod(), nullptr);
        EXPECT_EQ(file, m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("Lib\\Data.txt").c_str(), nullptr));
    }
    std::string mainAsFile = bytes;
    mainAsFile.replace(mainAsFile.size() - 8, 4, U32(0));
    EXPECT_FALSE(LoadBytes(mainAsFile, "Use.Knv"));
}

// The nodes of a failed load are freed with it even when they hold each
// other: a buffer and a buffer inside it that holds it back through a
// reference to the file itself, a script block holding itself; the load
// fails on an unknown chunk after them.
TEST_F(SystemNodLoad, FailedLoadFreesNodesThatHoldEachOther)
{
    const std::string head = std::string("KNV\x05\x00"
                                         "BUUR",
                                         9);
    const std::string unknownChunk = U32(0x0B0FFFFF);
    const std::string list = U32(CMwRefBuffer::ChunkId) + U32(0) + U32(1) + U32(10);
    CTestCountedBuffer::s_Destroyed = 0;
    SKnvFields buffers;
    buffers.m_ClassId = CTestCountedBuffer::ClassId;
    buffers.m_NodeCount = 3;
    buffers.m_Level = 1;
    buffers.m_Folder = "Me";
    buffers.m_Name = Str("Self.Knv");
    buffers.m_EntryIndex = 2;
    buffers.m_Tail =
        U32(CTestCountedBuffer::ClassId) + list + U32(1) + U32(1) + U32(MwChunk_End) + unknownChunk;
    EXPECT_FALSE(LoadBytes(buffers.Bytes(), "Me/Self.Knv"));
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 2u);

    CTestCountedBlock::s_Destroyed = 0;
    const std::string block = head + U32(CTestCountedBlock::ClassId) + U32(1) + U32(0) +
                              U32(CMwCmdBlock::ClassId + 4) + U32(1) + U32(0) + U32(0) + U32(0) +
                              unknownChunk;
    EXPECT_FALSE(LoadBytes(block));
    EXPECT_EQ(CTestCountedBlock::s_Destroyed, 1u);
}

// A counted reference to a node whose reading has not ended (the node
// itself, its parent, an ancestor further up) would hold the nodes in a
// cycle that nothing frees: the load fails, says why, and frees every node
// it made. A buffer that does not count its entries may name them, a node
// may hold another twice, and a node made through an uncounted link may
// name the node that made it.
TEST_F(SystemNodLoad, CountedReferenceToANodeStillBeingReadFailsTheLoad)
{
    const std::string head = std::string("KNV\x05\x00"
                                         "BUUR",
                                         9) +
                             U32(CTestCountedBuffer::ClassId);
    auto list = [](u32 count, u32 holdsRefs = 1)
    { return U32(CMwRefBuffer::ChunkId) + U32(0) + U32(holdsRefs) + U32(10) + U32(count); };
    const std::string made = U32(CTestCountedBuffer::ClassId);
    const std::string end = U32(MwChunk_End);
    struct SCase
    {
        const char* m_What;
        u32 m_NodeCount;
        std::string m_Body;
        u32 m_Made;
    };
    const SCase refused[] = {
        {"buffer holds itself", 1, list(1) + U32(0) + end, 1},
        {"inline buffer holds itself", 2, list(1) + U32(1) + made + list(1) + U32(1) + end + end, 2},
        {"child holds its parent", 2, list(1) + U32(1) + made + list(1) + U32(0) + end + end, 2},
        {"grandchild holds its grandparent", 3,
         list(1) + U32(1) + made + list(1) + U32(2) + made + list(1) + U32(0) + end + end + end, 3},
        {"second entry holds its parent", 2,
         list(2) + U32(1) + made + list(2) + U32(0xFFFFFFFF) + U32(0) + end + U32(1) + end, 2},
    };
    for (const SCase& c : refused)
    {
        CTestCountedBuffer::s_Destroyed = 0;
        EXPECT_FALSE(LoadBytes(head + U32(c.m_NodeCount) + U32(0) + c.m_Body)) << c.m_What;
        EXPECT_EQ(CTestCountedBuffer::s_Destroyed, c.m_Made) << c.m_What;
        EXPECT_TRUE(m_Engine.Logged("reference to a node still being read")) << c.m_What;
    }

    // Loaded: a finished node named again, buffers that do not count their
    // entries naming themselves and their parent.
    CTestCountedBuffer::s_Destroyed = 0;
    {
        CMwNodRef<CMwNod> nod =
            LoadBytes(head + U32(2) + U32(0) + list(2) + U32(1) + made + list(0) + end + U32(1) + end);
        ASSERT_TRUE(nod);
        auto* buffer = static_cast<CMwRefBuffer*>(nod.Get());
        ASSERT_EQ(buffer->GetCount(), 2u);
        EXPECT_EQ(buffer->GetAt(0), buffer->GetAt(1));
        EXPECT_EQ(buffer->GetAt(0)->GetRefCount(), 2u);
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 2u);
    {
        CMwNodRef<CMwNod> nod = LoadBytes(head + U32(1) + U32(0) + list(1, 0) + U32(0) + end);
        ASSERT_TRUE(nod);
        EXPECT_EQ(static_cast<CMwRefBuffer*>(nod.Get())->GetAt(0), nod.Get());
        EXPECT_EQ(nod->GetRefCount(), 1u);
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 3u);
    {
        CMwNodRef<CMwNod> nod =
            LoadBytes(head + U32(2) + U32(0) + list(1) + U32(1) + made + list(1, 0) + U32(0) + end + end);
        ASSERT_TRUE(nod);
        auto* child = static_cast<CMwRefBuffer*>(static_cast<CMwRefBuffer*>(nod.Get())->GetAt(0));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetAt(0), nod.Get());
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 5u);
}

// A node made through an uncounted reference that no counted reference
// takes by the end of the load (an entry of a buffer that does not count its
// entries, a link to a buffer that holds the linking node) would be held by
// nothing: the load fails and frees every node it made. Counted later by
// another node of the file, it loads, and may name the node that made it.
TEST_F(SystemNodLoad, NodesMadeThroughUncountedReferencesOnlyFailTheLoad)
{
    const std::string knv = std::string("KNV\x05\x00"
                                        "BUUR",
                                        9);
    auto list = [](u32 count, u32 holdsRefs = 1)
    { return U32(CMwRefBuffer::ChunkId) + U32(0) + U32(holdsRefs) + U32(10) + U32(count); };
    const std::string made = U32(CTestCountedBuffer::ClassId);
    const std::string linked = U32(CTestLinked::ClassId);
    const std::string end = U32(MwChunk_End);
    const std::string none = U32(0xFFFFFFFF);
    // Main buffer, its entry 1 a buffer that does not count its entry 2.
    const std::string uncountedEntry = U32(1) + made + list(1, 0) + U32(2) + made + list(0) + end + end;
    // A linked node, its link (uncounted) to buffer 2 that holds it.
    const std::string link = linked + linked + none + U32(2) + made + list(1) + U32(1) + end + end;
    struct SCase
    {
        const char* m_What;
        std::string m_Bytes;
        u32 m_Buffers;
        u32 m_Linked;
    };
    const SCase refused[] = {
        {"entry of a buffer that does not count it",
         knv + made + U32(3) + U32(0) + list(1) + uncountedEntry + end, 3, 0},
        {"link to a buffer that holds the main node",
         knv + linked + U32(2) + U32(0) + linked + none + U32(1) + made + list(1) + U32(0) + end + end, 1, 1},
        {"link to a buffer that holds its linked node",
         knv + made + U32(3) + U32(0) + list(1) + U32(1) + link + end, 2, 1},
    };
    for (const SCase& c : refused)
    {
        CTestCountedBuffer::s_Destroyed = 0;
        CTestLinked::s_Destroyed = 0;
        EXPECT_FALSE(LoadBytes(c.m_Bytes)) << c.m_What;
        EXPECT_TRUE(m_Engine.Logged("Load refused : a node read through uncounted references only is held by "
                                    "nothing"))
            << c.m_What;
        EXPECT_EQ(CTestCountedBuffer::s_Destroyed, c.m_Buffers) << c.m_What;
        EXPECT_EQ(CTestLinked::s_Destroyed, c.m_Linked) << c.m_What;
    }

    // The main buffer counts the same nodes as its next entry.
    CTestCountedBuffer::s_Destroyed = 0;
    CTestLinked::s_Destroyed = 0;
    {
        CMwNodRef<CMwNod> nod =
            LoadBytes(knv + made + U32(3) + U32(0) + list(2) + uncountedEntry + U32(2) + end);
        ASSERT_TRUE(nod);
        auto* main = static_cast<CMwRefBuffer*>(nod.Get());
        ASSERT_EQ(main->GetCount(), 2u);
        auto* entry = static_cast<CMwRefBuffer*>(main->GetAt(0));
        ASSERT_EQ(entry->GetCount(), 1u);
        EXPECT_EQ(entry->GetAt(0), main->GetAt(1));
        EXPECT_EQ(main->GetAt(1)->GetRefCount(), 1u);
        EXPECT_FALSE(m_Engine.Logged("held by nothing"));
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 3u);
    {
        CMwNodRef<CMwNod> nod =
            LoadBytes(knv + made + U32(3) + U32(0) + list(2) + U32(1) + link + U32(2) + end);
        ASSERT_TRUE(nod);
        auto* main = static_cast<CMwRefBuffer*>(nod.Get());
        ASSERT_EQ(main->GetCount(), 2u);
        auto* node = static_cast<CTestLinked*>(main->GetAt(0));
        auto* buffer = static_cast<CMwRefBuffer*>(main->GetAt(1));
        EXPECT_EQ(node->m_Link, buffer);
        EXPECT_EQ(buffer->GetAt(0), node);
        EXPECT_EQ(node->GetRefCount(), 2u);
        EXPECT_EQ(buffer->GetRefCount(), 1u);
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 5u);
    EXPECT_EQ(CTestLinked::s_Destroyed, 1u);
}

// Links that their readers do not count may name the node being read and
// the nodes that contain it: a parent holding a child that links back to it,
// the parent linking to itself, saved and loaded again.
TEST_F(SystemNodLoad, UncountedLinksToNodesStillBeingReadLoad)
{
    CTestLinked::s_Destroyed = 0;
    {
        CMwNodRef<CTestLinked> parent = new CTestLinked;
        CTestLinked* child = new CTestLinked;
        parent->m_Held = child;
        parent->m_Link = parent.Get();
        child->m_Link = parent.Get();
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Linked.Knv").c_str(), parent.Get(), nullptr, 8, 0, false));
    }
    ASSERT_EQ(CTestLinked::s_Destroyed, 2u);
    {
        CMwNodRef<CMwNod> nod = LoadBytes(m_Root.Read("GameData/Linked.Knv"), "Linked.Knv");
        ASSERT_TRUE(nod);
        auto* parent = static_cast<CTestLinked*>(nod.Get());
        EXPECT_EQ(parent->m_Link, parent);
        ASSERT_TRUE(parent->m_Held && parent->m_Held->IsKindOf(CTestLinked::ClassId));
        EXPECT_EQ(static_cast<CTestLinked*>(parent->m_Held.Get())->m_Link, parent);
        EXPECT_EQ(parent->GetRefCount(), 1u);
    }
    EXPECT_EQ(CTestLinked::s_Destroyed, 4u);
}

// What a reader asks the load about the nodes it reads: the main node and
// a node made inline are being read until their chunks end; a node it lets
// go goes with the load when the load made it, and stays when it came from
// another file.
TEST_F(SystemNodLoad, ReadersAskAboutNodesBeingReadAndDropThem)
{
    CTestCountedBuffer::s_Destroyed = 0;
    {
        CMwNod* shared = nullptr;
        ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), shared, nullptr, 7, 1));
        CMwNodRef<CTestReadProbe> main = new CTestReadProbe;
        CTestReadProbe* child = new CTestReadProbe;
        main->m_Held = child;
        main->m_Dropped = shared;
        child->m_Link = main.Get();
        child->m_Dropped = new CTestCountedBuffer;
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path("Probe.Knv").c_str(), main.Get(), nullptr, 8, 0, false));
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 1u);
    CTestCountedBuffer::s_Destroyed = 0;
    CMwNodRef<CMwNod> nod = LoadBytes(m_Root.Read("GameData/Probe.Knv"), "Probe.Knv");
    ASSERT_TRUE(nod);
    auto* main = static_cast<CTestReadProbe*>(nod.Get());
    ASSERT_TRUE(main->m_Held && main->m_Held->IsKindOf(CTestReadProbe::ClassId));
    auto* child = static_cast<CTestReadProbe*>(main->m_Held.Get());
    EXPECT_TRUE(child->m_SelfBeingRead);
    EXPECT_EQ(child->m_Link, main);
    EXPECT_TRUE(child->m_LinkBeingRead); // the main node, still being read
    EXPECT_TRUE(main->m_SelfBeingRead);
    EXPECT_FALSE(main->m_HeldBeingRead); // the child's chunks had ended
    // The child's inline buffer went with the load.
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 1u);
    // The node of the other file stays, bound to its file (held here, as a
    // loader would, so that it goes with the test).
    CSystemFid* sharedFid =
        m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("Lib\\Shared.Knv").c_str(), nullptr);
    CMwNodRef<CMwNod> shared = sharedFid->GetNod();
    ASSERT_TRUE(shared);
    EXPECT_EQ(main->m_DroppedRead, shared.Get());
}

// A node made through an uncounted link may count the node that made it;
// once its read has ended, a counted reference to it from that node closes
// a cycle through it: the load fails and frees both. Counted when it holds
// nothing back, it loads.
TEST_F(SystemNodLoad, CountedReferenceClosingACycleThroughANodeAlreadyReadFailsTheLoad)
{
    const std::string head = std::string("KNV\x05\x00"
                                         "BUUR",
                                         9) +
                             U32(CTestLinkThenHold::ClassId) + U32(2) + U32(0) +
                             U32(CTestLinkThenHold::ClassId);
    const std::string end = U32(MwChunk_End);
    auto buffer = [&](const std::string& entries, u32 count)
    {
        return U32(CTestCountedBuffer::ClassId) + U32(CMwRefBuffer::ChunkId) + U32(0) + U32(1) + U32(10) +
               U32(count) + entries + end;
    };
    CTestCountedBuffer::s_Destroyed = 0;
    CTestLinkThenHold::s_Destroyed = 0;
    EXPECT_FALSE(LoadBytes(head + U32(1) + buffer(U32(0), 1) + U32(1) + end + end));
    EXPECT_TRUE(m_Engine.Logged("Load refused : a node refers to itself or to a node that contains it "
                                "(reference to a node that holds the reading node"));
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 1u);
    EXPECT_EQ(CTestLinkThenHold::s_Destroyed, 1u);

    {
        CMwNodRef<CMwNod> nod = LoadBytes(head + U32(1) + buffer("", 0) + U32(1) + end + end);
        ASSERT_TRUE(nod);
        auto* node = static_cast<CTestLinkThenHold*>(nod.Get());
        EXPECT_EQ(node->m_Held.Get(), node->m_Link);
        EXPECT_EQ(node->m_Link->GetRefCount(), 1u);
    }
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 2u);
    EXPECT_EQ(CTestLinkThenHold::s_Destroyed, 2u);
}

// A reference to a node already loaded gives that node to the body though its
// last other holder lets it go during the load (here while the file of a
// later reference loads, as a frame drawn for the load's progress may): the
// node stays counted until the body has taken it, then only the body holds it.
TEST_F(SystemNodLoad, ANodeFoundLoadedStaysUntilTheBodyTakesIt)
{
    {
        CMwNod* shared = nullptr;
        ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), shared, nullptr, 7, 1));
        CMwNodRef<CMwNod> letGo = new CTestLetGoOnRead;
        ASSERT_TRUE(
            SaveNodToFile(m_Engine.Path("Lib\\LetGo.Knv").c_str(), letGo.Get(), nullptr, 8, 0, false));
        CMwNodRef<CMwRefBuffer> user = new CMwRefBuffer;
        user->Add(shared);
        user->Add(letGo.Get());
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path("User.Knv").c_str(), user.Get(), nullptr, 8, 0, false));
    }
    m_Engine.Restart();
    CMwNod* shared = nullptr;
    ASSERT_TRUE(LoadNodFromFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), shared, nullptr, 7, 1));
    CTestLetGoOnRead::s_Held = shared;
    CMwNod* out = nullptr;
    const bool loaded = LoadNodFromFile(m_Engine.Path("User.Knv").c_str(), out, nullptr, 7, 1);
    EXPECT_EQ(CTestLetGoOnRead::s_Held.Get(), nullptr);
    CTestLetGoOnRead::s_Held = nullptr;
    ASSERT_TRUE(loaded);
    CMwNodRef<CMwRefBuffer> user = static_cast<CMwRefBuffer*>(out);
    ASSERT_EQ(user->GetCount(), 2u);
    CSystemFid* sharedFid =
        m_Engine->GetOrCreateFid(nullptr, m_Engine.Path("Lib\\Shared.Knv").c_str(), nullptr);
    ASSERT_NE(user->GetAt(0), nullptr);
    EXPECT_EQ(user->GetAt(0), sharedFid->GetNod());
    EXPECT_EQ(user->GetAt(0)->GetRefCount(), 1u);
    ASSERT_NE(user->GetAt(1), nullptr);
    EXPECT_TRUE(user->GetAt(1)->IsKindOf(CTestLetGoOnRead::ClassId));
}

// A node that a reader held through a counted reference and let go of later
// in the same load (a later chunk replaced it or let it go, handing it to
// DropReadNod or not) is freed when the load succeeds, with what it held;
// a node still held at the end (by the main node or by a node the main node
// holds) stays, held once, and goes with its holder. One that a later node
// links without counting it fails the load.
TEST_F(SystemNodLoad, NodesLetGoByTheirHoldersDuringTheLoadGoWithIt)
{
    const std::string end = U32(MwChunk_End);
    const std::string hold = U32(CTestReplacingHolder::ChunkHold);
    auto letGo = [](u32 drop) { return U32(CTestReplacingHolder::ChunkLetGo) + U32(drop); };
    auto buffer = [&](u32 index) { return U32(index) + U32(CTestCountedBuffer::ClassId) + end; };
    // A holder made inline at the index, holding a buffer made at index + 1.
    auto child = [&](u32 index)
    { return U32(index) + U32(CTestReplacingHolder::ClassId) + hold + buffer(index + 1) + end; };
    const struct
    {
        const char* m_What;
        u32 m_NodeCount;
        std::string m_Chunks;
        u32 m_BuffersFreed; // by the load's end
        u32 m_HoldersFreed; // by the load's end
        u32 m_BuffersInAll; // freed once the main node goes
    } cases[] = {
        {"replaced by a later chunk", 3, hold + buffer(1) + hold + buffer(2), 1, 0, 2},
        {"let go by a later chunk", 2, hold + buffer(1) + letGo(0), 1, 0, 1},
        {"let go and dropped by its reader", 2, hold + buffer(1) + letGo(1), 1, 0, 1},
        {"a holder let go with the buffer it holds", 3, hold + child(1) + letGo(0), 1, 1, 1},
        {"named again by a later chunk", 2, hold + buffer(1) + hold + U32(1), 0, 0, 1},
        {"held by the main node at the end", 2, hold + buffer(1), 0, 0, 1},
        {"held by a node the main node holds", 3, hold + child(1), 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        CTestCountedBuffer::s_Destroyed = 0;
        CTestReplacingHolder::s_Destroyed = 0;
        const std::string bytes = std::string("KNV\x05\x00"
                                              "BUUR",
                                              9) +
                                  U32(CTestReplacingHolder::ClassId) + U32(c.m_NodeCount) + U32(0) +
                                  c.m_Chunks + end;
        CMwNodRef<CMwNod> nod = LoadBytes(bytes);
        ASSERT_TRUE(nod) << c.m_What;
        EXPECT_EQ(CTestCountedBuffer::s_Destroyed, c.m_BuffersFreed) << c.m_What;
        EXPECT_EQ(CTestReplacingHolder::s_Destroyed, c.m_HoldersFreed) << c.m_What;
        // What is still held is held once, by its holder alone.
        for (CMwNod* held = static_cast<CTestReplacingHolder*>(nod.Get())->m_Held.Get(); held;)
        {
            EXPECT_EQ(held->GetRefCount(), 1u) << c.m_What;
            held = held->IsKindOf(CTestReplacingHolder::ClassId)
                       ? static_cast<CTestReplacingHolder*>(held)->m_Held.Get()
                       : nullptr;
        }
        nod.Reset();
        EXPECT_EQ(CTestCountedBuffer::s_Destroyed, c.m_BuffersInAll) << c.m_What;
    }

    // Let go by its holder but linked uncounted by a later node: the link is
    // a plain pointer to a node that nothing holds, which neither a release
    // (the pointer would name nothing) nor the load's end (nothing would free
    // it) leaves right: the load fails and frees every node it made.
    CTestCountedBuffer::s_Destroyed = 0;
    CTestReplacingHolder::s_Destroyed = 0;
    CTestLinked::s_Destroyed = 0;
    const std::string linkedLater = hold + U32(2) + U32(CTestLinked::ClassId) + U32(CTestLinked::ClassId) +
                                    U32(0xFFFFFFFF) + U32(1) + end;
    EXPECT_FALSE(LoadBytes(std::string("KNV\x05\x00"
                                       "BUUR",
                                       9) +
                           U32(CTestReplacingHolder::ClassId) + U32(3) + U32(0) + hold + buffer(1) +
                           linkedLater + end));
    EXPECT_TRUE(
        m_Engine.Logged("Load refused : a node let go by its holders and named by uncounted references "
                        "is held by nothing (index 1"));
    EXPECT_EQ(CTestCountedBuffer::s_Destroyed, 1u);
    EXPECT_EQ(CTestReplacingHolder::s_Destroyed, 1u);
    EXPECT_EQ(CTestLinked::s_Destroyed, 1u);
}
