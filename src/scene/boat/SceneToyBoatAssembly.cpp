// CSceneToyBoat: assembly of the boat from its solid (sail trees, crew deck,
// hull size, wind indicator), entering and leaving a scene, and drawing for
// a camera.
#include "scene/boat/SceneToyBoat.h"

#include "anim/MotionPlayer.h"
#include "audio/AudioEngine.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstdint>

namespace
{
// Clears the shared LogLine buffer before formatting, so text from an earlier log call is not
// carried into this line, then flushes it at once.
void BoatLog(const char* text)
{
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text);
    LogFlush();
}

// The sail kinds built from the solid's named trees.
struct SSailTrees
{
    // Name of the tree looked up in the solid; whether it is found decides whether a CVoile is
    // created for this kind at all.
    const char* m_Main;
    // Id name given to the CVoile created for this kind.
    const char* m_SailName;
    const char* m_Neutre; // null: none
    const char* m_Gonfle; // null: none
    // Prefix of the found / not-found log lines, e.g. "VoileSpi TreeGonfle Ok".
    const char* m_LogName;
    // Compared with m_eVoile when the default sails are built; on a match the main tree starts
    // hidden.
    u32 m_HiddenWhenFlown; // 0: never hidden
};

// Row i describes sail kind i, so the row order must follow the kind numbering used by m_Voiles
// and m_eSailType; only the spinnaker row names both a flat and an inflated tree.
constexpr SSailTrees DefaultSailTrees[CSceneToyBoat::SailKindCount] = {
    {"GrandVoile", "GrandVoile", nullptr, nullptr, "GrandVoile", 0},
    {"VoileAvant", "VoileAvant", "GenoisPlat", nullptr, "VoileAvant", 2},
    {"VoileSpi", "VoileSpi", "SpiPlat", "SpiGonfle", "VoileSpi", 1},
    {"Code0", "VoileCode0", "Code0Plat", nullptr, "Code0", 3},
    {"Trinquette", "VoileTrink", "TrinquettePlat", nullptr, "Trink", 4},
};

void LogTreeFound(const char* kind, const char* what, bool found)
{
    LogLine.Clear();
    LogLine.AppendFormat("%s %s %s\r\n", kind, what, found ? "Ok" : "Not Found");
    LogFlush();
}

// Yields null for a null node and for any node of another class, so callers can test the result
// alone.
CSceneToyMeteo* VentAsMeteo(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneToyMeteo::ClassId) ? static_cast<CSceneToyMeteo*>(nod) : nullptr;
}

// The indicator's colour for d = best angle - incident angle (absolute
// values): red beyond the best angle and blue short of it against the
// upwind table (or with the spinnaker), the other way round downwind; pure
// green at d = 0.
void IndicatorColour(f32 d, bool upwindTable, f32 (&rgb)[3])
{
    // K is 10 degrees and L is 5 degrees in radians. Worked: d = 0.05 gives red (or blue) 0.05 / L
    // = 0.57 and green 1 - 0.05 / K = 0.71; d = 0.13 gives full red (or blue) and green 0.26.
    // Below zero only blue is used, whatever upwindTable says.
    constexpr f32 K = CSceneToyBoat::Pi / 18.0f;
    constexpr f32 L = CSceneToyBoat::Pi / 36.0f;
    f32 r = 0.0f, g = 0.0f, b = 0.0f;
    if (d > K)
        (upwindTable ? r : b) = 1.0f;
    else if (d > L)
    {
        (upwindTable ? r : b) = 1.0f;
        // Green falls from 0.5 at d = L (1 - L/K) to 0 at d = K, meeting the next band without a
        // jump.
        g = 1.0f - d / K;
    }
    else if (d > 0.0f)
    {
        (upwindTable ? r : b) = d / L;
        g = 1.0f - d / K;
    }
    else if (d >= -L)
    {
        // Mirror of the positive side: at d = -L green is 0.5 and blue has just reached 1.
        g = 1.0f + d / K;
        b = -d / L;
    }
    else if (d >= -K)
    {
        g = 1.0f + d / K;
        b = 1.0f;
    }
    else
        b = 1.0f;
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}
} // namespace

