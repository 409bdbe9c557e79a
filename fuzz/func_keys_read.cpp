// Fuzz target: outside bytes loaded as a memory .Knv file holding a keyed
// function of any class (key times, reals, naturals, commands, translations,
// rotations, paths, visuals, sounds, skeleton poses) or a skeleton pose,
// binary or text, a motion (a player with its clock and tracks, a list of
// players, a track), or a shader function (a list, a layer animation, an
// effect factor). A load must succeed or fail cleanly; what loads is
// evaluated: values at times around and between the keys, positions, tangents
// and locations of a path in every draw mode, a time at distance, and the key
// hooks; a motion is given an owner and played, paused and stopped over a few
// frames of the scheduler on a manual clock; a shader function is applied to
// a material whose maps hold bitmaps, at phases inside and outside [0, 1] and
// from the game time, and taken back. A tree or visual function is applied at
// phases inside and outside its range to a small tree and to a 3-D visual
// with blend shapes, a scheduler tick apart. A character's animation set
// (function manager, group, element) is made playable by a character
// manager; a character manager or a group of players switches among its
// players by index and by name, binds its standard animations and runs its
// look-at step. A path mesh gets a small deck
// and a way is searched to each of its locations; a crew manager gets that
// deck, a crew tree for each of its crew names and two animations, and
// starts each of its manoeuvres before it is played.
#include "FuzzScheduler.h"
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysNatural.h"
#include "anim/FuncKeysPath.h"
#include "anim/FuncKeysReal.h"
#include "anim/FuncKeysReals.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncSkelValues.h"
#include "anim/Motion.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "anim/Motions.h"
#include "audio/FuncKeysSound.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/Clock.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/FuncShader.h"
#include "plug/func/FuncTree.h"
#include "plug/func/FuncTreeSubVisualSequence.h"
#include "plug/func/FuncVisual.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/FuncKeysVisual.h"
#include "plug/visual/PlugBlendShapes.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = nullptr;
    if (!s_Engine)
    {
        CMwClassInfo::InitAll();
        s_Engine = new CSystemEngine;
    }
    return s_Engine;
}

// Times before, at, between and after the keys, and odd ones.
std::vector<f32> TimesOf(const CFuncKeys& keys)
{
    std::vector<f32> times = {-1.0f, 0.0f, 0.5f, 1e30f, -1e30f, std::nanf("")};
    const u32 n = keys.GetKeyCount();
    for (u32 i = 0; i < n && i < 64; ++i)
    {
        const f32 x = keys.GetXs()[i];
        times.push_back(x);
        times.push_back(x + 0.00001f);
        if (i + 1 < n)
            times.push_back(0.5f * (x + keys.GetXs()[i + 1]));
    }
    return times;
}

