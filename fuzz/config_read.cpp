// Fuzz target: the game's configuration read through the chunk loop from
// outside bytes, into the participant sets and settings of a game object.
// The first byte chooses the form (bit 0: text); the rest is the stream.
// Every read failure must be a CClassicBufferException, and every enumerated
// setting read must stay within its list.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool SetUpOnce()
{
    CMwClassInfo::InitAll();
    // Reading looks passwords up in the secret store: never the user's own.
    SetPlatformConfigFolder("/nonexistent/salvorin-fuzz");
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = SetUpOnce();
    (void)s_Ready;
    if (size < 1 || size > 0x100000)
        return 0;

    CMwNodRef<CSalvorin> game = new CSalvorin;
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game->SetRaceDesc(config->GetSoloRaceDesc());

    CClassicBufferMemory* stream = new CClassicBufferMemory;
    stream->Write(data + 1, static_cast<u32>(size - 1));
    CClassicArchive archive;
    archive.OpenRead(stream, true);
    archive.SetText((data[0] & 1) != 0);
    try
    {
        config->Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
    }

    const CSalvorin& g = *game;
    const bool inRange = g.m_MenuConcurrents <= 6 && config->GetSoloRaceDesc()->GetLevel() <= 3 &&
                         g.m_UIIsafBehavior <= 1 && g.m_UIChatAutoHide <= 4 &&
                         g.m_MenuOptionsResolution <= 4 && g.m_MenuOptionsColorDepth <= 1 &&
                         g.m_MenuOptionsTexturesQuality <= 2 && g.m_MenuOptionsShaderQuality <= 2 &&
                         g.m_MenuOptionsAntialiasing <= 1 && g.m_MenuOptionsSeaQuality <= 4 &&
                         g.m_MenuOptionsShowCharacters <= 2 && g.m_MenuOptionsBoatQuality <= 2;
    if (!inRange)
        std::abort();
    return 0;
}