CPlugTree* CSceneToyBoat::FindSolidTree(const char* name) const
{
    // Assumes the boat has an item; yields null when the item has no solid or no tree carries that
    // id.
    CPlugSolid* solid = GetItem()->GetSolid();
    return solid ? solid->FindTreeById(MwId::CreateFromName(name)) : nullptr;
}

// ---------------------------------------------------------------------------
// Loading and the solid

void CSceneToyBoat::OnLoaded()
{
    // The base class loads first, so the solid is available to the sail and path lookups that
    // follow.
    CSceneObject::OnLoaded();
    BindSailTrees();
    InitFuncPathMesh();
    // "None" is the value SetEquipierToFollow stores for no crew member, so only a real name is
    // looked up again after loading.
    if (m_EquipierToFollowName.Compare(CFastString("None")) != 0)
    {
        m_EquipierToFollow = FindSolidTree(m_EquipierToFollowName.GetText());
        if (m_EquipierToFollow)
            BoatLog("Equipier to Follow Found");
    }
}

void CSceneToyBoat::SetSolid(CPlugSolid* solid)
{
    // The indicator hangs under the old solid's hull, so it is removed before the solid changes
    // and built again under the new hull at the end.
    if (m_ShowWindIndicator)
        DestroyWindIndicator();
    // Sails still point into the old solid's trees; they are cleared before the swap and bound
    // again to the new one.
    ClearSailTrees();
    CSceneMobil::SetSolid(solid);
    BindSailTrees();
    InitFuncPathMesh();
    CollectHullPoints();
    ComputeHullSize();
    if (m_ShowWindIndicator)
        CreateWindIndicator();
}

// ---------------------------------------------------------------------------
// Sails

void CSceneToyBoat::BindSailTrees()
{
    // Two modes: with a sail table, every entry resolves its own trees against the root; with an
    // empty table the default sails are built from the solid's named trees.
    CPlugTree* root = GetTree();
    if (m_VoilesTable.GetCount() != 0)
    {
        // Built-in slots are reset first so that a kind with no sail in the table ends with no
        // visible tree.
        for (CVoile& builtIn : m_Voiles)
            builtIn.SetVisibleTree(nullptr);
        for (u32 i = 0; i < m_VoilesTable.GetCount(); ++i)
        {
            CVoile* sail = m_VoilesTable[i].Get();
            if (!sail)
                continue;
            sail->ResolveTrees(root);
            // Only the first sail of each kind fills its built-in slot, since later ones find it
            // set; kinds at or beyond SailKindCount are skipped.
            if (sail->m_eSailType < SailKindCount && !m_Voiles[sail->m_eSailType].GetVisibleTree() &&
                sail->GetVisibleTree())
                m_Voiles[sail->m_eSailType].SetVisibleTree(sail->GetVisibleTree());
        }
        RebuildSailLists();
        return;
    }
    // BuildDefaultSails appends to the table, so the next bind takes the table branch instead.
    BuildDefaultSails();
}

