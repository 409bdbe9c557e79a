// SHmsTreeAttachment: what the managed scene keeps on a tree node (the
// node's scene-attachment slot): the node's sphere contact collector, made
// on first use, and the velocity of the node's surface (a moving surface
// such as a conveyor, in the axes of the corpus that carries it). A node
// without the record has neither. The collision manager that made the
// record is a dependant of the node and frees the record when the node dies.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"
#include "hms/HmsContactList.h"

#include <memory>

class CPlugTree;

struct SHmsTreeAttachment
{
    std::unique_ptr<CHmsContactList> m_SphereCollector;
    GmVec3 m_SurfaceVelocity{0.0f, 0.0f, 0.0f};
    u32 m_HasSurfaceVelocity = 0;
};

// The record on the node, or null.
SHmsTreeAttachment* HmsGetTreeAttachment(const CPlugTree* tree);
// The node's surface velocity; false (out untouched) when it carries none.
bool HmsGetSurfaceVelocity(const CPlugTree* tree, GmVec3& out);
