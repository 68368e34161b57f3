#include "UI/Manager/UIFrameStats.h"

#include <gtest/gtest.h>

using KestUI::UIFrameStats;

TEST(UIFrameStatsTest, HighestLayerStartsAtMinusOneAndOnlyGrows)
{
    UIFrameStats stats;
    EXPECT_EQ(stats.GetHighestLayer(), -1);

    stats.OnLayerDrawn(3);
    stats.OnLayerDrawn(1);
    EXPECT_EQ(stats.GetHighestLayer(), 3);
    EXPECT_EQ(stats.GetLayersDrawnThisFrame(), 2);

    // A new frame keeps the highest layer; layers are compared as signed numbers.
    stats.BeginUpdate();
    stats.OnLayerDrawn(-5);
    EXPECT_EQ(stats.GetHighestLayer(), 3);
}

TEST(UIFrameStatsTest, BeginUpdateMovesTheFrameCountsOn)
{
    UIFrameStats stats;
    stats.OnLayerDrawn(0);
    stats.OnLayerDrawn(4);
    stats.OnComponentUpdated();
    stats.OnComponentUpdated();
    stats.OnComponentUpdated();
    EXPECT_EQ(stats.GetComponentsUpdated(), 3);

    stats.BeginUpdate();
    EXPECT_EQ(stats.GetLayersDrawnPreviousFrame(), 2);
    EXPECT_EQ(stats.GetLayersDrawnThisFrame(), 0);
    EXPECT_EQ(stats.GetComponentsUpdated(), 0);

    // A frame that draws nothing by number counts no layers.
    stats.BeginUpdate();
    EXPECT_EQ(stats.GetLayersDrawnPreviousFrame(), 0);

    // Reset forgets the highest layer only.
    stats.OnLayerDrawn(7);
    stats.Reset();
    EXPECT_EQ(stats.GetHighestLayer(), -1);
    EXPECT_EQ(stats.GetLayersDrawnThisFrame(), 1);
}
