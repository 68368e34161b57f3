/*
 * Supplies the default behaviour of game objects: empty or neutral handlers, plus collision tests
 * that answer false without a collider.
 */
#include "Game/Session/GameObject.h"

#include "Game/Session/ObjectHeap.h"
#include "Render/CollisionShape.h"

GameObject::GameObject() = default;

GameObject::~GameObject() = default;

void GameObject::operator delete(void* p)
{
    // Memory returns to ObjectHeap, so an object destroyed with delete must have been allocated
    // there.
    ObjectHeap::Free(p);
}

void GameObject::Init(uint32_t, int32_t, const Pelvane::Vector3*)
{
}

void GameObject::ReleaseCollider()
{
    delete collider;
    collider = nullptr;
}

void GameObject::Reserved7()
{
}

bool GameObject::Collides(Pelvane::CollisionShape* other)
{
    if (collider == nullptr)
    {
        return false;
    }
    // The shape keeps its own position, so it is brought up to date before the test; CollidesWith
    // uses whatever position it last had.
    collider->position = position;
    Pelvane::Vector3 separation{0.0f, 0.0f, 0.0f};
    return collider->Collide(other, &separation);
}

int GameObject::OnSlice(GameObject*, uint32_t, uint32_t, const Pelvane::Vector3*)
{
    return 0;
}

bool GameObject::CollidesWith(uint32_t, Pelvane::CollisionShape* other, uint32_t, Pelvane::Vector3* separation)
{
    if (collider == nullptr)
    {
        return false;
    }
    return collider->Collide(other, separation);
}

void GameObject::HandleMessage(uint32_t, const uint32_t* message)
{
    if (message == nullptr)
    {
        return;
    }
    // The message needs at least two words. The second sets the inactive flag when 1 and clears it
    // when 0; other values change nothing.
    if (message[1] == 1)
    {
        flags |= kFlagInactive;
    }
    else if (message[1] == 0)
    {
        flags &= ~kFlagInactive;
    }
}

void GameObject::Reserved12()
{
}
