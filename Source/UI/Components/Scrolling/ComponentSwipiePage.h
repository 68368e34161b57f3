// One page of a paged scroller (ComponentSwipie). The scroller clones its
// pages from its template and adopts them: from then on the page knows its
// index and its owner, takes a dimmed colour by its distance from the
// owner's current page when the owner dims, and, when it holds input
// itself ("holdsInput"), reports taps to its owner.
#pragma once

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>

namespace KestUI
{

class ComponentSwipie;

class ComponentSwipiePage : public ComponentVisual
{
public:
    ComponentSwipiePage();
    ~ComponentSwipiePage() override;

    // The visual's update, then the colour's approach to the dim target
    // while the owner dims its pages.
    void Update(float dt) override;
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;
    // With dimming on, the colour takes the dim target at once.
    void OnEnabledFirstUpdate() override;
    // With "holdsInput": takes the focus, and on release reports a tap to
    // the owner when the owner is not moving and not dragged.
    void OnTouchDown(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchUp(const Pelvane::Vector2& local, bool& handled) override;

    // The colour this page is heading for and the rate per 1/60 s.
    Pelvane::Colour GetDimTarget(float& rate) const;

    int32_t GetPageIndex() const { return pageIndex; }
    ComponentSwipie* GetOwner() const { return owner; }
    float GetDimFactor() const { return dimFactor; }
    int32_t GetDataSourceIndex() const { return dataSourceIndexProperty->GetValue(); }

    // Called by the owning scroller.
    void Adopt(ComponentSwipie* scroller, int32_t index)
    {
        owner = scroller;
        pageIndex = index;
    }
    void SetDimFactor(float factor) { dimFactor = factor; }

private:
    bool DimmingOn() const;

    IntProperty* dataSourceIndexProperty = nullptr;
    int32_t pageIndex = -1;
    ComponentSwipie* owner = nullptr;
    float dimFactor = 0.0f;
};

} // namespace KestUI
