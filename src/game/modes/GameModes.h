// The game modes a command-line switch starts in place of the sailing game:
// a table of rows (switch, game file under the game data folder) and the
// start of the mode a command line names. The game file's main node is the
// mode's application, made by the game engine's factory from its class id.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CGameApp;
class CMwCmd;
class CSystemKeyboard;
class CSystemMouse;
class CSystemWindow;

struct SGameModeRow
{
    // Looked for anywhere in the lower-cased command line.
    const char* m_Switch;
    // Under the game data folder.
    const char* m_File;
    // Steps of the row's own after the application's start (none: null);
    // false stops the mode as if it had not loaded.
    bool (*m_AfterStart)(CGameApp* game, const char* commandLine);
};

// Every row, in table order.
const SGameModeRow* GetGameModeRows(u32& count);
// The first row whose switch the lower-cased line holds; null when none.
const SGameModeRow* FindGameMode(const char* commandLine);

// The mode the lower-cased line names: its file loaded through the search
// folders of the game applications (the game data folder itself), then the
// application given the window and the exit command, the keyboard and the
// mouse, and started. Null (nothing started) without a row, when the file
// does not load or its main node is no game application.
CMwNodRef<CGameApp> StartGameMode(const char* commandLine, CSystemWindow* window, CSystemKeyboard* keyboard,
                                  CSystemMouse* mouse, CMwCmd* exitCommand);
