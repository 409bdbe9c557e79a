/*
 * Builds the engine table in a fixed start-up order. A constant array pairs each engine id with a
 * maker, and AddEnginesInOrder walks it front to back. Ids the table already holds are skipped, so
 * a table partly filled elsewhere keeps its engines and gains only the missing ones.
 */
#include "shell/EngineOrder.h"

#include "anim/FuncEngine.h"
#include "anim/MotionEngine.h"
#include "audio/AudioEngine.h"
#include "control/ControlEngine.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "game/GameEngine.h"
#include "hms/HmsEngine.h"
#include "net/NetEngine.h"
#include "plug/base/PlugEngine.h"
#include "regatta/OrqEngine.h"
#include "scene/SceneEngine.h"
#include "shell/InputEngineSlot.h"
#include "system/SystemEngine.h"
#include "vision/VisionEngine.h"

namespace
{
// The input engine's id is given here as a number; only its top byte, 0x13, is used to look it up
// in the table.
constexpr u32 InputEngineId = 0x13000000;

template <class T>
CMwEngine* MakeEngine()
{
    return new T;
}

struct SEngineSlot
{
    u32 m_EngineId;
    CMwEngine* (*m_Make)();
};

// The array's order is the creation order: each engine is made and added before the ones after it.
constexpr SEngineSlot s_EngineOrder[] = {
    {CMwFoundationEngine::EngineId, &MakeEngine<CMwFoundationEngine>},
    {CPlugEngine::EngineId, &MakeEngine<CPlugEngine>},
    {CSystemEngine::EngineId, &MakeEngine<CSystemEngine>},
    {CAudioEngine::EngineId, &MakeEngine<CAudioEngine>},
    {CVisionEngine::EngineId, &MakeEngine<CVisionEngine>},
    {CMotionEngine::EngineId, &MakeEngine<CMotionEngine>},
    {CFuncEngine::EngineId, &MakeEngine<CFuncEngine>},
    {CHmsEngine::EngineId, &MakeEngine<CHmsEngine>},
    {CSceneEngine::EngineId, &MakeEngine<CSceneEngine>},
    {CGameEngine::EngineId, &MakeEngine<CGameEngine>},
    {InputEngineId, &CreateInputEngine},
    {CControlEngine::EngineId, &MakeEngine<CControlEngine>},
    {CNetEngine::EngineId, &MakeEngine<CNetEngine>},
    {COrqEngine::EngineId, &MakeEngine<COrqEngine>},
};
} // namespace

bool AddEnginesInOrder(CMwEngineTable& table)
{
    bool all = true;
    for (const SEngineSlot& slot : s_EngineOrder)
    {
        // The table is searched by the id's top byte, for example 0x13000000 >> 24 gives 0x13.
        if (table.GetEngine(slot.m_EngineId >> 24) != nullptr)
            continue;
        CMwEngine* engine = slot.m_Make();
        if (engine == nullptr)
        {
            // A maker that returns null marks the result false, but the loop goes on to the later
            // engines.
            all = false;
            continue;
        }
        // The engine gets its id and instance lists before it joins the table.
        engine->SetEngineId(slot.m_EngineId);
        engine->AllocInstanceLists();
        table.AddEngine(slot.m_EngineId, engine);
    }
    return all;
}
