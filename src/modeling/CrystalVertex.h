// CCrystalVertex: a corner point of a crystal mesh, with the faces that use
// it as a corner.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec3.h"
#include "modeling/CrystalObservable.h"

class CCrystalEdge;
class CCrystalFace;
class CCrystalMesh;

class CCrystalVertex : public CCrystalObservable
{
public:
    explicit CCrystalVertex(CCrystalMesh* mesh = nullptr);
    // Notifies the listeners, then frees the face list.
    ~CCrystalVertex() override;

    u32 GetElementType() const override { return ECrystalElement_Vertex; }

    // The fixed order of vertex pairs on edges: a precedes b when it was made
    // earlier in this process (a null vertex precedes every vertex).
    static bool Precedes(const CCrystalVertex* a, const CCrystalVertex* b);
    u64 GetSerial() const { return m_Serial; }

    // Appends the face to / takes it out of m_Faces (the others keep their order).
    void AddFace(CCrystalFace* face);
    void RemoveFace(CCrystalFace* face);

    // Sum of the first face's normal and the normals of the later smooth faces,
    // normalised; unchanged when no face uses the vertex.
    void UpdateNormal();
    // The normal this vertex takes at a corner of the face: the face normal
    // blended with the averaged normal of the face's smoothing group by the
    // group's weight. A group outside the mesh's weights is reset to 0 first.
    GmVec3 GetSmoothedNormal(CCrystalFace* face) const;
    // This vertex takes the place of the other in its faces, the mesh edges
    // and the links; the other is taken out of the mesh and deleted. Edge
    // pairs are not re-sorted.
    void MergeInto(CCrystalVertex* other);

    // Number of mesh edges that use this vertex, appended to the list when given.
    u32 CollectEdges(CFastBuffer<CCrystalEdge*>* list) const;
    bool HasEdge() const;
    bool HasFaceOfKind(u32 kind) const;
    // Among the curved mesh edges that carry the face key and use this vertex,
    // the first two found (null where none); returns how many (0 to 2).
    u32 FindFaceSides(u32 faceKey, CCrystalEdge*& first, CCrystalEdge*& second) const;
    // Squared distance between the positions below d.
    bool IsNear(const CCrystalVertex* other, f32 d) const;
    // The same, false for the vertex itself.
    bool IsNearOther(const CCrystalVertex* other, f32 d) const;

    CExactArray<CCrystalFace*> m_Faces;
    GmVec3 m_Position = {0.0f, 0.0f, 0.0f};
    GmVec3 m_Normal = {0.0f, 0.0f, 0.0f};
    f32 m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CCrystalMesh* m_Mesh;
    // Scratch: list position while archiving or converting, or an editing mark.
    u32 m_Index = 0;

private:
    u64 m_Serial;
};
