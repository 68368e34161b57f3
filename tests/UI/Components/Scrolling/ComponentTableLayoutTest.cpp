// The table layout: rows stacked from the top margin, columns as wide as
// their first cell (made whole), the three sizing switches, the origin kept
// when the table grows, and a still table that never lays out again.
#include "UI/Components/Buttons/ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Scrolling/ComponentTableLayout.h"
#include "UI/Components/Scrolling/ComponentTableRow.h"

#include <cmath>
#include <initializer_list>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

class ComponentTableLayoutTest : public ButtonFixture
{
protected:
    ComponentTableLayout* Table(float width, float height, std::initializer_list<const char*> values = {})
    {
        auto* table = static_cast<ComponentTableLayout*>(
            manager->CreateComponent(screen, ComponentTypes::ComponentTableLayout, "table"));
        EXPECT_NE(table, nullptr);
        table->SetPosition(Vector3{100, 100, 0});
        table->SetSize(width, height);
        Set(table, values);
        return table;
    }

    // Name, value pairs flattened: {"name", "value", ...}.
    static void Set(Component* component, std::initializer_list<const char*> values)
    {
        for (auto it = values.begin(); it != values.end(); it += 2)
        {
            ComponentProperty* property = component->FindProperty(AsciiString(*it));
            ASSERT_NE(property, nullptr) << *it;
            property->FromString(*(it + 1));
        }
    }

    // A row of the height with one plain visual cell per width.
    ComponentTableRow* Row(Component* table, float height, std::initializer_list<float> widths)
    {
        auto* row = static_cast<ComponentTableRow*>(
            manager->CreateComponent(table, ComponentTypes::ComponentTableRow, "row"));
        EXPECT_NE(row, nullptr);
        row->SetSize(10, height);
        for (float width : widths)
        {
            auto* cell = static_cast<ComponentVisual*>(
                manager->CreateComponent(row, ComponentTypes::ComponentVisual, "cell"));
            cell->SetSize(width, 7);
        }
        return row;
    }

    static ComponentVisual* Cell(Component* row, size_t index)
    {
        return static_cast<ComponentVisual*>(row->GetChildren()[index]);
    }

    // The corner of a child in its parent's space.
    static Vector3 Corner(ComponentVisual* visual)
    {
        const Vector3 position = visual->GetPosition();
        const Vector3 origin = visual->GetOrigin();
        return Vector3{position.x - origin.x, position.y - origin.y, position.z - origin.z};
    }
};

// A table that counts its layouts.
class CountingTable : public ComponentTableLayout
{
public:
    void Layout() override
    {
        ++layouts;
        ComponentTableLayout::Layout();
    }
    int layouts = 0;
};

} // namespace

TEST_F(ComponentTableLayoutTest, TheFactoryMakesTablesAndRowsAsTheirDefinitionsDeclare)
{
    for (const ComponentType* type : {&ComponentTypes::ComponentTableLayout, &ComponentTypes::ComponentTableRow})
    {
        Component* made = manager->CreateByType(type->GetName().CStr());
        ASSERT_NE(made, nullptr) << type->GetName().CStr();
        EXPECT_EQ(made->GetComponentType(), type);
        EXPECT_TRUE(made->IsOfType(&ComponentTypes::ComponentVisual));
        delete made;
        PelvaneTest::ExpectDefinitionMatchesConstructor(type->GetName().CStr());
    }
}

