// The component tree: adding, inserting and linking children, unlinking,
// finding children and descendants by name, bringing to the front and the
// request to be destroyed; paths ("a/b", "//name", "..", "~") and names:
// finding a component by path, its screen, its full path, renaming and the
// type test.
//
// Sections: tree; paths and names.
#include "UI/ComponentBase/Component.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cstring>

namespace KestUI
{

namespace
{

// The path separators and the lookup mode each sets for the next segment.
enum PathMode : int
{
    // The separator before a segment picks its mode: '.' child, '@' descendant, '^' ancestor, ':'
    // screen. The first segment of a path has no separator and is looked up as a child.
    PathModeChild = 0,
    PathModeDescendant = 1,
    PathModeAncestor = 2,
    PathModeScreen = 3,
};

bool SameNameNoCase(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b)
{
    return Pelvane::AsciiString::CompareNoCase(a, b) == 0;
}

// The segment points into the middle of a path and has no terminator, so its length is passed
// along. Only the segment is folded to lower case, so the keyword must be given in lower case.
bool SegmentIs(const char* segment, unsigned length, const char* keyword)
{
    if (std::strlen(keyword) != length)
    {
        return false;
    }
    for (unsigned i = 0; i < length; ++i)
    {
        char c = segment[i];
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != keyword[i])
        {
            return false;
        }
    }
    return true;
}

Component* GetRoot()
{
    return UIManager::GetInstance().GetRoot();
}

} // namespace

// ----- Tree -----

void Component::AddChild(Component* child)
{
    AttachChild(child, kAppend);
}

uint32_t Component::InsertChild(Component* child, uint32_t index)
{
    return AttachChild(child, index);
}

uint32_t Component::AttachChild(Component* child, uint32_t index)
{
    // A refusal leaves the tree unchanged and returns 0, which is also the position of a first
    // child.
    if (child == nullptr)
    {
        return 0;
    }
    // Walks from this component up to the top. Linking one of its own ancestors below it would
    // close a loop, and every walk along the parent pointers would then run forever.
    for (const Component* c = this; c != nullptr; c = c->parent)
    {
        if (c == child)
        {
            PELVANE_LOG_ERROR("UI: \"%s\" cannot become a child of itself or of its own subtree", child->m_id.CStr());
            return 0;
        }
    }
    // RemoveFromParent does nothing while the UI manager is walking the tree, so a parent that is
    // still set afterwards means the move was refused. A child that had no parent passes this test
    // even during a walk.
    child->RemoveFromParent();
    if (child->parent != nullptr)
    {
        // Refused during a walk: linking it here too would corrupt both
        // parents' child lists.
        PELVANE_LOG_ERROR("UI: \"%s\" cannot move to \"%s\" while the tree is walked", child->m_id.CStr(),
                          m_id.CStr());
        return 0;
    }
    child->parentTransformStamp = 1;
    child->parentClipStamp = 1;

    // A node that already hangs under this component's node stays where it is, which keeps its
    // place among its siblings.
    const bool relinkNodes = description != nullptr && child->description != nullptr &&
                             child->description->GetParent() != description;

    // The count is taken after the child has left its old parent, so a move within one parent
    // counts only the others. Moving a to index 2 in [a, b, c] leaves [b, c], so position is 2,
    // before is null and the result is [b, c, a]. A larger index is clamped to the end.
    const uint32_t count = GetChildCount();
    const uint32_t position = std::min(index, count);
    Component* before = position < count ? children[position] : nullptr;
    child->parent = this;
    LinkChild(child, before, position);

    if (relinkNodes)
    {
        // AppendChild overwrites the node's parent and sibling links, so the node must leave its
        // old list first or its former neighbours would still point to it.
        if (child->description->GetParent() != nullptr)
        {
            child->description->Detach();
        }
        ComponentDescription::AppendChild(*description, *child->description);
    }

    // The child is linked by now, so these refreshes and OnChildAdded see the new parent.
    child->RefreshHierarchyEnabled();
    child->RefreshHierarchyVisible();
    child->RefreshHierarchyInputEnabled();

    InvalidateLayout();
    OnChildAdded(child);
    return position;
}

