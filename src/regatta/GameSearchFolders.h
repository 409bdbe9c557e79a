// The game's search folders, registered by the start-up once the engines are
// up (before any game object exists).
#pragma once

// Replaces the System engine's search folders with the game's data folders
// and the engine's default media folders; nothing without a System engine.
// The folders are below the game-data folder (the text is not used).
void RegisterGameSearchFolders(const char* root);
