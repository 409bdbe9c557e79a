// CMwFoundationEngine: the engine of byte 0x01 and its create-by-class-id.
#include "foundation/engine/MwFoundationEngine.h"

#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwClassInfoViewer.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodNaturals.h"
#include "foundation/nod/MwNodReal.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamAction.h"
#include "foundation/param/MwParamBool.h"
#include "foundation/param/MwParamClass.h"
#include "foundation/param/MwParamColor.h"
#include "foundation/param/MwParamEnum.h"
#include "foundation/param/MwParamInteger.h"
#include "foundation/param/MwParamIntegerRange.h"
#include "foundation/param/MwParamIso3.h"
#include "foundation/param/MwParamIso4.h"
#include "foundation/param/MwParamNatural.h"
#include "foundation/param/MwParamNaturalRange.h"
#include "foundation/param/MwParamPointer.h"
#include "foundation/param/MwParamProc.h"
#include "foundation/param/MwParamReal.h"
#include "foundation/param/MwParamRealRange.h"
#include "foundation/param/MwParamString.h"
#include "foundation/param/MwParamStruct.h"
#include "foundation/param/MwParamVec2.h"
#include "foundation/param/MwParamVec3.h"
#include "foundation/time/MwProfiler.h"

#include <algorithm>

// An entry made by the class record's factory / by the class's own constructor.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }
// A script class (declared in the script layer above): its record's factory.
#define MW_SERVED_SCRIPT(Class)                 \
    {                                           \
        MwScriptClassId::Class, #Class, nullptr \
    }
// An entry whose constructor is the template MwNewNod<Class>. MwNewNodFromFactoryEntry calls it
// directly and never consults the class registry, which suits the classes that have no class
// record.
#define MW_SERVED_NEW(Class)                     \
    {                                            \
        Class::ClassId, #Class, &MwNewNod<Class> \
    }

