// GmMassProperties: what the rigid-body simulation reads of a solid: mass,
// inverse inertia tensor, fluid frictions, the largest move per simulation
// step and the centre of mass, with the solid's tree (not owned) from whose
// collidable weighing surfaces the centre and the inertia can be computed.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

class CPlugTree;

struct GmMassProperties
{
    f32 m_Mass;
    GmMat3 m_InverseInertia;
    f32 m_LinearFluidFriction;
    f32 m_AngularFluidFriction;
    f32 m_MaxDistPerStep;
    // Copied with the record; neither archived nor reflected.
    f32 m_FourthFactor;
    // In the solid's frame.
    GmVec3 m_CentreOfMass;
    // The solid's root; kept equal to the solid's tree.
    CPlugTree* m_Tree;

    // Mass 1, the inverse inertia of a unit ball, frictions 0.1 and 0.3,
    // 0.3 per step, centre at the origin, no tree.
    GmMassProperties();

    void SetCentreOfMass(const GmVec3& centre) { m_CentreOfMass = centre; }
    // Identity scaled by 3 / (4 pi r^3), then by 1 / mass.
    void SetInverseInertiaFromRadius(f32 radius);
    // The inverse inertia of a solid box of full sides 2h and the given mass
    // (the record's own mass is left alone).
    void SetBoxInverseInertia(f32 mass, const GmVec3& halfExtents);
    // Centre and inertia from the tree's bounding box; nothing without a tree.
    void SetFromTreeBox();
    // ComputeCentreOfMass (weighted), then ComputeInertia (scale).
    void ComputeFromSurfaces(f32 scale, bool weighted);
    // The centre of the weighing surfaces' nodes (volume-weighted or plain
    // mean); unchanged when they weigh nothing.
    void ComputeCentreOfMass(bool weighted);
    // The inertia of the surfaces' mass samples about the centre of mass,
    // scaled and inverted; unchanged when they weigh nothing, and left as
    // computed when it cannot be inverted.
    void ComputeInertia(f32 scale);
    // Every field but the tree.
    void CopyFrom(const GmMassProperties& other);
};
