// An independent model of a horizontal paged scroller's motion, written
// from the rules the scroller follows, for comparing positions update by
// update: a row of equal pages in a pane, detents at the middles, one finger
// and the release's choice of the target page.
#pragma once

#include <algorithm>
#include <cmath>

namespace PelvaneTest
{

// Advances a scroll position by one update per Step(). Down() and Move() record the finger, and
// the position moves when Step() runs. Up() uses the velocity left by the last Step() to choose a
// page when snapping. Without snapping it just clears held, and the next Step() turns Dragged into
// Drifting. The position falls as the page index rises, so the last page gives the lower limit.
class SwipieReference
{
public:
    enum State
    {
        Idle,
        Dragged,
        Drifting,
        SnapToPage,
    };

    SwipieReference(int pages, float pageWidth, float paneWidth, bool snap)
        : count(pages), page(pageWidth), pane(paneWidth), snapping(snap)
    {
    }

    // The scroll position that puts a page's middle at the pane's middle. With a pane of 300 and
    // pages of 100, page 0 rests at 100 and page 2 at -100.
    float Rest(int index) const { return pane * 0.5f - (index * page + page * 0.5f); }
    float Min() const { return snapping ? Rest(count - 1) : std::min(0.0f, pane - count * page); }
    float Max() const { return snapping ? Rest(0) : 0.0f; }

    // The strict comparison gives a tie to the lower index.
    int Nearest(float s) const
    {
        int best = 0;
        for (int i = 1; i < count; ++i)
            if (std::fabs(s - Rest(i)) < std::fabs(s - Rest(best)))
                best = i;
        return best;
    }

    void Down(float x)
    {
        downX = x;
        lastX = x;
        startPos = pos;
        held = true;
        state = Dragged;
    }
    void Move(float x) { lastX = x; }

    // The release: the target page from the velocity (snapping only).
    void Up()
    {
        held = false;
        if (!snapping)
            return;
        int target = 0;
        if (pos < Min())
            target = count - 1, v = 0;
        else if (pos > Max())
            target = 0, v = 0;
        else if (std::fabs(v) >= threshold)
        {
            // Plays the drift ahead without moving pos. A velocity of 10 adds 6.5, then 4.225, and
            // so on, about 18.6 in all.
            float p = pos, w = v;
            while (std::fabs(w) >= threshold)
            {
                w *= drift;
                p += w;
            }
            if (p < Min())
                target = count - 1;
            else if (p > Max())
                target = 0;
            else
            {
                // A flick goes at least one page on.
                const int near = Nearest(p), here = Nearest(pos);
                float r = Rest(near);
                // True when the drift ends nearest the current page but that page's rest lies
                // behind the motion. Snapping there would undo the flick.
                if (flick && near == here && !((p < pos && r < pos) || (p >= pos && r >= pos)))
                {
                    const int next = p > pos ? near - 1 : near + 1;
                    if (next >= 0 && next < count)
                        r = Rest(next);
                }
                target = Nearest(r);
            }
        }
        else
            target = Nearest(pos);
        snapTarget = Rest(target);
        state = SnapToPage;
    }

    void Step()
    {
        if (state == Dragged && !held)
        {
            state = Drifting;
            if (pos < Min() || pos > Max())
                v = 0;
        }
        const bool wasSnap = state == SnapToPage;
        const bool dragging = state == Dragged;
        float d = 0;
        // Closes 95% of the gap to the finger: 100 away moves 95, then 4.75.
        if (dragging)
            d = 0.95f * ((startPos + (lastX - downX)) - pos);
        else if (state != Idle)
            d = drift * v;
        const float n = pos + d;
        const float k = dragging ? 0.8f : 0.4f;
        // Pulls back part of the overshoot: 10 past a limit gives 8 while dragging, 4 otherwise.
        float bounce = n < Min() ? k * (Min() - n) : n > Max() ? k * (Max() - n) : 0.0f;
        if (snapping && !dragging && wasSnap)
        {
            const float t = std::clamp(snapTarget, Min(), Max());
            d = 0.4f * (t - pos);
            // Lands exactly on the target, since closing 40% of the gap each time would not reach
            // it.
            if (std::fabs(d) < threshold)
            {
                pos = t;
                d = bounce = 0;
                state = Idle;
            }
        }
        if (state == Drifting && std::fabs(d) < threshold && std::fabs(bounce) < threshold)
        {
            if (snapping)
                snapTarget = Rest(Nearest(pos)), state = SnapToPage;
            else
                d = 0, state = Idle;
        }
        // Leaves the bounce out, so the pull back does not build up speed.
        v = d;
        pos += d + bounce;
    }

    int count;
    float page, pane;
    bool snapping;
    bool flick = true;
    float drift = 0.65f;
    float threshold = 0.0001f;
    float pos = 0, v = 0, snapTarget = 0;
    float downX = 0, lastX = 0, startPos = 0;
    bool held = true;
    State state = Idle;
};

} // namespace PelvaneTest
