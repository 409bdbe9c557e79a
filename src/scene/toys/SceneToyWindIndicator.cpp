/*
 * Makes the wind indicator toy's tree: it loads a solid model, clones its tree into a private copy
 * and installs that copy. Each later SetWind call then moves and turns the tree and recolours its
 * generic shader. LoadModel must run first; SetWind does nothing while there is no tree.
 */
#include "scene/toys/SceneToyWindIndicator.h"

#include "foundation/base/Log.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

// The identifier is built from the fixed IdName.
CSceneToyWindIndicator::CSceneToyWindIndicator()
{
    *GetMwIdPtr() = MwId::CreateFromName(IdName);
}

void CSceneToyWindIndicator::LoadModel()
{
    CMwNod* loaded = nullptr;
    // Fails both when the file does not load and when it loads as something other than a solid.
    if (!LoadNodByName(ModelFile, loaded, CPlugSolid::ClassId) || !loaded ||
        !loaded->IsKindOf(CPlugSolid::ClassId))
    {
        // A node that did load but has the wrong class is taken into a reference that ends with
        // this scope.
        const CMwNodRef<CMwNod> dropped(loaded);
        LogLine.Clear();
        LogLine.AppendFormat("Wind Indicator file not found !\r\n");
        LogFlush();
        return;
    }
    // Holds the solid while its tree is cloned.
    const CMwNodRef<CMwNod> solid(loaded);
    CPlugTree* source = static_cast<CPlugSolid*>(loaded)->GetTree();
    if (!source)
        return;
    CPlugTree* copy = source->Clone();
    if (!copy)
        return;
    // Unique resources mean that the later shader colour change does not reach other users of the
    // model.
    copy->MakeResourcesUniqueRecursive(true);
    copy->SetLocation(GmIso4Identity);
    copy->SetUseLocation(true);
    copy->UpdateBBox(true);
    SetTree(copy);
}

void CSceneToyWindIndicator::SetWind(const GmVec3& v, const GmVec3& colour)
{
    CPlugTree* tree = GetTree();
    if (!tree)
        return;
    GmIso4 location = tree->GetLocation();
    location.m_Rot.SetFromUpDir(GmVec3{0.f, 1.f, 0.f}, v);
    // For example, v = (1, 0, 0) with the default length 6 and height 2 gives a translation of
    // (-6, 2, 0), upwind of the origin.
    location.m_Trans = GmVec3{0.f, m_Height, 0.f} - v * m_Length;
    tree->SetLocation(location);
    CPlugShader* shader = tree->GetShader();
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    auto* generic = static_cast<CPlugShaderGeneric*>(shader);
    // The current diffuse alpha is read back so that only red, green and blue change.
    const f32 alpha = *generic->GetColor(SPlugColorBlock::DiffuseAlpha);
    const f32 rgba[4] = {colour.x, colour.y, colour.z, alpha};
    const f32 rgb[3] = {colour.x, colour.y, colour.z};
    generic->SetDiffuse(false, rgba);
    generic->SetAmbient(false, rgb);
}
