/*
 * Checks the node archive through files and memory streams. The tests cover the header bytes of
 * the binary, text and compressed forms, which versions and magic load, and a two-file scene
 * round-tripped in several forms. They also cover embedding, the no-change save, inspection of
 * unresolved references and a reload after a failed load. CBytes builds the expected bytes and
 * CKnvScene saves and checks the scene. Each test runs on a CKnvTestEngine over a temporary
 * folder, restarted before loading so the load starts from an engine that has loaded nothing and
 * knows no file id.
 */
#include "system/SystemNodArchive.h"
#include "KnvTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwRefBuffer.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemCmdLoadNod.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Little-endian bytes of binary archive values.
class CBytes
{
public:
    // Each builder appends to the same string and returns the object, so calls chain.
    CBytes& Raw(const std::string& text)
    {
        m_Bytes += text;
        return *this;
    }
    // Writes the low 16 bits, low byte first, and drops any higher bits.
    CBytes& U16(u32 v)
    {
        m_Bytes += static_cast<char>(v & 0xFF);
        m_Bytes += static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    CBytes& U32(u32 v)
    {
        for (u32 i = 0; i < 4; ++i)
            m_Bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // A four-byte length followed by the raw text, with no terminator.
    CBytes& Str(const std::string& s)
    {
        U32(static_cast<u32>(s.size()));
        m_Bytes += s;
        return *this;
    }
    const std::string& Get() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// The chunks of an empty reference buffer (binary).
std::string EmptyRefBufferBody()
{
    // The bytes expected after the header in the uncompressed binary form for an empty reference
    // buffer, closed by the end marker. These are six four-byte values, 24 bytes.
    return CBytes()
        .U32(CMwRefBuffer::ChunkId)
        .U32(CMwNod::s_MwClassInfo.m_ClassId)
        .U32(1)
        .U32(10)
        .U32(0)
        .U32(MwChunk_End)
        .Get();
}

std::string Bytes(const CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Loads from a memory copy of the bytes, then removes the memory file id made for that stream, so
// nothing stays bound to the stream once it is destroyed.
CMwNod* LoadFromBytes(CSystemEngine* engine, const std::string& bytes, CSystemNodArchive& archive)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    archive.LoadFromMemory(&stream, out);
    engine->RemoveMemoryFid(&stream);
    return out;
}

// The new command is handed to the buffer it is added to.
CSystemCmdLoadNod* NewLoadNod(const char* name)
{
    CSystemCmdLoadNod* cmd = new CSystemCmdLoadNod;
    cmd->SetFileName(name);
    return cmd;
}
} // namespace

// The header of each form, written through memory: magic, version and
// letters raw, then the class id and counts as values of the form; a
// compressed body is a raw block whose raw size is the body's.
TEST(SystemNodArchive, HeaderBytesOfEachForm)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const std::string body = EmptyRefBufferBody();
    struct SCase
    {
        u32 m_Options;
        std::string m_Head;
    };
    // Options 8 and 2 write binary and 0 and 3 write text, with the counts as lines ended by CR
    // LF. Only option 8 also compares the body. Options 2 and 3 add a raw size before the
    // compressed block, and 24 is the size of the empty buffer body.
    const SCase cases[] = {
        {8, CBytes().Raw("KNV").U16(5).Raw("BUUR").U32(0x01026000).U32(1).U32(0).Get() + body},
        {0, CBytes().Raw("KNV").U16(5).Raw("TUUE").Raw("1026000\r\n1\r\n0\r\n").Get()},
        {2, CBytes().Raw("KNV").U16(5).Raw("BUCE").U32(0x01026000).U32(1).U32(0).U32(24).Get()},
        {3, CBytes().Raw("KNV").U16(5).Raw("TUCE").Raw("1026000\r\n1\r\n0\r\n").U32(42).Get()},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwRefBuffer> buffer = new CMwRefBuffer;
        CClassicBufferMemory stream;
        ASSERT_TRUE(SaveNodToMemory(&stream, buffer.Get(), c.m_Options)) << c.m_Options;
        const std::string bytes = Bytes(stream);
        EXPECT_EQ(bytes.substr(0, c.m_Head.size()), c.m_Head) << c.m_Options;
        CSystemNodArchive archive(engine.Get());
        // The save left a memory file id for this stream, and it is removed before the bytes are
        // read back.
        engine->RemoveMemoryFid(&stream);
        CMwNodRef<CMwNod> back = LoadFromBytes(engine.Get(), bytes, archive);
        ASSERT_TRUE(back) << c.m_Options;
        EXPECT_EQ(back->GetClassId(), CMwRefBuffer::ClassId);
        EXPECT_EQ(back->GetFid(), nullptr); // the memory file id went with its stream
    }
}

// Versions 3 to 5 are read (3 without the R letter, 4 without use-file
// flags); others, and a bad magic, are refused.
TEST(SystemNodArchive, VersionsAndMagic)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    // Every case shares this tail, so only the magic, the version and the letters vary.
    const std::string tail = CBytes().U32(0x01026000).U32(1).U32(0).Get() + EmptyRefBufferBody();
    struct SCase
    {
        std::string m_Head;
        bool m_Loads;
        bool m_RFlag;
    };
    // Version 3 has three letters and no R. Versions 0, 2 and 6 are refused, and so is the wrong
    // magic.
    const SCase cases[] = {
        {CBytes().Raw("KNV").U16(3).Raw("BUU").Get(), true, false},
        {CBytes().Raw("KNV").U16(4).Raw("BUUR").Get(), true, true},
        {CBytes().Raw("KNV").U16(4).Raw("BUUE").Get(), true, false},
        {CBytes().Raw("KNV").U16(5).Raw("BCUR").Get(), true, true},
        {CBytes().Raw("KNV").U16(6).Raw("BUUR").Get(), false, false},
        {CBytes().Raw("KNV").U16(0).Raw("BUUR").Get(), false, false},
        {CBytes().Raw("KNV").U16(2).Raw("BUUR").Get(), false, false},
        {CBytes().Raw("KNW").U16(5).Raw("BUUR").Get(), false, false},
    };
    for (const SCase& c : cases)
    {
        CSystemNodArchive archive(engine.Get());
        CMwNodRef<CMwNod> nod = LoadFromBytes(engine.Get(), c.m_Head + tail, archive);
        EXPECT_EQ(static_cast<bool>(nod), c.m_Loads) << c.m_Head;
        if (nod)
        {
            EXPECT_EQ(archive.IsRFlagSet(), c.m_RFlag) << c.m_Head;
        }
    }
    // No load, refused or not, leaves a memory file id behind.
    EXPECT_EQ(engine->GetMemoryFids()->GetLeafCount(), 0u);
}

