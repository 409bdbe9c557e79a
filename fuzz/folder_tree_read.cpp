// Fuzz target: a folder tree read from outside bytes, then names from data
// placed in it. The first byte chooses the form (bit 0: text); the rest is
// the stream: a folder tree read by CSystemFids::ArchiveTree under a fresh
// drive, then the remaining bytes, cut at line ends, as names relative to a
// folder of that drive: each passes the name check before it is placed
// (without adding a file id, so nothing touches the disk). A bad tree must fail as a short read
// with nothing left behind; no placement may make a folder named "", "." or "..".
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "system/SystemFidFile.h"
#include "system/SystemFidsDrive.h"
#include "system/SystemFidsFolder.h"
#include "system/SystemFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace
{
void InitOnce()
{
    CMwClassInfo::InitAll();
}

// Every folder of the tree has a name that the name check accepts, and the
// tree is no deeper than maxDepth.
void CheckNames(const CSystemFids* folder, u32 depth, u32 maxDepth)
{
    if (depth > maxDepth)
        __builtin_trap();
    for (u32 i = 0; i < folder->GetTreeCount(); ++i)
    {
        const CSystemFids* tree = folder->GetTree(i);
        CFastString name;
        tree->GetName(name);
        if (!IsValidDataNamePart(name.GetText()))
            __builtin_trap();
        CheckNames(tree, depth + 1, maxDepth);
    }
}

// A name from data is placed below a folder, as loads by name place it
// below the game-data folder.
void PlaceName(CSystemFids& folder, const std::string& name)
{
    if (!IsValidDataName(name.c_str()))
        return;
    CSystemFidFile fid;
    fid.SetName(name.c_str());
    fid.SetFolder(&folder);
    fid.InsertIntoTree(false);
    fid.SetFolder(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    InitOnce();
    auto stream = std::make_unique<CClassicBufferMemory>();
    stream->Write(data + 1, static_cast<u32>(size - 1));
    // The archive owns the stream from here; the rest is read after the tree.
    CClassicBufferMemory* restStream = stream.get();
    CClassicArchive archive;
    archive.OpenRead(std::move(stream), true);
    archive.SetText((data[0] & 1) != 0);
    CSystemFidsDrive drive;
    try
    {
        drive.ArchiveTree(archive, nullptr);
    }
    catch (const CClassicBufferException&)
    {
        if (drive.GetTreeCount() != 0)
            __builtin_trap();
    }
    CheckNames(&drive, 0, CSystemFids::MaxTreeDepth);

    std::string rest(size - 1 - restStream->GetPosition(), '\0');
    if (!rest.empty())
        restStream->Read(rest.data(), static_cast<u32>(rest.size()));
    CSystemFids* gameData = drive.FindOrAddSubFolder("GameData", nullptr, false);
    std::size_t start = 0;
    while (start <= rest.size())
    {
        std::size_t end = rest.find('\n', start);
        if (end == std::string::npos)
            end = rest.size();
        PlaceName(*gameData, rest.substr(start, end - start));
        start = end + 1;
    }
    CheckNames(&drive, 0, SystemMaxPath);
    drive.DeleteAll();
    return 0;
}
