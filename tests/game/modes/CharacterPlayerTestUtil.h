// A scene with one sector on the manual clock and walking characters whose
// manager 0 is an advanced character manager with the move group "Move"
// ("Idle", "Run", "WalkBack", "Falling"); contacts are handed to a character
// as records with a chosen normal.
#pragma once

#include "../../scene/SceneTestUtil.h"
#include "InputEngine/Source/InputDevice.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"

#include <string>
#include <utility>

// A keyboard of the keyboard's 144 inputs of which only the keys the game
// modes bind carry their names (at their input indices); the others are
// named "K<index>".
class CFakeModeKeyboard : public CInputDevice
{
public:
    u32 GetKind() const override { return EInputDeviceKind_Keyboard; }
    u32 GetInputCount() const override { return 144; }
    void GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const override
    {
        if (input >= 144)
            return;
        type = EInputType_Key;
        instance = input;
        kind = EInputKind_Button;
        name = ("K" + std::to_string(input)).c_str();
        for (const auto& [index, key] : Keys())
            if (index == input)
                name = key;
    }
    s32 FindInput(u32, u32) const override { return -1; }
    const CFastString& GetProductName() const override { return m_Name; }
    const CFastString& GetInstanceName() const override { return m_Name; }
    MwId GetName() const override { return MwId::CreateFromName("Keyboard"); }
    MwId GetId() const override { return MwId::CreateFromName("Keyboard"); }
    bool Acquire() override { return true; }
    void Poll() override {}
    u32 FindInputById(u32) const override { return 0; }

    static const std::pair<u32, const char*> (&Keys())[14]
    {
        static const std::pair<u32, const char*> keys[14] = {
            {29, "DELETE"},  {31, "DOWN"},   {35, "ESCAPE"},  {53, "GRAVE"},   {57, "INSERT"},
            {65, "LEFT"},    {78, "NEXT"},   {82, "NUMPAD0"}, {83, "NUMPAD1"}, {107, "RCONTROL"},
            {108, "RETURN"}, {109, "RIGHT"}, {111, "RSHIFT"}, {127, "UP"}};
        return keys;
    }

private:
    CFastString m_Name{"Keyboard"};
};

class CCharacterPlayerFixture : public CSceneFixture
{
protected:
    // Players keep copies of their mobils, read back through the system
    // engine's archive.
    CSystemEngine m_System;

    // A character with the move group when advanced, else with a plain
    // manager of the same animations.
    static CMwNodRef<CSceneToyCharacter> NewWalkingCharacter(bool advanced = true)
    {
        CMwNodRef<CSceneToyCharacter> character(new CSceneToyCharacter);
        CMwNodRef<CFuncManagerCharacter> func(advanced ? new CFuncManagerCharacterAdv
                                                       : new CFuncManagerCharacter);
        CFuncGroup* move = new CFuncGroup;
        *move->GetMwIdPtr() = MwId::CreateFromName("Move");
        for (const char* name : {"Idle", "Run", "WalkBack", "Falling"})
        {
            CFuncGroupElem* elem = new CFuncGroupElem;
            *elem->GetMwIdPtr() = MwId::CreateFromName(name);
            move->AddFuncGroupElem(elem);
        }
        func->AddFuncGroup(move);
        EXPECT_NE(character->AddManager(func.Get()), nullptr);
        return character;
    }
    // The name of what the character's move group plays ("" for nothing).
    static std::string Playing(CSceneToyCharacter* character)
    {
        CMotionManagerCharacter* manager = character ? character->GetActiveManager() : nullptr;
        if (!manager || !manager->IsKindOf(CMotionManagerCharacterAdv::ClassId))
            return "";
        CMotionGroupPlayers* move = static_cast<CMotionManagerCharacterAdv*>(manager)->GetMoveGroup();
        if (!move || move->GetCurrentId().IsUnassigned())
            return "";
        return move->GetCurrentId().GetName().GetText();
    }
    // A contact of the character's item with the normal; answers whether it
    // is still to be resolved.
    static bool Touch(CSceneToyCharacter* character, f32 x, f32 y, f32 z)
    {
        CHmsContact contact;
        contact.m_Normal = GmVec3{x, y, z};
        contact.m_Accepted = 1;
        character->OnContact(&contact);
        return contact.m_Accepted != 0;
    }
    // Frames of 10 ms (one walking step each) for ms, each after a ground
    // contact when grounded.
    void Walk(CSceneToyCharacter* character, u32 ms, bool grounded)
    {
        for (u32 t = 0; t < ms; t += 10)
        {
            if (grounded)
                Touch(character, 0.f, 1.f, 0.f);
            Frame(10);
        }
    }
};