namespace
{
// A scene over two files: Lib\Shared.Knv, and Scene\Main.Knv whose buffer
// holds an inline expression (twice), the shared buffer (a reference) and an
// inline buffer holding a load command.
class CKnvScene
{
public:
    CKnvScene(CKnvTestEngine& engine, u32 options) : m_Engine(engine), m_Options(options) {}

    // Shared is saved first so the shared buffer has a file id, which makes the main save write it
    // as a reference and not inline.
    bool Save()
    {
        CMwNodRef<CMwRefBuffer> shared = new CMwRefBuffer;
        shared->Add(NewLoadNod("Inner.Knv"));
        if (!SaveNodToFile(m_Engine.Path("Lib\\Shared.Knv").c_str(), shared.Get(), nullptr, m_Options, 0,
                           false))
            return false;
        CMwNodRef<CMwRefBuffer> main = new CMwRefBuffer;
        CMwCmdExpClass* exp = new CMwCmdExpClass;
        exp->SetExpectedClassId(0x0A001000);
        CMwRefBuffer* inner = new CMwRefBuffer;
        inner->Add(NewLoadNod("Boat.Solid.Knv"));
        // The expression is added twice and must come back as a single node with a reference count
        // of 2.
        main->Add(exp);
        main->Add(shared.Get());
        main->Add(exp);
        main->Add(inner);
        return SaveNodToFile(MainPath().c_str(), main.Get(), nullptr, m_Options, 0, false);
    }

    std::string MainPath() const { return m_Engine.Path("Scene\\Main.Knv"); }

