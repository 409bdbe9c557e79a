// Small helpers the race HUD's rules, penalty, results, radar and compass
// panels share: the owner's message line, the hover highlight, the flag
// textures put on an element's shader, and the local boat's competitor.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqHudMessage.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqUIBase.h"
#include "regatta/OrqUIPlayer.h"

class CPlugBitmap;

// The message line of the element's owner's HUD, or null.
inline COrqHudMessage* HudMessageLine(const COrqUIBase* element)
{
    CGameUIPlayer* ui = element ? element->GetPlayerUI() : nullptr;
    if (!ui || !ui->IsKindOf(COrqUIPlayer::ClassId))
        return nullptr;
    return &static_cast<COrqUIPlayer*>(ui)->GetMessage();
}

// A tooltip on the owner's message line (kind 0, not logged, not held).
inline void HudShowTooltip(const COrqUIBase* element, const char* text)
{
    if (COrqHudMessage* line = HudMessageLine(element))
        line->Show(text ? text : "", 0, 1, 0);
}

// The element's tree loses its top shader override (the hover highlight).
inline void HudRemoveTopOverride(const COrqUIBase* element)
{
    CPlugTree* tree = element ? element->GetElementTree() : nullptr;
    if (tree)
        if (CPlugShader* top = tree->GetShaderOverride())
            tree->RemoveShaderOverride(top);
}

// The texture as the first map of the element tree's shader, through a new
// bitmap address kept in the list; false without a texture, tree or shader.
inline bool HudSetFirstTexture(COrqUIBase* element, CPlugBitmap* texture,
                               CFastBuffer<CMwNodRef<CPlugBitmapAddress>>& made)
{
    CPlugTree* tree = element ? element->GetElementTree() : nullptr;
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    if (!texture || !shader)
        return false;
    CMwNodRef<CPlugBitmapAddress> address(new CPlugBitmapAddress);
    address->SetBitmap(texture);
    address->SetTexCoordIndex(0);
    shader->SetMap(0, address.Get());
    made.Add(address);
    return true;
}

// The current referee's competitor sailing the boat, or null.
inline COrqCompetitor* HudLocalCompetitor(const COrqReferee* referee, const CSceneToyBoat* boat)
{
    return referee && boat ? referee->FindCompetitorByBoat(boat) : nullptr;
}