namespace
{
// The 150 class ids served, sorted by id. Null constructor: the class record's
// factory (which only allocates and constructs). The unregistered classes
// carry their own constructor.
constexpr CMwFoundationEngine::SFactoryEntry s_FactoryTable[] = {
    MW_SERVED_SCRIPT(CMwCmdExpStringConcat),
    MW_SERVED(CMwNod),
    MW_SERVED_NEW(CMwMemberPath),
    MW_SERVED(CMwEngine),
    MW_SERVED_NEW(CMwEngineTable),
    MW_SERVED(CMwCmd),
    MW_SERVED(CMwParam),
    MW_SERVED(CMwParamClass),
    MW_SERVED(CMwParamStruct),
    MW_SERVED(CMwParamAction),
    MW_SERVED(CMwParamBool),
    MW_SERVED(CMwParamEnum),
    MW_SERVED(CMwParamInteger),
    MW_SERVED(CMwParamIntegerRange),
    MW_SERVED(CMwParamNatural),
    MW_SERVED(CMwParamNaturalRange),
    MW_SERVED(CMwParamPointer),
    MW_SERVED(CMwParamReal),
    MW_SERVED(CMwParamRealRange),
    MW_SERVED(CMwParamString),
    MW_SERVED(CMwParamVec3),
    MW_SERVED(CMwParamIso3),
    MW_SERVED(CMwParamColor),
    MW_SERVED(CMwParamVec2),
    MW_SERVED(CMwParamIso4),
    MW_SERVED(CMwExample),
    MW_SERVED(CMwCmdBuffer),
    MW_SERVED(CMwNodReal),
    MW_SERVED(CMwNodReals),
    MW_SERVED(CMwNodNaturals),
    MW_SERVED_NEW(CMwProfiler),
    MW_SERVED(CMwClassInfoViewer),
    MW_SERVED(CMwParamProc),
    MW_SERVED(CMwRefBuffer),
    MW_SERVED_SCRIPT(CMwCmdBlock),
    MW_SERVED_SCRIPT(CMwCmdAffectIdent),
    MW_SERVED_SCRIPT(CMwCmdAffectParam),
    MW_SERVED_SCRIPT(CMwCmdCall),
    MW_SERVED_SCRIPT(CMwCmdFor),
    MW_SERVED_SCRIPT(CMwCmdIf),
    MW_SERVED_SCRIPT(CMwCmdWhile),
    MW_SERVED_SCRIPT(CMwCmdExpAdd),
    MW_SERVED_SCRIPT(CMwCmdExpAnd),
    MW_SERVED_SCRIPT(CMwCmdExpBool),
    MW_SERVED_SCRIPT(CMwCmdExpBoolIdent),
    MW_SERVED_SCRIPT(CMwCmdExpBoolParam),
    MW_SERVED_SCRIPT(CMwCmdExpDiff),
    MW_SERVED_SCRIPT(CMwCmdExpDiv),
    MW_SERVED_SCRIPT(CMwCmdExpEgal),
    MW_SERVED_SCRIPT(CMwCmdExpInf),
    MW_SERVED_SCRIPT(CMwCmdExpInfEgal),
    MW_SERVED_SCRIPT(CMwCmdExpMult),
    MW_SERVED_SCRIPT(CMwCmdExpNeg),
    MW_SERVED_SCRIPT(CMwCmdExpNot),
    MW_SERVED_SCRIPT(CMwCmdExpNum),
    MW_SERVED_SCRIPT(CMwCmdExpNumIdent),
    MW_SERVED_SCRIPT(CMwCmdExpNumParam),
    MW_SERVED_SCRIPT(CMwCmdExpOr),
    MW_SERVED_SCRIPT(CMwCmdExpPower),
    MW_SERVED_SCRIPT(CMwCmdExpSub),
    MW_SERVED_SCRIPT(CMwCmdExpSup),
    MW_SERVED_SCRIPT(CMwCmdExpSupEgal),
    MW_SERVED_SCRIPT(CMwCmdExpString),
    MW_SERVED_SCRIPT(CMwCmdExpStringIdent),
    MW_SERVED_SCRIPT(CMwCmdExpStringParam),
    MW_SERVED_SCRIPT(CMwCmdExpNumBin),
    MW_SERVED_SCRIPT(CMwCmdExpBoolBin),
    MW_SERVED_SCRIPT(CMwCmdExpNumFunction),
    MW_SERVED_SCRIPT(CMwCmdExpClass),
    MW_SERVED_SCRIPT(CMwCmdExpClassIdent),
    MW_SERVED_SCRIPT(CMwCmdExpClassParam),
    MW_SERVED_SCRIPT(CMwCmdExpEnum),
    MW_SERVED_SCRIPT(CMwCmdExpEnumParam),
    MW_SERVED_SCRIPT(CMwCmdSwitch),
    MW_SERVED_SCRIPT(CMwCmdExpVec2),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Ident),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Param),
    MW_SERVED_SCRIPT(CMwCmdExpVec3),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Ident),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Param),
    MW_SERVED_SCRIPT(CMwCmdExpIso4),
    MW_SERVED_SCRIPT(CMwCmdExpIso4Ident),
    MW_SERVED_SCRIPT(CMwCmdExpIso4Param),
    MW_SERVED_SCRIPT(CMwCmdBlockCast),
    MW_SERVED_SCRIPT(CMwCmdSwitchType),
    MW_SERVED_SCRIPT(CMwCmdBlockMain),
    MW_SERVED_SCRIPT(CMwCmdScriptVar),
    MW_SERVED_SCRIPT(CMwCmdScriptVarBool),
    MW_SERVED_SCRIPT(CMwCmdScriptVarClass),
    MW_SERVED_SCRIPT(CMwCmdScriptVarFloat),
    MW_SERVED_SCRIPT(CMwCmdScriptVarInt),
    MW_SERVED_SCRIPT(CMwCmdScriptVarIso4),
    MW_SERVED_SCRIPT(CMwCmdScriptVarString),
    MW_SERVED_SCRIPT(CMwCmdScriptVarVec2),
    MW_SERVED_SCRIPT(CMwCmdScriptVarVec3),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentBool),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentClass),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentIso4),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentNum),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentString),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentVec2),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentVec3),
    MW_SERVED_SCRIPT(CMwCmdAffectParamBool),
    MW_SERVED_SCRIPT(CMwCmdAffectParamClass),
    MW_SERVED_SCRIPT(CMwCmdAffectParamEnum),
    MW_SERVED_SCRIPT(CMwCmdAffectParamIso4),
    MW_SERVED_SCRIPT(CMwCmdAffectParamNum),
    MW_SERVED_SCRIPT(CMwCmdAffectParamString),
    MW_SERVED_SCRIPT(CMwCmdAffectParamVec2),
    MW_SERVED_SCRIPT(CMwCmdAffectParamVec3),
    MW_SERVED_SCRIPT(CBlockVariable),
    MW_SERVED_SCRIPT(CMwCmdSleep),
    MW_SERVED_SCRIPT(CMwCmdWait),
    MW_SERVED_SCRIPT(CMwCmdLog),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Add),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Sub),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Neg),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Mult),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Add),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Sub),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Neg),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Mult),
    MW_SERVED_SCRIPT(CMwCmdExpVec3MultIso),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Product),
    MW_SERVED_SCRIPT(CMwCmdExpIso4Mult),
    MW_SERVED_SCRIPT(CMwCmdExpIso4Inverse),
    MW_SERVED_SCRIPT(CMwCmdExpNumDotProduct2),
    MW_SERVED_SCRIPT(CMwCmdExpNumDotProduct3),
    MW_SERVED_SCRIPT(CMwCmdReturn),
    MW_SERVED_SCRIPT(CMwCmdBreak),
    MW_SERVED_SCRIPT(CMwCmdContinue),
    MW_SERVED_SCRIPT(CMwCmdProc),
    MW_SERVED_SCRIPT(CMwCmdBlockProcedure),
    MW_SERVED_SCRIPT(CMwCmdBlockFunction),
    MW_SERVED_SCRIPT(CMwCmdExpBoolFunction),
    MW_SERVED_SCRIPT(CMwCmdExpClassFunction),
    MW_SERVED_SCRIPT(CMwCmdExpIso4Function),
    MW_SERVED_SCRIPT(CMwCmdExpStringFunction),
    MW_SERVED_SCRIPT(CMwCmdExpVec2Function),
    MW_SERVED_SCRIPT(CMwCmdExpVec3Function),
    MW_SERVED_SCRIPT(CMwCmdArrayAdd),
    MW_SERVED_SCRIPT(CMwCmdArrayRemove),
    MW_SERVED_SCRIPT(CMwCmdExpClassThis),
    MW_SERVED_SCRIPT(CMwCmdExpStringTrunc),
    MW_SERVED_SCRIPT(CMwCmdExpEnumIdent),
    MW_SERVED_SCRIPT(CMwCmdAffectIdentEnum),
    MW_SERVED_SCRIPT(CMwCmdScriptVarEnum),
    MW_SERVED_SCRIPT(CMwCmdExpStringUpDownCase),
    MW_SERVED_SCRIPT(CMwCmdExpNumCastedEnum),
    MW_SERVED_SCRIPT(CMwCmdExpEnumCastedNum),
};

