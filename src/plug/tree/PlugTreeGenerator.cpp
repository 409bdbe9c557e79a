/*
 * Gives tree generators a shared way to copy generated content; the other operations are left to
 * each generator. CopyGenerated gives the destination this generator, the source's visual, shader
 * and surface, and copies of the source's non-rooted children, recursively.
 */
#include "plug/tree/PlugTreeGenerator.h"

#include "plug/tree/PlugTree.h"

MW_REGISTER_ABSTRACT(CPlugTreeGenerator, CPlug)

CPlugTreeGenerator::CPlugTreeGenerator() = default;

CPlugTreeGenerator::~CPlugTreeGenerator() = default;

namespace
{
// Copies the children of `source` that are not rooted under `destination`,
// and theirs below the copies.
void CopyGeneratedChilds(const CPlugTree* source, CPlugTree* destination)
{
    const u32 count = source->GetChildCount();
    for (u32 i = 0; i < count; ++i)
    {
        CPlugTree* child = source->GetChild(i);
        if (!child || child->IsRootedNode())
            continue;
        // Each copy is a plain CPlugTree holding the child's content, location and id.
        CPlugTree* copy = new CPlugTree;
        copy->CopyFrom(child, true);
        copy->SetId(child->GetId());
        destination->AddChild(copy);
        CopyGeneratedChilds(child, copy);
    }
}
} // namespace

void CPlugTreeGenerator::CopyGenerated(CPlugTree* source, CPlugTree* destination)
{
    destination->SetGenerator(this, false);
    destination->SetVisual(source->GetVisual(), source->GetShader(), true);
    destination->SetSurface(source->GetSurface());
    CopyGeneratedChilds(source, destination);
}
