#include "modeling/CrystalCellPlaceholder.h"

CCrystalCellContent* CCrystalCellPlaceholder::Get()
{
    // Lives for the whole process: cells only ever point at it.
    static CCrystalCellPlaceholder s_Instance;
    return &s_Instance;
}