void CSceneToyBoat::BuildDefaultSails()
{
    for (u32 kind = 0; kind < SailKindCount; ++kind)
    {
        const SSailTrees& names = DefaultSailTrees[kind];
        CPlugTree* main = FindSolidTree(names.m_Main);
        // Set even when the tree is missing, which clears the slot for that kind.
        m_Voiles[kind].SetVisibleTree(main);
        CVoile* sail = nullptr;
        if (main)
        {
            // Each sail found is appended to the table with its kind, so table order follows the
            // kind order.
            sail = new CVoile;
            sail->SetIdName(names.m_SailName);
            sail->SetVisibleTree(main);
            sail->m_eSailType = kind;
            const u32 count = m_VoilesTable.GetCount();
            m_VoilesTable.SetCount(count + 1);
            m_VoilesTable[count] = sail;
            // A zero row value never hides; otherwise the main tree is hidden when the chosen sail
            // m_eVoile equals the row value.
            if (names.m_HiddenWhenFlown != 0 && m_eVoile == names.m_HiddenWhenFlown)
                main->SetFlag(CPlugTree::Flag_IsVisible, false);
        }
        LogTreeFound(names.m_LogName, "Tree", main != nullptr);
        if (names.m_Neutre)
        {
            CPlugTree* neutre = FindSolidTree(names.m_Neutre);
            // Flat and inflated trees are attached only to a sail that was created, and the log
            // reports Not Found when either the sail or the tree is missing.
            if (sail && neutre)
                sail->SetTreeNeutre(neutre);
            LogTreeFound(names.m_LogName, "TreeNeutre", sail && neutre);
        }
        if (names.m_Gonfle)
        {
            CPlugTree* gonfle = FindSolidTree(names.m_Gonfle);
            if (sail && gonfle)
                sail->SetTreeGonfle(gonfle);
            LogTreeFound(names.m_LogName, "TreeGonfle", sail && gonfle);
        }
    }
    RebuildSailLists();
}

void CSceneToyBoat::ClearSailTrees()
{
    // Leaves the table entries in place and only drops their trees, so BindSailTrees can attach
    // the same sails to a new solid.
    for (CVoile& builtIn : m_Voiles)
        builtIn.AttachTree(nullptr);
    for (u32 i = 0; i < m_VoilesTable.GetCount(); ++i)
        if (CVoile* sail = m_VoilesTable[i].Get())
            sail->ClearTrees();
}

void CSceneToyBoat::AddSail()
{
    const u32 count = m_VoilesTable.GetCount();
    CFastString name;
    // Named after the count before the append, e.g. a table of three gets "Voile3".
    name.Format("Voile%u", count);
    CVoile* sail = new CVoile;
    sail->SetIdName(name.GetText());
    m_VoilesTable.SetCount(count + 1);
    m_VoilesTable[count] = sail;
    RebuildSailLists();
}

void CSceneToyBoat::RemoveSail(u32 index)
{
    const u32 count = m_VoilesTable.GetCount();
    // Out-of-range indices are ignored. Removing index 1 of four entries moves entries 2 and 3
    // down, keeping their order, then shrinks the table to three.
    if (index >= count)
        return;
    for (u32 i = index; i + 1 < count; ++i)
        m_VoilesTable[i] = std::move(m_VoilesTable[i + 1]);
    m_VoilesTable.SetCount(count - 1);
    RebuildSailLists();
}

void CSceneToyBoat::RetrieveDefaultSail()
{
    // With the table empty, BindSailTrees falls back to BuildDefaultSails and rebuilds the sails
    // from the solid's named trees.
    m_VoilesTable.Clear();
    RebuildSailLists();
    BindSailTrees();
}

// ---------------------------------------------------------------------------
// Crew

CFuncPathMesh* CSceneToyBoat::GetFuncPathMesh() const
{
    // Unchecked cast: the field is relied on to hold a CFuncPathMesh or null.
    return static_cast<CFuncPathMesh*>(m_FuncPathMesh.Get());
}

CMotionTeamManager* CSceneToyBoat::GetMotionTeamManagerModel() const
{
    return static_cast<CMotionTeamManager*>(m_MotionManagerModel.Get());
}

void CSceneToyBoat::InitFuncPathMesh()
{
    // Gives the crew path mesh the visual of the solid's "Path" tree, logging each of the three
    // outcomes; with no tree the mesh keeps its earlier visual.
    CFuncPathMesh* mesh = GetFuncPathMesh();
    if (!mesh)
    {
        BoatLog("No FuncPathMesh on this boat");
        return;
    }
    if (CPlugTree* path = FindSolidTree("Path"))
    {
        mesh->SetVisual(path->GetVisual());
        BoatLog("FuncPathMesh Initialized");
    }
    else
        BoatLog("Path Tree Not found");
}

