// What the game's menu widgets share: children and trees found by name
// without adding names to the name table, the race's player records, the
// local player's saved records, the alpha test of a texture and the text a
// name shows after its prefix.
#pragma once

#include "control/ControlContainer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "plug/image/PlugBitmap.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "system/SystemNodArchive.h"

#include <cstring>

// Whether the node's identifier is that name (no name added to the table).
inline bool OrqMenuHasName(const MwId& id, const char* name)
{
    if (!name || !id.IsName())
        return false;
    const CFastString text = id.GetName();
    return text.GetText() && std::strcmp(text.GetText(), name) == 0;
}

// The first direct child of the container of that name, or null.
inline CControl* OrqMenuFindChild(const CControlContainer& container, const char* name)
{
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        const MwId* id = child ? child->GetMwIdPtr() : nullptr;
        if (id && OrqMenuHasName(*id, name))
            return child;
    }
    return nullptr;
}

// The first control of that name below the container, depth first, or null.
inline CControl* OrqMenuFindControl(const CControlContainer& container, const char* name)
{
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        if (child == nullptr)
            continue;
        const MwId* id = child->GetMwIdPtr();
        if (id && OrqMenuHasName(*id, name))
            return child;
        if (child->IsKindOf(CControlContainer::ClassId))
            if (CControl* found = OrqMenuFindControl(static_cast<const CControlContainer&>(*child), name))
                return found;
    }
    return nullptr;
}

// The first tree of that name in the tree or below it, depth first.
inline CPlugTree* OrqMenuFindTree(CPlugTree* tree, const char* name)
{
    if (!tree)
        return nullptr;
    if (OrqMenuHasName(tree->GetId(), name))
        return tree;
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        if (CPlugTree* found = OrqMenuFindTree(tree->GetChild(i), name))
            return found;
    return nullptr;
}

// The number of player records of the race being set up (0 without a game).
inline u32 OrqMenuRecordCount(const CSalvorin* game)
{
    return game ? game->m_CurrentPlayerInfos.GetCount() : 0;
}

// Player record i, or null past them.
inline COrqPlayerInfo* OrqMenuRecord(const CSalvorin* game, u32 index)
{
    return index < OrqMenuRecordCount(game) ? game->m_CurrentPlayerInfos.m_Elements[index] : nullptr;
}

// A value written for player 0 is the local player's: it goes into the
// first record of each of the eight saved lists too, unless the edited record
// is the profile record itself. Each record written is told.
template <class Write>
void OrqMenuWriteLocalPlayer(CSalvorin* game, u32 playerIndex, COrqPlayerInfo* record, Write write)
{
    if (!game || playerIndex != 0 || record == game->GetProfileRecord())
        return;
    for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
    {
        if (COrqPlayerInfo* lead = game->GetSavedListLead(list))
        {
            write(*lead);
            lead->NotifyChanged();
        }
    }
}

// A texture whose pixel format code (the low three bits) is above 3 carries
// alpha.
inline bool OrqMenuHasAlpha(const CPlugBitmap* bitmap)
{
    return bitmap && (bitmap->GetMapStore() & 7u) > 3u;
}

// The part of a name after its first "_", or the whole name without one.
inline CFastString OrqMenuAfterPrefix(const CFastString& name)
{
    const char* text = name.GetText() ? name.GetText() : "";
    const char* underscore = std::strchr(text, '_');
    return CFastString(underscore ? underscore + 1 : text);
}

// The node of a file found by name when it is of the class, or none.
template <class T>
CMwNodRef<T> OrqMenuLoad(const char* name)
{
    CMwNod* nod = nullptr;
    if (!LoadNodByName(name, nod, T::ClassId) || !nod)
        return nullptr;
    CMwNodRef<CMwNod> held = nod;
    if (!nod->IsKindOf(T::ClassId))
        return nullptr;
    return static_cast<T*>(nod);
}

// A copy of a node of the class, or none.
template <class T>
CMwNodRef<T> OrqMenuDuplicate(T* source)
{
    CMwNod* copy = source;
    if (!source || !DuplicateNod(copy, false) || !copy || copy == source)
        return nullptr;
    CMwNodRef<CMwNod> held = copy;
    if (!copy->IsKindOf(T::ClassId))
        return nullptr;
    return static_cast<T*>(copy);
}
