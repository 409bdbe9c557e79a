// Parameter types of the 36 container codes: for each element (base) code b
// of the twelve that have containers, b + 1 is an exact array of values of
// type b, b + 2 a fast buffer and b + 3 a bucket buffer. One class template
// serves them all; CMwParamExactArray<b>, CMwParamFastBuffer<b> and
// CMwParamBucketBuffer<b> name its three forms. They are not registered classes: they answer CMwParam's
// record, class id (CMwParam::ClassId) and kind tests.
//
// On entry to Get, Set, Add and Sub the member's own element has been taken:
// the cursor is below 0 when the path ends at the container, else it stands
// on the element that selects an entry (an index element, or an id element
// for containers of nodes). A selected entry is handed to the element type's
// own operations (MwParamValueOps.h), so an entry behaves exactly as a member
// of its type: components of structs, the rest of a path into a node.
//
// At the container: Get gives the container's address, Set does nothing, Add
// appends (exact arrays and fast buffers; a bucket buffer only ever receives
// elements from its owner's code) and Sub removes the entry whose u32 index
// the value points to (not in a bucket buffer). No operation counts node
// references: nodes stored or dropped here are plain pointers.
//
// Results: 0 done; 1 an element of another kind where an entry is selected;
// 2 an index at or past the count, an id that no node entry carries, an id on
// a container of values, or a path that goes on through a null node entry.
// Nothing is changed when the result is not 0.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "foundation/param/MwParamValueOps.h"

// Takes the element at the cursor and finds the entry it selects among count
// entries: an index element by its value; an id element through the
// identifier lookup over nodes (the entries of a container of nodes; null for
// a container of values, where an id selects nothing). 0 with index set below
// count; 1 an element of another kind (not taken); 2 an index at or past the
// count or an id that selects nothing; 5 no element at the cursor.
u32 MwSelectContainerElement(CMwMemberPath* path, CMwNod* const* nodes, u32 count, u32* index);

// Where count and data of a container form lie.
template <class T, EMwContainerForm Form>
struct TMwContainerForm;

template <class T>
struct TMwContainerForm<T, EMwForm_ExactArray>
{
    using Container = CExactArray<T>;
    static u32 GetCount(const Container& c) { return c.GetCount(); }
    static T* GetData(Container& c) { return c.GetData(); }
};

template <class T>
struct TMwContainerForm<T, EMwForm_FastBuffer>
{
    using Container = CFastBuffer<T>;
    static u32 GetCount(const Container& c) { return c.GetCount(); }
    static T* GetData(Container& c) { return c.GetData(); }
};

// Only the element store is read; the buckets belong to the owner.
template <class T>
struct TMwContainerForm<T, EMwForm_BucketBuffer>
{
    using Container = CFastBucketBuffer<T>;
    static u32 GetCount(const Container& c) { return c.m_Elements.GetCount(); }
    static T* GetData(Container& c) { return c.m_Elements.GetData(); }
};

template <u32 BaseCode, EMwContainerForm Form>
class CMwParamContainer : public CMwParam
{
    static_assert(MwContainerForm(BaseCode + Form) == Form &&
                      MwContainerBaseCode(BaseCode + Form) == BaseCode,
                  "not a container code");

public:
    static constexpr u32 s_BaseCode = BaseCode;
    static constexpr u32 s_TypeCode = BaseCode + Form;
    static constexpr bool s_HoldsNodes = BaseCode == EMwType_Class;

    using ElementOps = TMwValueOps<BaseCode>;
    using Element = typename ElementOps::Value;
    using FormOf = TMwContainerForm<Element, Form>;
    using Container = typename FormOf::Container;

    CMwParamContainer() = default;

    bool IsExactArray() const override { return Form == EMwForm_ExactArray; }
    bool IsFastBuffer() const override { return Form == EMwForm_FastBuffer; }
    bool IsBucketBuffer() const override { return Form == EMwForm_BucketBuffer; }

    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override
    {
        if (EndsHere(path))
        {
            if (out)
                out->m_Value = field;
            return MwParam_Ok;
        }
        Element* element = nullptr;
        if (const u32 result = Select(*static_cast<Container*>(field), path, &element))
            return result;
        return ElementOps::Get(element, path, out);
    }

    // A container is never assigned whole.
    u32 Set(void* field, CMwMemberPath* path, const void* value) override
    {
        if (EndsHere(path))
            return MwParam_Ok;
        Element* element = nullptr;
        if (const u32 result = Select(*static_cast<Container*>(field), path, &element))
            return result;
        return ElementOps::Set(element, path, value);
    }

    // At the container: appends a copy of the value pointed to (for nodes and
    // pointers, the value argument itself).
    u32 Add(void* field, CMwMemberPath* path, const void* value) override
    {
        Container& container = *static_cast<Container*>(field);
        if (EndsHere(path))
            return Append(container, value);
        Element* element = nullptr;
        if (const u32 result = Select(container, path, &element))
            return result;
        return ElementOps::Add(element, path, value);
    }

    // At the container: removes the entry whose u32 index the value points to.
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override
    {
        Container& container = *static_cast<Container*>(field);
        if (EndsHere(path))
            return Remove(container, value);
        Element* element = nullptr;
        if (const u32 result = Select(container, path, &element))
            return result;
        return ElementOps::Sub(element, path, value);
    }

