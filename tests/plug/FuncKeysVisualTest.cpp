/*
 * Tests a key list that pairs x positions with visuals: the function engine makes it by class id,
 * lookup returns the visual of the step an x falls in, removal drops a key together with its
 * visual, and save and load keep the visuals. The x and visual arrays are sized separately, and
 * one test makes them differ to show that keys with no visual yield none.
 */
#include "plug/visual/FuncKeysVisual.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysRoundTrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A visual that can be made and loaded (the visual classes add their geometry).
class CTestVisual : public CPlugVisual
{
    // A concrete registered visual, since the engine makes no plain CPlugVisual, as the first test
    // checks.
    MW_DECLARE_CLASS(CTestVisual, 0x090FE000)
};
MW_REGISTER_CLASS(CTestVisual, CPlugVisual)

CMwNodRef<CFuncKeysVisual> VisualKeys(u32 count)
{
    // Key i sits at x = i with a fresh visual, so VisualKeys(3) has keys at 0, 1 and 2.
    CMwNodRef<CFuncKeysVisual> keys = new CFuncKeysVisual;
    keys->GetXs().SetCount(count);
    keys->GetVisuals().SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        keys->GetXs()[i] = static_cast<f32>(i);
        keys->GetVisuals()[i] = new CTestVisual;
    }
    return keys;
}

TEST(FuncKeysVisual, MadeByTheFunctionEngine)
{
    CFuncEngine engine;
    CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(CFuncKeysVisual::ClassId, nullptr);
    ASSERT_TRUE(nod);
    EXPECT_EQ(nod->GetClassId(), 0x05012000u);
    EXPECT_EQ(engine.CreateNodByClassId(CPlugVisual::ClassId, nullptr), nullptr);
}

TEST(FuncKeysVisual, StepLookupAndRemoval)
{
    CMwNodRef<CFuncKeysVisual> keys = VisualKeys(3);
    CMwNodRef<CPlugVisual> second = keys->GetVisuals()[1].Get();
    u32 lower = 0;
    // 1.5 falls between keys 1 and 2 and gives key 1's visual; 9.0, past the last key, gives the
    // last one.
    EXPECT_EQ(keys->GetVisual(1.5f, lower), second.Get());
    EXPECT_EQ(keys->GetVisual(9.0f, lower), keys->GetVisuals()[2].Get());
    // One reference from the key and one from second.
    EXPECT_EQ(second->GetRefCount(), 2u);
    keys->RemoveKey(1);
    EXPECT_EQ(second->GetRefCount(), 1u); // released with its key
    EXPECT_EQ(keys->GetVisuals().GetCount(), 2u);
    // An index past the end leaves the keys as they were.
    keys->RemoveKey(7);
    EXPECT_EQ(keys->GetKeyCount(), 2u);
    // Keys beyond the visuals, and no key at all: no visual.
    keys->GetXs().SetCount(4);
    keys->GetXs()[2] = 2.0f;
    keys->GetXs()[3] = 3.0f;
    // 3.5 selects key 3, at x 3.0, which has no visual.
    EXPECT_EQ(keys->GetVisual(3.5f, lower), nullptr);
    keys->RemoveAllKeys();
    EXPECT_EQ(keys->GetVisual(0.0f, lower), nullptr);
}

TEST(FuncKeysVisual, RoundTripsAndRefusesOtherClasses)
{
    CFuncRoundTrip roundTrip;
    CMwNodRef<CFuncKeysVisual> keys = VisualKeys(2);
    // A null visual entry must come back null after the round trip.
    keys->GetVisuals()[1] = nullptr;
    for (bool text : {false, true})
    {
        CMwNodRef<CFuncKeysVisual> back = roundTrip.Copy(keys.Get(), text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(back->GetVisuals().GetCount(), 2u);
        ASSERT_TRUE(back->GetVisuals()[0]);
        EXPECT_EQ(back->GetVisuals()[0]->GetClassId(), CTestVisual::ClassId);
        // After loading, the key holds the only reference.
        EXPECT_EQ(back->GetVisuals()[0]->GetRefCount(), 1u);
        EXPECT_FALSE(back->GetVisuals()[1]);
    }
    // The visual's class id made that of a plain resource: the load fails.
    std::vector<u8> bytes = roundTrip.Save(keys.Get(), false);
    ASSERT_GE(ReplaceClassId(bytes, CTestVisual::ClassId, CPlug::ClassId), 1u);
    EXPECT_FALSE(roundTrip.Load(bytes));
}
} // namespace
