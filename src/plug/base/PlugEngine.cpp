/*
 * Serves the resource class ids and runs per-frame callbacks for nods. FindFactory searches a
 * table sorted by class id, and CreateNodByClassId builds a nod from the entry it finds.
 * AddFrameCallback installs one fast-call command the first time it is called, and every frame
 * that command runs RunFrameCallbacks over the registered list. RemoveFrameCallback uninstalls the
 * command when the list empties, and the next add installs a new one. Shutdown releases the grass
 * fade shaders before the base engine shuts down.
 */
#include "plug/base/PlugEngine.h"

#include "anim/MotionPlayer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/base/Plug.h"
#include "plug/func/MotionSkel.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/generator/PlugBuildingPattern.h"
#include "plug/image/PlugFileBmp.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileGen.h"
#include "plug/image/PlugFileJpg.h"
#include "plug/image/PlugFileTga.h"
#include "plug/solid/PlugParticles.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceParticles.h"
#include "plug/solid/PlugTreeGenClouds.h"
#include "plug/text/PlugFileText.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeBuilding.h"
#include "plug/tree/PlugTreeGrass.h"
#include "plug/tree/PlugTreeLight.h"
#include "plug/tree/PlugTreeVisualMip.h"
#include "plug/visual/PlugTreeAxisGizmo.h"
#include "plug/visual/PlugVisualArrows.h"
#include "plug/visual/PlugVisualBox.h"

#include <algorithm>
#include <iterator>

// An entry whose id and name come from the class itself and whose constructor is null, so the
// class record's own factory builds it.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

