// Fuzz target: the block editor's files read from outside bytes. Each is a
// solid; the first byte chooses how it is read (modulo 2):
//   0 a piece, as the browser reads the solids of its folder: loaded from
//     memory as a solid, its tree instantiated (the browser's item), then
//     measured as a block, added to a 16 x 16 x 16 grid, moved, turned,
//     placed twice (the second on the first's cells), cloned, and the loop
//     closed;
//   1 the mode's own files: the bytes written as both the road piece and
//     the cursor's manipulator of a temporary data folder, then the cursor
//     set up (it loads the manipulator, takes its tree and raises its
//     shaders' bias) and moved, and the road piece loaded as the editor
//     loads it and placed as a block.
// The rest of the input is the .Knv file. Nothing may read past what it
// was given, and a grid's counts stay within its cells.
#include "FuzzDataRoot.h"
#include "NodFileFuzz.h"

#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorBlock.h"
#include "game/modes/GameEditorFiles.h"
#include "game/modes/GameEditorGrid.h"
#include "game/modes/SceneToyBlockCursor.h"
#include "geometry/GmMat3.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "system/SystemFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr f32 CellSize = 32.0f;
constexpr u32 GridCells = 16 * 16 * 16;

std::string g_Root;

void RemoveRoot()
{
    FuzzRemoveFolder(g_Root);
}

std::string Native(const char* windows)
{
    std::string n = windows;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    return n;
}

// The system engine rooted at a temporary folder whose GameData holds the
// editor's two folders, made once.
void SetUpDataFolder()
{
    static const bool s_Ready = []
    {
        CSystemEngine* engine = NodFileFuzzEngine();
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_editor_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_Root = pattern;
        std::atexit(&RemoveRoot);
        for (const char* file : {CGameEditor::RoadFile, CSceneToyBlockCursor::ManipulatorFile})
            std::filesystem::create_directories(
                std::filesystem::path(g_Root + "/GameData/" + Native(file)).parent_path());
        engine->GetFileSystem()->SetGameDataFolder(FuzzWinPath(g_Root + "/GameData").c_str());
        return true;
    }();
    (void)s_Ready;
}

void WriteDataFile(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream(g_Root + "/GameData/" + Native(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CheckGrid(const CGameEditorGrid& grid)
{
    if (grid.GetPlacedCount() > GridCells || grid.GetCurrentCount() > 1)
        __builtin_trap();
}

// The solid measured as a block, moved, turned and placed on a grid.
void PlaceOnGrid(CPlugSolid* solid)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    scene->AddNewSector();
    CGameEditorGrid grid;
    grid.Init({16.0f, 16.0f, 16.0f}, scene.Get());
    const CMwNodRef<CGameEditorBlock> block(new CGameEditorBlock);
    block->SetSolid(solid);
    if (block->GetCellCount() == 0)
        __builtin_trap();
    grid.AddCurrentBlock(block.Get(), {8.0f, 0.0f, 8.0f});
    grid.MoveCurrentBlock(block.Get(), {1.0f, 0.0f, -1.0f});
    GmMat3 turn;
    turn.SetIdentity();
    turn.RotateY(1.5707964f);
    grid.RotateCurrentBlock(block.Get(), turn);
    for (u32 i = 0; i < grid.GetBlockingCellCount(block.Get()) && i < 8; ++i)
        (void)grid.GetBlockingCell(block.Get(), i);
    grid.PlaceBlock(block.Get(), {2.0f, 0.0f, 2.0f});
    grid.PlaceBlock(block.Get(), {2.0f, 0.0f, 2.0f});
    grid.PlaceBlock(block.Get(), {5.0f, 1.0f, 3.0f});
    const CMwNodRef<CGameEditorBlock> copy = block->Clone();
    grid.CloseLoop();
    CheckGrid(grid);
    grid.RemoveCurrentBlock(block.Get());
    grid.ClearCurrentBlocks();
}

void ReadPiece(const uint8_t* data, size_t size)
{
    const CMwNodRef<CMwNod> nod = NodFileFuzzLoad(data, size, CPlugSolid::ClassId);
    if (!nod)
        return;
    auto* solid = static_cast<CPlugSolid*>(nod.Get());
    if (const CPlugTree* tree = solid->GetTree())
        const CMwNodRef<CPlugTree> item(tree->Instantiate());
    PlaceOnGrid(solid);
}

void ReadModeFiles(const uint8_t* data, size_t size)
{
    SetUpDataFolder();
    WriteDataFile(CGameEditor::RoadFile, data, size);
    WriteDataFile(CSceneToyBlockCursor::ManipulatorFile, data, size);
    {
        const CMwNodRef<CSceneToyBlockCursor> cursor(new CSceneToyBlockCursor);
        cursor->Setup(CellSize);
        cursor->AddCell({0.0f, 0.0f, 0.0f});
        cursor->AddCell({1.0f, 0.0f, 0.0f});
        GmVec3 delta;
        cursor->MoveRight(delta);
        GmMat3 turn;
        cursor->TipUp(turn);
        cursor->ClearCells();
    }
    const CMwNodRef<CPlugSolid> road = LoadGameEditorSolid(CGameEditor::RoadFile);
    if (road)
        PlaceOnGrid(road.Get());
    if (NodFileFuzzEngine()->GetMemoryFids()->GetLeafCount() != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    if (data[0] % 2 == 0)
        ReadPiece(data + 1, size - 1);
    else
        ReadModeFiles(data + 1, size - 1);
    return 0;
}
