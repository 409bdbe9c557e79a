/*
 * Builds the triangle patch index tables at start-up and frees them at shut-down.
 */
#include "modeling/Modeling.h"

#include "modeling/CrystalTrianglePatch.h"

void ModelingStartup()
{
    CCrystalTrianglePatch::BuildIndexTables();
}

void ModelingShutdown()
{
    CCrystalTrianglePatch::FreeIndexTables();
}
