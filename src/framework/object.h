// The framework's object model: reference-counted interfaces in the manner of COM,
// made by static creators and plain new, without the COM runtime.
//
// An interface derives from tamrix::IObject and names its identifier as a static
// member `iid`; its implementation class answers QueryInterface with queryInterface()
// below; the object actually created is ObjectImpl<Implementation>, which adds the
// reference count.
#pragma once

#include <windows.h>

#include <utility>

namespace tamrix {

// {6E610FE1-E100-47CA-919B-840A7F6D08D1}
inline constexpr IID IID_IObject = { 0x6E610FE1, 0xE100, 0x47CA, { 0x91, 0x9B, 0x84, 0x0A, 0x7F, 0x6D, 0x08, 0xD1 } };

class IObject : public IUnknown {
public:
    static constexpr const IID& iid = IID_IObject;
    // Deleting destructor: Release runs the implementation's destructor through it.
    virtual ~IObject() { }
};

// The only threading policy: plain, unlocked counting; an object stays on one thread.
class SingleThread {
public:
    static LONG increment(SHORT& count) { return ++count; }
    static LONG decrement(SHORT& count) { return --count; }
};

// QueryInterface of an implementation of interface I: IObject's identifier, then I's.
// Anything else, IUnknown's own included, is E_NOINTERFACE and *ppv stays untouched.
template <class I>
HRESULT queryInterface(I* self, REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IObject) || IsEqualIID(riid, I::iid)) {
        *ppv = static_cast<I*>(self);
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The class that is instantiated: the implementation plus its reference count. The
// count starts at 0; the creator takes the first reference.
template <class Implementation, class ThreadModel = SingleThread>
class ObjectImpl final : public Implementation {
public:
    template <class... Args>
    explicit ObjectImpl(Args&&... args)
        : Implementation(std::forward<Args>(args)...)
    {
    }

    ULONG AddRef() override { return (ULONG)ThreadModel::increment(refCount); }

    // The last release destroys the object; the caller must not touch it afterwards.
    ULONG Release() override
    {
        const LONG count = ThreadModel::decrement(refCount);
        if (count == 0)
            delete this;
        return (ULONG)count;
    }

private:
    SHORT refCount = 0;
};

// Holder of one reference to an interface.
template <class I>
class InterfacePtr {
public:
    InterfacePtr() = default;
    explicit InterfacePtr(I* p)
        : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ~InterfacePtr() { release(); }

    // A copy is one more reference.
    InterfacePtr(const InterfacePtr& other)
        : InterfacePtr(other.m_p)
    {
    }

    // AddRef on the new pointer before the old one is released, so that assigning a
    // holder to itself is harmless.
    InterfacePtr& operator=(const InterfacePtr& other)
    {
        I* p = other.m_p;
        if (p)
            p->AddRef();
        if (m_p)
            m_p->Release();
        m_p = p;
        return *this;
    }

    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Where a creator stores the reference it hands over. Meant for an empty holder; a
    // reference still held is released first rather than leaked.
    I** address()
    {
        release();
        return &m_p;
    }

    void release()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    I* m_p = nullptr;
};

} // namespace tamrix
