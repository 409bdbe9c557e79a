// Fuzz target: peer bytes read through a memory archive, as the first byte
// chooses: 0 an incident (with the incident text table it carries), 1 a
// finishing result (a pair record), 2 the rules engine (made by its factory,
// read through its chunk loop). The incident text and the rule number of
// what was read are then made. A short read raises the stream's exception;
// nothing else may fail.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqPairRecord.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void ReadAndShow(CMwNod& nod, CClassicArchive& ar)
{
    try
    {
        nod.Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x10000u)
        return 0;
    static const bool s_Tables = []
    {
        COrqIncident::BuildTextTables();
        CMwClassInfo::InitAll();
        return true;
    }();
    (void)s_Tables;

    CClassicBufferMemory input;
    if (size > 1)
        input.Write(data + 1, static_cast<u32>(size - 1));
    input.Rewind();
    CClassicArchive ar;
    ar.OpenRead(&input, true);
    CFastString text;
    switch (data[0] % 3)
    {
    case 0:
    {
        CMwNodRef<COrqIncident> incident = new COrqIncident;
        ReadAndShow(*incident, ar);
        if (COrqIncident::GetIncidentTextCount() != COrqIncident::IncidentTextCount)
            std::abort();
        incident->GetText(text);
        COrqIncident::FormatRuleId(text, incident->GetRule());
        COrqIncident::GetRuleText(incident->GetRule(), text);
        break;
    }
    case 1:
    {
        CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
        ReadAndShow(*result, ar);
        COrqIncident::FormatRuleId(text, static_cast<u32>(result->m_Tag));
        break;
    }
    default:
    {
        // The rules engine as its factory makes it, read through its chunk
        // loop; its parameters then feed the texts.
        CMwNodRef<CMwNod> nod = NewNodFromClassId(COrqISAFRuleEngine::ClassId);
        if (nod.Get() == nullptr || !nod->IsKindOf(COrqISAFRuleEngine::ClassId))
            std::abort();
        auto* engine = static_cast<COrqISAFRuleEngine*>(nod.Get());
        ReadAndShow(*engine, ar);
        COrqIncident incident(0, 0, 0);
        incident.GetText(text);
        const f32 look = engine->m_TimeCollisionMAEPenalite;
        COrqIncident::FormatRuleId(
            text, std::isfinite(look) && look >= 0.0f && look < 1e9f ? static_cast<u32>(look) : 0u);
        COrqIncident::FormatRuleId(text, engine->m_PavillonI);
        break;
    }
    }
    ar.CloseRead();
    return 0;
}
