/*
 * Keeps each element's list of (context, callback) records, created on the first AddListener and
 * freed when a removal empties it, on NotifyAndClear and in the destructor. NotifyListeners calls
 * callbacks from a snapshot and checks each record against the live list first, so a callback may
 * remove records safely. Removal moves the last record into the gap, so list order is not kept
 * after a removal.
 */
#include "modeling/CrystalObservable.h"

#include <vector>

CCrystalObservable::~CCrystalObservable()
{
    delete m_Listeners;
    m_Listeners = nullptr;
}

// A record matches only when both the context and the callback are equal; NotifyListeners uses
// this to skip records a callback has already removed.
bool CCrystalObservable::HasListener(const SCrystalListener& record) const
{
    if (!m_Listeners)
        return false;
    for (const SCrystalListener& l : *m_Listeners)
        if (l.m_Context == record.m_Context && l.m_Callback == record.m_Callback)
            return true;
    return false;
}

void CCrystalObservable::NotifyListeners()
{
    if (!m_Listeners)
        return;
    // The callbacks may change the list (a selection that drops this element
    // also drops its own record here), so walk a copy of it.
    const std::vector<SCrystalListener> records(m_Listeners->begin(), m_Listeners->end());
    // Records a callback adds during the walk are not in the snapshot, so they are not called in
    // this round.
    for (const SCrystalListener& record : records)
        if (HasListener(record))
            record.m_Callback(record.m_Context, this);
}

void CCrystalObservable::AddListener(void* context, CrystalListenerCallback callback)
{
    if (!m_Listeners)
    {
        m_Listeners = new CFastBuffer<SCrystalListener>;
        m_Listeners->Reserve(InitialListenerRoom);
    }
    m_Listeners->Add({context, callback});
}

// Requires a live list and index < count. With three records, removing index 0 moves record 2 to
// slot 0 and leaves two.
void CCrystalObservable::RemoveListenerAt(u32 index)
{
    const u32 last = m_Listeners->GetCount() - 1;
    (*m_Listeners)[index] = (*m_Listeners)[last];
    m_Listeners->RemoveLast();
    if (m_Listeners->GetCount() == 0)
    {
        delete m_Listeners;
        m_Listeners = nullptr;
    }
}

// Only the first record with this context is removed, whatever its callback.
void CCrystalObservable::RemoveListener(void* context)
{
    if (!m_Listeners)
        return;
    for (u32 i = 0; i < m_Listeners->GetCount(); ++i)
    {
        if ((*m_Listeners)[i].m_Context == context)
        {
            RemoveListenerAt(i);
            return;
        }
    }
}

void CCrystalObservable::RemoveAllListeners(void* context)
{
    u32 i = 0;
    // The list pointer is checked again on each turn, because removing the last record frees the
    // list and sets it to null.
    while (m_Listeners && i < m_Listeners->GetCount())
    {
        if ((*m_Listeners)[i].m_Context == context)
            RemoveListenerAt(i); // the last record moved here: look at i again
        else
            ++i;
    }
}

void CCrystalObservable::NotifyAndClear()
{
    // Records that callbacks add during this call are freed below without ever being called.
    NotifyListeners();
    delete m_Listeners;
    m_Listeners = nullptr;
}
