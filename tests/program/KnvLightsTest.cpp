// Lights of a scene saved in a .Knv file and read back by a fresh engine:
// the light classes' chunks go through the file archive like any node's.
#include "foundation/FuzzSeed.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwRefBuffer.h"
#include "light/GxLightAmbient.h"
#include "light/GxLightBall.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "light/GxLightSpot.h"
#include "system/KnvTestUtil.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// Each kind of light alone as the main node of a file in memory, read back
// as its kind. The files are also the seeds of the resource fuzz target
// (whose list picks the light class with the index 9).
TEST(KnvLights, EachKindIsAFileOfItsOwn)
{
    CMwClassInfo::InitAll();
    const std::pair<const char*, CMwNodRef<GxLight>> lights[] = {
        {"light_ambient", new GxLightAmbient},
        {"light_ball", new GxLightBall},
        {"light_directional", new GxLightDirectional},
        {"light_frustrum", new GxLightFrustrum},
        {"light_point", new GxLightPoint},
        {"light_spot", new GxLightSpot}};
    CSystemEngine engine;
    for (const auto& [name, light] : lights)
    {
        light->m_Intensity = 0.75f;
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, light.Get(), 0)) << name;
        WriteFuzzSeed(name, stream.GetData(), stream.GetSize(), std::string(1, '\x09'));
        CMwNod* out = nullptr;
        CSystemNodArchive loader(&engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(GxLight::ClassId);
        ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out)) << name;
        const CMwNodRef<CMwNod> back(out);
        EXPECT_EQ(back->GetClassId(), light->GetClassId()) << name;
        EXPECT_EQ(static_cast<GxLight*>(back.Get())->m_Intensity, 0.75f) << name;
        engine.RemoveMemoryFid(&stream);
    }
}
