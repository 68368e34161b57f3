// The intrusive reference count under SmartPtr and WeakPtr.
//
// Every reference-counted class derives from __ReferenceCounterData
// virtually, so that an object has one count however its bases combine:
//
//     class Texture : public virtual __ReferenceCounterData { ... };
//
// Rules a caller must keep:
// - An object starts with count 0 and belongs to whoever holds SmartPtrs to
//   it; the last SmartPtr to let go destroys it (through DeleteThis).
// - An object that is observed by WeakPtrs from other threads must be owned
//   by SmartPtrs: a WeakPtr can only lock an object that a SmartPtr holds.
// - A WeakPtr may be taken to an object only while the object is alive, that
//   is while the caller holds a reference or otherwise knows it lives.
#pragma once

namespace Pelvane
{

class WeakHandle;

class __ReferenceCounterData
{
public:
    __ReferenceCounterData() = default;

    // A copy of an object is a new object: it gets a count and handle of its own.
    __ReferenceCounterData(const __ReferenceCounterData&) {}
    __ReferenceCounterData& operator=(const __ReferenceCounterData&) { return *this; }

    virtual ~__ReferenceCounterData();

    // Destroys the complete object. Classes that are not allocated with plain
    // new (pools) override it.
    virtual void DeleteThis() const;

    // Adds one strong reference; returns the new count.
    int AddReference() const;

    // Adds one strong reference unless the count is already 0 (the object is
    // on its way out). Returns whether it added one.
    bool TryAddReference() const;

    // Drops one strong reference. Returns the count left, or 0 when this call
    // destroyed the object.
    int Release() const;

    int GetReferenceCount() const;

    // The object's weak handle, created on first use. The caller must know the
    // object to be alive.
    WeakHandle* AcquireWeakHandle() const;

private:
    // Closes the weak handle so that no WeakPtr locks the object any more, and
    // drops the object's reference on it.
    void RetireWeakHandle() const;

    mutable int count = 0;
    mutable WeakHandle* weak = nullptr;
};

} // namespace Pelvane
