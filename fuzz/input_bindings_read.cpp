// Fuzz target: input bindings read through the chunk loop from outside bytes,
// then turned into an input map on a port over the scripted input source and
// written to the log. The first byte chooses the form (bit 0: text); the rest
// is the stream. Every read failure must be a CClassicBufferException; the map
// may only hold bindings of registered actions on the port's devices.
#include "FuzzStream.h"
#include "InputEngine/Source/InputPortDx8.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "input/InputBindingsConfig.h"
#include "input/InputMap.h"
#include "input/NamedEntry.h"
#include "platform/InputDevicesScripted.h"
#include "system/SystemWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size < 1 || size > 0x100000)
        return 0;

    CPlatformInputScript script;
    script.AddController(
        "0a0b0c0d-0001-0002-0304-050607080910", "11223344-5566-7788-99aa-bbccddeeff00", "Pad",
        {{EPlatformInputObjectType::XAxis, 0, "X Axis"}, {EPlatformInputObjectType::Button, 0, "B"}});
    CPlatformInputScript::CInstallScope install(script);
    CMwNodRef<CSystemWindow> window = new CSystemWindow;
    CMwNodRef<CInputPortDx8> port = new CInputPortDx8;
    port->Init(window.Get());

    CNamedEntry actions[] = {
        {EInputKind_Axis, "Helm", 0, 0}, {EInputKind_Button, "Jump", 0, 1}, {EInputKind_Pov, "Look", 2, 2}};
    CMwNodRef<CInputBindingsConfig> config = new CInputBindingsConfig;
    config->Reset("Fuzz");
    config->SetPort(port.Get());
    for (CNamedEntry& action : actions)
        config->AddAction(&action);

    FuzzArchiveRead(*config, data + 1, size - 1, (data[0] & 1) != 0);

    CInputMap* map = config->BuildInputMap();
    if (!map || map->GetRangeCount() != port->GetDeviceCount())
        std::abort();
    for (u32 i = 0; i < map->GetBindingCount(); ++i)
    {
        const CNamedEntry* action = map->GetBinding(i).m_Action;
        if (action < actions || action >= actions + 3)
            std::abort();
    }
    config->LogBindings();
    return 0;
}