void CSceneToyBoat::SetFuncPathMesh(CFuncPathMesh* mesh)
{
    // Setting the same mesh again does nothing; a new one is also handed to the running team
    // manager copy.
    if (mesh == GetFuncPathMesh())
        return;
    m_FuncPathMesh = mesh;
    InitFuncPathMesh();
    if (m_TeamManager)
        m_TeamManager->SetFuncPathMesh(mesh);
}

void CSceneToyBoat::SetMotionTeamManager(CMotionTeamManager* model)
{
    // Holds a reference to the model for the whole call, so the model stays alive while it is
    // duplicated and until m_MotionManagerModel takes it.
    CMwNodRef<CMotionTeamManager> keep(model);
    CMotionPlayer& player = *m_MotionPlayer;
    if (m_TeamManager)
    {
        // Removes only the first track that is the current copy before it is let go.
        for (u32 i = 0; i < player.GetTrackCount(); ++i)
            if (player.GetTrack(i) == m_TeamManager)
            {
                player.RemoveTrack(i);
                break;
            }
        m_TeamManager = nullptr;
    }
    if (model)
    {
        CMwNod* copy = model;
        // DuplicateNod replaces copy in place; the copy is used only if it is a new object
        // distinct from the model and of the team manager class.
        if (DuplicateNod(copy, false) && copy && copy != model && copy->IsKindOf(CMotionTeamManager::ClassId))
        {
            m_TeamManager = static_cast<CMotionTeamManager*>(copy);
            m_TeamManager->SetFuncPathMesh(GetFuncPathMesh());
            player.AddTrack(m_TeamManager);
            player.Play();
            player.Stop();
            player.Play();
        }
        else
        {
            // The reference releases a failed duplicate when it goes out of scope; the model
            // itself is never dropped here.
            const CMwNodRef<CMwNod> dropped(copy != model ? copy : nullptr);
            BoatLog("MotionTeamManager could not be copied");
        }
    }
    // The model is stored even when copying failed; ApplyAnimList then has no copy to reach.
    m_MotionManagerModel = model;
    if (model)
        ApplyAnimList();
}

void CSceneToyBoat::SetAnimList(CMwRefBuffer* list)
{
    CMwNodRef<CMwRefBuffer> fresh(list);
    // A null list is replaced by a new empty buffer of the anim list class, so m_AnimList is never
    // null after this call.
    if (!fresh)
    {
        fresh = new CMwRefBuffer;
        fresh->SetNodClassId(AnimListClassId);
    }
    m_AnimList = fresh.Get();
    ApplyAnimList();
}

void CSceneToyBoat::ApplyAnimList()
{
    // Only the running copy gets the list; the model in m_MotionManagerModel is left as it is.
    if (m_TeamManager)
        m_TeamManager->SetAnimList(m_AnimList.Get());
}

void CSceneToyBoat::SetEquipierToFollow(CPlugTree* tree)
{
    // The name is kept in step with the tree so that OnLoaded can find the same crew member again
    // by name.
    m_EquipierToFollow = tree;
    if (tree)
        tree->GetId().GetNameInto(m_EquipierToFollowName);
    else
        m_EquipierToFollowName.Set("None");
}

// ---------------------------------------------------------------------------
// Hull and wind indicator

void CSceneToyBoat::ComputeHullSize()
{
    // Without a "coque" tree both sizes become zero; if the box cannot be read the previous sizes
    // stay. Worked: half-sizes z = 5 and x = 1.5 give a 10 by 3 boat.
    CPlugTree* hull = FindSolidTree("coque");
    if (!hull)
    {
        m_RealBoatLength = 0.0f;
        m_RealBoatWidth = 0.0f;
        return;
    }
    GmBox box;
    if (!hull->GetLocalBBox(true, box))
        return;
    m_RealBoatLength = 2.0f * box.m_HalfSize.z;
    m_RealBoatWidth = 2.0f * box.m_HalfSize.x;
}

