// Shared pieces of the shader tests: shader files stood in for by text files
// whose text describes them ("tc=2 in=1 c=4 v=0x104 s0=Diffuse"), an engine
// for archive round trips through memory, the change callback counted, and
// the log collector.
#pragma once

#include "PlugFuzzSeed.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/text/PlugFileText.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// What a stand-in file's text says.
struct SFakeShaderFile
{
    // Counts read from the "tc", "in" and "c" keys; each stays 0 when the text leaves its key out.
    u32 m_TexCoords = 0;
    u32 m_Inputs = 0;
    u32 m_ConstantCount = 0;
    // Answered as the pixel shader version when the text has no "v=" key.
    u32 m_Version = 0x101;
    // Stage names from the keys "s0" to "s3"; a stage the text does not name stays empty.
    std::string m_Stages[4];
    std::vector<SPlugShaderConstant> m_Constants;

    // Reads the whole text again on each call. "tc=2 in=1 c=4 v=0x104 s0=Diffuse" gives 2 texture
    // coordinates, 1 input, 4 constants, version 0x104 and stage 0 named Diffuse; other keys are
    // passed over. The file must be a CPlugFileText, such as one made by New.
    static SFakeShaderFile Parse(const CPlugFile* file)
    {
        SFakeShaderFile out;
        std::istringstream in(static_cast<const CPlugFileText*>(file)->GetText().GetText());
        std::string word;
        while (in >> word)
        {
            // Each whitespace-separated word is split at its first '=' into key and value.
            const size_t eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            // "in" and "v" are read with base 0, so they take hexadecimal such as 0x104; "tc" and
            // "c" are decimal only.
            if (key == "tc")
                out.m_TexCoords = static_cast<u32>(std::stoul(value));
            else if (key == "in")
                out.m_Inputs = static_cast<u32>(std::stoul(value, nullptr, 0));
            else if (key == "c")
                out.m_ConstantCount = static_cast<u32>(std::stoul(value));
            else if (key == "v")
                out.m_Version = static_cast<u32>(std::stoul(value, nullptr, 0));
            else if (key.size() == 2 && key[0] == 's')
                out.m_Stages[key[1] - '0'] = value;
        }
        // Constant i is (i, 1, 2, 3), so c=2 yields (0, 1, 2, 3) and (1, 1, 2, 3); tests can tell
        // the constants apart by x.
        for (u32 i = 0; i < out.m_ConstantCount; ++i)
            out.m_Constants.push_back({{static_cast<f32>(i), 1.0f, 2.0f, 3.0f}});
        return out;
    }
};

// Installs the stand-in access for the life of a test.
class CFakeShaderFiles
{
public:
    // Makes text files stand in for both vertex and pixel shader files. Each callback parses the
    // file's current text again, so a SetText between queries shows up at the next query.
    CFakeShaderFiles()
    {
        m_Access.m_VshClassId = CPlugFileText::ClassId;
        m_Access.m_PshClassId = CPlugFileText::ClassId;
        m_Access.m_GetVshTexCoordCount = [](const CPlugFile* f)
        { return SFakeShaderFile::Parse(f).m_TexCoords; };
        m_Access.m_GetVshInputs = [](const CPlugFile* f) { return SFakeShaderFile::Parse(f).m_Inputs; };
        m_Access.m_GetConstants = [](const CPlugFile* f, u32* count) -> const SPlugShaderConstant*
        {
            // The returned pointer has to outlive the call, so the constants are kept here per
            // file pointer. The next call for the same file replaces that vector, and a pointer
            // handed out earlier may then no longer point at it.
            static std::map<const CPlugFile*, std::vector<SPlugShaderConstant>> s_Kept;
            std::vector<SPlugShaderConstant>& kept = s_Kept[f];
            kept = SFakeShaderFile::Parse(f).m_Constants;
            *count = static_cast<u32>(kept.size());
            return kept.data();
        };
        m_Access.m_GetPshVersion = [](const CPlugFile* f) { return SFakeShaderFile::Parse(f).m_Version; };
        m_Access.m_GetPshStageName = [](const CPlugFile* f, u32 stage) -> const char*
        {
            // A single string serves every file and stage, so the returned text holds only until
            // the next stage-name query. stage & 3 keeps the index within the four stages.
            static std::string s_Name;
            s_Name = SFakeShaderFile::Parse(f).m_Stages[stage & 3];
            return s_Name.c_str();
        };
        // The access is registered by address, so it applies only while this object lives; the
        // destructor unregisters it.
        SetPlugShaderFileAccess(&m_Access);
    }
    ~CFakeShaderFiles() { SetPlugShaderFileAccess(nullptr); }