namespace
{
// The older tree id makes an ordinary tree, which reports the tree's own id.
CMwNod* NewTreeOfTreeRecord()
{
    // Registered under CPlugTree::OldClassId, so nods read under the older id are built as plain
    // CPlugTree objects.
    return new CPlugTree;
}

// The 86 class ids served, sorted by id. Null constructor: the class record's
// factory; a class that is not linked in gives null.
constexpr CPlugEngine::SFactoryEntry s_FactoryTable[] = {
    {0x09003000, "CPlugCrystal", nullptr},
    MW_SERVED(CPlugSolid),
    {CPlugTreeAxisGizmo::ResourceClassId, "CPlugTreeAxisGizmo", &MwNewNod<CPlugTreeAxisGizmo>},
    {CPlugVisualBox::ResourceClassId, "CPlugVisualBox", &MwNewNod<CPlugVisualBox>},
    {0x09009000, "CPlugVisualIndexedLines", nullptr},
    {CPlugVisualAxisArrows::ResourceClassId, "CPlugVisualAxisArrows", &MwNewNod<CPlugVisualAxisArrows>},
    {0x0900B000, "CPlugVisualSphere", nullptr},
    {0x0900D000, "CPlugSurfaceCrystal", nullptr},
    {0x0900E000, "CPlugVisualIndexedTriangles2D", nullptr},
    {0x0900F000, "CPlugSurfaceGeom", nullptr},
    {0x09010000, "CPlugVisualSprite", nullptr},
    {0x09011000, "CPlugBitmap", nullptr},
    {0x09012000, "CPlugBitmapApply", nullptr},
    {0x09013000, "CPlugVisualLines", nullptr},
    {0x09014000, "CPlugVisualLines2D", nullptr},
    MW_SERVED(CPlugTreeVisualMip),
    {0x09016000, "CPlugVisualStrip", nullptr},
    {0x09017000, "CPlugVisualVertexs", nullptr},
    {0x09018000, "CPlugVisualBoxQuads", nullptr},
    {0x09019000, "CPlugTreeCrystal", nullptr},
    {0x0901A000, "CPlugSound", nullptr},
    {0x0901B000, "CPlugSoundMood", nullptr},
    {0x0901C000, "CPlugMusic", nullptr},
    {0x0901D000, "CPlugInteractiveMusic", nullptr},
    {0x0901E000, "CPlugVisualIndexedTriangles", nullptr},
    MW_SERVED(CPlugFileBmp),
    MW_SERVED(CPlugFileJpg),
    MW_SERVED(CPlugFileTga),
    MW_SERVED(CPlugFileDds),
    {0x09026000, "CPlugShaderApply", nullptr},
    {0x09027000, "CPlugVisualQuads", nullptr},
    {0x09028000, "CPlugVisualTriangles", nullptr},
    {0x09029000, "CPlugVisualHeightField", nullptr},
    {0x0902A000, "CPlugVisualIndexedStrip", nullptr},
    MW_SERVED(CPlug),
    {0x0902D000, "CPlugFileSegment", nullptr},
    MW_SERVED(CPlugFileGen),
    {0x09031000, "CPlugFileWav", nullptr},
    {0x09032000, "CPlugFileAvi", nullptr},
    {0x09034000, "CPlugFileMusic", nullptr},
    {0x09035000, "CPlugFileMidi", nullptr},
    {0x09036000, "CPlugFileMp3", nullptr},
    {0x09038000, "CPlugFileStyle", nullptr},
    {0x09039000, "CPlugFileChordMap", nullptr},
    {0x0903A000, "CPlugFileTemplate", nullptr},
    {0x0903B000, "CPlugVisualGrid", nullptr},
    {0x0903C000, "CPlugVisualPath", nullptr},
    MW_SERVED(CPlugTreeGrass),
    {0x0903E000, "CPlugBlendShapes", nullptr},
    MW_SERVED(CPlugFileText),
    {0x09042000, "CPlugFileVsh", nullptr},
    MW_SERVED(CPlugSurfaceParticles),
    {0x09045000, "CPlugFilePsh", nullptr},
    {0x09046000, "CPlugShaderOld", nullptr},
    {0x09047000, "CPlugBitmapAddress", nullptr},
    MW_SERVED(CPlugParticles),
    MW_SERVED(CPlugTreeGenClouds),
    {0x0904B000, "CPlugVisualQuads2D", nullptr},
    {0x0904C000, "CPlugVisualTextQuaded", nullptr},
    {0x0904E000, "CPlugFontBitmap", nullptr},
    MW_SERVED(CPlugTree),
    {CPlugTree::OldClassId, "CPlugTree", &NewTreeOfTreeRecord},
    MW_SERVED(CPlugRessourceStrings),
    MW_SERVED(CPlugBuildingPattern),
    MW_SERVED(CPlugBuildingKit),
    {0x09055000, "CPlugMusicScheme", nullptr},
    {0x09056000, "CPlugFileAudioScript", nullptr},
    {0x09058000, "CPlugAudioFxChorus", nullptr},
    {0x09059000, "CPlugAudioFxCompressor", nullptr},
    {0x0905A000, "CPlugAudioFxDistortion", nullptr},
    {0x0905B000, "CPlugAudioFxEcho", nullptr},
    {0x0905C000, "CPlugAudioFxFlanger", nullptr},
    {0x0905D000, "CPlugAudioFxGargle", nullptr},
    {0x0905E000, "CPlugAudioFxParamEq", nullptr},
    {0x0905F000, "CPlugAudioFxReverb", nullptr},
    {0x09060000, "CPlugAudioFxWavesReverb", nullptr},
    MW_SERVED(CPlugTreeBuilding),
    MW_SERVED(CPlugTreeLight),
    {0x09063000, "CPlugShaderMaterial", nullptr},
    {0x09064000, "CPlugShaderParkSI", nullptr},
    {0x09065000, "CPlugShaderBuild", nullptr},
    {0x09066000, "CPlugShaderParkEnv", nullptr},
    {0x09067000, "CPlugShaderPass", nullptr},
    {0x09068000, "CPlugShaderSprite", nullptr},
    {0x09069000, "CPlugShaderSpritePath", nullptr},
    {0x0906B000, "CPlugTreeFrustrum", nullptr},
};

static_assert(std::size(s_FactoryTable) == 86, "the resource engine serves 86 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");

#undef MW_SERVED
} // namespace

