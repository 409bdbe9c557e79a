/*
 * Reads the scene record that a tree node carries in its attachment slot, and the surface velocity
 * that record may hold.
 */
#include "hms/HmsTreeAttachment.h"

#include "plug/tree/PlugTree.h"

SHmsTreeAttachment* HmsGetTreeAttachment(const CPlugTree* tree)
{
    return tree ? static_cast<SHmsTreeAttachment*>(tree->GetSceneAttachment()) : nullptr;
}

bool HmsGetSurfaceVelocity(const CPlugTree* tree, GmVec3& out)
{
    const SHmsTreeAttachment* attachment = HmsGetTreeAttachment(tree);
    // The flag, not the vector, tells whether a velocity was set.
    if (!attachment || !attachment->m_HasSurfaceVelocity)
        return false;
    out = attachment->m_SurfaceVelocity;
    return true;
}
