// The enum wheel tests' fixture: a wheel bound to a record's player type, on
// a solid of numbered faces built in code, and the colour a text visual was
// written in.
#pragma once

#include "OrqMenuWidgetsTestUtil.h"

#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisual2D.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqPlayerInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline constexpr f32 OrqWheelPi = 3.1415927f;

// The colour (r, g, b) of a visual's first vertex, 3D or 2D; -1s without one.
inline std::vector<f32> FirstVertexRgb(CPlugVisual& visual)
{
    for (s32 cursor = visual.Vertex3DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        visual.Vertex3DBlocksNext(cursor, count, data);
        if (count != 0)
            return {data[0].m_Color[0], data[0].m_Color[1], data[0].m_Color[2]};
    }
    for (s32 cursor = visual.Vertex2DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex2D* data = nullptr;
        visual.Vertex2DBlocksNext(cursor, count, data);
        if (count != 0)
            return {data[0].m_Color[0], data[0].m_Color[1], data[0].m_Color[2]};
    }
    return {-1.f, -1.f, -1.f};
}

// The wheel's solid: "Label", the wheel "Enum" with faces "Enum1" to
// "Enum<faces>" (each under a holder of its own, in reverse order), and the
// arrows; a stray "Enum0" and "Enum99".
inline CMwNodRef<CPlugSolid> NewWheelSolid(u32 faces)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    auto* root = new CPlugTree;
    root->AddChild(NewQuadTree("Label", 0.f, 1.f, 1.f, 1.2f));
    auto* wheel = new CPlugTree;
    wheel->SetIdName("Enum");
    for (u32 k = faces; k >= 1; --k)
    {
        auto* holder = new CPlugTree;
        const std::string name = "Enum" + std::to_string(k);
        holder->AddChild(NewQuadTree(name.c_str(), 0.f, 0.f, 1.f, 0.2f));
        wheel->AddChild(holder);
    }
    wheel->AddChild(NewQuadTree("Enum0", 0.f, 0.f, 1.f, 0.2f));
    wheel->AddChild(NewQuadTree("Enum99", 0.f, 0.f, 1.f, 0.2f));
    root->AddChild(wheel);
    root->AddChild(NewQuadTree("EnumDecr", 1.f, 0.f, 1.2f, 0.2f));
    root->AddChild(NewQuadTree("EnumIncr", -0.2f, 0.f, 0.f, 0.2f));
    solid->SetTree(root);
    return solid;
}

class OrqMenuEnumFixture : public OrqMenuWidgetTest
{
protected:
    // A wheel bound to a record's player type (four values).
    CMwNodRef<COrqMenuEnum> NewWheel(u32 faces, u32 value, bool wrap)
    {
        m_Record = new COrqPlayerInfo;
        m_Record->m_PlayerType = value;
        CMwNodRef<COrqMenuEnum> wheel = new COrqMenuEnum;
        wheel->SetWrap(wrap);
        wheel->m_NbEnumObjects = faces;
        EXPECT_TRUE(wheel->BindMember(m_Record.Get(), "PlayerType"));
        wheel->SetEnumIndex(value);
        wheel->SetMainSolid(NewWheelSolid(faces).Get());
        wheel->BuildVisual();
        return wheel;
    }
    static void Pick(COrqMenuEnum& wheel, CPlugTree* tree)
    {
        wheel.SetPickedItem(tree);
        wheel.DoAction();
    }
    // The text tree of face c (0-based), beside it.
    static CPlugTree* TextOf(COrqMenuEnum& wheel, u32 c)
    {
        CPlugTree* holder = wheel.GetFace(c)->GetParent();
        return holder->GetChildCount() > 1 ? holder->GetChild(1) : nullptr;
    }

    CMwNodRef<COrqPlayerInfo> m_Record;
};