    // Loads Scene\Main.Knv and checks the scene it holds.
    CMwNodRef<CMwRefBuffer> LoadAndCheck() const
    {
        CMwNod* out = nullptr;
        EXPECT_TRUE(LoadNodFromFile(MainPath().c_str(), out, nullptr, 7, 1));
        CMwNodRef<CMwRefBuffer> main = static_cast<CMwRefBuffer*>(out);
        if (!out)
            return main;
        EXPECT_EQ(out->GetClassId(), CMwRefBuffer::ClassId);
        EXPECT_EQ(main->GetCount(), 4u);
        // The test stops here so GetAt is never asked for entries that are not there.
        if (main->GetCount() != 4)
            return main;
        CMwNod* exp = main->GetAt(0);
        EXPECT_EQ(exp->GetClassId(), CMwCmdExpClass::ClassId);
        EXPECT_EQ(static_cast<CMwCmdExpClass*>(exp)->GetExpectedClassId(), 0x0A001000u);
        EXPECT_EQ(main->GetAt(2), exp);
        EXPECT_EQ(exp->GetRefCount(), 2u);
        CMwRefBuffer* shared = static_cast<CMwRefBuffer*>(main->GetAt(1));
        EXPECT_EQ(shared->GetClassId(), CMwRefBuffer::ClassId);
        // The shared buffer comes back bound to its own file, reached through the reference.
        EXPECT_EQ(CSystemNodArchive::GetFullName(shared->GetFid()).GetText(),
                  m_Engine.Path("Lib\\Shared.Knv"));
        EXPECT_STREQ(static_cast<CSystemCmdLoadNod*>(shared->GetAt(0))->GetFileName().GetText(), "Inner.Knv");
        CMwRefBuffer* inner = static_cast<CMwRefBuffer*>(main->GetAt(3));
        // The inner buffer was written inline, so it has no file id.
        EXPECT_EQ(inner->GetFid(), nullptr);
        EXPECT_STREQ(static_cast<CSystemCmdLoadNod*>(inner->GetAt(0))->GetFileName().GetText(),
                     "Boat.Solid.Knv");
        return main;
    }

private:
    CKnvTestEngine& m_Engine;
    u32 m_Options;
};
} // namespace

// The scene written in each form and read back by a fresh engine; written
// again it gives the same bytes. The references sit one folder above the file.
TEST(SystemNodArchive, SceneOfTwoFilesRoundTrips)
{
    for (u32 options : {1u, 2u, 3u, 8u})
    {
        CSystemTempFolder root;
        CKnvTestEngine engine(root);
        CKnvScene scene(engine, options);
        ASSERT_TRUE(scene.Save()) << options;
        const std::string file = root.Read("GameData/Scene/Main.Knv");
        if (options == 8)
        {
            // The counts start at byte 13, after 3 magic bytes, a 2-byte version, 4 letters and a
            // 4-byte class id (3+2+4+4=13). Four values take 16 bytes.
            const std::string expected = CBytes().U32(5).U32(1).U32(1).U32(2).Get();
            EXPECT_EQ(file.substr(13, 16), expected); // 5 nodes, 1 reference, level 1, 2 folders
        }
        // Restart drops the nodes and file ids left by the save, so the load reads from disk.
        engine.Restart();
        {
            CMwNodRef<CMwRefBuffer> main = scene.LoadAndCheck();
            ASSERT_TRUE(main) << options;
            ASSERT_TRUE(SaveNodToFile(engine.Path("Scene\\Copy.Knv").c_str(), main.Get(), nullptr, options, 0,
                                      false));
            EXPECT_TRUE(CKnvTestEngine::Logged("Saving "));
        }
        // The copy sits in the same folder as Main.Knv, so its reference to Lib is written the
        // same way and the bytes are identical.
        EXPECT_EQ(root.Read("GameData/Scene/Copy.Knv"), file) << options;
    }
}

// Embedding writes the shared buffer inline: no reference is left.
TEST(SystemNodArchive, EmbedWritesFilesInline)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CKnvScene(engine, 8).Save();
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Scene\\Main.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> main = out;
    CClassicBufferMemory stream;
    // Adding 4 to the options embeds files, so the node count goes from 5 to 6 and the reference
    // count to 0.
    ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemoryKeepFid(&stream, out, 8 | 4));
    EXPECT_EQ(Bytes(stream).substr(13, 8), CBytes().U32(6).U32(0).Get()); // with the shared buffer's entry
}