// Keeps the sibling chain and the children array in the same order. The caller must pass
// children[position] as before, or null to append; a mismatch would make the two orders differ.
void Component::LinkChild(Component* child, Component* before, uint32_t position)
{
    child->listOwner = this;
    if (before == nullptr)
    {
        child->previousSibling = lastChild;
        child->nextSibling = nullptr;
        if (lastChild != nullptr)
        {
            lastChild->nextSibling = child;
        }
        else
        {
            firstChild = child;
        }
        lastChild = child;
        children.push_back(child);
        return;
    }
    // Inserting x at position 1 of [a, b] has b as before: the chain becomes a, x, b and the array
    // insert gives the same order.
    child->previousSibling = before->previousSibling;
    child->nextSibling = before;
    if (before->previousSibling != nullptr)
    {
        before->previousSibling->nextSibling = child;
    }
    else
    {
        firstChild = child;
    }
    before->previousSibling = child;
    children.insert(children.begin() + position, child);
}

void Component::RemoveFromParent()
{
    if (parent == nullptr || UIManager::GetInstance().IsWalking())
    {
        return;
    }
    Unlink();
}

// Undoes two separate links: parent with its children array, then listOwner with the sibling
// chain. OnChildRemoved runs between them, when parent is already null but the sibling pointers
// are still set.
void Component::Unlink()
{
    if (parent != nullptr)
    {
        // A screen's node is left in its place in the description tree.
        if (description != nullptr && description->GetParent() != nullptr && !description->IsScreen())
        {
            description->Detach();
        }
        Component* oldParent = parent;
        auto it = std::find(oldParent->children.begin(), oldParent->children.end(), this);
        if (it != oldParent->children.end())
        {
            oldParent->children.erase(it);
        }
        parent = nullptr;
        oldParent->InvalidateLayout();
        oldParent->OnChildRemoved(this);
    }
    if (listOwner != nullptr)
    {
        if (previousSibling != nullptr)
        {
            previousSibling->nextSibling = nextSibling;
        }
        else
        {
            listOwner->firstChild = nextSibling;
        }
        if (nextSibling != nullptr)
        {
            nextSibling->previousSibling = previousSibling;
        }
        else
        {
            listOwner->lastChild = previousSibling;
        }
        listOwner = nullptr;
        previousSibling = nullptr;
        nextSibling = nullptr;
        // Without a parent the path is the bare name. Emptying the cached parent path makes
        // GetFullPath build a new one under the next parent.
        fullPath = m_id;
        cachedParentPath = Pelvane::AsciiString();
    }
}

// Among children with equal names, the first in child order wins.
Component* Component::FindChild(const Pelvane::AsciiString& name) const
{
    for (Component* child : children)
    {
        if (SameNameNoCase(child->m_id, name))
        {
            return child;
        }
    }
    return nullptr;
}

// Direct children are tried before any subtree, then each child's subtree is searched to its full
// depth in child order. With a.b.x and c.x below this component, x finds the one under a, although
// the other is nearer.
Component* Component::FindDescendant(const Pelvane::AsciiString& name) const
{
    Component* found = FindChild(name);
    for (size_t i = 0; found == nullptr && i < children.size(); ++i)
    {
        found = children[i]->FindDescendant(name);
    }
    return found;
}

void Component::BringToFront()
{
    UIManager::GetInstance().QueueBringToFront(this);
}

bool Component::RequestDestroy()
{
    UIManager& manager = UIManager::GetInstance();
    if (manager.IsWalking())
    {
        if (destroyed != 0 || deletable == 0)
        {
            return false;
        }
        // The flag was 0 before this call, so the result tells whether queueing set it.
        manager.QueueDestroy(this);
        return destroyed != 0;
    }
    // The component is gone when this returns true, so the caller must not touch it again.
    delete this;
    return true;
}

// ----- Paths and names -----

