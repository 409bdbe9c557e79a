// Fuzz target: the game's configuration read through the chunk loop from
// outside bytes, into the participant sets and settings of a game object.
// The first byte chooses the form (bit 0: text); the rest is the stream.
// Every read failure must be a CClassicBufferException, every enumerated
// setting read must stay within its list, and a sound volume read from the
// older layout's chunk within the audio port's range. The bindings read are
// then set up again, shown as the race actions' texts and made into the race
// map on a port over the scripted input source: the map may only hold the
// game's actions on inputs its devices have.
#include "FuzzStream.h"
#include "InputEngine/Source/InputDevice.h"
#include "audio/AudioPort.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "input/InputEngine.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "platform/InputDevicesScripted.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqInputActions.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "system/SystemWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace
{
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    // Reading looks passwords up in the secret store: never the user's own.
    SetPlatformConfigFolder("/nonexistent/salvorin-fuzz");
    return true;
}

bool IsGameAction(const CSalvorin& game, const CNamedEntry* action)
{
    for (u32 i = 0; i < OrqMenuAction_Count; ++i)
        if (action == game.GetMenuAction(i))
            return true;
    for (u32 p = 0; p < OrqLocalPlayerCount; ++p)
        for (u32 k = 0; k < OrqRaceAction_Count; ++k)
            if (action == game.GetRaceAction(p, k))
                return true;
    return false;
}

// The bindings through the game's input: texts of the 66 race actions and
// the race map, whose every binding must be a game action on an input its
// device has.
void CheckInput(CSalvorin& game, COrqConfig& config)
{
    game.SetupBindingsConfig(config.GetBindings());
    CFastString text;
    for (u32 p = 0; p < OrqLocalPlayerCount; ++p)
        for (u32 k = 0; k < OrqRaceAction_Count; ++k)
            game.FormatBindingText(text, p, k);
    CInputPort* port = game.GetInputPort();
    if (port == nullptr)
        std::abort();
    game.BuildRaceInputMap();
    const CInputMap* map = game.GetRaceInputMap();
    if (map == nullptr || map->GetRangeCount() != port->GetDeviceCount())
        std::abort();
    for (u32 d = 0; d < map->GetRangeCount(); ++d)
    {
        const CInputMap::SRange& range = map->GetRange(d);
        for (u32 i = range.m_First; i < range.m_First + range.m_Count; ++i)
        {
            const CInputMap::SBinding& binding = map->GetBinding(i);
            if (!IsGameAction(game, binding.m_Action) ||
                binding.m_Input >= port->GetDevice(d)->GetInputCount())
                std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size < 1 || size > 0x100000)
        return 0;

    // The game's input port over a scripted keyboard, mouse and pad.
    CPlatformInputScript script;
    script.AddController(
        "0a0b0c0d-0001-0002-0304-050607080910", "11223344-5566-7788-99aa-bbccddeeff00", "Pad",
        {{EPlatformInputObjectType::XAxis, 0, "X Axis"}, {EPlatformInputObjectType::Button, 0, "B"}});
    CPlatformInputScript::CInstallScope install(script);
    CMwNodRef<CMwEngineTable> engines = new CMwEngineTable;
    engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
    CMwNodRef<CSystemWindow> window = new CSystemWindow;

    CMwNodRef<CSalvorin> game = new CSalvorin;
    game->Init(window.Get(), nullptr);
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game->SetRaceDesc(config->GetSoloRaceDesc());
    game->SetConfig(config.Get());

    FuzzArchiveRead(*config, data + 1, size - 1, (data[0] & 1) != 0);

    const CSalvorin& g = *game;
    const bool inRange = g.m_MenuConcurrents <= 6 && config->GetSoloRaceDesc()->GetLevel() <= 3 &&
                         g.m_UIIsafBehavior <= 1 && g.m_UIChatAutoHide <= 4 &&
                         g.m_MenuOptionsResolution <= 4 && g.m_MenuOptionsColorDepth <= 1 &&
                         g.m_MenuOptionsTexturesQuality <= 2 && g.m_MenuOptionsShaderQuality <= 2 &&
                         g.m_MenuOptionsAntialiasing <= 1 && g.m_MenuOptionsSeaQuality <= 4 &&
                         g.m_MenuOptionsShowCharacters <= 2 && g.m_MenuOptionsBoatQuality <= 2;
    const std::optional<s32>& volume = config->GetLegacySoundVolume();
    const bool volumeInRange =
        !volume || (*volume >= CAudioPort::MinVolume && *volume <= CAudioPort::MaxVolume);
    if (!inRange || !volumeInRange)
        std::abort();
    CheckInput(*game, *config);

    game = nullptr;
    config = nullptr;
    engines->ShutdownAll();
    return 0;
}
