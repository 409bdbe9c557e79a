/*
 * Starts a game mode chosen on the command line. A constant table maps each switch to a game file
 * and an optional after-start hook, and the first row in table order whose switch occurs anywhere
 * in the line wins. StartGameMode ensures an empty search folder and loads the file's main node.
 * When that node is a CGameApp, it initializes it, hands it the keyboard and mouse, starts it and
 * runs the hook; any failure gives a null reference.
 */
#include "game/modes/GameModes.h"

#include "foundation/engine/MwEngineTable.h"
#include "game/GameApp.h"
#include "game/modes/Galevin.h"
#include "system/SystemEngine.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <iterator>

namespace
{
constexpr SGameModeRow s_GameModes[] = {
    {"/galevin", "Modes\\Galevin.Game.Knv", &GalevinAfterStart},
    {"/brawler", "Modes\\Brawler.Game.Knv", nullptr},
    {"/adventure", "Modes\\Adventure.Game.Knv", nullptr},
};

// The game files name their folder: they are looked for from the game data
// folder itself, as files of the game application class.
void EnsureModeSearchFolder(CSystemEngine* engine)
{
    CFastString folder;
    // An empty folder that is already registered ends the scan, so repeated calls add only one.
    for (s32 it = engine->GetFirstSearchFolder(CGameApp::ClassId); it >= 0;)
    {
        engine->GetNextSearchFolder(it, folder);
        if (it >= 0 && (folder.GetText() == nullptr || folder.GetText()[0] == '\0'))
            return;
    }
    engine->AddSearchFolder(CGameApp::ClassId, "");
}
} // namespace

const SGameModeRow* GetGameModeRows(u32& count)
{
    count = static_cast<u32>(std::size(s_GameModes));
    return s_GameModes;
}

const SGameModeRow* FindGameMode(const char* commandLine)
{
    if (commandLine == nullptr)
        return nullptr;
    for (const SGameModeRow& row : s_GameModes)
        if (std::strstr(commandLine, row.m_Switch) != nullptr)
            return &row;
    return nullptr;
}

CMwNodRef<CGameApp> StartGameMode(const char* commandLine, CSystemWindow* window, CSystemKeyboard* keyboard,
                                  CSystemMouse* mouse, CMwCmd* exitCommand)
{
    const SGameModeRow* row = FindGameMode(commandLine);
    CSystemEngine* engine = GetSystemEngine();
    if (row == nullptr || engine == nullptr)
        return {};
    EnsureModeSearchFolder(engine);
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(row->m_File, loaded, CGameApp::ClassId);
    // The reference keeps the loaded node alive until the function returns, so each failure return
    // releases it.
    CMwNodRef<CMwNod> held(loaded);
    if (!ok || loaded == nullptr || !loaded->IsKindOf(CGameApp::ClassId))
        return {};
    CMwNodRef<CGameApp> game(static_cast<CGameApp*>(loaded));
    game->Init(window, exitCommand);
    game->SetInputDevice(keyboard);
    game->SetInputDevice(mouse);
    game->Start();
    // A hook that answers false discards the game, which has already been started.
    if (row->m_AfterStart != nullptr && !row->m_AfterStart(game.Get(), commandLine))
        return {};
    return game;
}
