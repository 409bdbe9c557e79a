#include "hms/HmsEngine.h"

#include "audio/AudioPort.h"

#include "foundation/nod/MwClassInfo.h"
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

static_assert(std::size(s_FactoryTable) == 20, "the managed-scene engine serves 20 class ids");
static_assert(MwIsFactoryTableSorted(s_FactoryTable),
              "the table is searched by halves: keep it sorted by class id");
} // namespace

CHmsEngine::CHmsEngine() = default;

CHmsEngine::~CHmsEngine() = default;

u32 CHmsEngine::GetInstanceListCount() const
{
    return 0;
}

u32 CHmsEngine::Init()
{
    InstallAudioZoneHook();
    return CMwEngine::Init();
}

void CHmsEngine::InstallAudioZoneHook()
{
    CAudioPort::SetZoneSoundHook(
        [](CMwNod* zone, CPlugSound* sound)
        {
            if (zone && zone->IsKindOf(CHmsZone::ClassId))
                static_cast<CHmsZone*>(zone)->AddSound(sound);
        });
    // A listener crossing a portal leaves the reverb of the portal's zone
    // for that of the zone behind it.
    CAudioPort::SetListenerNoticeHook(
        [](u32 memberId, const void* value)
        {
            auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
            if (memberId != CHmsListener::PortalCrossedId || !nod || !nod->IsKindOf(CHmsPortal::ClassId))
                return;
            auto* portal = static_cast<CHmsPortal*>(nod);
            if (CHmsZone* zone = portal->GetZone())
                zone->SetReverbActive(false);
            if (CHmsZone* zone = portal->GetLinkedZone())
                zone->SetReverbActive(true);
        });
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
    return MwFindFactoryEntry(s_FactoryTable, GetFactoryCount(), classId);
}

CMwNod* CHmsEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}
