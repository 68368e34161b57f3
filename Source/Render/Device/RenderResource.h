// Base of every object that owns GPU objects (programs, buffers, textures).
//
// All live resources form one list, so that the engine can tell each of them
// that the GL context was lost or restored. Construction links the object at
// the front; destruction unlinks it. Main thread only.
#pragma once

namespace Pelvane
{

class RenderResource
{
public:
    RenderResource();
    virtual ~RenderResource();

    RenderResource(const RenderResource&) = delete;
    RenderResource& operator=(const RenderResource&) = delete;

    // The GL context and every GPU object in it are gone.
    virtual void OnResourceLost() = 0;
    // A new context exists; recreate the GPU objects.
    virtual void OnResourceRestored() = 0;

    RenderResource* GetNext() const { return next; }

    // The most recently constructed resource still alive, or null.
    static RenderResource* GetHead();

    // Tells every live resource, newest first, that the context is gone
    // (LoseAll) or that a new one is current (RestoreAll). A resource may
    // be destroyed by the resource notified before it.
    static void LoseAll();
    static void RestoreAll();

private:
    RenderResource* next;
};

} // namespace Pelvane
