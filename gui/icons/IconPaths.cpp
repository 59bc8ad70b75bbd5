/*
 * Builds the outlines of the fixed icons as SVG path texts. Small shape helpers return closed
 * subpaths, and getPathIcon either joins them with spaces into one path or lists them as separate
 * paths. Holes depend on direction: under SVG's default nonzero fill rule an inner outline cuts a
 * hole only if it turns against the outer one, so solids run clockwise on screen and holes run
 * against the clock. Nothing is stored between calls, and coordinates are absolute in the box that
 * getPathIcon sets, with y pointing down.
 */
#include "gui/icons/IconPaths.h"

#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelo
{
namespace IconPaths
{

namespace
{
using Points = std::vector<std::pair<double, double>>;

constexpr double kPi = 3.14159265358979323846;

// Coordinates and radii become text through this one function, so a change of number format here
// reaches the whole set of icons.
std::string num (double v)
{
    return olv::StringHelper::toString (v);
}

std::string xy (double x, double y)
{
    return num (x) + " " + num (y);
}

/** A closed polygon, turned clockwise on screen (y down) or against it. */
std::string polygon (Points p, bool clockwise = true)
{
    // Twice the signed area by the shoelace formula. With y down a positive sum means clockwise:
    // the unit square (0,0), (1,0), (1,1), (0,1) gives +2. Reversing on a mismatch lets callers
    // list corners in either direction. It also moves the starting corner, which does not change
    // the shape.
    double area = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        area += a.first * b.second - b.first * a.second;
    }
    if ((area > 0.0) != clockwise)
        std::reverse (p.begin(), p.end());

    // The first point is read without a check, so p must hold at least one point.
    std::string d = "M " + xy (p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i)
        d += " L " + xy (p[i].first, p[i].second);
    return d + " Z";
}

std::string rectangle (double x, double y, double w, double h, bool clockwise = true)
{
    return polygon ({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } }, clockwise);
}

/** A full circle as two half arcs. */
std::string circle (double cx, double cy, double r, bool clockwise = true)
{
    // Two arcs are needed because SVG draws nothing for an arc whose end is its start. Sweep flag
    // 1 goes from the left point over the top to the right one, which is clockwise on screen.
    const std::string sweep = clockwise ? " 0 1 1 " : " 0 1 0 ";
    const std::string radii = "A " + num (r) + " " + num (r);
    return "M " + xy (cx - r, cy) + " " + radii + sweep + xy (cx + r, cy) + " " + radii + sweep
         + xy (cx - r, cy) + " Z";
}

std::string ring (double cx, double cy, double outer, double inner)
{
    // The inner circle turns the other way and so becomes the hole. Both must stay in the same
    // path text, as separate paths would paint a full disc twice.
    return circle (cx, cy, outer, true) + " " + circle (cx, cy, inner, false);
}

/** The point at radius r and angle a (degrees, 0 up, clockwise on screen). */
std::pair<double, double> polar (double cx, double cy, double r, double a)
{
    // Sine and cosine are swapped against the usual form to put 0 at the top: angle 0 gives (cx,
    // cy - r) and angle 90 gives (cx + r, cy).
    const double t = a * kPi / 180.0;
    return { cx + r * std::sin (t), cy - r * std::cos (t) };
}

/** A part of a ring from angle a0 clockwise to a1 (degrees). */
std::string arcRing (double cx, double cy, double outer, double inner, double a0, double a1)
{
    // The large-arc flag chooses the longer way round. From 35 to 325 the span is 290, so it is 1;
    // from 20 to 150 it is 130, so it is 0. The caller keeps a1 above a0 and the span below 360,
    // adding 360 to the end angle where the part passes the top.
    const std::string large = (a1 - a0) > 180.0 ? " 1 " : " 0 ";
    const auto p0 = polar (cx, cy, outer, a0), p1 = polar (cx, cy, outer, a1);
    const auto q1 = polar (cx, cy, inner, a1), q0 = polar (cx, cy, inner, a0);
    // Runs along the outer arc with sweep 1, steps in to the inner radius, and returns with sweep
    // 0, so the outline encloses just the band.
    return "M " + xy (p0.first, p0.second) + " A " + num (outer) + " " + num (outer) + " 0" + large + "1 "
         + xy (p1.first, p1.second) + " L " + xy (q1.first, q1.second) + " A " + num (inner) + " " + num (inner)
         + " 0" + large + "0 " + xy (q0.first, q0.second) + " Z";
}

/** An arrowhead at the clockwise end (angle a) of a ring part, pointing on clockwise. */
std::string arrowHead (double cx, double cy, double outer, double inner, double a)
{
    // The base is twice as wide as the band. For radii 190 and 150, half is 20, so the base runs
    // from radius 130 to 210 and the tip sits at radius 170, 28 degrees further on.
    const double middle = 0.5 * (outer + inner), half = 0.5 * (outer - inner);
    return polygon ({ polar (cx, cy, inner - half, a), polar (cx, cy, outer + half, a),
                      polar (cx, cy, middle, a + 28.0) });
}

/** A plus sign of arm length and thickness about (cx, cy), turned by angle degrees. */
std::string cross (double cx, double cy, double arm, double thickness, double angle)
{
    // The arm is measured from the centre, so an arm of 128 spans 256 in total, while thickness is
    // the full width and is halved here.
    const double t = 0.5 * thickness;
    const Points base { { -t, -arm }, { t, -arm }, { t, -t }, { arm, -t }, { arm, t }, { t, t },
                        { t, arm }, { -t, arm }, { -t, t }, { -arm, t }, { -arm, -t }, { -t, -t } };
    const double r = angle * kPi / 180.0;
    Points p;
    for (const auto& [x, y] : base)
        p.push_back ({ cx + x * std::cos (r) - y * std::sin (r), cy + x * std::sin (r) + y * std::cos (r) });
    return polygon (p);
}

/** The cloud outline scaled about (260, 300); against the clock for a hole. */
std::string cloud (double scale, bool clockwise)
{
    struct Arc { double x, y, r; };
    // Corners of the outline, clockwise, each reached by an outward arc of radius r.
    const Arc corners[] = { { 120, 400, 0 }, { 110, 240, 81 }, { 300, 160, 110 }, { 410, 250, 100 }, { 400, 400, 76 } };
    auto at = [&] (const Arc& a) { return xy (260 + (a.x - 260) * scale, 300 + (a.y - 300) * scale); };
    std::string d;

    if (clockwise)
    {
        // The flat bottom has no arc of its own: "Z" draws it from the last corner back to the
        // first.
        d = "M " + at (corners[0]);
        for (int i = 1; i < 5; ++i)
            d += " A " + num (corners[i].r * scale) + " " + num (corners[i].r * scale) + " 0 0 1 " + at (corners[i]);
    }
    else
    {
        // Walks the same arcs backwards. The arc between corners i - 1 and i keeps the radius of
        // corner i, and sweep 0 makes it bulge to the same side. At scale 0.8 the bottom edge
        // moves from y 400 to 380, which leaves a wall of 20.
        d = "M " + at (corners[4]);
        for (int i = 4; i > 0; --i)
            d += " A " + num (corners[i].r * scale) + " " + num (corners[i].r * scale) + " 0 0 0 " + at (corners[i - 1]);
    }
    return d + " Z";
}

std::string cloudWithArrow (bool up)
{
    // Swapping tip and tail flips the arrow, which also flips the turning direction of the corner
    // list; polygon sets it right again.
    const double tip = up ? 200 : 370, base = up ? 280 : 290, tail = up ? 360 : 210;
    return cloud (1.0, true) + " " + cloud (0.8, false) + " "
         + polygon ({ { 256, tip }, { 330, base }, { 280, base }, { 280, tail }, { 232, tail }, { 232, base }, { 182, base } });
}

std::string lockBody (double left, double top, double width, double height, double keyX)
{
    // The body with a keyhole-shaped hole.
    const double k = width / 320.0;
    const double cy = top + 98 * k;
    // Goes up the right side, round the large arc with sweep 0 and down the left side. That is
    // against the clock, so it cuts through the clockwise body.
    const std::string hole = "M " + xy (keyX + 20 * k, top + 188 * k) + " L " + xy (keyX + 12 * k, cy)
                           + " A " + num (36 * k) + " " + num (36 * k) + " 0 1 0 " + xy (keyX - 12 * k, cy)
                           + " L " + xy (keyX - 20 * k, top + 188 * k) + " Z";
    return rectangle (left, top, width, height) + " " + hole;
}

std::string shackle (double cx, double centreY, double outer, double inner, double leftBottom, double rightBottom)
{
    // Goes up the left leg, over the outer arc, down the right leg, and back along the inner arc.
    // Separate leg ends let an open lock have one short leg.
    return "M " + xy (cx - outer, leftBottom) + " V " + num (centreY) + " A " + num (outer) + " " + num (outer)
         + " 0 0 1 " + xy (cx + outer, centreY) + " V " + num (rightBottom) + " H " + num (cx + inner) + " V "
         + num (centreY) + " A " + num (inner) + " " + num (inner) + " 0 0 0 " + xy (cx - inner, centreY) + " V "
         + num (leftBottom) + " Z";
}

std::string magnifier (double scale)
{
    auto s = [&] (double v) { return v * scale; };
    return ring (s (330), s (330), s (260), s (200)) + " "
         + polygon ({ { s (510), s (560) }, { s (560), s (510) }, { s (780), s (730) }, { s (730), s (780) } });
}

std::string cog()
{
    Points p;
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i)
    {
        // Teeth are 45 degrees apart. The first spans -14 to 14 at radius 185 and narrows to -9 to
        // 9 at radius 235; the next starts at 31, so a straight edge of 17 degrees lies between
        // them.
        const double a = i * 360.0 / teeth;
        p.push_back (polar (256, 256, 185, a - 14));
        p.push_back (polar (256, 256, 235, a - 9));
        p.push_back (polar (256, 256, 235, a + 9));
        p.push_back (polar (256, 256, 185, a + 14));
    }
    return polygon (p) + " " + circle (256, 256, 70, false);
}
} // namespace