    // A new stand-in file (count 0) with that text.
    static CPlugFileText* New(const char* text)
    {
        CPlugFileText* file = new CPlugFileText;
        file->SetText(text);
        return file;
    }

private:
    SPlugShaderFileAccess m_Access;
};

// Counts the renderer's change callback.
class CChangeCounter
{
public:
    // The hook is a single static shared by all shaders, so only the latest counter counts; the
    // destructor puts back an empty hook.
    CChangeCounter()
    {
        CPlugShader::s_ChangedHook.m_Callback = [](void* context, CPlugShader*)
        { ++static_cast<CChangeCounter*>(context)->m_Calls; };
        CPlugShader::s_ChangedHook.m_Context = this;
    }
    ~CChangeCounter() { CPlugShader::s_ChangedHook = CPlugShader::SChangedHook(); }
    u32 m_Calls = 0;
};

// Whether a step tells the shader of a change (IsChanged cleared first).
template <class F>
bool TellsShader(CPlugShader& shader, F&& step)
{
    // The flag is cleared first, so one left by an earlier step cannot make the answer true.
    shader.SetDirty(false, false);
    step();
    return shader.HasFlag(CPlugShader::Flag_IsChanged);
}

// An engine over a temporary folder, with round trips through memory.
class CShaderArchiveTest : public testing::Test
{
protected:
    // m_Root is declared before m_Engine, so the folder exists before the engine is built on it
    // and outlives the engine at destruction.
    CShaderArchiveTest() : m_Engine(m_Root) {}

    // A failed save fails the test but still returns whatever the stream holds.
    std::string Save(CMwNod* nod, u32 options = CSystemNodArchive::Option_RFlag)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(SaveNodToMemory(&stream, nod, options));
        std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        // The engine's entry for this local stream is dropped before the stream is destroyed.
        m_Engine->RemoveMemoryFid(&stream);
        return bytes;
    }
    CMwNodRef<CMwNod> Load(const std::string& bytes)
    {
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        // out starts null, so a load that sets no node gives an empty reference.
        CMwNod* out = nullptr;
        {
            // The archive has its own scope, so it is gone before the stream's entry is removed
            // from the engine.
            CSystemNodArchive archive(m_Engine.Get());
            archive.LoadFromMemory(&stream, out);
        }
        m_Engine->RemoveMemoryFid(&stream);
        return CMwNodRef<CMwNod>(out);
    }
    template <class T>
    CMwNodRef<T> RoundTrip(T* nod, u32 options = CSystemNodArchive::Option_RFlag)
    {
        // Gives an empty reference when the loaded node is missing or of another class, so callers
        // check it before use.
        CMwNodRef<CMwNod> back = Load(Save(nod, options));
        EXPECT_TRUE(back && back->IsKindOf(T::ClassId));
        return CMwNodRef<T>(back && back->IsKindOf(T::ClassId) ? static_cast<T*>(back.Get()) : nullptr);
    }
    // Saves the node as a seed of the file-reading fuzz target.
    void SaveSeed(const char* name, CMwNod* nod, u32 options = CSystemNodArchive::Option_RFlag)
    {
        const std::string bytes = Save(nod, options);
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        WriteKnvReadSeed(name, stream);
    }
    static std::string LogText() { return CKnvTestEngine::LogText(); }
    static void ClearLog() { GetLog().GetCollector().Reset(); }
    static size_t CountInLog(const std::string& line)
    {
        const std::string text = LogText();
        size_t n = 0;
        // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" counts 2. An empty
        // line matches at every position, giving the text length plus one.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
    CFakeShaderFiles m_Files;
};

// An archive that hands out the given nodes for the node references it
// reads; ReadChunkWords reads the words, as they are, into a node through it.
class CNodsArchive : public CClassicArchive
{
public:
    explicit CNodsArchive(std::vector<CMwNod*> refs) : m_Refs(std::move(refs)) {}
    // Hands out the given nodes in order, one for each node reference read; once they run out,
    // every further reference reads as null.
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Next < m_Refs.size() ? m_Refs[m_Next++] : nullptr; }

private:
    std::vector<CMwNod*> m_Refs;
    size_t m_Next = 0;
};

inline void ReadChunkWords(CMwNod& nod, const std::vector<u32>& words, std::vector<CMwNod*> refs)
{
    CClassicBufferMemory stream;
    for (u32 w : words)
    {
        // Each word is written least significant byte first: 0x01020304 becomes 04 03 02 01.
        const u8 b[4] = {u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24)};
        stream.Write(b, 4);
    }
    CNodsArchive ar(std::move(refs));
    ar.OpenRead(&stream);
    // On a CClassicBufferException the read is closed before the exception goes on to the test.
    try
    {
        nod.Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}
