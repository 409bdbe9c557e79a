// Fuzz target: outside bytes loaded as a .Knv file from memory. The first
// byte chooses the load (bit 0: inspection, load flags 3; else the ordinary
// load, 7); the rest is the file. The system engine is rooted at a temporary
// folder whose GameData holds Lib\Shared.Knv (a buffer holding a load
// command), Lib\Other.Knv (an empty buffer) and Lib\Names.txt (the text of
// a string table, read through the resources' file classes), which the seeds
// reference.
// A load must succeed with a node bound to its memory file id or fail with
// none, and leave no memory file id behind once the stream's is removed.
// A counted reference to a node still being read (a buffer holding itself,
// a child holding its parent) fails the load, so loads make no cycle of
// counted references; long runs keep leak detection on.
#include "FuzzDataRoot.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwRefBuffer.h"
#include "plug/base/PlugFile.h"
#include "system/SystemCmdLoadNod.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::string g_Root;

void RemoveRoot()
{
    FuzzRemoveFolder(g_Root);
}

CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = nullptr;
    if (s_Engine)
        return s_Engine;
    CMwClassInfo::InitAll();
    std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_knv_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_Root = pattern;
    std::atexit(&RemoveRoot);
    std::filesystem::create_directories(g_Root + "/GameData/Lib");
    s_Engine = new CSystemEngine;
    s_Engine->GetFileSystem()->SetGameDataFolder(FuzzWinPath(g_Root + "/GameData").c_str());
    s_Engine->SetSystemMediaPath(FuzzWinPath(g_Root + "/Resource/Media").c_str());

    CMwNodRef<CMwRefBuffer> shared = new CMwRefBuffer;
    CSystemCmdLoadNod* load = new CSystemCmdLoadNod;
    load->SetFileName("Lib\\Other.Knv");
    shared->Add(load);
    CMwNodRef<CMwRefBuffer> other = new CMwRefBuffer;
    if (!SaveNodToFile(FuzzWinPath(g_Root + "/GameData/Lib/Shared.Knv").c_str(), shared.Get(), nullptr, 8, 0,
                       false) ||
        !SaveNodToFile(FuzzWinPath(g_Root + "/GameData/Lib/Other.Knv").c_str(), other.Get(), nullptr, 8, 0,
                       false))
        std::abort();
    std::ofstream(g_Root + "/GameData/Lib/Names.txt", std::ios::binary) << "Yes\r\n%%\r\nNo";
    CPlugFile::InstallFileClassHook();
    return s_Engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    const u32 flags =
        (data[0] & 1) ? CSystemNodArchive::LoadFlags_Inspect : CSystemNodArchive::LoadFlags_Load;
    CClassicBufferMemory stream;
    stream.Write(data + 1, static_cast<u32>(size - 1));
    CMwNod* out = nullptr;
    bool ok;
    {
        CSystemNodArchive archive(engine);
        archive.SetLoadFlags(flags);
        ok = archive.LoadFromMemory(&stream, out);
    }
    if (flags == CSystemNodArchive::LoadFlags_Load && ok != (out != nullptr))
        __builtin_trap();
    if (flags == CSystemNodArchive::LoadFlags_Inspect && out)
        __builtin_trap();
    if (out && !out->GetFid())
        __builtin_trap();
    engine->RemoveMemoryFid(&stream);
    if (engine->GetMemoryFids()->GetLeafCount() != 0)
        __builtin_trap();
    CMwNodRef<CMwNod> release = out;
    return 0;
}