TEST_F(ComponentTableLayoutTest, RowsTakeTheWholeInnerWidthAndStackFromTheTopMargin)
{
    ComponentTableLayout* table = Table(300.5f, 400, {"layoutMarginsLeft", "10", "layoutMarginsRight", "10",
                                                      "layoutMarginsTop", "5", "originFromCenter", "true"});
    ComponentTableRow* first = Row(table, 20.04f, {30});
    ComponentTableRow* second = Row(table, 20.06f, {30});
    // Neither rows' turn, scale nor dock survive the table; leaving the
    // dock gives the row back the size it was loaded with.
    ComponentTableRow* third = Row(table, 20, {30});
    first->SetRotation(30);
    second->SetScale(Vector3{2, 2, 1});
    third->SetDockMode(DockModeFill);
    Settle();

    for (ComponentTableRow* row : {first, second, third})
    {
        EXPECT_EQ(row->GetWidth(), 281.0f); // the whole part of 280.5 + 0.95
        EXPECT_EQ(row->GetLocalRotation(), 0.0f);
        EXPECT_EQ(row->GetLocalScale().x, 1.0f);
        EXPECT_EQ(row->GetDockMode(), DockModeNone);
    }
    // Corners measured from the table's corner; 20.04 counts as 20.
    const Vector3 origin = table->GetOrigin();
    EXPECT_NEAR(Corner(first).x + origin.x, 10.0f, 1e-4f);
    EXPECT_NEAR(Corner(first).y + origin.y, 5.0f, 1e-4f);
    EXPECT_NEAR(Corner(second).y + origin.y, 25.0f, 1e-4f);
    // Cells take their row's whole height: 20.06 gives 21.
    EXPECT_EQ(Cell(first, 0)->GetHeight(), 20.0f);
    EXPECT_EQ(Cell(second, 0)->GetHeight(), 21.0f);
}

TEST_F(ComponentTableLayoutTest, AColumnIsAsWideAsItsFirstCellMadeWholeAndLaterRowsFollowIt)
{
    ComponentTableLayout* table = Table(300, 200);
    ComponentTableRow* first = Row(table, 20, {50.4f, 30});
    ComponentTableRow* second = Row(table, 20, {80, 99, 12.5f});
    // Neither children of the table that are not rows nor plain components
    // in a row take part.
    auto* stray = static_cast<ComponentVisual*>(
        manager->CreateComponent(table, ComponentTypes::ComponentVisual, "stray"));
    stray->SetPosition(Vector3{3, 4, 0});
    manager->CreateComponent(second, ComponentTypes::Component, "plain");
    Settle();

    ASSERT_EQ(table->GetColumnWidths().size(), 3u);
    EXPECT_EQ(table->GetColumnWidths()[0], 51.0f);
    EXPECT_EQ(Cell(first, 0)->GetWidth(), 50.4f);  // the cell that set the column keeps its own
    EXPECT_EQ(Cell(second, 0)->GetWidth(), 51.0f); // later rows take the column's
    EXPECT_EQ(Cell(second, 1)->GetWidth(), 30.0f);
    EXPECT_EQ(Cell(second, 2)->GetWidth(), 12.5f); // a new column, defined by this row
    for (ComponentTableRow* row : {first, second})
        EXPECT_EQ(Corner(Cell(row, 1)).x, 51.0f);
    EXPECT_EQ(Corner(Cell(second, 2)).x, 81.0f);
    EXPECT_EQ(stray->GetPosition().x, 3.0f);
}

