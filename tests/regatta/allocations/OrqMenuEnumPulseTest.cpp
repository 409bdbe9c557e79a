// The enum wheel's focus pulse, counted: this program replaces the global
// operator new and delete to count allocations (AllocationCounter.cpp), so
// it holds only the tests that count; the other test programs keep the
// sanitizer's own operator new and delete and its check that each block is
// released by the form that allocated it.
#include "AllocationCounter.h"

#include "regatta/OrqMenuEnumTestUtil.h"
#include "regatta/OrqUITestUtil.h"

#include "control/GameButtonEffect.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "regatta/OrqMenuEnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using OrqMenuEnumPulseTest = OrqMenuEnumFixture;
} // namespace

// A focused wheel's colour pulse recolours the texts on the wheel in place:
// frame after frame the label and the values shown take the pulse's colour
// while their text visuals stay the same objects, and the wheel's focus step
// allocates nothing (writing each face's text again costs a formatted name
// and a text visual a face, every frame of the pulse). The focus going
// writes them again, white.
TEST_F(OrqMenuEnumPulseTest, AFocusedWheelPulsesWithoutAllocating)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    CMwNodRef<CPlugFontBitmap> font = NewUIFont();
    wheel->SetFontAndLayout(font.Get(), GmVec2{0.05f, 1.f}, 0, 0);
    wheel->BuildVisual();
    CPlugTree* labelHolder = wheel->GetLabelTree()->GetParent();
    // The label's text and the three faces that show a value (faces 8, 1, 2).
    const std::vector<CMwNodRef<CPlugTree>> texts = {labelHolder->GetChild(labelHolder->GetChildCount() - 1),
                                                     TextOf(*wheel, 7), TextOf(*wheel, 0), TextOf(*wheel, 1)};
    std::vector<CMwNodRef<CPlugVisual>> visuals;
    for (const CMwNodRef<CPlugTree>& text : texts)
    {
        ASSERT_TRUE(text && text->IsVisible());
        ASSERT_TRUE(text->GetVisual()) << "a text written";
        visuals.emplace_back(text->GetVisual());
    }

    CMwNodRef<CGameButtonEffect> pulse = new CGameButtonEffect;
    wheel->SetFocusEffect(pulse.Get());
    wheel->OnFocusGained();
    wheel->UpdateFocused();
    for (u32 t = 100; t <= 500; t += 100)
    {
        SCOPED_TRACE(testing::Message() << t << " ms");
        Frame(100);
        u64 allocations = 0;
        {
            CAllocationCounter counter;
            wheel->UpdateFocused();
            allocations = counter.GetCount();
        }
        EXPECT_EQ(allocations, 0u) << "the focus step allocates";
        const f32 red = std::cos(static_cast<f32>(t) * OrqWheelPi * 0.002f) * 0.4f + 0.6f;
        for (u32 i = 0; i < texts.size(); ++i)
        {
            ASSERT_EQ(texts[i]->GetVisual(), visuals[i].Get()) << "text " << i << " written again";
            const std::vector<f32> rgb = FirstVertexRgb(*visuals[i]);
            EXPECT_NEAR(rgb[0], red, 1e-5f) << "text " << i;
            EXPECT_EQ(rgb[1], 0.f) << "text " << i;
        }
    }

    wheel->OnFocusLost();
    for (const CMwNodRef<CPlugTree>& text : texts)
    {
        ASSERT_TRUE(text->GetVisual());
        EXPECT_EQ(FirstVertexRgb(*text->GetVisual()), (std::vector<f32>{1.f, 1.f, 1.f}));
    }
}