void Evaluate(CFuncKeys& keys)
{
    const std::vector<f32> times = TimesOf(keys);
    u32 lower = 0;
    u32 upper = 0;
    f32 f = 0.0f;
    FuncApplyState slot;
    for (f32 t : times)
    {
        keys.GetFactor(t, lower, upper, f);
        if (auto* real = dynamic_cast<CFuncKeysReal*>(&keys))
        {
            f32 v = 0.0f;
            real->GetValue(t, v, lower);
        }
        else if (auto* reals = dynamic_cast<CFuncKeysReals*>(&keys))
        {
            CExactArray<f32> out;
            reals->GetValues(t, out, &slot);
        }
        else if (auto* natural = dynamic_cast<CFuncKeysNatural*>(&keys))
            natural->GetValue(t, &slot);
        else if (auto* visual = dynamic_cast<CFuncKeysVisual*>(&keys))
            visual->GetVisual(t, lower);
        else if (auto* path = dynamic_cast<CFuncKeysPath*>(&keys))
        {
            for (u32 mode = 0; mode <= 6; ++mode)
            {
                path->SetDrawMode(mode);
                GmVec3 p = {0.0f, 0.0f, 0.0f};
                GmIso4 location;
                path->GetPosition(t, p, lower);
                path->GetTangent(t, p, lower);
                path->SetUseTangentOrientation(mode % 2 == 0);
                path->GetLocation(t, location, lower);
            }
            f32 time = 0.0f;
            GmVec3 p = {0.0f, 0.0f, 0.0f};
            path->FindTimeAtDistance(t, 1.0f, false, true, time, p);
            path->FindTimeAtDistance(t, 0.5f, true, false, time, p);
        }
        else if (auto* transQuat = dynamic_cast<CFuncKeysTransQuat*>(&keys))
        {
            TransQuat value = {};
            transQuat->GetValue(t, value, lower);
        }
        else if (auto* skel = dynamic_cast<CFuncKeysSkel*>(&keys))
        {
            CMwNodRef<CFuncSkelValues> pose = new CFuncSkelValues;
            pose->SetSkel(skel->GetSkel());
            skel->GetValues(t, *pose, 0);
            skel->GetValues(t, *pose, lower);
        }
    }
    if (auto* skel = dynamic_cast<CFuncKeysSkel*>(&keys))
    {
        GmIso4 move;
        move.SetIdentity();
        move.SetTranslation(1.0f, 2.0f, 3.0f);
        skel->Transform(move);
    }
    for (u32 i = 0; i < keys.GetKeyCount() + 2 && i < 64; ++i)
    {
        CFastString name;
        keys.GetKeyDuration(i);
        keys.GetKeyName(i, name);
        if (auto* cmds = dynamic_cast<CFuncKeysCmd*>(&keys))
            cmds->GetCmd(i);
    }
    keys.InsertKeyTime(0.25f);
    keys.RemoveKey(0);
    keys.RemoveKey(0xFFFFFFFFu);
    keys.RemoveAllKeys();
}
// Every player of the group by index (and indices around them) and by name.
template <class Frame>
void SwitchPlayers(CMotionGroupPlayers& group, Frame frame)
{
    const s32 count = static_cast<s32>(group.GetPlayerCount());
    for (s32 i = -2; i <= count + 1 && i < 40; ++i)
    {
        group.PlayIndex(i);
        frame(i % 2 ? 16u : 250u);
    }
    group.SetTransitionDuration(group.GetTransitionDuration() ? 0u : 200u);
    group.PlayIndex(0);
    group.PlayById(MwId());
    if (count > 0 && group.GetPlayer(0))
        group.PlayById(*group.GetPlayer(0)->GetMwIdPtr());
    frame(16);
    group.GetCurrentId();
    group.PlayIndex(-1);
}

// A character manager: its groups switched, its standard animations bound
// and played, its look-at step run on the owner, its description set again.
template <class Frame>
void DriveCharacterManager(CMotionManagerCharacter& manager, CMwNod* owner, Frame frame)
{
    manager.BindStandardAnims();
    manager.Install();
    manager.SetLookAtObject(owner);
    for (u32 i = 0; i < manager.GetGroupPlayersCount() && i < 8; ++i)
        if (CMotionGroupPlayers* group = manager.GetGroupPlayers(i))
            SwitchPlayers(*group, frame);
    if (manager.IsKindOf(CMotionManagerCharacterAdv::ClassId))
    {
        auto& advanced = static_cast<CMotionManagerCharacterAdv&>(manager);
        advanced.PlayRun();
        frame(16);
        advanced.PlayIdle();
        advanced.PlayWalk();
        advanced.PlayFalling();
        advanced.PlayWalkBack();
        advanced.PlayStrafeLeft();
        advanced.PlayStrafeRight();
        frame(16);
    }
    manager.SetFuncManager(manager.GetFuncManager());
    manager.BindStandardAnims();
    manager.UpdateLookAt();
    manager.Uninstall();
    manager.SetLookAtObject(nullptr);
    frame(16);
}

// A motion (or a track, wrapped into a player by a list) played for an
// owner over a few frames, with a pause, a long frame and a stop.
void PlayMotion(CMwNodRef<CMwNod> loaded)
{
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        auto frame = [&](u32 ms)
        {
            clock.StepMilliseconds(ms);
            core->Run();
        };
        CMwNodRef<CMwNod> owner = new CMwNod;
        CMwNodRef<CMotions> list = new CMotions;
        list->SetOwner(owner.Get());
        CMwNodRef<CMotion> motion;
        if (loaded->IsKindOf(CMotion::ClassId))
        {
            motion = static_cast<CMotion*>(loaded.Get());
            motion->SetOwner(owner.Get());
        }
        else
        {
            list->AddMotion(loaded.Get());
            motion = list.Get();
        }
        loaded = nullptr;
        motion->Reinstall();
        frame(16);
        motion->Play();
        for (u32 ms : {16u, 370u, 16u})
            frame(ms);
        if (motion->IsKindOf(CMotionGroupPlayers::ClassId))
            SwitchPlayers(static_cast<CMotionGroupPlayers&>(*motion), frame);
        if (motion->IsKindOf(CMotionManagerCharacter::ClassId))
            DriveCharacterManager(static_cast<CMotionManagerCharacter&>(*motion), owner.Get(), frame);
        motion->Pause();
        frame(16);
        motion->Play();
        frame(2500);
        frame(16);
        CFastBuffer<CMwNod*> skels;
        motion->CollectSkels(skels);
        motion->MovesOwner();
        motion->IsPlaying();
        motion->Stop();
        frame(16);
    }
    CMwCmdBufferCore::DeleteInstance();
}

