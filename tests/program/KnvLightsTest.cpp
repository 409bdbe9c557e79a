// Lights of a scene saved in a .Knv file and read back by a fresh engine:
// the light classes' chunks go through the file archive like any node's.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwRefBuffer.h"
#include "light/GxLightBall.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

TEST(KnvLights, LightsRoundTripThroughAFile)
{
    CMwClassInfo::InitAll();
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    for (u32 options : {8u, 1u | 2u})
    {
        {
            CMwNodRef<CMwRefBuffer> scene = new CMwRefBuffer;
            GxLightBall* ball = new GxLightBall;
            ball->m_Radius = 7.5f;
            ball->m_Attenuation1 = 0.25f;
            ball->m_Attenuation2 = 0.125f;
            ball->m_EmittingRadius = 1.5f;
            scene->Add(ball);
            scene->Add(ball);
            ASSERT_TRUE(
                SaveNodToFile(engine.Path("Lights.Knv").c_str(), scene.Get(), nullptr, options, 0, false));
        }
        engine.Restart();
        CMwNod* out = nullptr;
        ASSERT_TRUE(LoadNodFromFile(engine.Path("Lights.Knv").c_str(), out, nullptr, 7, 1)) << options;
        CMwNodRef<CMwRefBuffer> scene = static_cast<CMwRefBuffer*>(out);
        ASSERT_EQ(scene->GetCount(), 2u);
        ASSERT_EQ(scene->GetAt(0)->GetClassId(), GxLightBall::ClassId);
        EXPECT_EQ(scene->GetAt(1), scene->GetAt(0));
        const GxLightBall* ball = static_cast<const GxLightBall*>(scene->GetAt(0));
        EXPECT_EQ(ball->m_Radius, 7.5f);
        EXPECT_EQ(ball->m_Attenuation1, 0.25f);
        EXPECT_EQ(ball->m_Attenuation2, 0.125f);
        EXPECT_EQ(ball->m_EmittingRadius, 1.5f);
    }
}
