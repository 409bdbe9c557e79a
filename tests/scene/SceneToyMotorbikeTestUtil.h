// Helpers of the motorbike tests: an archive whose node references are
// indices into a table the test fills (4 bytes each, 0 for none), so that a
// chunk body can be written by hand and read with real nodes; and a bike
// solid with its two wheel spheres.
#pragma once

#include "../hms/HmsCollisionWorld.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "light/GxLightPoint.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTreeLight.h"
#include "plug/visual/PlugVisualQuads.h"

#include <vector>

class CMotorbikeRefArchive : public CClassicArchive
{
public:
    void ArchiveNodRef(CMwNod*& node) override
    {
        u32 index = 0;
        if (IsWriting())
        {
            for (u32 k = 0; k < m_Nods.size(); ++k)
                if (m_Nods[k] == node)
                    index = k + 1;
            WriteNat32(&index);
            return;
        }
        ReadNat32(&index);
        node = index >= 1 && index <= m_Nods.size() ? m_Nods[index - 1] : nullptr;
    }

    std::vector<CMwNod*> m_Nods; // not counted: the test holds them
};

// u32 words as a chunk body.
inline void MotorbikePutWords(CClassicBufferMemory& stream, std::initializer_list<u32> words)
{
    for (u32 word : words)
        stream.Write(&word, 4);
}

// A root with the front sphere "Sphere01" 0.7 m ahead and the back sphere
// "Sphere02" 0.7 m behind, both of the radius, centres at the radius's height.
inline CPlugSolid* NewMotorbikeSolid(f32 radius, f32 mass)
{
    CPlugTree* root = new CPlugTree;
    const char* names[] = {"Sphere01", "Sphere02"};
    const f32 z[] = {0.7f, -0.7f};
    for (u32 i = 0; i < 2; ++i)
    {
        CPlugTree* sphere = NewShapeTree(GmSurfType_Sphere, {radius, radius, radius});
        sphere->SetIdName(names[i]);
        sphere->SetUseLocation(true);
        sphere->SetLocationTranslation(GmVec3{0.f, radius, z[i]});
        root->AddChild(sphere);
    }
    return NewSolid(root, mass);
}

// The bike solid with its presentation nodes besides the spheres: the wheels
// "WheelFront" and "WheelBack" and the brake glow "(1) " drawn with generic
// shaders, the point lights "FrontWheelLight", "BackWheelLight" and
// "BrakeLight".
inline CPlugSolid* NewDressedMotorbikeSolid(f32 radius, f32 mass)
{
    CPlugSolid* solid = NewMotorbikeSolid(radius, mass);
    for (const char* name : {"WheelFront", "WheelBack", "(1) "})
    {
        CPlugTree* node = new CPlugTree;
        node->SetIdName(name);
        node->SetUseLocation(true);
        CMwNodRef<CPlugShaderGeneric> shader(new CPlugShaderMaterial);
        CMwNodRef<CPlugVisual> visual(new CPlugVisualQuads);
        node->SetVisual(visual.Get(), shader.Get(), false);
        solid->GetTree()->AddChild(node);
    }
    for (const char* name : {"FrontWheelLight", "BackWheelLight", "BrakeLight"})
    {
        CPlugTreeLight* node = new CPlugTreeLight;
        node->SetIdName(name);
        CMwNodRef<GxLightPoint> light(new GxLightPoint);
        node->SetLight(light.Get());
        solid->GetTree()->AddChild(node);
    }
    return solid;
}