void ApplyShaderFunc(CFuncShader& func)
{
    CMwNodRef<CPlugShaderMaterial> material = new CPlugShaderMaterial;
    for (u32 slot = 0; slot < CPlugShaderMaterial::MapCount; ++slot)
    {
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bitmap->InitPlainImage(white, 8, 8, 4, CPlugBitmap::Color);
        material->SetMapBitmap(slot, bitmap.Get(), 0, false);
    }
    func.AcceptsShader(material.Get());
    for (f32 phase : {0.0f, 0.3f, 0.5f, 0.99f, 1.0f, 1.5f, -2.0f, std::nanf("")})
        func.Apply(phase, material.Get());
    for (u32 t : {0u, 1234u, 0xFFFFFFFFu})
        func.UpdateAtTime(t, material.Get());
    func.Unapply(material.Get());
}

// Phases inside [0, 1], at its ends and beyond, and odd ones.
const f32 g_Phases[] = {0.0f, 0.25f, 0.5f, 0.99999f, 1.0f, 1.5f, -0.5f, 1e30f, std::nanf("")};

// A visual of three vertices with two blend shapes (the second's delta
// beyond the vertices).
CMwNodRef<CPlugVisualIndexedTriangles> NewFuzzVisual()
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(3);
    CMwNodRef<CPlugBlendShapes> shapes = new CPlugBlendShapes;
    visual->SetBlendShapes(shapes.Get());
    shapes->GetRest().SetCount(3);
    for (u32 i = 0; i < 3; ++i)
    {
        visual->GetVertices()[i] = CPlugVertex{{f32(i), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1, 1, 1, 1}};
        shapes->GetRest()[i] = {{f32(i), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0};
    }
    shapes->GetTargets().SetCount(2);
    shapes->GetTargets()[0].m_Deltas.SetCount(1);
    shapes->GetTargets()[0].m_Deltas[0] = {1, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    shapes->GetTargets()[1].m_Deltas.SetCount(1);
    shapes->GetTargets()[1].m_Deltas[0] = {7, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    shapes->GetBlendVals().SetCount(2);
    return visual;
}

// A tree or visual function applied at each phase, a scheduler tick apart
// (the shiver deforms once a tick), with one state slot throughout.
void ApplyPlugFunction(CMwNod& func)
{
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        FuncApplyState state;
        CMwNodRef<CPlugTree> top = new CPlugTree;
        CMwNodRef<CPlugVisualIndexedTriangles> visual = NewFuzzVisual();
        CPlugTree* node = top->AddVisualChild(visual.Get());
        for (f32 phase : g_Phases)
        {
            clock.StepMilliseconds(16);
            core->Run();
            if (func.IsKindOf(CFuncTree::ClassId))
            {
                auto& tree = static_cast<CFuncTree&>(func);
                tree.IsActive();
                tree.Apply(phase, node, state);
                tree.Apply(phase, nullptr, state);
            }
            else if (func.IsKindOf(CFuncVisual::ClassId))
            {
                auto& visualFunc = static_cast<CFuncVisual&>(func);
                visualFunc.Apply(phase, visual.Get(), state);
                visualFunc.Apply(phase, nullptr, state);
                if (phase == 0.5f)
                    visual->SetVertexCount(5); // the undeformed copy no longer fits
            }
        }
    }
    CMwCmdBufferCore::DeleteInstance();
}
// A deck of two squares along x, its triangles facing up.
CMwNodRef<CPlugVisualIndexedTriangles> NewFuzzDeck()
{
    CMwNodRef<CPlugVisualIndexedTriangles> deck = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = new CPlugVertex[6];
    const GmVec3 corners[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}};
    for (u32 i = 0; i < 6; ++i)
        v[i] = CPlugVertex{corners[i], {0.0f, 1.0f, 0.0f}, {1, 1, 1, 1}};
    const u16 triangles[12] = {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5};
    u16* indices = new u16[12];
    std::copy(std::begin(triangles), std::end(triangles), indices);
    deck->SetGeometry(6, v, 12, indices);
    return deck;
}

