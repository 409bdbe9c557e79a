// CScenePocLinkWatcher: carries its camera rigidly with the mobil (the
// relative location) but keeps it upright about +Y: the heading and pitch
// follow the mobil, its roll does not. In chase mode it places the camera as
// the point-of-contact link does.
#pragma once

#include "scene/ScenePocLink.h"

class CScenePocLinkWatcher : public CScenePocLink
{
    MW_DECLARE_CLASS(CScenePocLinkWatcher, 0x0A109000)
protected:
    // The point-of-contact link's placement, then levelled about +Y unless
    // in chase mode.
    void PlaceFromMobil(GmIso4& location) override;
};
