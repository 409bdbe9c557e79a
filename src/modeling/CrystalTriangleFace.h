// CCrystalTriangleFace: the plain triangle (kind 2).
#pragma once

#include "modeling/CrystalPlainFace.h"
#include "modeling/CrystalTriangle.h"

// Inherits the plain-face template's constructors and declares nothing of its own.
class CCrystalTriangleFace : public TCrystalPlainFace<CCrystalTriangle, ECrystalFace_Triangle>
{
public:
    using TCrystalPlainFace::TCrystalPlainFace;
};
