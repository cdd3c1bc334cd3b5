#pragma once
// The one easing rule that every fade, move, slide and script animation of the engine follows.
// The rule is kept exactly as widgets have always seen it: double-precision arithmetic with the
// shortened constants 1.5707963 and 3.1415926, an integer half range for ease-in-out, and the
// result truncated toward zero. So the value at t = 1 can fall short of b (0 to 255 gives 254 for
// ease-in and ease-out, 253 for ease-in-out); animations apply their exact end value themselves.

// Easing kinds (the script constants kEaseNone to kEaseInOut); every other value eases linearly.
enum ZebEaseKind : int {
    kZebEaseLinear = 0,
    kZebEaseIn = 1,
    kZebEaseOut = 2,
    kZebEaseInOut = 3,
};

struct ZebEasePoint {
    int x = 0;
    int y = 0;
    bool operator==(const ZebEasePoint&) const = default;
};

// The eased value between a and b at t in [0, 1]. A result beyond the integer range saturates and
// a t that is not a number gives a.
int ZebEase(int a, int b, double t, int kind);

// ZebEase applied to both coordinates of the way from (x0, y0) to (x1, y1).
void ZebInterpolatePoint(int x0, int y0, int x1, int y1, double t, int kind, ZebEasePoint& point);
ZebEasePoint ZebInterpolatePointByValue(int x0, int y0, int x1, int y1, double t, int kind);