    // The step of a path check through the container member at the cursor:
    // takes the member and the element that selects an entry, and gives the
    // entry's node for containers of nodes (null otherwise).
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override
    {
        if (out)
            *out = nullptr;
        CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
        if (!member)
            return MwParam_NotFound;
        path->Pop(nullptr);
        if (EndsHere(path))
            return MwParam_Ok;

        // Read the container through a path of the member alone.
        CMwMemberPath memberPath(1);
        memberPath.Append(reinterpret_cast<uptr>(member), MwPathKind_Member);
        memberPath.ResetCursor();
        CMwValueHolder holder;
        if (const u32 result = nod->ParamGet(&memberPath, &holder))
            return result;
        if (!holder.m_Value)
            return MwParam_NotFound;
        Container& container = *static_cast<Container*>(const_cast<void*>(holder.m_Value));

        Element* element = nullptr;
        if (const u32 result = Select(container, path, &element))
            return result;
        if constexpr (s_HoldsNodes)
        {
            if (out)
                *out = *element;
            if (!*element && !EndsHere(path))
                return MwParam_NullOrRange;
        }
        return MwParam_Ok;
    }

    // Writes 1 and 2.
    u32* ReservedPair(u32* a, u32* b) override
    {
        *a = 1;
        *b = 2;
        return a;
    }

    // Calls back once per entry from number start on, with out = in followed
    // by the entry's index element. in must end at a member of this type.
    void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                          MwSubMemberCallback callback, u32 user, u32 start) override
    {
        if (!nod || !in || !out || !callback || in->GetCount() == 0)
            return;
        // The last element of in must be a member of this container type, so
        // that what the read gives is a container of this form.
        const CMwMemberInfo* last = in->GetKind(0) == MwPathKind_Member
                                        ? reinterpret_cast<const CMwMemberInfo*>(in->GetValue(0))
                                        : nullptr;
        if (!last || last->m_TypeCode != s_TypeCode)
            return;
        in->ResetCursor();
        CMwValueHolder holder;
        if (nod->ParamGet(in, &holder) != MwParam_Ok || !holder.m_Value)
            return;
        const Container& container = *static_cast<const Container*>(holder.m_Value);
        const s64 n = static_cast<s64>(FormOf::GetCount(container)) - static_cast<s64>(start);
        if (n < 1)
            return;
        MwPathSetExtended(out, in, start, MwPathKind_Index);
        for (s64 i = 0; i < n; ++i)
        {
            MwPathSetLastValue(out, static_cast<uptr>(start + static_cast<u32>(i)));
            out->ResetCursor();
            if (callback(object, out, user) == 0)
                return;
        }
    }

private:
    static bool EndsHere(const CMwMemberPath* path) { return !path || path->GetCursor() < 0; }

    static u32 Select(Container& container, CMwMemberPath* path, Element** element)
    {
        CMwNod* const* nodes = nullptr;
        if constexpr (s_HoldsNodes)
            nodes = FormOf::GetData(container);
        u32 index = 0;
        if (const u32 result = MwSelectContainerElement(path, nodes, FormOf::GetCount(container), &index))
            return result;
        *element = FormOf::GetData(container) + index;
        return MwParam_Ok;
    }

    // The element an append stores: the pointer argument itself for nodes
    // and pointers, else a copy of the value it points to.
    static Element ValueToElement(const void* value)
    {
        if constexpr (BaseCode == EMwType_Class)
            return static_cast<CMwNod*>(const_cast<void*>(value));
        else if constexpr (BaseCode == EMwType_Pointer)
            return const_cast<void*>(value);
        else
            return *static_cast<const Element*>(value);
    }

    static u32 Append(Container& container, const void* value)
    {
        if constexpr (Form == EMwForm_BucketBuffer)
        {
            (void)container;
            (void)value;
            return MwParam_Ok;
        }
        else
        {
            // Copied first: the value may be an entry of this container.
            const Element element = ValueToElement(value);
            if constexpr (Form == EMwForm_ExactArray)
            {
                container.AddCount(1);
                container[container.GetCount() - 1] = element;
            }
            else
            {
                container.Add(element);
            }
            return MwParam_Ok;
        }
    }

    static u32 Remove(Container& container, const void* value)
    {
        if constexpr (Form == EMwForm_BucketBuffer)
        {
            (void)container;
            (void)value;
            return MwParam_Ok;
        }
        else
        {
            const u32 count = container.GetCount();
            if (!value || *static_cast<const u32*>(value) >= count)
                return MwParam_NullOrRange;
            const u32 index = *static_cast<const u32*>(value);
            if constexpr (Form == EMwForm_ExactArray)
            {
                container.RemoveRange(index, 1);
            }
            else
            {
                for (u32 i = index + 1; i < count; ++i)
                    container[i - 1] = container[i];
                container.RemoveLast();
            }
            return MwParam_Ok;
        }
    }
};

// The three container forms by the names of their parameter types.
template <u32 BaseCode>
using CMwParamExactArray = CMwParamContainer<BaseCode, EMwForm_ExactArray>;
template <u32 BaseCode>
using CMwParamFastBuffer = CMwParamContainer<BaseCode, EMwForm_FastBuffer>;
template <u32 BaseCode>
using CMwParamBucketBuffer = CMwParamContainer<BaseCode, EMwForm_BucketBuffer>;
