// The game UI tests' data: a panel solid with named sub-trees and a font,
// written to a temporary game data folder where the elements load them by
// name, and a font of fixed advances built in code.
#pragma once

#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "scene/boat/BoatArchiveTestUtil.h"
#include "scene/boat/BoatSailTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <vector>

// Every printable character, 16 of the 32 cell units wide.
inline CMwNodRef<CPlugFontBitmap> NewUIFont()
{
    std::vector<SPlugGlyph> glyphs;
    for (u32 c = 32; c < 127; ++c)
        glyphs.push_back(SPlugGlyph{static_cast<u8>(c), {}, 0.f, 0.f, 1.f, 1.f, 16});
    CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
    font->SetMetrics(32, 24);
    font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
    return font;
}

class COrqUITest : public CBoatArchiveTest
{
protected:
    static constexpr const char* PanelSolid = "UIPanel.Solid.knv";

    // The panel: a root with "Button" (0..1 square), "TextPlace" (4 wide,
    // 0.5 high, centred on (0, 0.25)) and "Narrow" (0.001 wide); the default
    // font file beside it.
    COrqUITest()
    {
        {
            CMwNodRef<CPlugSolid> solid(new CPlugSolid);
            CPlugTree* root = new CPlugTree;
            root->AddChild(NewSailTree("Button", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}));
            root->AddChild(NewSailTree("TextPlace", {{-2, 0, 0}, {2, 0.5f, 0}, {2, 0, 0}}));
            root->AddChild(NewSailTree("Narrow", {{0, 0, 0}, {0.001f, 0.1f, 0}, {0.001f, 0, 0}}));
            solid->SetTree(root);
            EXPECT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Solid\\") + PanelSolid).c_str(),
                                      solid.Get(), nullptr, 8, 0, false));
            CMwNodRef<CPlugFontBitmap> font = NewUIFont();
            EXPECT_TRUE(SaveNodToFile(m_Engine.Path("Media\\Font\\Vevudod.Font.knv").c_str(), font.Get(),
                                      nullptr, 8, 0, false));
        }
        m_Engine.Restart();
        CPlugSolid::AddSearchFolder(*m_Engine);
        m_Engine->AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");
    }
};
