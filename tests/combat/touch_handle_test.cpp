// The swipe classifier: sectors, borders, dead zone and the callback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/vocabulary.h"

namespace {

using D = DirectionTouch;

// A drag is given as its travel from the start point, with y growing upward, so a positive dy is a
// swipe up.
struct Drag {
    float dx, dy;
    D expected;
    const char* why;
};

// Drags from the origin with the player's dead zone of 10 pixels. The border drags were chosen
// so that the single-precision angle is exactly the border value.
const Drag kDrags[] = {
    {30, 5, D::Right, "shallow right"},
    {30, 30, D::Up_Right, "diagonal up right"},
    {30, -30, D::Down_Right, "diagonal down right"},
    {-30, 5, D::Left, "shallow left"},
    {-30, 30, D::Up_Left, "diagonal up left: negative angle"},
    {-30, -30, D::Down_Left, "diagonal down left: positive angle"},
    {10, 0, D::Null, "10 is not more than the dead zone"},
    {-10, 10, D::Null, "both axes inside the dead zone"},
    {11, 100, D::Up, "steep up with sideways travel past the dead zone"},
    {-11, 100, D::Up, "the same on the left"},
    {40, 150, D::Up, "a fast near-vertical swipe judged on its first frame"},
    {-40, -150, D::Down, "the same downward"},
    {5, 100, D::Up, "steep up leaning right"},
    {-5, 100, D::Up, "steep up leaning left"},
    {0, 100, D::Up, "no horizontal travel at all"},
    {1, 100, D::Up, "89.4 degrees leaning right"},
    {-1, 100, D::Up, "-89.4 degrees leaning left"},
    {5, -100, D::Down, "steep down"},
    {-5, -100, D::Down, "steep down leaning left"},
    {1, -100, D::Down, "down leaning right within the last degree"},
    {-1, -100, D::Down, "down leaning left within the last degree"},
    {0, -100, D::Down, "straight down"},
    {5, 11, D::Null, "upward past the dead zone but not steep enough, sideways inside it"},
    {0, 10, D::Null, "straight up but not past the dead zone"},
    {0, 0, D::Null, "zero length: the angle is NaN"},
    // borders: every comparison is strict; a steep drag is Up or Down right up to vertical
    {11, 4.55634928f, D::Null, "exactly 22.5 on the right"},
    {11, -4.55634928f, D::Null, "exactly -22.5 on the right"},
    {11, 26.556345f, D::Null, "exactly 67.5 on the right"},
    {11, -26.556345f, D::Null, "exactly -67.5 on the right"},
    {-11, 4.55634928f, D::Null, "exactly -22.5 on the left"},
    {-11, 26.556345f, D::Null, "exactly -67.5 on the left"},
    {-11, -26.556345f, D::Null, "exactly 67.5 on the left"},
    {5, 12.0710659f, D::Null, "upward at exactly 67.5"},
    {-5, 12.0710659f, D::Null, "upward at exactly -67.5"},
    {5, -12.0710659f, D::Null, "downward at exactly -67.5"},
    {-1, 57.2898445f, D::Up, "upward leaning left at exactly -89"},
    {1, 57.2898445f, D::Up, "upward leaning right at exactly 89"},
    {1, -57.2898445f, D::Down, "downward leaning right at exactly -89"},
    {-1, -57.2898445f, D::Down, "downward leaning left at exactly 89"},
    {11, 4.6f, D::Up_Right, "just above 22.5"},
    {11, 4.5f, D::Right, "just below 22.5"},
    {5, 12.2f, D::Up, "just above 67.5 upward"},
    {11, 26.7f, D::Up, "just above 67.5 with sideways travel past the dead zone"},
    {-11, -26.7f, D::Down, "the same downward on the left"},
};

TEST(TouchHandle, ClassifiesEveryDragAsTheTableSays) {
    for (const Drag& drag : kDrags) {
        SCOPED_TRACE(drag.why);
        // Starting at the origin makes the end point equal to the travel. The callback is
        // optional, and null is passed as only the returned direction matters here.
        D got = TouchHandle::GetTouchDirection({0, 0, 0}, {drag.dx, drag.dy, 0}, 10, nullptr);
        EXPECT_EQ(got, drag.expected) << "drag (" << drag.dx << ", " << drag.dy << ")";
    }
}

TEST(TouchHandle, BorderDragsReallySitOnTheBorders) {
    // Exact equality is meant here. If the arc tangent rounded to a neighbouring value, the border
    // rows of the table would fall just inside a sector and no longer test that the comparisons
    // are strict. This failure would then explain theirs.
    EXPECT_EQ(TouchHandle::GetAngle({0, 0, 0}, {11, 4.55634928f, 0}), 22.5f);
    EXPECT_EQ(TouchHandle::GetAngle({0, 0, 0}, {11, 26.556345f, 0}), 67.5f);
    EXPECT_EQ(TouchHandle::GetAngle({0, 0, 0}, {-1, 57.2898445f, 0}), -89.0f);
}

TEST(TouchHandle, JudgesOnlyTheLineBetweenThePointsAndIgnoresDepth) {
    const engine::Vec3 from{400, 300, 7};
    // From (400, 300) the travel is (30, 30), and below it is (-30, 5) and (5, -100). Judging by
    // the end point alone would make all three point up and to the right.
    EXPECT_EQ(TouchHandle::GetTouchDirection(from, {430, 330, -50}, 10, nullptr), D::Up_Right);
    EXPECT_EQ(TouchHandle::GetTouchDirection(from, {370, 305, 0}, 10, nullptr), D::Left);
    EXPECT_EQ(TouchHandle::GetTouchDirection(from, {405, 200, 3}, 10, nullptr), D::Down);
    EXPECT_EQ(TouchHandle::GetTouchDirection(from, {400, 300, 99}, 10, nullptr), D::Null) << "only z differs";
}

TEST(TouchHandle, CallsBackOnceWithTheResultAndNeverForNull) {
    std::vector<D> calls;
    // The callback holds a reference to the list, so the list has to be declared first and outlive
    // it.
    TouchHandle::FunctionHandle record = [&calls](D d) { calls.push_back(d); };
    EXPECT_EQ(TouchHandle::GetTouchDirection({0, 0, 0}, {0, 0, 0}, 10, record), D::Null);
    // This drag passes the dead zone but sits exactly on 67.5 degrees, so it has no direction, and
    // the callback must stay silent just as for a drag of no length.
    EXPECT_EQ(TouchHandle::GetTouchDirection({0, 0, 0}, {11, 26.556345f, 0}, 10, record), D::Null);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(TouchHandle::GetTouchDirection({0, 0, 0}, {-30, -30, 0}, 10, record), D::Down_Left);
    EXPECT_EQ(calls, std::vector<D>{D::Down_Left});
}

TEST(TouchHandle, AngleAndDegreeConversions) {
    // 5 / 0 is infinity in floating point, and its arc tangent is 90 degrees, so a straight
    // vertical drag needs no special case.
    EXPECT_EQ(TouchHandle::GetAngle({0, 0, 0}, {0, 5, 0}), 90.0f) << "vertical up divides by zero";
    EXPECT_EQ(TouchHandle::GetAngle({0, 0, 0}, {0, -5, 0}), -90.0f);
    EXPECT_EQ(TouchHandle::GetAngle({3, 3, 0}, {-3, 3, 0}), 0.0f) << "the single-argument arc tangent";
    // 0 / 0 is NaN, and the difference in z does not help. Every ordered comparison with NaN is
    // false, so such a drag fits no sector and comes out as Null.
    EXPECT_TRUE(std::isnan(TouchHandle::GetAngle({1, 2, 0}, {1, 2, 5})));
    // -30 / -30 is 1, the same as for up-right. The angle alone cannot tell opposite drags apart,
    // so the classifier also needs the signs of the travel.
    EXPECT_FLOAT_EQ(TouchHandle::GetAngle({0, 0, 0}, {-30, -30, 0}), 45.0f) << "down-left reads positive";
    EXPECT_EQ(TouchHandle::RadToDegree(engine::kPi), 180.0f);
    EXPECT_FLOAT_EQ(TouchHandle::RadToDegree(-engine::kPi / 4), -45.0f);
}

}  // namespace
