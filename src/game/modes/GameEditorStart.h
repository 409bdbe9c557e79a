// The start of the block level editor from the command line: the switch
// "/editor" loads the game file "Modes\Editor.Game.Knv" under the game data
// folder, whose main node is the editor rule, gives it the window, starts
// the scheduler's game time (its timed steps) and enters it. The caller ends the program once the editor has left (checked
// after the scheduler's frame has returned).
#pragma once

#include "foundation/nod/MwNod.h"

class CGameEditor;
class CSystemWindow;

inline constexpr const char* GameEditorSwitch = "/editor";
inline constexpr const char* GameEditorFile = "Modes\\Editor.Game.Knv";

// Whether the lower-cased command line holds the switch.
bool IsGameEditorCommandLine(const char* commandLine);
// The entered editor; null (nothing started) when the file does not load,
// its main node is no editor, or the editor refuses to enter.
CMwNodRef<CGameEditor> StartGameEditor(CSystemWindow* window);