// Saving with the no-change check: an unchanged node leaves the file alone;
// a changed one is written.
TEST(SystemNodArchive, NoChangeSave)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CKnvScene scene(engine, 8);
    ASSERT_TRUE(scene.Save());
    engine.Restart();
    CMwNodRef<CMwRefBuffer> main = scene.LoadAndCheck();
    ASSERT_TRUE(main);
    const std::string before = root.Read("GameData/Scene/Main.Knv");
    // The write time is kept to show that the file is not rewritten.
    const auto time = std::filesystem::last_write_time(root.Native() + "/GameData/Scene/Main.Knv");
    // SaveNod writes back to the node's own file, and true turns on the no-change check.
    EXPECT_TRUE(SaveNod(main.Get(), 8, 0, true));
    EXPECT_TRUE(CKnvTestEngine::Logged("no change detected to " + scene.MainPath() + "\r\n"));
    EXPECT_EQ(std::filesystem::last_write_time(root.Native() + "/GameData/Scene/Main.Knv"), time);

    // Changing one member of the expression changes the bytes, so the same call now writes the
    // file.
    static_cast<CMwCmdExpClass*>(main->GetAt(0))->SetExpectedClassId(7);
    GetLog().GetCollector().Reset();
    EXPECT_TRUE(SaveNod(main.Get(), 8, 0, true));
    EXPECT_FALSE(CKnvTestEngine::Logged("no change"));
    EXPECT_NE(root.Read("GameData/Scene/Main.Knv"), before);
    // After the write the node is still bound to the file id of Main.Knv.
    EXPECT_EQ(main->GetFid(), engine->GetOrCreateFid(nullptr, scene.MainPath().c_str(), nullptr));
}

// An inspection reports references it cannot resolve and succeeds; the
// ordinary load of the same file fails and leaves nothing bound.
TEST(SystemNodArchive, InspectionReportsUnresolvedReferences)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CKnvScene scene(engine, 8);
    ASSERT_TRUE(scene.Save());
    const std::string shared = engine.Path("Lib\\Shared.Knv");
    // The first pass has the shared file on disk but unknown to the fresh engine, which gives a
    // warning; the second deletes it, which gives an error. Each pass counts one unresolved
    // reference, and InspectFile still answers true.
    for (bool present : {true, false})
    {
        if (!present)
            std::filesystem::remove(root.Native() + "/GameData/Lib/Shared.Knv");
        engine.Restart();
        CSystemNodArchive inspect(engine.Get());
        // The inspection reads the file that its file id names, with no path passed to it.
        inspect.SetFid(engine->GetOrCreateFid(nullptr, scene.MainPath().c_str(), nullptr));
        ASSERT_TRUE(inspect.InspectFile());
        EXPECT_EQ(inspect.GetUnresolvedCount(), 1u);
        const std::string line =
            present ? "Ref warning : " + scene.MainPath() + " reference unlisted file " + shared
                    : "Ref error : " + scene.MainPath() + " reference unexisting file " + shared;
        EXPECT_TRUE(CKnvTestEngine::Logged(line + "\r\n")) << CKnvTestEngine::LogText();
    }
    CMwNod* out = nullptr;
    // With the shared file gone, the ordinary load fails, leaves out null and binds no node to the
    // main file id.
    EXPECT_FALSE(LoadNodFromFile(scene.MainPath().c_str(), out, nullptr, 7, 1));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(engine->GetOrCreateFid(nullptr, scene.MainPath().c_str(), nullptr)->GetNod(), nullptr);
}

// A load that fails leaves the file id unbound, so the next load reads the
// (mended) file again.
TEST(SystemNodArchive, FailedLoadIsRetried)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CKnvScene scene(engine, 8);
    ASSERT_TRUE(scene.Save());
    const std::string good = root.Read("GameData/Scene/Main.Knv");
    engine.Restart();
    // Cutting 6 bytes from the end makes the file short, so the load fails.
    root.Write("GameData/Scene/Main.Knv", good.substr(0, good.size() - 6));
    CMwNod* out = nullptr;
    EXPECT_FALSE(LoadNodFromFile(scene.MainPath().c_str(), out, nullptr, 7, 1));
    EXPECT_EQ(out, nullptr);
    root.Write("GameData/Scene/Main.Knv", good);
    // The failed load left the file id without a node, so loading again reads the restored file
    // and succeeds.
    EXPECT_TRUE(scene.LoadAndCheck());
}
