/*
 * Keeps three lists of selected faces, edges and vertices and ties each entry to the selection
 * through a pair of listeners. The selection listens on the element, so the element's destruction
 * takes it out of its list. The element listens on the selection, so the selection's destruction
 * unhooks it from the element. Adding and removing always install or drop both listeners together.
 * Entries are found by pointer and removed by swapping in the last entry, so list order is not
 * kept.
 */
#include "modeling/CrystalSelection.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalVertex.h"

CCrystalSelection::~CCrystalSelection()
{
    NotifyListeners();
    m_Vertices.Clear();
    m_Edges.Clear();
    m_Faces.Clear();
}

template <class T>
void CCrystalSelection::AddElement(CFastBuffer<T*>& list, T* element)
{
    // There is no duplicate check, so adding an element twice puts it in the list twice.
    list.Add(element);
    CCrystalObservable* observable = element;
    observable->AddListener(this, &OnElementDestroyed);
    AddListener(observable, &OnSelectionDestroyed);
}

template <class T>
void CCrystalSelection::RemoveElement(CFastBuffer<T*>& list, CCrystalObservable* element)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (static_cast<CCrystalObservable*>(list[i]) != element)
            continue;
        // Swap-with-last removal: taking B out of [A, B, C, D] gives [A, D, C], and only the first
        // match is removed.
        list[i] = list[list.GetCount() - 1];
        list.RemoveLast();
        element->RemoveListener(this);
        RemoveListener(element);
        return;
    }
}

void CCrystalSelection::AddFace(CCrystalFace* face)
{
    AddElement(m_Faces, face);
}

void CCrystalSelection::AddEdge(CCrystalEdge* edge)
{
    AddElement(m_Edges, edge);
}

void CCrystalSelection::AddVertex(CCrystalVertex* vertex)
{
    AddElement(m_Vertices, vertex);
}

void CCrystalSelection::RemoveFace(CCrystalFace* face)
{
    RemoveElement(m_Faces, face);
}

void CCrystalSelection::RemoveEdge(CCrystalEdge* edge)
{
    RemoveElement(m_Edges, edge);
}

void CCrystalSelection::RemoveVertex(CCrystalVertex* vertex)
{
    RemoveElement(m_Vertices, vertex);
}

void CCrystalSelection::Clear()
{
    m_Vertices.SetCount(0);
    m_Edges.SetCount(0);
    m_Faces.SetCount(0);
    NotifyAndClear();
}

void CCrystalSelection::OnElementDestroyed(void* selection, CCrystalObservable* element)
{
    // Called from the element's own destructor, where it still answers its
    // own type.
    CCrystalSelection* self = static_cast<CCrystalSelection*>(selection);
    // The element's type picks which list to search; an element of any other type is ignored.
    switch (element->GetElementType())
    {
    case ECrystalElement_Face:
        self->RemoveElement(self->m_Faces, element);
        break;
    case ECrystalElement_Edge:
        self->RemoveElement(self->m_Edges, element);
        break;
    case ECrystalElement_Vertex:
        self->RemoveElement(self->m_Vertices, element);
        break;
    default:
        break;
    }
}

void CCrystalSelection::OnSelectionDestroyed(void* element, CCrystalObservable* selection)
{
    static_cast<CCrystalObservable*>(element)->RemoveListener(selection);
}
