/*
 * Holds the table of class ids the motion engine serves and the lookups over it. FindFactory
 * searches the table by halves. CreateNodByClassId builds a node from the row it finds, returns
 * it, and also writes it to out when out is given.
 */
#include "anim/MotionEngine.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionFunc.h"
#include "anim/MotionLight.h"
#include "anim/MotionPath.h"
#include "anim/MotionPlayCmd.h"
#include "anim/MotionPlaySound.h"
#include "anim/MotionPlaySoundMobil.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "anim/MotionTrackMobilMove.h"
#include "anim/MotionTrackMobilRotate.h"
#include "anim/Motions.h"
#include "foundation/nod/MwClassInfo.h"

#include <iterator>

// One table row: the class's id, its name as text, and a null constructor.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

namespace
{
// The 25 class ids served, sorted by id. Null constructor: the class record's
// factory; a class that is not linked in gives null.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    MW_SERVED(CMotionFunc),
    MW_SERVED(CMotions),
    MW_SERVED(CMotionCmdBase),
    {CMotionCmdBase::OlderClassId, "CMotionCmdBase", &MwNewNod<CMotionCmdBase>},
    {0x0802B000, "CMotionShader", nullptr},
    MW_SERVED(CMotionPlaySound),
    MW_SERVED(CMotionPlaySoundMobil),
    MW_SERVED(CMotionPath),
    MW_SERVED(CMotionPlayCmd),
    MW_SERVED(CMotionTrack),
    MW_SERVED(CMotionPlayer),
    MW_SERVED(CMotionTrackMobilRotate),
    {0x08036000, "CMotionSkelSimple", nullptr},
    {0x08037000, "CMotionSkel", nullptr},
    MW_SERVED(CMotionLight),
    MW_SERVED(CMotionTrackMobilMove),
    {0x08040000, "CMotionTrackVisual", nullptr},
    {0x08041000, "CMotionTrackMobilPitchin", nullptr},
    {0x08042000, "CMotionTrackTree", nullptr},
    {0x08044000, "CMotionTeamManager", nullptr},
    {0x08046000, "CMotionManagerCharacter", nullptr},
    {0x08047000, "CMotionManagerCharacterAdv", nullptr},
    {0x08048000, "CMotionGroupPlayers", nullptr},
    {0x08049000, "CMotionBone", nullptr},
    {0x0804A000, "CMotionTrackMobilScale", nullptr},
};

// Adding or removing a row means updating this count, and the table must stay in id order for the
// search by halves.
static_assert(std::size(s_FactoryTable) == 25, "the motion engine serves 25 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CMotionEngine::CMotionEngine() = default;

CMotionEngine::~CMotionEngine() = default;

u32 CMotionEngine::GetInstanceListCount() const
{
    // A fixed count of three instance lists.
    return 3;
}

const SMwFactoryEntry* CMotionEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CMotionEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const SMwFactoryEntry* CMotionEngine::FindFactory(u32 classId)
{
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

CMwNod* CMotionEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // The node may be null, and out receives it either way.
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}
