// CCrystalQuadFace: the plain quad (kind 0).
#pragma once

#include "modeling/CrystalPlainFace.h"
#include "modeling/CrystalQuad.h"

class CCrystalQuadFace : public TCrystalPlainFace<CCrystalQuad, ECrystalFace_Quad>
{
public:
    using TCrystalPlainFace::TCrystalPlainFace;

    // Appends a channel with corners (0,0), (1,0), (0,1), (1,1).
    s32 AddTexCoordChannel() override;
};
