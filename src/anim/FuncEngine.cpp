/*
 * Serves creation by class id for engine 0x05 from one constant table of rows {id, name,
 * constructor}. FindFactory looks an id up in the table, and CreateNodByClassId builds a node from
 * the row it finds. Two compile-time checks pin the table's size and its order by id, which the
 * lookup by halves depends on.
 */
#include "anim/FuncEngine.h"

#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncKeys.h"
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysNatural.h"
#include "anim/FuncKeysPath.h"
#include "anim/FuncKeysReal.h"
#include "anim/FuncKeysReals.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncKeysTrans.h"
#include "anim/FuncKeysTransQuat.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/FuncSin.h"
#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "foundation/nod/MwClassInfo.h"

#include <iterator>

// A row with the class's own id and name and a null constructor.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

namespace
{
// The 32 class ids served, sorted by id. Null constructor: the class record's
// factory; a class that is not linked in gives null.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    {CFuncKeys::ClassId, "CFuncKeys", &MwNewNod<CFuncKeys>},
    MW_SERVED(CFuncKeysTrans),
    MW_SERVED(CFuncKeysTransQuat),
    MW_SERVED(CFuncSkel),
    MW_SERVED(CFuncKeysSkel),
    MW_SERVED(CFuncSkelValues),
    MW_SERVED(CFuncKeysCmd),
    MW_SERVED(CFuncKeysPath),
    {0x0500C000, "CFuncLightIntensity", nullptr},
    MW_SERVED(CFuncSin),
    {0x05012000, "CFuncKeysVisual", nullptr},
    {0x05013000, "CFuncKeysSound", nullptr},
    {0x05014000, "CFuncShaders", nullptr},
    {0x05015000, "CFuncShaderLayerUV", nullptr},
    {0x05016000, "CFuncShaderFxFactor", nullptr},
    {0x05017000, "CFuncColor", nullptr},
    {0x05019000, "CFuncLightColor", nullptr},
    MW_SERVED(CFuncKeysReal),
    {0x0501D000, "CFuncVisualShiver", nullptr},
    {0x0501E000, "CFuncTreeRotate", nullptr},
    {0x0501F000, "CFuncTreeBend", nullptr},
    {0x05020000, "CFuncPathMesh", nullptr},
    {0x05021000, "CFuncPathMeshLocation", nullptr},
    MW_SERVED(CFuncKeysReals),
    {0x0502B000, "CFuncVisualBlendShapeSequence", nullptr},
    MW_SERVED(CFuncManagerCharacter),
    MW_SERVED(CFuncManagerCharacterAdv),
    MW_SERVED(CFuncGroup),
    MW_SERVED(CFuncGroupElem),
    MW_SERVED(CFuncKeysNatural),
    {0x05031000, "CFuncTreeSubVisualSequence", nullptr},
    {0x05032000, "CFuncTreeElevator", nullptr},
};

// Adding or removing a row means changing this count as well.
static_assert(std::size(s_FactoryTable) == 32, "the function engine serves 32 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CFuncEngine::CFuncEngine() = default;

CFuncEngine::~CFuncEngine() = default;

u32 CFuncEngine::GetInstanceListCount() const
{
    // The engine keeps no instance lists.
    return 0;
}

const SMwFactoryEntry* CFuncEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CFuncEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const SMwFactoryEntry* CFuncEngine::FindFactory(u32 classId)
{
    // The lookup splits the table in halves, which is why the sort order is checked at compile
    // time.
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

CMwNod* CFuncEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // Whatever this gives, null included, is also written to out when out is given.
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}
