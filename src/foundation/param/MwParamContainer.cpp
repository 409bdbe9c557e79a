// Entry selection shared by the 36 container types (and CMwRefBuffer).
#include "foundation/param/MwParamContainer.h"

u32 MwSelectContainerElement(CMwMemberPath* path, CMwNod* const* nodes, u32 count, u32* index)
{
    if (!path || !path->HasCurrent())
        return MwParam_PathEmpty;
    u32 selected = 0;
    if (path->GetCurrentKind() == MwPathKind_Id)
    {
        if (!nodes)
        {
            // Entries that are values carry no identifier: the id is taken
            // and selects nothing.
            path->Pop(nullptr);
            return MwParam_NullOrRange;
        }
        if (const u32 result = path->PopIdIndex(&selected, nodes, count))
            return result;
    }
    else if (const u32 result = path->PopIndex(&selected))
    {
        return result;
    }
    // Unsigned: the index -1 is out of range like any other past the count.
    if (selected >= count)
        return MwParam_NullOrRange;
    *index = selected;
    return MwParam_Ok;
}
