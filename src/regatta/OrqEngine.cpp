#include "regatta/OrqEngine.h"

#include "regatta/OrqUIBase.h"
#include "regatta/OrqUIButton.h"

#include <iterator>

namespace
{
// The button answers the UI base's class id; it is made here for an id of its own.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    {COrqUIBase::ClassId, "COrqUIBase", nullptr},
    {COrqUIButton::EngineClassId, "COrqUIButton", &MwNewNod<COrqUIButton>},
};
static_assert(MwIsFactoryTableSorted(s_FactoryTable), "the table is searched by halves: keep it sorted");
} // namespace

COrqEngine::COrqEngine() = default;

COrqEngine::~COrqEngine() = default;

u32 COrqEngine::GetInstanceListCount() const
{
    return 0;
}

CMwNod* COrqEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(
        MwFindFactoryEntry(s_FactoryTable, static_cast<u32>(std::size(s_FactoryTable)), classId));
    if (out)
        *out = nod;
    return nod;
}