TEST_F(ComponentTableLayoutTest, TheSizingSwitchesStretchColumnsOrGrowTheTable)
{
    const struct
    {
        const char* name;
        std::initializer_list<const char*> values;
        std::initializer_list<float> cells;
        float tableWidth, tableHeight;
        float first, second;
    } cases[] = {
        {"stretched to the inner width", {"autoSizeColumnsToFit", "true"}, {40, 60}, 210, 100, 80, 120},
        {"already filling", {"autoSizeColumnsToFit", "true"}, {80, 120}, 210, 100, 80, 120},
        {"grown wide, no stretch", {"autoSizeColumnsToFit", "true", "autoSizeContainerWidth", "true"},
         {40, 60}, 100 + 4 + 6, 100, 40, 60},
        {"grown high", {"autoSizeContainerHeight", "true"}, {40, 60}, 210, 2 * 30 + 3 + 1, 40, 60},
        // Columns that add up to nothing cannot be scaled: they stay.
        {"nothing to stretch", {"autoSizeColumnsToFit", "true"}, {0, 0}, 210, 100, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComponentTableLayout* table = Table(210, 100,
                                            {"layoutMarginsLeft", "4", "layoutMarginsRight", "6",
                                             "layoutMarginsTop", "3", "layoutMarginsBottom", "1"});
        Set(table, c.values);
        ComponentTableRow* rows[] = {Row(table, 30, c.cells), Row(table, 30, c.cells)};
        Settle();
        EXPECT_EQ(table->GetWidth(), c.tableWidth);
        EXPECT_EQ(table->GetHeight(), c.tableHeight);
        for (ComponentTableRow* row : rows)
        {
            EXPECT_FALSE(std::isnan(Cell(row, 0)->GetWidth()));
            EXPECT_NEAR(Cell(row, 0)->GetWidth(), c.first, 1e-4f);
            EXPECT_NEAR(Cell(row, 1)->GetWidth(), c.second, 1e-4f);
            EXPECT_NEAR(Corner(Cell(row, 1)).x, c.first, 1e-4f);
        }
        delete table;
    }
}

TEST_F(ComponentTableLayoutTest, ATableGrowingAroundItsCentreKeepsItsRowsUnderItsTopEdge)
{
    ComponentTableLayout* table = Table(200, 100, {"originFromCenter", "true", "autoSizeContainerHeight", "true"});
    ComponentTableRow* first = Row(table, 80, {50});
    ComponentTableRow* second = Row(table, 80, {50});
    Settle();
    EXPECT_EQ(table->GetHeight(), 160.0f);
    EXPECT_EQ(table->GetOrigin().y, 80.0f); // shifted by 30 from 50
    // The rows were placed against the old origin, then moved by -30.
    EXPECT_NEAR(first->GetPosition().y, -80.0f, 1e-4f);
    EXPECT_NEAR(second->GetPosition().y, 0.0f, 1e-4f);
    // Absolutely, the first row starts at the table's top edge (y 20).
    manager->Update(0.0f);
    EXPECT_NEAR(first->GetAbsolutePosition().y, table->GetPosition().y - table->GetOrigin().y, 1e-3f);
}

TEST_F(ComponentTableLayoutTest, AChangeInsideARowOrOfASwitchLaysTheWholeTableOutAgain)
{
    ComponentTableLayout* table = Table(300, 200);
    ComponentTableRow* first = Row(table, 20, {40, 30});
    ComponentTableRow* second = Row(table, 20, {10, 10});
    Settle();
    EXPECT_EQ(Corner(Cell(second, 1)).x, 40.0f);

    Cell(first, 0)->SetSize(70, 20);
    Settle();
    EXPECT_EQ(Cell(second, 0)->GetWidth(), 70.0f);
    EXPECT_EQ(Corner(Cell(second, 1)).x, 70.0f);

    Set(table, {"autoSizeContainerWidth", "true"});
    Settle();
    EXPECT_EQ(table->GetWidth(), 100.0f);
}

TEST_F(ComponentTableLayoutTest, AStillTableOfAHundredRowsLaysOutOnceOverSixHundredFrames)
{
    auto* table = new CountingTable;
    table->SetName("table");
    table->SetSize(400, 100);
    table->FindProperty(AsciiString("autoSizeContainerHeight"))->FromString("true");
    screen->AddChild(table);
    table->FinishLoading();
    for (int i = 0; i < 100; ++i)
        Row(table, 24, {100, 50.5f, 80});
    manager->Update(1.0f / 60.0f);
    EXPECT_EQ(table->layouts, 1);
    EXPECT_EQ(table->GetHeight(), 2400.0f);
    for (int frame = 0; frame < 600; ++frame)
        manager->Update(1.0f / 60.0f);
    EXPECT_EQ(table->layouts, 1);
}
