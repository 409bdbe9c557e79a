// CMwFoundationEngine: the engine of byte 0x01 and its create-by-class-id.
#include "foundation/engine/MwFoundationEngine.h"

#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/time/MwProfiler.h"

#include <algorithm>

namespace
{
// The 150 class ids served, sorted by id. Null constructor: the class record's
// factory (which only allocates and constructs). The unregistered classes
// carry their own constructor.
constexpr CMwFoundationEngine::SFactoryEntry s_FactoryTable[] = {
    {0x00105100, "CMwCmdExpStringConcat", nullptr},
    {0x01001000, "CMwNod", nullptr},
    {0x01002000, "CMwMemberPath", &MwNewNod<CMwMemberPath>},
    {0x01003000, "CMwEngine", nullptr},
    {0x01004000, "CMwEngineTable", &MwNewNod<CMwEngineTable>},
    {0x01005000, "CMwCmd", nullptr},
    {0x01006000, "CMwParam", nullptr},
    {0x01007000, "CMwParamClass", nullptr},
    {0x01008000, "CMwParamStruct", nullptr},
    {0x01009000, "CMwParamAction", nullptr},
    {0x0100C000, "CMwParamBool", nullptr},
    {0x0100D000, "CMwParamEnum", nullptr},
    {0x0100E000, "CMwParamInteger", nullptr},
    {0x0100F000, "CMwParamIntegerRange", nullptr},
    {0x01010000, "CMwParamNatural", nullptr},
    {0x01011000, "CMwParamNaturalRange", nullptr},
    {0x01012000, "CMwParamPointer", nullptr},
    {0x01013000, "CMwParamReal", nullptr},
    {0x01014000, "CMwParamRealRange", nullptr},
    {0x01015000, "CMwParamString", nullptr},
    {0x01016000, "CMwParamVec3", nullptr},
    {0x01017000, "CMwParamIso3", nullptr},
    {0x01018000, "CMwParamColor", nullptr},
    {0x01019000, "CMwParamVec2", nullptr},
    {0x0101A000, "CMwParamIso4", nullptr},
    {0x0101B000, "CMwExample", nullptr},
    {0x0101C000, "CMwCmdBuffer", nullptr},
    {0x0101D000, "CMwNodReal", nullptr},
    {0x0101E000, "CMwNodReals", nullptr},
    {0x0101F000, "CMwNodNaturals", nullptr},
    {0x01021000, "CMwProfiler", &MwNewNod<CMwProfiler>},
    {0x01022000, "CMwClassInfoViewer", nullptr},
    {0x01024000, "CMwParamProc", nullptr},
    {0x01026000, "CMwRefBuffer", nullptr},
    {0x01030000, "CMwCmdBlock", nullptr},
    {0x01032000, "CMwCmdAffectIdent", nullptr},
    {0x01033000, "CMwCmdAffectParam", nullptr},
    {0x01034000, "CMwCmdCall", nullptr},
    {0x01035000, "CMwCmdFor", nullptr},
    {0x01036000, "CMwCmdIf", nullptr},
    {0x01037000, "CMwCmdWhile", nullptr},
    {0x01039000, "CMwCmdExpAdd", nullptr},
    {0x0103A000, "CMwCmdExpAnd", nullptr},
    {0x0103B000, "CMwCmdExpBool", nullptr},
    {0x0103C000, "CMwCmdExpBoolIdent", nullptr},
    {0x0103D000, "CMwCmdExpBoolParam", nullptr},
    {0x0103E000, "CMwCmdExpDiff", nullptr},
    {0x0103F000, "CMwCmdExpDiv", nullptr},
    {0x01040000, "CMwCmdExpEgal", nullptr},
    {0x01041000, "CMwCmdExpInf", nullptr},
    {0x01042000, "CMwCmdExpInfEgal", nullptr},
    {0x01043000, "CMwCmdExpMult", nullptr},
    {0x01044000, "CMwCmdExpNeg", nullptr},
    {0x01045000, "CMwCmdExpNot", nullptr},
    {0x01046000, "CMwCmdExpNum", nullptr},
    {0x01047000, "CMwCmdExpNumIdent", nullptr},
    {0x01048000, "CMwCmdExpNumParam", nullptr},
    {0x01049000, "CMwCmdExpOr", nullptr},
    {0x0104A000, "CMwCmdExpPower", nullptr},
    {0x0104B000, "CMwCmdExpSub", nullptr},
    {0x0104C000, "CMwCmdExpSup", nullptr},
    {0x0104D000, "CMwCmdExpSupEgal", nullptr},
    {0x0104E000, "CMwCmdExpString", nullptr},
    {0x0104F000, "CMwCmdExpStringIdent", nullptr},
    {0x01050000, "CMwCmdExpStringParam", nullptr},
    {0x01053000, "CMwCmdExpNumBin", nullptr},
    {0x01054000, "CMwCmdExpBoolBin", nullptr},
    {0x01055000, "CMwCmdExpNumFunction", nullptr},
    {0x01056000, "CMwCmdExpClass", nullptr},
    {0x01057000, "CMwCmdExpClassIdent", nullptr},
    {0x01058000, "CMwCmdExpClassParam", nullptr},
    {0x01059000, "CMwCmdExpEnum", nullptr},
    {0x0105A000, "CMwCmdExpEnumParam", nullptr},
    {0x0105B000, "CMwCmdSwitch", nullptr},
    {0x0105C000, "CMwCmdExpVec2", nullptr},
    {0x0105D000, "CMwCmdExpVec2Ident", nullptr},
    {0x0105E000, "CMwCmdExpVec2Param", nullptr},
    {0x0105F000, "CMwCmdExpVec3", nullptr},
    {0x01060000, "CMwCmdExpVec3Ident", nullptr},
    {0x01061000, "CMwCmdExpVec3Param", nullptr},
    {0x01062000, "CMwCmdExpIso4", nullptr},
    {0x01063000, "CMwCmdExpIso4Ident", nullptr},
    {0x01064000, "CMwCmdExpIso4Param", nullptr},
    {0x01065000, "CMwCmdBlockCast", nullptr},
    {0x01066000, "CMwCmdSwitchType", nullptr},
    {0x01067000, "CMwCmdBlockMain", nullptr},
    {0x01068000, "CMwCmdScriptVar", nullptr},
    {0x01069000, "CMwCmdScriptVarBool", nullptr},
    {0x0106A000, "CMwCmdScriptVarClass", nullptr},
    {0x0106B000, "CMwCmdScriptVarFloat", nullptr},
    {0x0106C000, "CMwCmdScriptVarInt", nullptr},
    {0x0106D000, "CMwCmdScriptVarIso4", nullptr},
    {0x0106E000, "CMwCmdScriptVarString", nullptr},
    {0x0106F000, "CMwCmdScriptVarVec2", nullptr},
    {0x01070000, "CMwCmdScriptVarVec3", nullptr},
    {0x01071000, "CMwCmdAffectIdentBool", nullptr},
    {0x01072000, "CMwCmdAffectIdentClass", nullptr},
    {0x01073000, "CMwCmdAffectIdentIso4", nullptr},
    {0x01074000, "CMwCmdAffectIdentNum", nullptr},
    {0x01075000, "CMwCmdAffectIdentString", nullptr},
    {0x01076000, "CMwCmdAffectIdentVec2", nullptr},
    {0x01077000, "CMwCmdAffectIdentVec3", nullptr},
    {0x01078000, "CMwCmdAffectParamBool", nullptr},
    {0x01079000, "CMwCmdAffectParamClass", nullptr},
    {0x0107A000, "CMwCmdAffectParamEnum", nullptr},
    {0x0107B000, "CMwCmdAffectParamIso4", nullptr},
    {0x0107C000, "CMwCmdAffectParamNum", nullptr},
    {0x0107D000, "CMwCmdAffectParamString", nullptr},
    {0x0107E000, "CMwCmdAffectParamVec2", nullptr},
    {0x0107F000, "CMwCmdAffectParamVec3", nullptr},
    {0x01080000, "CBlockVariable", nullptr},
    {0x01082000, "CMwCmdSleep", nullptr},
    {0x01083000, "CMwCmdWait", nullptr},
    {0x01084000, "CMwCmdLog", nullptr},
    {0x01085000, "CMwCmdExpVec2Add", nullptr},
    {0x01086000, "CMwCmdExpVec2Sub", nullptr},
    {0x01087000, "CMwCmdExpVec2Neg", nullptr},
    {0x01088000, "CMwCmdExpVec2Mult", nullptr},
    {0x01089000, "CMwCmdExpVec3Add", nullptr},
    {0x0108A000, "CMwCmdExpVec3Sub", nullptr},
    {0x0108B000, "CMwCmdExpVec3Neg", nullptr},
    {0x0108C000, "CMwCmdExpVec3Mult", nullptr},
    {0x0108D000, "CMwCmdExpVec3MultIso", nullptr},
    {0x0108E000, "CMwCmdExpVec3Product", nullptr},
    {0x0108F000, "CMwCmdExpIso4Mult", nullptr},
    {0x01090000, "CMwCmdExpIso4Inverse", nullptr},
    {0x01091000, "CMwCmdExpNumDotProduct2", nullptr},
    {0x01092000, "CMwCmdExpNumDotProduct3", nullptr},
    {0x01094000, "CMwCmdReturn", nullptr},
    {0x01095000, "CMwCmdBreak", nullptr},
    {0x01096000, "CMwCmdContinue", nullptr},
    {0x01097000, "CMwCmdProc", nullptr},
    {0x01098000, "CMwCmdBlockProcedure", nullptr},
    {0x01099000, "CMwCmdBlockFunction", nullptr},
    {0x0109A000, "CMwCmdExpBoolFunction", nullptr},
    {0x0109B000, "CMwCmdExpClassFunction", nullptr},
    {0x0109C000, "CMwCmdExpIso4Function", nullptr},
    {0x0109D000, "CMwCmdExpStringFunction", nullptr},
    {0x0109E000, "CMwCmdExpVec2Function", nullptr},
    {0x0109F000, "CMwCmdExpVec3Function", nullptr},
    {0x010A0000, "CMwCmdArrayAdd", nullptr},
    {0x010A1000, "CMwCmdArrayRemove", nullptr},
    {0x010A2000, "CMwCmdExpClassThis", nullptr},
    {0x010A3000, "CMwCmdExpStringTrunc", nullptr},
    {0x010A4000, "CMwCmdExpEnumIdent", nullptr},
    {0x010A5000, "CMwCmdAffectIdentEnum", nullptr},
    {0x010A6000, "CMwCmdScriptVarEnum", nullptr},
    {0x010A7000, "CMwCmdExpStringUpDownCase", nullptr},
    {0x010A8000, "CMwCmdExpNumCastedEnum", nullptr},
    {0x010A9000, "CMwCmdExpEnumCastedNum", nullptr},
};

constexpr bool IsSortedById()
{
    for (size_t i = 1; i < std::size(s_FactoryTable); ++i)
        if (s_FactoryTable[i - 1].m_ClassId >= s_FactoryTable[i].m_ClassId)
            return false;
    return true;
}
static_assert(std::size(s_FactoryTable) == 150, "the foundation engine serves 150 class ids");
static_assert(IsSortedById(), "the table is searched by halves: keep it sorted by class id");
} // namespace

CMwFoundationEngine::CMwFoundationEngine() = default;

CMwFoundationEngine::~CMwFoundationEngine() = default;

u32 CMwFoundationEngine::GetInstanceListCount() const
{
    return 1;
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CMwFoundationEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const CMwFoundationEngine::SFactoryEntry* CMwFoundationEngine::FindFactory(u32 classId)
{
    const SFactoryEntry* end = s_FactoryTable + std::size(s_FactoryTable);
    const SFactoryEntry* entry = std::lower_bound(
        s_FactoryTable, end, classId, [](const SFactoryEntry& e, u32 id) { return e.m_ClassId < id; });
    return entry != end && entry->m_ClassId == classId ? entry : nullptr;
}

// A new node of a served class id (reference count 0) in out and as result;
// null in both for any other id, for a class not linked in, and when the
// allocation fails. Nothing is logged.
CMwNod* CMwFoundationEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}
