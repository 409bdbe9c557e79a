#include "plug/solid/PlugSurface.h"

#include "geometry/GmCollide.h"

void CPlugSurface::InitPairTables()
{
    GmInitCollideTable();
}
