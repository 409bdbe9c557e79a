#include "regatta/OrqEngine.h"

#include "regatta/ControlLayer3DList.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqIAMR.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuFlagList.h"
#include "regatta/OrqMenuKeyBinding.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/OrqMenuShow.h"
#include "regatta/OrqMenuSinglePlayerInfos.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIBase.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/Salvorin.h"

#include <iterator>

// A row of a class linked here: made by its class record's factory.
#define ORQ_SERVED(Class)               \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

namespace
{
// The rules engine's plain constructor leaves every parameter at 0: the
// referee's creation, or the archive chunk, gives them their values.
CMwNod* NewBareRuleEngine()
{
    return new COrqISAFRuleEngine;
}

// The button has no class record of its own (it answers the UI base's id):
// it is made here for an id of its own.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    ORQ_SERVED(CSalvorin),
    ORQ_SERVED(COrqRegatta),
    ORQ_SERVED(COrqPlayer),
    ORQ_SERVED(COrqControlPlayer),
    ORQ_SERVED(COrqCourseComponent),
    ORQ_SERVED(COrqUIBase),
    {COrqUIButton::EngineClassId, "COrqUIButton", &MwNewNod<COrqUIButton>},
    ORQ_SERVED(COrqMenuList3d),
    ORQ_SERVED(COrqUIEdit),
    ORQ_SERVED(CControlLayer3DList),
    ORQ_SERVED(COrqIAFR),
    ORQ_SERVED(COrqIAMR),
    {COrqISAFRuleEngine::ClassId, "COrqISAFRuleEngine", &NewBareRuleEngine},
    ORQ_SERVED(COrqMenuPlayerList),
    ORQ_SERVED(COrqMenuServerList),
    ORQ_SERVED(COrqMenuChat),
    ORQ_SERVED(COrqMenuEnum),
    ORQ_SERVED(COrqPlayerInfo),
    ORQ_SERVED(COrqMenuPlayerInfos),
    ORQ_SERVED(COrqMenuSinglePlayerInfos),
    ORQ_SERVED(COrqMenuFlagList),
    ORQ_SERVED(COrqMenuShow),
    ORQ_SERVED(COrqMenuKeyBinding),
};
static_assert(std::size(s_FactoryTable) == COrqEngine::FactoryCount, "the game's engine serves 23 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable), "the table is searched by halves: keep it sorted");

#undef ORQ_SERVED
} // namespace

COrqEngine::COrqEngine() = default;

COrqEngine::~COrqEngine() = default;

u32 COrqEngine::GetInstanceListCount() const
{
    return 0;
}

CMwNod* COrqEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(MwFindFactoryEntry(s_FactoryTable, FactoryCount, classId));
    if (out)
        *out = nod;
    return nod;
}

const SMwFactoryEntry* COrqEngine::GetFactoryTable()
{
    return s_FactoryTable;
}