void WalkDeck(CFuncPathMesh& mesh)
{
    CMwNodRef<CPlugVisualIndexedTriangles> deck = NewFuzzDeck();
    mesh.SetVisual(deck.Get());
    CFastBuffer<PathMeshWaypoint> route;
    const GmVec3 start = {0.1f, 0.0f, 0.5f};
    for (const CMwNodRef<CFuncPathMeshLocation>& location : mesh.GetLocations())
        mesh.FindPath(route, mesh.GetTriangleId(start), start, location->GetLocation().m_Trans);
}

// The crew manager given a deck, crew trees and animations, each manoeuvre
// started, then played.
void RunCrew(CMwNodRef<CMwNod> loaded)
{
    auto* crew = static_cast<CMotionTeamManager*>(loaded.Get());
    CMwNodRef<CFuncPathMesh> mesh = new CFuncPathMesh;
    for (const char* name : {"Winch", "Helm"})
    {
        CMwNodRef<CFuncPathMeshLocation> location = new CFuncPathMeshLocation;
        location->SetName(name);
        GmIso4 spot;
        spot.SetIdentity();
        spot.SetTranslation(1.5f, 0.0f, 0.5f);
        location->SetLocation(spot);
        mesh->AppendLocation(location.Get());
    }
    WalkDeck(*mesh);
    crew->SetFuncPathMesh(mesh.Get());
    std::vector<CMwNodRef<CPlugTree>> trees;
    const CMotionTeamNames names = crew->GetTeamMateNames();
    for (u32 i = 0; i < names.GetCount() && i < 4; ++i)
    {
        trees.emplace_back(new CPlugTree);
        trees.back()->SetIdName(names[i].GetText());
        crew->AddTeamTree(trees.back().Get());
    }
    CMwNodRef<CMwRefBuffer> anims = new CMwRefBuffer;
    for (const char* name : {"Idle", "Walk"})
    {
        CMwNodRef<CFuncTreeSubVisualSequence> anim = new CFuncTreeSubVisualSequence;
        anim->SetIdName(name);
        anims->Add(anim.Get());
    }
    crew->SetAnimList(anims.Get());
    for (u32 i = 0; i < crew->GetActionCount() + 1 && i < 8; ++i)
        crew->PlayActionIndex(i);
    PlayMotion(std::move(loaded));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    CClassicBufferMemory stream;
    if (size)
        stream.Write(data, static_cast<u32>(size));
    CMwNod* out = nullptr;
    {
        CSystemNodArchive archive(engine);
        archive.LoadFromMemory(&stream, out);
    }
    engine->RemoveMemoryFid(&stream);
    CMwNodRef<CMwNod> loaded = out;
    if (loaded && loaded->IsKindOf(CFuncSkelValues::ClassId))
    {
        // A pose: copied, moved and blended with itself by its skeleton.
        auto* pose = static_cast<CFuncSkelValues*>(loaded.Get());
        CMwNodRef<CFuncSkelValues> copy = new CFuncSkelValues;
        copy->CopyValues(*pose);
        GmIso4 move;
        move.SetIdentity();
        move.SetTranslation(1.0f, 2.0f, 3.0f);
        copy->Transform(move);
        if (CFuncSkel* skel = pose->GetSkel())
        {
            skel->BlendValues(pose->GetValues(), copy->GetValues(), copy->GetValues(), 0.5f);
            skel->FindBone(MwId(0));
        }
    }
    else if (loaded && loaded->IsKindOf(CFuncKeys::ClassId))
        Evaluate(*static_cast<CFuncKeys*>(loaded.Get()));
    else if (loaded && loaded->IsKindOf(CMotionTeamManager::ClassId))
        RunCrew(std::move(loaded));
    else if (loaded && (loaded->IsKindOf(CMotion::ClassId) || loaded->IsKindOf(CMotionTrack::ClassId)))
        PlayMotion(std::move(loaded));
    else if (loaded && loaded->IsKindOf(CFuncManagerCharacter::ClassId))
    {
        // The manager the character would make for it.
        CMwNodRef<CMwNod> manager =
            CMotionManagerCharacter::CreateFor(static_cast<CFuncManagerCharacter*>(loaded.Get()));
        PlayMotion(std::move(manager));
    }
    else if (loaded && loaded->IsKindOf(CFuncPathMesh::ClassId))
        WalkDeck(*static_cast<CFuncPathMesh*>(loaded.Get()));
    else if (loaded && loaded->IsKindOf(CFuncShader::ClassId))
        ApplyShaderFunc(*static_cast<CFuncShader*>(loaded.Get()));
    else if (loaded && (loaded->IsKindOf(CFuncTree::ClassId) || loaded->IsKindOf(CFuncVisual::ClassId)))
        ApplyPlugFunction(*loaded);
    return 0;
}
