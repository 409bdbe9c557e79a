// The block editor's files: solids named by their path under the game data
// folder.
#pragma once

#include "foundation/nod/MwNod.h"
#include "plug/solid/PlugSolid.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

// The solid of the file under the game data folder; null when it does not
// load or holds no solid.
inline CMwNodRef<CPlugSolid> LoadGameEditorSolid(const char* name)
{
    CSystemEngine* system = GetSystemEngine();
    CSystemFids* folder = system ? system->GetGameDataFolder() : nullptr;
    CMwNod* loaded = nullptr;
    const bool ok =
        folder && name && LoadNodFromFile(name, loaded, folder, CSystemNodArchive::LoadFlags_Load, 1);
    const CMwNodRef<CMwNod> held(loaded);
    if (!ok || !loaded || !loaded->IsKindOf(CPlugSolid::ClassId))
        return {};
    return CMwNodRef<CPlugSolid>(static_cast<CPlugSolid*>(loaded));
}
