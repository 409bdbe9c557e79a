// CPlugFont: the abstract font. It turns text into geometry on a tree node,
// either as one text visual for the whole text or as one child node per
// character.
#pragma once

#include "geometry/GmVec2.h"
#include "plug/base/Plug.h"

class CPlugTree;

class CPlugFont : public CPlug
{
    MW_DECLARE_CLASS(CPlugFont, 0x0904D000)

public:
    CPlugFont();
    ~CPlugFont() override;

    // size.x is the height of a line, size.y a horizontal stretch of every
    // advance; the colour is r, g, b, a; `isStatic` marks the geometry static.
    virtual void FillTextVisual(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                                const f32 (&color)[4], bool isStatic) = 0;
    virtual void FillTextTree(CPlugTree* tree, u32 count, const char* text, const GmVec2& size,
                              const f32 (&color)[4], bool isStatic) = 0;
};
