// Helpers of the wheeled-vehicle tests: a solid with the four buggy wheel
// nodes.
#pragma once

#include "../hms/HmsCollisionWorld.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

// A root with the nodes "WheelFrontLeft" to "WheelBackLeft", each a sphere
// of the radius; the front wheels 1.5 m ahead, the back ones 1.5 m behind,
// 0.8 m to each side, 0.5 m up.
inline CPlugSolid* NewVehicleBuggySolid(f32 radius)
{
    CPlugTree* root = new CPlugTree;
    const char* names[] = {"WheelFrontLeft", "WheelFrontRight", "WheelBackRight", "WheelBackLeft"};
    const GmVec3 places[] = {
        {-0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, -1.5f}, {-0.8f, 0.5f, -1.5f}};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugTree* wheel = NewShapeTree(GmSurfType_Sphere, {radius, radius, radius});
        wheel->SetIdName(names[i]);
        wheel->SetLocationTranslation(places[i]);
        wheel->SetFlag(CPlugTree::Flag_UseLocation, true);
        root->AddChild(wheel);
    }
    return NewSolid(root, 800.f);
}
