// The paged scroller's pages: binding the pages root and the template, the
// page array, converting foreign components into pages, layout, draw order,
// the highlighted page, which pages are enabled, dimming and the scrollbar.
#include "UI/Components/Scrolling/ComponentSwipie.h"

#include "Core/Log.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace KestUI
{

using Pelvane::AsciiString;

namespace
{

const char* const kPagesRootName = "SwipiePagesRoot";
const char* const kTemplateName = "SwipiePageTemplate";
const char* const kHighlightIn = "pageHighlight_In";
const char* const kHighlightOut = "pageHighlight_Out";

// The names looked up every frame, made once: the per-frame work allocates
// nothing.
const AsciiString& Name(const char* text)
{
    // Function-local statics are built on the first call and live until exit, so callers may keep
    // the returned references.
    static const AsciiString highlightIn(kHighlightIn);
    static const AsciiString highlightOut(kHighlightOut);
    static const AsciiString scrollbar("scrollbar");
    static const AsciiString scrollbarContainer("scrollbarContainer");
    static const AsciiString width("width");
    static const AsciiString height("height");
    static const AsciiString empty;
    // A name that is not in this list comes back as the empty string, so a new per-frame name
    // needs both a static above and an entry here.
    for (const AsciiString* name : {&highlightIn, &highlightOut, &scrollbar, &scrollbarContainer, &width, &height})
        if (std::strcmp(name->CStr(), text) == 0)
            return *name;
    return empty;
}

// RebuildPages finds existing pages again by this name, so index 7 must give "SwipiePage_7" for
// cloning and lookup alike.
AsciiString PageName(int32_t index)
{
    AsciiString name("SwipiePage_");
    name.Append(std::to_string(index).c_str());
    return name;
}

void Protect(Component* component)
{
    component->SetDeletable(false);
    component->SetRenamable(false);
}

} // namespace

// ----- Binding -----

void ComponentSwipie::BindScrollableSpace()
{
    // Layout and RebuildPages call this again and again; the null checks on pagesRoot and
    // pageTemplate make repeated calls cheap and let a failed binding be tried again next time.
    // The base binding comes first because the pages root is looked up inside the scrollable
    // space.
    ComponentGenericScrollingPane::BindScrollableSpace();
    UIManager& manager = UIManager::GetInstance();
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (pagesRoot == nullptr && space != nullptr)
    {
        pagesRoot = space->FindComponent(AsciiString(kPagesRootName));
        if (pagesRoot == nullptr)
        {
            // Made here: it passes input on to the pages.
            pagesRoot = manager.CreateComponent(space, ComponentTypes::Component, kPagesRootName);
            if (pagesRoot != nullptr)
                pagesRoot->SetInputEnabled(true);
        }
        if (pagesRoot != nullptr)
        {
            Protect(pagesRoot);
            pagesRoot->SetEnabled(true);
        }
    }
    if (pageTemplate == nullptr)
    {
        Component* found = FindChild(AsciiString(kTemplateName));
        ComponentSwipiePage* bound = nullptr;
        if (found != nullptr)
        {
            // A direct child with the template's name is converted whatever its type. A match from
            // the wider search below is taken only if it already is a page; otherwise a new
            // template is created.
            bound = ConvertToSwipiePage(found);
        }
        else
        {
            found = FindComponent(AsciiString(kTemplateName));
            if (found != nullptr && found->IsOfType(&ComponentTypes::ComponentSwipiePage))
                bound = static_cast<ComponentSwipiePage*>(found);
            else
                bound = static_cast<ComponentSwipiePage*>(
                    manager.CreateComponent(this, ComponentTypes::ComponentSwipiePage, kTemplateName));
        }
        if (bound != nullptr)
        {
            // ChangeHighlight plays and stops these two by name on the clones, so the template
            // gets an entry for each one it lacks; animations that already exist are kept.
            for (const char* name : {kHighlightIn, kHighlightOut})
                if (!bound->HasAnimation(AsciiString(name)))
                    bound->AddAnimation(AsciiString(name), 0, AsciiString());
            Protect(bound);
            // The template serves only as a source for clones and must not show up as a page
            // itself; RebuildPages therefore enables each clone explicitly.
            bound->SetEnabled(false);
            pageTemplate = bound;
        }
    }
}

// ----- The page array -----

ComponentSwipiePage* ComponentSwipie::GetPage(int32_t index)
{
    // Pages are made lazily: a changed "numPages" takes effect here when the array no longer
    // matches it. The rebuild can still leave fewer pages than asked for, for instance without a
    // pages root or when a clone fails, so the index is checked against both counts.
    if (GetPageCount() != GetNumPages())
        RebuildPages();
    if (index < 0 || index >= GetNumPages() || pages.empty() || index >= GetPageCount())
        return nullptr;
    return pages[static_cast<size_t>(index)];
}

void ComponentSwipie::RebuildPages()
{
    BindScrollableSpace();
    UIManager& manager = UIManager::GetInstance();
    if (numPagesProperty->GetValue() > kMaxPages)
    {
        // Every page is a clone of the template: a count like this would
        // build components until memory runs out.
        PELVANE_LOG_WARNING("UI: \"%s\" refuses %d pages (at most %d); it keeps %d", GetName().CStr(),
                            numPagesProperty->GetValue(), kMaxPages, GetPageCount());
        // The property is set back to the real count so that the two agree again: asking for
        // 100001 with 12 pages present leaves "numPages" at 12.
        numPagesProperty->SetValue(GetPageCount());
        return;
    }
    const int32_t count = GetNumPages();
    if (GetPageCount() == count || pagesRoot == nullptr)
        return;

    // Going from 8 pages to 5 retires 7, 6 and 5. Their size handler is removed first, so a page
    // waiting for destruction can no longer invalidate the layout, and the deletion lock set by
    // Protect is lifted before they are queued.
    for (int32_t i = GetPageCount() - 1; i >= count; --i)
    {
        ComponentSwipiePage* surplus = pages[static_cast<size_t>(i)];
        surplus->onPropertyChangedEvent.UnRegister({this, &ComponentSwipie::OnPageSizeChanged});
        surplus->SetDeletable(true);
        manager.QueueDestroy(surplus);
    }
    // Clearing the array loses no page that stays: the survivors are still children of the pages
    // root and are picked up again by name in the loop below.
    pages.clear();
    pages.reserve(static_cast<size_t>(count));

    const bool serialisable = !childrenCodeGeneratedProperty->GetValue();
    for (int32_t i = 0; i < count; ++i)
    {
        const AsciiString name = PageName(i);
        Component* found = pagesRoot->FindChild(name);
        // A child already marked destroyed can still be listed under its name. It counts as
        // absent, so that a fresh clone takes its place instead of a dying page.
        if (found != nullptr && found->IsDestroyed())
            found = nullptr;
        ComponentSwipiePage* page = nullptr;
        if (found != nullptr)
        {
            page = ConvertToSwipiePage(found);
            // A page kept from the previous array still has the handler registered. Removing it
            // here means the common Register below leaves exactly one registration.
            if (page != nullptr)
                page->onPropertyChangedEvent.UnRegister({this, &ComponentSwipie::OnPageSizeChanged});
        }
        else if (pageTemplate != nullptr)
        {
            Component* copy = pageTemplate->Clone();
            if (copy != nullptr && copy->IsOfType(&ComponentTypes::ComponentSwipiePage))
            {
                page = static_cast<ComponentSwipiePage*>(copy);
                // The template was protected against renaming, so the clone is unlocked before it
                // gets its own name. Until AddChild hands it to the pages root the copy belongs to
                // this function, which is why the other branch deletes it.
                page->SetRenamable(true);
                page->SetName(name);
                page->SetEnabled(true);
                pagesRoot->AddChild(page);
                // A scroller that is already loaded has to finish loading its late pages itself.
                if (IsLoaded())
                    page->FinishLoading();
            }
            else
            {
                delete copy;
            }
        }
        if (page == nullptr)
            continue;
        page->onPropertyChangedEvent.Register({this, &ComponentSwipie::OnPageSizeChanged});
        Protect(page);
        page->SetSerialisable(serialisable);
        page->Adopt(this, i);
        pages.push_back(page);
    }

    // Whatever else the pages root holds goes.
    for (Component* child : pagesRoot->GetChildren())
    {
        // This skips surplus pages already marked destroyed as well as the pages just gathered.
        // What remains is a stray child, which would otherwise sit among the pages without an
        // index or a place in the layout.
        if (child->IsDestroyed() || std::find(pages.begin(), pages.end(), child) != pages.end())
            continue;
        child->SetDeletable(true);
        manager.QueueDestroy(child);
    }
    // A highlight beyond the shortened array would index past its end; -1 makes
    // UpdateHighlightedPage search afresh.
    if (highlightedPage >= GetPageCount())
        highlightedPage = -1;
    InvalidateLayout();
    RaisePageArrayChanged();
}

void ComponentSwipie::RaisePageArrayChanged()
{
    onPageArrayChangedEvent.Raise(this);
}

void ComponentSwipie::OnPageSizeChanged(Component* sender, ComponentProperty* property, bool& handled)
{
    if (sender == nullptr || property == nullptr)
        return;
    // A page's length along the axis moves every page after it, so only that property triggers a
    // new layout and is marked handled; other property changes pass through untouched.
    const char* watched = orientation == Orientation::Horizontal ? "width" : "height";
    if (property->GetName() == Name(watched))
    {
        InvalidateLayout();
        handled = true;
    }
}

ComponentSwipiePage* ComponentSwipie::ConvertToSwipiePage(Component* component)
{
    if (component == nullptr)
        return nullptr;
    // A component that already is a page is returned as it is. For any other, a replacement takes
    // over its content, flags and place among its siblings, and the old one is queued for
    // destruction, so callers must go on with the returned pointer only.
    if (component->IsOfType(&ComponentTypes::ComponentSwipiePage))
        return static_cast<ComponentSwipiePage*>(component);

    // Walking is switched off while the tree is being changed, and the previous setting is
    // restored on both the failure and the success path; a new early return needs the same
    // restore.
    UIManager& manager = UIManager::GetInstance();
    const bool wasWalking = manager.IsWalking();
    manager.SetWalking(false);
    const bool wasLoaded = component->IsLoaded();
    const bool deletable = component->IsDeletable();
    const bool renamable = component->IsRenamable();
    Component* parent = component->GetParent();
    uint32_t index = 0;
    if (parent != nullptr)
    {
        const std::vector<Component*>& siblings = parent->GetChildren();
        // The position is taken while the old component is still among its siblings, so that the
        // replacement can be inserted at the same place.
        index = static_cast<uint32_t>(std::find(siblings.begin(), siblings.end(), component) - siblings.begin());
    }

    auto* page = static_cast<ComponentSwipiePage*>(
        manager.CreateComponent(nullptr, ComponentTypes::ComponentSwipiePage, component->GetName().CStr()));
    if (page == nullptr)
    {
        manager.SetWalking(wasWalking);
        return nullptr;
    }
    page->SetDeletable(deletable);
    page->SetRenamable(renamable);
    Component::CopyDescriptionTo(component, page);
    Component::CopyPropertiesTo(component, page);
    Component::CopyAnimationsTo(component, page);
    Component::CopyEventsTo(component, page);
    // Each AddChild moves the first child over to the new page, which is what brings the loop to
    // its end and keeps the children in order.
    while (component->GetFirstChild() != nullptr)
        page->AddChild(component->GetFirstChild());

    // The component may be protected, so it is unlocked before being queued; its original flags
    // were already handed to the page above.
    component->SetDeletable(true);
    manager.QueueDestroy(component);
    if (parent != nullptr)
        parent->InsertChild(page, index);
    if (wasLoaded)
        page->FinishLoading();
    manager.SetWalking(wasWalking);
    return page;
}

// ----- Layout and draw order -----

void ComponentSwipie::Layout()
{
    ComponentGenericScrollingPane::Layout();
    BindScrollableSpace();
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (space != nullptr)
    {
        // Pages are laid end to end by their scaled length: widths of 100 at scale 1 and 100 at
        // scale 0.5 start at 0 and 100 and give a content length of 150. Adding the origin makes
        // up for a page's position referring to that point. The cross size starts from the pane's
        // own, so the content is never narrower than the pane.
        float along = 0.0f;
        float across = orientation == Orientation::Horizontal ? GetHeight() : GetWidth();
        for (ComponentSwipiePage* page : pages)
        {
            const Pelvane::Vector3 origin = page->GetOrigin();
            const Pelvane::Vector3 scale = page->GetLocalScale();
            if (orientation == Orientation::Horizontal)
            {
                page->SetPosition(Pelvane::Vector3{along + origin.x, origin.y, origin.z});
                along += page->GetWidth() * scale.x;
                across = std::max(across, page->GetHeight() * scale.y);
            }
            else
            {
                page->SetPosition(Pelvane::Vector3{origin.x, along + origin.y, origin.z});
                along += page->GetHeight() * scale.y;
                across = std::max(across, page->GetWidth() * scale.x);
            }
        }
        if (orientation == Orientation::Horizontal)
            space->SetSize(along, across);
        else
            space->SetSize(across, along);
    }
    // The stored count is put one off the current one, so the two differ even if the space has not
    // moved since; at 0 the unsigned wrap still leaves them different.
    lastSeenMoveCount = GetSpaceMoveCount() - 1;
    const int32_t count = GetNumPages();
    if (count > 0)
    {
        // The remembered page serves once and is limited to the last page: a value of 7 with 3
        // pages gives 2. With none remembered the layout goes to page 0.
        const int32_t page = lastPageMovedTo >= 1 ? std::min(lastPageMovedTo, count - 1) : 0;
        lastPageMovedTo = -1;
        SetCurrentPage(page, false);
    }
}

void ComponentSwipie::SortPagesForDrawing()
{
    const int32_t current = GetCurrentPage();
    const int32_t count = GetPageCount();
    // Sorting waits until the array matches "numPages" and the current page exists, since the
    // loops below index the array by both.
    if (pagesRoot == nullptr || current < 0 || current >= count || count != GetNumPages())
        return;
    // All pages are detached first so that adding them back fixes the whole child order. With five
    // pages and page 2 current the order becomes 0, 1, 4, 3, 2: nearer pages follow farther ones
    // on each side and the current page comes last. The array itself keeps its index order.
    for (ComponentSwipiePage* page : pages)
        page->RemoveFromParent();
    for (int32_t i = 0; i < current; ++i)
        pagesRoot->AddChild(pages[static_cast<size_t>(i)]);
    for (int32_t i = count - 1; i > current; --i)
        pagesRoot->AddChild(pages[static_cast<size_t>(i)]);
    pagesRoot->AddChild(pages[static_cast<size_t>(current)]);
}

// ----- Highlight and visibility -----

void ComponentSwipie::UpdateHighlightedPage()
{
    const float s = GetAxisScroll();
    // While the detent point stays within the padded highlighted page, the nearest-page search is
    // skipped. The padding also stops the highlight from flickering between two pages when the
    // content rests near their border.
    if (IsHighlightStillValid(s))
        return;
    int32_t index = -1;
    float rest = 0.0f;
    if (!FindNearestPage(s, index, rest))
        index = -1;
    if (index != highlightedPage)
    {
        const int32_t old = highlightedPage;
        highlightedPage = index;
        ChangeHighlight(old, index);
    }
}

bool ComponentSwipie::IsHighlightStillValid(float s) const
{
    if (highlightedPage < 0 || highlightedPage >= GetNumPages() || highlightedPage >= GetPageCount())
        return false;
    const float pad = static_cast<float>(std::max(0, highlightedPagePaddingProperty->GetValue()));
    float start = 0, end = 0, detent = 0;
    GetPageExtent(pages[static_cast<size_t>(highlightedPage)], start, end, detent);
    // Subtracting the scroll turns the pane's detent into a content position. With a detent of 150
    // and a scroll of -400 the point is 550, so a page from 500 to 600 with a padding of 20 keeps
    // the highlight between 480 and 620, both ends excluded. Negative padding counts as 0.
    const float point = GetPaneDetent() - s;
    return start - pad < point && point < end + pad;
}

void ComponentSwipie::ChangeHighlight(int32_t oldIndex, int32_t newIndex)
{
    // The old index may come from a longer array and "numPages" may already have changed, so both
    // indices are checked against the smaller count. On each page the opposite animation is
    // stopped before the new one plays, so that the two do not work against each other.
    const int32_t count = std::min(GetNumPages(), GetPageCount());
    if (oldIndex >= 0 && oldIndex < count)
    {
        ComponentSwipiePage* page = pages[static_cast<size_t>(oldIndex)];
        page->StopAnimation(Name(kHighlightIn), true);
        page->PlayAnimation(Name(kHighlightOut), true);
    }
    if (newIndex >= 0 && newIndex < count)
    {
        ComponentSwipiePage* page = pages[static_cast<size_t>(newIndex)];
        page->StopAnimation(Name(kHighlightOut), true);
        page->PlayAnimation(Name(kHighlightIn), true);
        page->BringToFront();
    }
}

void ComponentSwipie::UpdatePageVisibility()
{
    const int32_t count = GetPageCount();
    // The walk starts at the highlighted page, so UpdateHighlightedPage has to run first; without
    // a valid highlight every page keeps its enabled state.
    if (count == 0 || highlightedPage < 0 || highlightedPage >= count)
        return;
    const bool horizontal = orientation == Orientation::Horizontal;
    const float a = horizontal ? GetVisibleMin().x : GetVisibleMin().y;
    const float b = horizontal ? GetVisibleMax().x : GetVisibleMax().y;
    pages[static_cast<size_t>(highlightedPage)]->SetEnabled(true);
    bool beyond = false;
    for (int32_t i = highlightedPage + 1; i < count; ++i)
    {
        ComponentSwipiePage* page = pages[static_cast<size_t>(i)];
        float start = 0, end = 0, detent = 0;
        GetPageExtent(page, start, end, detent);
        // Pages lie in index order, so once one starts past the visible end, all later ones do too
        // and the flag stays set. With a visible end at 400, a page starting exactly at 400 stays
        // enabled and one starting at 500 does not. The second loop mirrors this towards the
        // start.
        beyond = beyond || start > b;
        page->SetEnabled(!beyond);
    }
    beyond = false;
    for (int32_t i = highlightedPage - 1; i >= 0; --i)
    {
        ComponentSwipiePage* page = pages[static_cast<size_t>(i)];
        float start = 0, end = 0, detent = 0;
        GetPageExtent(page, start, end, detent);
        beyond = beyond || end < a;
        page->SetEnabled(!beyond);
    }
}

// ----- Dimming -----

void ComponentSwipie::UpdatePageDimFactors()
{
    if (!GetPageDimmingEnabled() || pages.empty())
        return;
    const int32_t current = GetCurrentPage();
    const int32_t range = pageDimmingRangeProperty->GetValue();
    const int32_t count = GetPageCount();
    for (int32_t i = 0; i < count; ++i)
    {
        float factor = 1.0f;
        if (current >= 0 && current < count && range >= 0)
        {
            const int32_t d = std::abs(i - current);
            // The factor grows evenly with distance: a range of 3 gives 0.25, 0.5 and 0.75 for the
            // first three neighbours and 1 beyond. Dividing by range + 1 keeps the last page in
            // range short of full dimming and avoids a division by zero for a range of 0.
            factor = d == 0 ? 0.0f : d <= range ? static_cast<float>(d) * (1.0f / static_cast<float>(range + 1)) : 1.0f;
        }
        pages[static_cast<size_t>(i)]->SetDimFactor(factor);
    }
}

// ----- Scrollbar -----

void ComponentSwipie::UpdateScrollbar(float dt)
{
    // A visual child named "scrollbar" runs along the pane itself. Failing that, one inside
    // "scrollbarContainer" is used and the container becomes the track; with neither there is
    // nothing to draw.
    ComponentVisual* track = this;
    Component* bar = FindChild(Name("scrollbar"));
    if (bar == nullptr || !bar->IsOfType(&ComponentTypes::ComponentVisual))
    {
        bar = nullptr;
        Component* container = FindChild(Name("scrollbarContainer"));
        if (container != nullptr && container->IsOfType(&ComponentTypes::ComponentVisual))
        {
            Component* inner = container->FindChild(Name("scrollbar"));
            if (inner != nullptr && inner->IsOfType(&ComponentTypes::ComponentVisual))
            {
                bar = inner;
                track = static_cast<ComponentVisual*>(container);
            }
        }
    }
    if (bar == nullptr)
        return;
    auto* visual = static_cast<ComponentVisual*>(bar);
    const bool horizontal = orientation == Orientation::Horizontal;

    const float trackLength = horizontal ? track->GetWidth() : track->GetHeight();
    const float thickness = horizontal ? visual->GetHeight() : visual->GetWidth();
    const float fraction = GetScrollFraction();
    const ComponentScrollableSpace* space = GetScrollableSpace();
    const float spaceLength = space == nullptr ? 0.0f : (horizontal ? space->GetWidth() : space->GetHeight());
    // A space of no length shows the whole track.
    const float ratio = spaceLength > 0.0f ? GetPaneLength() / spaceLength : 1.0f;
    const float minimum = minScrollbarSizeProperty->GetValue();
    const float share = ratio <= minimum ? minimum : std::min(1.0f, ratio);
    // The bar covers its share of the track and slides over the rest. With a track of 200, a pane
    // of 100, a space of 400 and a fraction of 0.5, the share is 0.25 and the bar runs from 75 to
    // 125.
    float start = trackLength * fraction * (1.0f - share);
    start = std::min(start, trackLength - thickness);
    // Written as a negated comparison so that a NaN start also becomes 0, along with the negative
    // one that a track shorter than the bar's thickness gives.
    if (!(start > 0.0f))
        start = 0.0f;
    float end = trackLength * (share + fraction * (1.0f - share));
    end = std::max(thickness, std::min(end, trackLength));
    Pelvane::Vector3 position = visual->GetPosition();
    if (horizontal)
    {
        position.x = start;
        visual->SetPosition(position);
        visual->SetSize(end - start, visual->GetHeight());
    }
    else
    {
        position.y = start;
        visual->SetPosition(position);
        visual->SetSize(visual->GetWidth(), end - start);
    }

    const float fadeOutRate = scrollbarFadeOutRateProperty->GetValue();
    // A fade-out rate of 0 means a bar that stays fully shown. Otherwise motion of scrollable
    // content refills the wait timer and fades the bar in; at rest the timer runs down first and
    // only then does the fade begin, so a rate of 2 takes half a second from full to gone.
    if (fadeOutRate == 0.0f)
    {
        scrollbarFade = 1.0f;
    }
    else if (state != State::Idle && share < 1.0f && GetMinScroll() != GetMaxScroll())
    {
        scrollbarFadeTimer = scrollbarFadeOutWaitProperty->GetValue();
        scrollbarFade = std::min(1.0f, scrollbarFade + scrollbarFadeInRateProperty->GetValue() * dt);
    }
    else if (scrollbarFadeTimer > 0.0f)
    {
        scrollbarFadeTimer -= dt;
    }
    else
    {
        scrollbarFade = std::max(0.0f, scrollbarFade - fadeOutRate * dt);
    }
    Pelvane::Colour colour = visual->GetColour();
    const float alpha = scrollbarFade * scrollbarBaseAlphaProperty->GetValue();
    // The base alpha is on the 0 to 255 scale of the colour channel; the product is limited before
    // the cast to keep the conversion defined.
    colour.a = static_cast<uint8_t>(alpha >= 255.0f ? 255.0f : (alpha > 0.0f ? alpha : 0.0f));
    visual->SetColour(colour);
}

} // namespace KestUI
