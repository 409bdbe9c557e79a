// Counted objects of the render layer and the handle that holds them.
//
// Every object the layer hands out (the Direct3D object, devices, surfaces,
// textures, buffers, state blocks) counts its holders: it is made with a
// count of 1, owned by the CRenderRef that receives it, and deleted when the
// last holder lets go. Holders never pair AddRef and Release by hand.
#pragma once

#include <cstdint>
#include <utility>

class CRenderCounted
{
public:
    CRenderCounted() = default;
    CRenderCounted(const CRenderCounted&) = delete;
    CRenderCounted& operator=(const CRenderCounted&) = delete;
    virtual ~CRenderCounted() = default;

    uint32_t AddRef() { return ++m_RefCount; }
    uint32_t Release()
    {
        const uint32_t count = --m_RefCount;
        if (count == 0)
            delete this;
        return count;
    }
    uint32_t GetRefCount() const { return m_RefCount; }

private:
    uint32_t m_RefCount = 1;
};

// A counted reference: adds a reference when it stores an object, releases it
// when it lets go. Adopt takes over a reference the caller already owns (a
// new object's first one).
template <typename T>
class CRenderRef
{
public:
    CRenderRef() = default;
    CRenderRef(std::nullptr_t) {}
    CRenderRef(T* object) : m_Object(object)
    {
        if (m_Object)
            m_Object->AddRef();
    }
    CRenderRef(const CRenderRef& other) : CRenderRef(other.m_Object) {}
    CRenderRef(CRenderRef&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    template <typename U>
    CRenderRef(const CRenderRef<U>& other) : CRenderRef(static_cast<T*>(other.Get()))
    {
    }
    ~CRenderRef() { Reset(); }

    static CRenderRef Adopt(T* object)
    {
        CRenderRef ref;
        ref.m_Object = object;
        return ref;
    }

    CRenderRef& operator=(T* object)
    {
        if (object)
            object->AddRef();
        T* old = std::exchange(m_Object, object);
        if (old)
            old->Release();
        return *this;
    }
    CRenderRef& operator=(const CRenderRef& other) { return *this = other.m_Object; }
    CRenderRef& operator=(CRenderRef&& other) noexcept
    {
        if (this != &other)
        {
            T* old = std::exchange(m_Object, std::exchange(other.m_Object, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    void Reset() { *this = static_cast<T*>(nullptr); }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool operator==(const CRenderRef& other) const { return m_Object == other.m_Object; }

private:
    T* m_Object = nullptr;
};
