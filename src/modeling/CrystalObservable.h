// CCrystalObservable: base of every crystal mesh element and of the named
// selections. Others register (context, callback) pairs on it; the element
// calls them all when it is destroyed, so that whoever holds a pointer to it
// can let go.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"

class CCrystalObservable;

// Called with the listener's context and the element that notifies.
using CrystalListenerCallback = void (*)(void* context, CCrystalObservable* element);

struct SCrystalListener
{
    void* m_Context;
    CrystalListenerCallback m_Callback;
};

// Element type codes returned by GetElementType.
enum ECrystalElementType : u32
{
    ECrystalElement_Plain = 0,
    ECrystalElement_Face = 1,
    ECrystalElement_Edge = 2,
    ECrystalElement_Vertex = 3,
};

class CCrystalObservable
{
public:
    // Room the listener list gets when it is created.
    static constexpr u32 InitialListenerRoom = 5;

    CCrystalObservable() = default;
    CCrystalObservable(const CCrystalObservable&) = delete;
    CCrystalObservable& operator=(const CCrystalObservable&) = delete;
    // Frees the listener list (the elements notify in their own destructors,
    // while they still answer their own type).
    virtual ~CCrystalObservable();

    virtual u32 GetElementType() const { return ECrystalElement_Plain; }
    // Calls every listener's callback with its context and this object, in
    // list order. A callback may remove listeners (its own or others): each
    // record is called only while it is still registered.
    virtual void NotifyListeners();

    // Appends a record; the list is created with room for five on first use.
    void AddListener(void* context, CrystalListenerCallback callback);
    // Removes the first record with this context: the last record takes its
    // place; an emptied list is freed. Nothing happens when none matches.
    void RemoveListener(void* context);
    // The same for every record with this context.
    void RemoveAllListeners(void* context);
    // NotifyListeners, then frees every record and the list.
    void NotifyAndClear();

    u32 GetListenerCount() const { return m_Listeners ? m_Listeners->GetCount() : 0; }

    // Null while there is no listener.
    CFastBuffer<SCrystalListener>* m_Listeners = nullptr;

private:
    void RemoveListenerAt(u32 index);
    bool HasListener(const SCrystalListener& record) const;
};
