// The game's search folders per class id. Least form: the folders are
// cleared and the solids' default folder registered; the game's table of
// folders comes with the game's own classes.
#pragma once

// Clears the System engine's search folders and registers the game's data
// folders below the given text (empty at start-up).
void RegisterGameSearchFolders(const char* root);