PathIcon getPathIcon (int index)
{
    // An index without a case returns this default: a 512 box and an empty path list.
    PathIcon icon;

    switch (index)
    {
        case 4:
            icon.width = icon.height = 483.083;
            icon.grouped = true;
            icon.paths = { ring (190, 190, 160, 115) + " "
                           + polygon ({ { 305, 335 }, { 335, 305 }, { 470, 440 }, { 440, 470 } }) };
            break;
        case 5:
            // The dot is a second path because it fills part of the keyhole again: its lower edge
            // at y 332 just fits inside the round part.
            icon.paths = { shackle (256, 144, 112, 64, 232, 232) + " " + lockBody (96, 232, 320, 256, 256),
                           circle (256, 318, 14) };
            break;
        case 6:
            // The left leg ends at 180, which is 52 above the body's top at 232, so the lock looks
            // open.
            icon.paths = { shackle (256, 128, 112, 64, 180, 232) + " " + lockBody (96, 232, 320, 256, 256),
                           circle (256, 318, 14) };
            break;
        case 7:
            icon.width = icon.height = 32;
            icon.paths = { shackle (16, 10, 7, 4, 14.5, 14.5) + " " + lockBody (6, 14.5, 20, 16, 16) };
            break;
        case 8:
            icon.width = icon.height = 32;
            icon.paths = { shackle (22, 9, 7, 4, 14.5, 12) + " " + lockBody (2, 14.5, 20, 16, 12) };
            break;
        case 9:
            icon.grouped = true;
            icon.paths = { ring (256, 256, 240, 200), cross (256, 256, 128, 40, 0) };
            break;
        case 10:
            icon.grouped = true;
            icon.paths = { ring (256, 256, 240, 200), rectangle (128, 236, 256, 40) };
            break;
        case 11:
            icon.grouped = true;
            icon.paths = { ring (256, 256, 240, 200), cross (256, 256, 128, 40, 45) };
            break;
        case 12:
            icon.grouped = true;
            // The inner triangle is listed clockwise too; passing false makes polygon reverse it
            // into a hole.
            icon.paths = { polygon ({ { 256, 24 }, { 496, 460 }, { 16, 460 } }) + " "
                               + polygon ({ { 256, 100 }, { 430, 420 }, { 82, 420 } }, false),
                           rectangle (236, 180, 40, 150), circle (256, 375, 22) };
            break;
        case 13: icon.paths = { cloudWithArrow (true) }; break;
        case 14: icon.paths = { cloudWithArrow (false) }; break;
        case 15:
            // The ring leaves 70 degrees free about the top, from 325 to 395, and the bar passes
            // through that gap.
            icon.paths = { rectangle (236, 40, 40, 216), arcRing (256, 290, 200, 160, 35, 325) };
            break;
        case 16:
            // 465 is 105 plus one full turn, which keeps the end angle above the start. The arrow
            // tip lands at 493, or 133, short of the ring's start at 165.
            icon.paths = { arcRing (256, 256, 190, 150, 165, 465) + " " + arrowHead (256, 256, 190, 150, 465) };
            break;
        case 17:
            icon.paths = { arcRing (256, 256, 190, 150, 20, 150) + " " + arrowHead (256, 256, 190, 150, 150),
                           arcRing (256, 256, 190, 150, 200, 330) + " " + arrowHead (256, 256, 190, 150, 330) };
            break;
        case 18:
            icon.width = icon.height = 800;
            icon.paths = { magnifier (1.0), rectangle (210, 305, 240, 50) };
            break;
        case 19:
            icon.width = icon.height = 800;
            icon.paths = { magnifier (1.0), cross (330, 330, 120, 50, 0) };
            break;
        case 20:
            // The pencil crosses the page's right edge within the same path. Both turn clockwise,
            // so the windings add up to 2 and stay filled; opposite turns would cancel to 0 and
            // leave a gap.
            icon.paths = { rectangle (64, 32, 320, 448) + " " + rectangle (104, 72, 240, 368, false) + " "
                           + polygon ({ { 400, 100 }, { 450, 150 }, { 250, 350 }, { 180, 370 }, { 200, 300 } }) };
            break;
        case 21: icon.paths = { cog() }; break;
        default: break;
    }

    return icon;
}

} // namespace IconPaths
} // namespace kelo
