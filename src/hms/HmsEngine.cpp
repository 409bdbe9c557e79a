/*
 * Serves the managed-scene module's node classes by id. CreateNodByClassId looks the id up in a
 * constant table through FindFactory, a search by halves over entries kept sorted by class id, and
 * builds the node from the entry it finds. Init and Shutdown wrap the base engine's own calls with
 * installing and removing the audio zone access, and the destructor removes that access once more.
 */
#include "hms/HmsEngine.h"

#include "foundation/nod/MwClassInfo.h"
#include "hms/HmsAudioZoneAccess.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsFogPlane.h"
#include "hms/HmsForceField.h"
#include "hms/HmsForceFieldBall.h"
#include "hms/HmsForceFieldUniform.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsListener.h"
#include "hms/HmsPicker.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPocEmitter.h"
#include "hms/HmsPortal.h"
#include "hms/HmsPortalProperty.h"
#include "hms/HmsSoundSource.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneDynamic.h"
#include "hms/HmsZoneElem.h"
#include "hms/HmsZoneOverlay.h"

#include <iterator>

// One table entry: the class id, the class name as text, and a null constructor, so the class
// record's factory builds the node.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

namespace
{
// The class ids served, sorted by id; every one is made by its class
// record's factory.
constexpr SMwFactoryEntry s_FactoryTable[] = {
    MW_SERVED(CHmsCamera),      MW_SERVED(CHmsCorpus),         MW_SERVED(CHmsItem),
    MW_SERVED(CHmsZone),        MW_SERVED(CHmsZoneDynamic),    MW_SERVED(CHmsPortal),
    MW_SERVED(CHmsPoc),         MW_SERVED(CHmsZoneElem),       MW_SERVED(CHmsZoneOverlay),
    MW_SERVED(CHmsListener),    MW_SERVED(CHmsPocEmitter),     MW_SERVED(CHmsLight),
    MW_SERVED(CHmsSoundSource), MW_SERVED(CHmsPortalProperty), MW_SERVED(CHmsCorpusLight),
    MW_SERVED(CHmsForceField),  MW_SERVED(CHmsForceFieldBall), MW_SERVED(CHmsForceFieldUniform),
    MW_SERVED(CHmsFogPlane),    MW_SERVED(CHmsPicker),
};

// Adding or removing a served class means changing both this count and the table, and the ids must
// stay in ascending order.
static_assert(std::size(s_FactoryTable) == 20, "the managed-scene engine serves 20 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CHmsEngine::CHmsEngine() = default;

CHmsEngine::~CHmsEngine()
{
    CHmsAudioZoneAccess::Uninstall();
}

u32 CHmsEngine::GetInstanceListCount() const
{
    return 0;
}

u32 CHmsEngine::Init()
{
    // The audio zone access is installed before the base engine initialises, and Init returns the
    // base's result.
    CHmsAudioZoneAccess::Install();
    return CMwEngine::Init();
}

void CHmsEngine::Shutdown()
{
    // Removal comes before the base shutdown, the reverse of the order Init uses.
    CHmsAudioZoneAccess::Uninstall();
    CMwEngine::Shutdown();
}

const SMwFactoryEntry* CHmsEngine::GetFactoryTable()
{
    return s_FactoryTable;
}

u32 CHmsEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_FactoryTable));
}

const SMwFactoryEntry* CHmsEngine::FindFactory(u32 classId)
{
    // The length comes from GetFactoryCount, so the search covers the whole table.
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

CMwNod* CHmsEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    // out is optional; when given, it receives the same pointer as the result, null included.
    if (out)
        *out = nod;
    return nod;
}
