#include "game/modes/GameEditorStart.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/modes/GameEditor.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstring>

namespace
{
// The game file names its folder: it is looked for from the game data
// folder itself, as a file of the editor's class.
void EnsureEditorSearchFolder(CSystemEngine* engine)
{
    CFastString folder;
    for (s32 it = engine->GetFirstSearchFolder(CGameEditor::ClassId); it >= 0;)
    {
        engine->GetNextSearchFolder(it, folder);
        if (it >= 0 && (folder.GetText() == nullptr || folder.GetText()[0] == '\0'))
            return;
    }
    engine->AddSearchFolder(CGameEditor::ClassId, "");
}
} // namespace

bool IsGameEditorCommandLine(const char* commandLine)
{
    return commandLine != nullptr && std::strstr(commandLine, GameEditorSwitch) != nullptr;
}

CMwNodRef<CGameEditor> StartGameEditor(CSystemWindow* window)
{
    CSystemEngine* engine = GetSystemEngine();
    if (engine == nullptr)
        return {};
    EnsureEditorSearchFolder(engine);
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(GameEditorFile, loaded, CGameEditor::ClassId);
    const CMwNodRef<CMwNod> held(loaded);
    if (!ok || loaded == nullptr || !loaded->IsKindOf(CGameEditor::ClassId))
        return {};
    CMwNodRef<CGameEditor> editor(static_cast<CGameEditor*>(loaded));
    editor->SetWindow(window);
    // The editor steps on a timed scheme: the scheduler's game time runs from
    // here, as a game's does from its start.
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
        scheduler->StartTime(true);
    if (!editor->Enter())
        return {};
    return editor;
}
