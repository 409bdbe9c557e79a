// CCrystalSelection: a named set of elements of a crystal mesh. Each element
// in the set and the selection listen to each other: an element's destruction
// takes it out of the set, the selection's destruction takes its listener off
// the element.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "modeling/CrystalObservable.h"

class CCrystalEdge;
class CCrystalFace;
class CCrystalMesh;
class CCrystalVertex;

class CCrystalSelection : public CCrystalObservable
{
public:
    explicit CCrystalSelection(CCrystalMesh* mesh = nullptr) : m_Mesh(mesh) {}
    // Notifies the listeners (every element drops its listener on this
    // selection), then frees the lists.
    ~CCrystalSelection() override;

    // Appends the element and wires the two listeners.
    void AddFace(CCrystalFace* face);
    void AddEdge(CCrystalEdge* edge);
    void AddVertex(CCrystalVertex* vertex);
    // The last element of that list takes the element's place; both
    // listeners are removed. Nothing happens for an element not in the set.
    void RemoveFace(CCrystalFace* face);
    void RemoveEdge(CCrystalEdge* edge);
    void RemoveVertex(CCrystalVertex* vertex);
    // Empties the three lists, then NotifyAndClear.
    void Clear();

    CFastString m_Name;
    u32 m_Value = 0;
    f32 m_Weight = 0.0f;
    CFastBuffer<CCrystalVertex*> m_Vertices;
    CFastBuffer<CCrystalEdge*> m_Edges;
    CFastBuffer<CCrystalFace*> m_Faces;
    CCrystalMesh* m_Mesh;

private:
    template <class T>
    void AddElement(CFastBuffer<T*>& list, T* element);
    template <class T>
    void RemoveElement(CFastBuffer<T*>& list, CCrystalObservable* element);
    // The selection's listener on an element: the element is being destroyed.
    static void OnElementDestroyed(void* selection, CCrystalObservable* element);
    // The element's listener on the selection: the selection is being destroyed.
    static void OnSelectionDestroyed(void* element, CCrystalObservable* selection);
};
