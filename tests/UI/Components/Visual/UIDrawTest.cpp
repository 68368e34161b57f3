// The UI's update and draw passes on the offscreen GL context: quads on two
// layers drawn into a 1024 x 768 framebuffer and read back.
#include "UI/Components/UIFramebufferTest.h"

#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using KestUI::Component;
using KestUI::ComponentQuad;
using KestUI::UIManager;
using Pelvane::Colour;

namespace
{

// Vetoes the Draw message of one layer.
struct LayerVeto
{
    // The manager is given the address of the handler, and the handler's delegate points at this
    // object, so a veto must stay where it was built until its destructor removes it.
    explicit LayerVeto(int32_t vetoed)
        : layer(vetoed), handler("veto", KestUI::UIMessageDelegate(this, &LayerVeto::OnMessage),
                                 KestUI::UIMessageSelector{0, KestUI::UIMessageType_Draw, nullptr})
    {
        UIManager::GetInstance().AddMessageHandler(&handler);
    }
    ~LayerVeto() { UIManager::GetInstance().RemoveMessageHandler(&handler); }

    // The selector asks for Draw messages, which is what makes the cast of the payload valid.
    // Setting the result to 2 is the veto; for other layers the result is left as it came.
    void OnMessage(const KestUI::UIMessageData& message, int32_t& result, bool&)
    {
        if (static_cast<const KestUI::UIMessageDataDraw*>(message.payload)->layer == layer)
            result = 2;
    }

    int32_t layer;
    KestUI::UIMessageHandler handler;
};

class UIDrawTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so it has to be
        // checked here before the UI is started.
        if (HasFatalFailure())
            return;
        StartBatchedUI();
        root = UIManager::GetInstance().GetRoot();
        ASSERT_NE(root, nullptr);
    }

    // The static cast relies on the type name creating a ComponentQuad; nothing checks it at run
    // time.
    ComponentQuad* Quad(Component* parent, float x, float y, float w, float h, const Colour& c)
    {
        auto* quad = static_cast<ComponentQuad*>(UIManager::GetInstance().CreateByType("ComponentQuad"));
        quad->SetPosition({x, y, 0});
        quad->SetSize(w, h);
        quad->SetColour(c);
        parent->AddChild(quad);
        return quad;
    }

    // Draws one frame the way the game does: update, then each layer with
    // the batcher.
    void DrawFrame(std::initializer_list<int32_t> layers)
    {
        // The order matters: pixels of an earlier frame are cleared, the update prepares what the
        // layers draw, and At sees the result only after ReadBack.
        Clear();
        UIManager& manager = UIManager::GetInstance();
        manager.Update(1.0f / 60.0f);
        for (int32_t layer : layers)
            manager.DrawLayer(layer, 0, true, false);
        ReadBack();
    }

    Component* root = nullptr;
};

using UITestSupport::kBlack;
using UITestSupport::kGreen;
using UITestSupport::kRed;
using UITestSupport::RGB;

} // namespace

TEST_F(UIDrawTest, LayersDrawTheirQuadsAtTheirUIPositionsInLayerOrder)
{
    // The red quad covers (100, 100) to (400, 300) and the green one (300, 200) to (600, 400).
    // They overlap from (300, 200) to (400, 300), where the later layer must win.
    Component* lower = Holder(1);
    Quad(lower, 100, 100, 300, 200, Colour::Red);
    Component* upper = Holder(3);
    Quad(upper, 300, 200, 300, 200, Colour::Green);

    // Neither an invisible nor a disabled subtree shows.
    Component* hidden = UIManager::GetInstance().CreateByType("Component");
    lower->AddChild(hidden);
    Quad(hidden, 700, 100, 100, 100, Colour::Blue);
    hidden->SetVisible(false);
    Component* off = UIManager::GetInstance().CreateByType("Component");
    upper->AddChild(off);
    Quad(off, 700, 400, 100, 100, Colour::Yellow);
    off->SetEnabled(false);

    // A layer whose Draw message is vetoed shows nothing.
    Quad(Holder(4), 50, 600, 100, 100, Colour::White);
    // The veto works for as long as this object lives, so it has to be in place before DrawFrame.
    LayerVeto veto(4);

    DrawFrame({1, 3, 4});

    // Samples keep a pixel or more from the edges. (350, 250) lies in the overlap, (750, 150) and
    // (750, 450) in the invisible and disabled quads, (100, 650) in the vetoed one. (150, 617) is
    // (150, 150) mirrored vertically, 767 - 150, and would be red in an upside-down image.
    const struct
    {
        int x, y;
        RGB expected;
    } samples[] = {
        {101, 101, kRed},   {398, 198, kRed},    {150, 150, kRed},     {120, 280, kRed},
        {350, 250, kGreen}, {301, 201, kGreen},  {598, 398, kGreen},   {500, 350, kGreen},
        {98, 150, kBlack},  {150, 98, kBlack},   {402, 150, kBlack},   {150, 302, kBlack},
        {602, 300, kBlack}, {450, 402, kBlack},  {150, 617, kBlack},   {750, 150, kBlack},
        {750, 450, kBlack}, {100, 650, kBlack},  {10, 10, kBlack},
    };
    for (const auto& s : samples)
        EXPECT_EQ(At(s.x, s.y), s.expected) << s.x << ", " << s.y;
}

TEST_F(UIDrawTest, DrawingALayerBeforeTheUpdateOrWithoutVisualsDrawsNothing)
{
    // The quad fills the framebuffer, so one sample in the middle is enough to tell whether it was
    // drawn.
    Quad(Holder(1), 0, 0, kWidth, kHeight, Colour::Red);
    Clear();
    UIManager::GetInstance().DrawLayer(1, 0, true, false);
    ReadBack();
    EXPECT_EQ(At(512, 384), kBlack);

    // Layer 2 holds nothing; all layers at once draws nothing by itself.
    DrawFrame({2, KestUI::UIDrawAllLayers});
    EXPECT_EQ(At(512, 384), kBlack);
    // The same quad now shows, which proves that the black results above came from the missing
    // update and the choice of layers.
    DrawFrame({1});
    EXPECT_EQ(At(512, 384), kRed);
}