void CSceneToyBoat::CreateWindIndicator()
{
    // Never builds a second indicator while one exists.
    if (m_WindIndicatorTree)
        return;
    CMwNod* loaded = nullptr;
    if (!LoadNodByName(WindIndicatorFile, loaded, CPlugSolid::ClassId) || !loaded ||
        !loaded->IsKindOf(CPlugSolid::ClassId))
    {
        // Releases a node that was loaded but is not a solid.
        const CMwNodRef<CMwNod> dropped(loaded);
        BoatLog("Wind Indicator file not found !");
        return;
    }
    // Keeps the loaded file referenced until the end of the call; only the clone below stays on
    // the boat.
    const CMwNodRef<CMwNod> solid(loaded);
    CPlugTree* hull = FindSolidTree("coque");
    if (!hull)
    {
        BoatLog("Tree Coque not found");
        return;
    }
    CPlugTree* source = static_cast<CPlugSolid*>(loaded)->GetTree();
    if (!source)
        return;
    CPlugTree* copy = source->Clone();
    // The clone gets its own resources before UpdateWindIndicator recolours its shader for this
    // boat.
    copy->MakeResourcesUniqueRecursive(true);
    m_WindIndicatorTree = copy;
    GmIso4 location;
    location.SetIdentity();
    // A first placement under the hull; UpdateWindIndicator replaces this location on each update.
    location.SetTranslation(m_BoatParam->m_WindIndicatorDistance);
    copy->SetLocation(location);
    copy->SetUseLocation(true);
    hull->AddChild(copy);
    // The root's box is refreshed so that it includes the new child.
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}

void CSceneToyBoat::DestroyWindIndicator()
{
    CPlugTree* tree = m_WindIndicatorTree.Get();
    if (!tree)
        return;
    // Detaches the tree from whatever parent it has before the field lets go of it.
    if (CPlugTree* parent = tree->GetParent())
        parent->RemoveChild(tree);
    m_WindIndicatorTree = nullptr;
}

void CSceneToyBoat::SetShowWindIndicator(bool show)
{
    // The flag is kept, so SetSolid and OnAddedToScene build the indicator again only when it is
    // shown.
    m_ShowWindIndicator = show ? 1 : 0;
    if (show)
        CreateWindIndicator();
    else
        DestroyWindIndicator();
}

