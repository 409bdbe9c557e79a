/*
 * Stores the visual and counts each non-null assignment as a rebuild.
 */
#include "anim/FuncPathMesh.h"

MW_REGISTER_CLASS(CFuncPathMesh, CFunc)

void CFuncPathMesh::SetVisual(CMwNod* visual)
{
    m_Visual = visual;
    if (visual)
        ++m_RebuildCount;
}
