#include "modeling/CrystalTriangleFace.h"

// The plain triangle's behaviour lies in its templates; this file gives the
// class its own object file.
template class TCrystalPlainFace<CCrystalTriangle, ECrystalFace_Triangle>;
