/*
 * Implements the audio engine: CreateNodByClassId makes nodes from a sorted table of six audio
 * class ids, and GetAudioPort makes the one port the first time it is asked. The destructor and
 * Shutdown both shut the port down before dropping the engine's reference to it. Shutdown then
 * runs the base engine shutdown.
 */
#include "audio/AudioEngine.h"

#include "audio/AudioMusicInteractive.h"
#include "audio/AudioMusicMidi.h"
#include "audio/AudioMusicMp3.h"
#include "audio/AudioPort.h"
#include "audio/AudioPortDx8.h"
#include "audio/AudioSoundMood.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"

#include <iterator>

namespace
{
// The six class ids served, sorted by id. Null constructor: the class
// record's factory; a class that is not linked in gives none.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    {CAudioPort::ClassId, "CAudioPort", nullptr},
    {CAudioSoundMood::ClassId, "CAudioSoundMood", nullptr},
    {CAudioPortDx8::ClassId, "CAudioPortDx8", nullptr},
    {CAudioMusicMidi::ClassId, "CAudioMusicMidi", nullptr},
    {CAudioMusicInteractive::ClassId, "CAudioMusicInteractive", nullptr},
    {CAudioMusicMp3::ClassId, "CAudioMusicMp3", nullptr},
};
// The build fails if an entry is added out of id order.
static_assert(MwIsFactoryTableSorted(s_FactoryTable), "the table is searched by halves: keep it sorted");
} // namespace

CAudioEngine::CAudioEngine() = default;

CAudioEngine::~CAudioEngine()
{
    // After Shutdown, m_Port is already null, so a later destruction does not shut the port down a
    // second time.
    if (m_Port)
        m_Port->Shutdown();
    m_Port = nullptr;
}

void CAudioEngine::Shutdown()
{
    if (m_Port)
        m_Port->Shutdown();
    m_Port = nullptr;
    CMwEngine::Shutdown();
}

const SMwFactoryEntry* CAudioEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CAudioEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

CMwNod* CAudioEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // When out is given, it receives the same node the call answers, null included.
    CMwNod* nod = MwNewNodFromFactoryEntry(MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId));
    if (out)
        *out = nod;
    return nod;
}

CAudioPort* CAudioEngine::GetAudioPort(CSystemWindow* window)
{
    // The window is used only by the first call; later calls with another window get the first
    // port unchanged.
    if (!m_Port)
    {
        // Storing the new port in m_Port gives the engine the only reference to it.
        m_Port = new CAudioPortDx8;
        m_Port->Init(window);
    }
    return m_Port.Get();
}

CAudioPort* CAudioEngine::GetGlobalPort()
{
    CAudioEngine* engine = MwGetGlobalEngine<CAudioEngine>();
    // With no global audio engine the answer is null; otherwise it is that engine's port, which
    // stays null until something calls GetAudioPort.
    return engine ? engine->GetPort() : nullptr;
}