// The tree hangs below the boat, so it carries the boat's position; the
// boat's rotation (heading, heel, pitch) is taken back out and the wind's
// put in: in the world the indicator stands at the boat's position plus
// WindIndicatorDistance turned by -VentDir, pointing along the wind.
void CSceneToyBoat::UpdateWindIndicator()
{
    CPlugTree* tree = m_WindIndicatorTree.Get();
    // Does nothing without an indicator or without a visual to place and colour.
    if (!tree || !tree->GetVisual())
        return;
    const GmIso4* boat = GetLocation(nullptr);
    GmMat3 wind = GmMat3Identity;
    wind.RotateY(-m_fVentDir);
    GmVec3 offset;
    offset.SetInverseRotated(m_BoatParam->m_WindIndicatorDistance, wind);
    GmIso4 location;
    location.SetRotationTranslation(wind, offset);
    if (boat)
    {
        GmIso4 unturn;
        unturn.SetIdentity();
        // The transpose of the boat's rotation is its inverse; if the boat has no location, its
        // rotation is not taken out.
        unturn.m_Rot.SetTranspose(boat->m_Rot);
        location.PreMultiply(unturn);
    }
    tree->SetLocation(location);
    tree->UpdateBBox(true);

    const bool spinnaker = m_eVoile == Sail_Spi;
    const bool upwindAngle = m_bUpwind && !spinnaker;
    f32 best = upwindAngle ? GetBestUpwindAngle(m_fVentIntense, m_bStarboardWind)
                           : GetBestDownwindAngle(m_fVentIntense, m_bStarboardWind);
    // Folds the best angle into 0..Pi, e.g. 5.5 rad becomes 2 Pi - 5.5 = 0.78.
    if (best > Pi)
        best = 2.0f * Pi - best;
    // Worked: best 0.78 and incident 0.70 give d = 0.08, just under L, so the colour is partly red
    // (or blue) with green near 0.54.
    const f32 d = std::fabs(best) - std::fabs(m_fIncidentWindDir);
    f32 rgb[3];
    IndicatorColour(d, upwindAngle || spinnaker, rgb);
    CPlugShader* shader = tree->GetShader();
    // The colour is applied only to a generic shader; any other shader is left as it is.
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    CPlugShaderGeneric* generic = static_cast<CPlugShaderGeneric*>(shader);
    generic->SetAmbient(false, rgb);
    const f32 rgba[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    generic->SetDiffuse(false, rgba);
}

// ---------------------------------------------------------------------------
// Scene

void CSceneToyBoat::OnAddedToScene()
{
    // The audio port and the sector's zone are taken before the base class runs.
    m_AudioPort = CAudioEngine::GetGlobalPort();
    CSceneSector* sector = GetSector();
    if (sector)
        m_SoundZone = sector->GetZone();
    CSceneToy::OnAddedToScene();
    // A random draw from 0 to 1000 inclusive.
    m_EntryDraw = GetMwRandom().Next() % 1001u;
    if (!m_DeventToy && sector)
    {
        // Built once per boat and only in a sector; the local reference keeps it alive until the
        // boat and the sector hold it.
        CMwNodRef<CSceneToyDeventIndicator> indicator(new CSceneToyDeventIndicator);
        SetDeventToy(indicator.Get());
        GmIso4 location;
        location.SetIdentity();
        sector->AddMobil(indicator.Get(), location);
    }
    if (m_ShowWindIndicator)
        CreateWindIndicator();
    if (m_WakeBitmap || m_SplashBitmap)
        MakeWake();
    // Stopping first makes the motion player start again from a stop.
    m_MotionPlayer->Stop();
    m_MotionPlayer->Play();
    GetItem()->SetCollisionGroup(3);
    GetItem()->SetContactInterest(2);
    // Every camera asks the boat how to draw it (the wind indicator, the
    // sails' marks).
    EnableCameraCallback();
    // Contact state from before the boat left a scene is cleared, so no old impulse or push
    // carries over.
    m_fContactRotation = 0.0f;
    m_ContactVelocity.Set(0.0f, 0.0f, 0.0f);
    m_ContactPush.Set(0.0f, 0.0f, 0.0f);
    m_bContactThisStep = 0;
    // The field casts this boat's shadow only while the boat sails.
    if (CSceneToyMeteo* meteo = VentAsMeteo(m_Vent.Get()))
    {
        // Removing first keeps the boat listed only once if it was already registered.
        meteo->RemoveBoat(this);
        meteo->AddBoat(this);
    }
}

void CSceneToyBoat::OnRemovedFromScene()
{
    // Undoes OnAddedToScene in reverse: indicator, wake and meteo registration go before the base
    // class leaves the scene.
    if (m_ShowWindIndicator)
        DestroyWindIndicator();
    RemoveWake();
    if (CSceneToyMeteo* meteo = VentAsMeteo(m_Vent.Get()))
        meteo->RemoveBoat(this);
    CSceneToy::OnRemovedFromScene();
}

u32 CSceneToyBoat::ColourMarkKey(const CHmsCamera* camera)
{
    // Folds the camera's address to 32 bits by XORing its high half into the low half; with 32-bit
    // pointers the high half is zero and the key is the address itself.
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(camera);
    return static_cast<u32>(p ^ (static_cast<u64>(p) >> 32));
}

void CSceneToyBoat::OnCameraRender(CHmsCamera* camera, bool* /*visible*/)
{
    // Visibility is set per camera just before it draws, so the indicator can show for one camera
    // and not for another within the same frame.
    if (CPlugTree* tree = m_WindIndicatorTree.Get())
        tree->SetFlag(CPlugTree::Flag_IsVisible, HasCamera(camera));
    const u32 key = ColourMarkKey(camera);
    for (CVoile& sail : m_Voiles)
        sail.ApplyColourMark(key);
}