Component* Component::FindComponent(const Pelvane::AsciiString& path)
{
    if (path.IsEmpty())
    {
        return nullptr;
    }
    const char* text = path.CStr();
    const unsigned length = path.Length();
    Component* current = this;
    int mode = PathModeChild;
    unsigned start = 0;
    // The loop runs one step past the last character so that the final segment is resolved too.
    // "a.b@c" takes child a, its child b, then any descendant c of b. A leading separator yields
    // an empty first segment, which stays on this component.
    for (unsigned i = 0; i <= length; ++i)
    {
        int nextMode = -1;
        if (i < length)
        {
            switch (text[i])
            {
            case '.':
                nextMode = PathModeChild;
                break;
            case '@':
                nextMode = PathModeDescendant;
                break;
            case '^':
                nextMode = PathModeAncestor;
                break;
            case ':':
                nextMode = PathModeScreen;
                break;
            default:
                continue;
            }
        }
        current = ResolvePathSegment(current, text + start, i - start, mode);
        if (current == nullptr)
        {
            return nullptr;
        }
        mode = nextMode;
        start = i + 1;
    }
    return current;
}

Component* Component::ResolvePathSegment(Component* from, const char* segment, unsigned length, int mode)
{
    Component* root = GetRoot();
    Component* start = from;
    // The mode moves the starting point before the segment is read, and an empty segment returns
    // that point. "^^" therefore climbs two levels. A component directly under the root stays
    // where it is, so '^' does not climb to the root.
    if (mode == PathModeAncestor)
    {
        start = from->parent == root ? from : from->parent;
    }
    else if (mode == PathModeScreen)
    {
        start = from->GetParentScreen();
    }
    if (start == nullptr)
    {
        return nullptr;
    }
    if (length == 0 || SegmentIs(segment, length, "this"))
    {
        return start;
    }
    // Keywords are tested before names, so a child called "parent" cannot be reached by this
    // lookup. After '^' the start has already moved up, so "^parent" gives the grandparent.
    if (SegmentIs(segment, length, "parent"))
    {
        return start->parent == root ? nullptr : start->parent;
    }
    if (SegmentIs(segment, length, "parentscreen"))
    {
        return start->GetParentScreen();
    }
    const Pelvane::AsciiString name(segment, length);
    switch (mode)
    {
    case PathModeAncestor:
        // The start itself is compared first; the root ends the search and is never matched.
        for (Component* c = start; c != nullptr && c != root; c = c->parent)
        {
            if (SameNameNoCase(c->m_id, name))
            {
                return c;
            }
        }
        return nullptr;
    case PathModeDescendant:
        return start->FindDescendant(name);
    default:
        return start->FindChild(name);
    }
}

Component* Component::GetParentScreen()
{
    // The search begins with this component, so a screen returns itself.
    for (Component* c = this; c != nullptr; c = c->parent)
    {
        if (KestUI::IsOfType(c->componentType, ComponentTypeIdScreen))
        {
            return c;
        }
    }
    return nullptr;
}

const Pelvane::AsciiString& Component::GetFullPath()
{
    if (parent == nullptr)
    {
        if (!(fullPath == m_id))
        {
            fullPath = m_id;
        }
        return fullPath;
    }
    if (parent == GetRoot())
    {
        return fullPath;
    }
    // The recursion refreshes every path above first, so a rename higher up is noticed here by
    // comparison. If parent "a" becomes "b", the cached "a" no longer matches and "a.x" is rebuilt
    // as "b.x".
    const Pelvane::AsciiString& parentPath = parent->GetFullPath();
    if (!(parentPath == cachedParentPath))
    {
        cachedParentPath = parentPath;
        fullPath = parentPath;
        fullPath.AppendChar('.');
        fullPath.Append(m_id);
    }
    return fullPath;
}

void Component::SetName(const Pelvane::AsciiString& name)
{
    if (name == m_id || renamable == 0 || destroyed != 0)
    {
        return;
    }
    m_id = name;
    // The hash must change together with the name it was computed from.
    nameHash = Pelvane::HashString(name.CStr(), name.Length());
    if (description != nullptr)
    {
        description->SetName(name.CStr());
    }
    fullPath = name;
    // The parent's path has not changed, so only an emptied cache makes GetFullPath append the new
    // name.
    cachedParentPath = Pelvane::AsciiString();
}

bool Component::IsOfType(const ComponentType* type) const
{
    return type != nullptr && componentType != nullptr && componentType->IsA(*type);
}

} // namespace KestUI