// Adding or removing an entry means updating this count and the count stated in the header
// together, or the build stops here.
static_assert(std::size(s_FactoryTable) == 150, "the foundation engine serves 150 class ids");
// The check is constexpr and runs at compile time. Entries go by numeric class id, not by name:
// the script id of CMwCmdExpStringConcat sorts below CMwNod::ClassId, so it comes first. A
// misplaced entry would make the halving search miss that id without any message.
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

// Nothing of its own to set up; the base constructor starts with no lists and engine id 0.
CMwFoundationEngine::CMwFoundationEngine() = default;

// The base destructor still releases the instance list when Shutdown was never called.
CMwFoundationEngine::~CMwFoundationEngine() = default;

u32 CMwFoundationEngine::GetInstanceListCount() const
{
    // AllocInstanceLists therefore creates exactly one list, so 0 is the only listIndex that
    // AddInstance and RemoveInstance accept on this engine.
    return 1;
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::GetFactoryTable()
{
    // The table is a static constexpr array, so the pointer stays valid for the whole program.
    // Pair it with GetFactoryCount, which gives 150.
    return s_FactoryTable;
}

u32 CMwFoundationEngine::GetFactoryCount()
{
    // Fixed at compile time and checked by the static_assert above, so the cast to u32 cannot
    // truncate.
    return static_cast<u32>(std::size(s_FactoryTable));
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::FindFactory(u32 classId)
{
    // A binary search over the sorted table. An id served by another engine, or one with no entry,
    // returns null, and nothing is logged.
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

// A new node of a served class id (reference count 0) in out and as result;
// null in both for any other id, for a class not linked in, and when the
// allocation fails. Nothing is logged.
CMwNod* CMwFoundationEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    // Two steps: find the entry, then build from it. A null entry gives null. A script class with
    // a null constructor depends on its record in the registry, so while the script layer is not
    // linked in, that lookup fails and the result is null.
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    // The out pointer is optional. When it is given, it is written even with null, so the caller's
    // earlier value is always replaced.
    if (out)
        *out = nod;
    // Returns the same pointer that was stored in out. The new node starts with reference count 0,
    // so the caller must take the first reference.
    return nod;
}