CPlugEngine::CPlugEngine() : m_NextCallbackKey(0) {}

CPlugEngine::~CPlugEngine()
{
    // Uninstalls a command left installed while callbacks were still registered.
    ReleaseFrameCommand();
}

void CPlugEngine::Shutdown()
{
    // Released while the class registry still stands.
    CPlugTreeGrass::ReleaseFadeShaders();
    // The base shutdown runs last, after the fade shaders are released, as the comment above
    // requires.
    CMwEngine::Shutdown();
}

u32 CPlugEngine::GetInstanceListCount() const
{
    return 1;
}

u32 CPlugEngine::Init()
{
    // The motion players wrap skeleton keys into skeleton tracks, which live here.
    CMotionPlayer::SetSkelTrackMaker(&CMotionSkel::MakeForKeys);
    // Set on every Init, so motion players made after it can build skeleton tracks.
    return 0;
}

const CPlugEngine::SFactoryEntry* CPlugEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CPlugEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const CPlugEngine::SFactoryEntry* CPlugEngine::FindFactory(u32 classId)
{
    // Relies on the sorted table that the static_assert above checks.
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

CMwNod* CPlugEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    // out receives the same pointer that is returned, null included when the id is not served.
    if (out)
        *out = nod;
    return nod;
}

u32 CPlugEngine::AddFrameCallback(CMwNod* nod, PlugFrameMethod method)
{
    if (!m_FrameCommand)
    {
        // Made on the first callback only, so no frame command runs while nothing is registered.
        m_FrameCommand = new CMwCmdFastCall(this, &CPlugEngine::RunFrameCallbacks);
        m_FrameCommand->SetScheme(FrameScheme);
        m_FrameCommand->Install();
    }
    m_FrameCallbacks.Add(CPlugFrameCallback{nod, method, m_NextCallbackKey});
    // Keys count up from 0 and wrap after 2^32 adds. A removal must pass both the nod and the key
    // it was given.
    return m_NextCallbackKey++;
}

u32 CPlugEngine::RemoveFrameCallback(CMwNod* nod, u32 key)
{
    const u32 count = m_FrameCallbacks.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_FrameCallbacks[i].m_Key != key || m_FrameCallbacks[i].m_Nod != nod)
            continue;
        if (i + 1 < count)
            m_FrameCallbacks[i] = m_FrameCallbacks[count - 1];
        m_FrameCallbacks.RemoveLast();
        if (m_FrameCallbacks.GetCount() == 0)
            ReleaseFrameCommand();
        // Answers 1 when an entry with both the nod and the key was removed, and 0 when none
        // matched.
        return 1;
    }
    return 0;
}

void CPlugEngine::ReleaseFrameCommand()
{
    if (!m_FrameCommand)
        return;
    // The scheduler's buffer keeps its own reference until its next run.
    m_FrameCommand->Uninstall();
    // Clearing the pointer is what lets the next AddFrameCallback install a new command.
    m_FrameCommand = nullptr;
}

// A callback may add or remove entries: the run goes over the entries present
// at its start, each called only while it is still in the list (found again
// by its key, as removal moves entries).
void CPlugEngine::RunFrameCallbacks()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command buffer core, callbacks receive time 0.
    const u32 time = core ? *core->GetClock().GetTime() : 0;
    // A copy of the list, so entries added during the run wait for the next frame.
    const CFastBuffer<CPlugFrameCallback> snapshot = m_FrameCallbacks;
    for (const CPlugFrameCallback& planned : snapshot)
    {
        const CPlugFrameCallback* live =
            std::find_if(m_FrameCallbacks.begin(), m_FrameCallbacks.end(),
                         [&](const CPlugFrameCallback& c) { return c.m_Key == planned.m_Key; });
        if (live == m_FrameCallbacks.end())
            continue;
        // Copied before the call, because the callback may add or remove entries and move or
        // reallocate the one pointed to.
        const CPlugFrameCallback call = *live;
        (call.m_Nod->*call.m_Method)(time);
    }
}
