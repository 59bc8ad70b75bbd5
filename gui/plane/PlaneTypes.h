#pragma once
// The records of the plane view: its settings, the transform from metres to
// pixels, and the elements it shows (sources, loudspeakers, the listener,
// anchors and areas).

#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace kelo
{
class PlaneBase;
class PlaneComponent;

namespace Plane
{
/** The view's flags and values as the control external reads them back. */
struct ViewerSettings
{
    bool showSources = true;
    bool showSpeakers = true;
    bool speakersEditable = false;
    bool sourcesEditable = true;
    bool listenerEditable = false;
    bool circularConstraint = false;
    bool radiusConstraint = false;
    bool showBackgroundImage = false;
    bool showRadius = false;
    bool showListener = true;
    bool showShoebox = false;
    bool showAngularDivisions = true;
    bool showAperture = true;
    bool showSpeakersHull = false;
    bool showSpeakersRadius = false;
    bool showSpeakersProjection = false;
    bool showAnchors = false;
    bool showAnchorsLabel = false;
    bool showAreas = false;
    bool areasMonitoring = false;
    bool topView = true;
    bool frontView = false;
    bool showHeadphones = false;
    float zoom = 1.0f;
    bool showSpeakersTriangulation = false;
    bool showLegend = true;
    bool showSpeakersLevels = false;
    bool showSourcesLevels = false;
    bool zoomLock = false;
    bool rightClickLock = false;
    int gridMode = 1;
    float gridSpacing = 1.0f;
    int numGridLines = 5;
    int numAngularDivisions = 8;
    bool gridShowAngularDivisions = false;
    juce::Colour gridColour { 0xffffffff };
    bool dashedGrid = false;
};

/** The background picture drawn under the grid. */
struct BackgroundImage
{
    PlaneBase* owner = nullptr;
    std::string file;
    bool visible = false;
    float opacity = 1.0f;
    float scaleFactor = 1.0f;
    float angle = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    int imageWidth = 0;
    int imageHeight = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int quality = 1;
    juce::Image image;
};

/** Grid modes. */
enum GridMode { gridNone = 0, gridCircular = 1, gridSquare = 2 };

struct Grid
{
    PlaneBase* owner = nullptr;
    int mode = gridCircular;
    float spacing = 1.0f;
    int numLines = 5;
    int numAngularDivisions = 8;
    bool showAngularDivisions = false;
    juce::Colour colour { 0xffffffff };
    bool dashed = false;
};

/** The room rectangle: four corners, point 0 the top-left one. */
struct Shoebox
{
    Shoebox();
    PlaneBase* owner = nullptr;
    olv::Point3Array corners;
    bool showShoebox = false;
};

/** Metres to pixels. Both scale fields hold the same value. */
struct ViewTransform
{
    PlaneBase* owner = nullptr;
    float zoom = 1.0f;
    float smallProportion = 0.02f;
    float globalProportion = 0.1f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float zOffset = 0.0f;
    int smallSize = 10;
    int elementSize = 10;
    float middleX = 0.0f;
    float middleY = 0.0f;
    float scale[2] = { 1.0f, 1.0f };

    /** Recomputes the derived fields for a component of w x h pixels. The
        scale is never below 1 pixel per metre. */
    void update (int width, int height) noexcept;
    /** The scale for a zoom, with the current proportion and width (the
        rule of update, without storing anything). */
    float scaleForZoom (float zoomValue) const noexcept;
    /** Pixel position of a point in the top (true) or front view. */
    juce::Point<float> toScreen (const olv::Point3& p, bool topView) const noexcept;
    float toScreenX (float x) const noexcept;
    float toScreenY (float yOrZ, bool topView) const noexcept;
    /** Inverse: metres of a pixel position; (x, y, 0) in the top view, (x, 0, z) in the front view. */
    olv::Point3 toWorld (juce::Point<float> pixel, bool topView) const noexcept;
    /** An element's icon size: proportion of the width times zoom, truncated, limited to 10..1000. */
    int sizeFor (float proportion, int width) const noexcept;
};

namespace Orientation
{
enum Mode : int { yawConstraint = 0, translation = 1, follow = 2, listenerConstraint = 3 };
/** "yawconstraint", "translation", "follow", "listenerconstraint"; an empty text for other values. */
std::string modeToText (int mode);
/** The mode of the exact word; 0 for any other text. */
int textToMode (const std::string& text);
} // namespace Orientation

struct Source
{
    float screenPosition[2] = { 0.0f, 0.0f };
    float aperture = 1.3962634f;
    float yaw = 0.0f;
    bool selected = false;
    float relativeYaw = 0.0f;
    PlaneComponent* owner = nullptr;
    std::string name;
    olv::Point3 position;
    float level = -60.0f;
    juce::Colour colour;
    bool editable = true;
    bool visible = true;
    bool labelVisible = true;
    juce::Colour labelColour { 0xff000000 };
    int orientationMode = Orientation::yawConstraint;
    bool apertureVisible = true;
    float radius = 1.0f;
    std::unique_ptr<juce::Drawable> icon;
    float proportion = 0.07f;
    float iconProportion = 0.07f * 1.07f;
    juce::Colour apertureColour { 0x9effffff };
    bool coordinatesVisible = true;
    /** Rebuilds the icon from the colour and the editable flag (none when it cannot be built). */
    void rebuildIcon();
};

struct Speaker
{
    olv::Point3 position;
    float screenPosition[2] = { 0.0f, 0.0f };
    std::string name;
    float level = -60.0f;
    PlaneComponent* owner = nullptr;
    bool editable = true;
    bool visible = true;
    bool nameVisible = true;
    std::unique_ptr<juce::Drawable> icon;
    juce::Colour colour { 0xff000000 };
    float proportion = 0.1f;
    void rebuildIcon();
};

struct ListenerElement
{
    olv::Point3 position;
    float screenPosition[2] = { 0.0f, 0.0f };
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    PlaneBase* owner = nullptr;
    bool visible = true;
    bool headphonesVisible = false;
    bool editable = false;
    std::unique_ptr<juce::Drawable> icons[4];
    float proportion = 0.15f;
};

struct Anchor
{
    PlaneBase* owner = nullptr;
    std::string name;
    olv::Point3 position;
    float screenPosition[2] = { 0.0f, 0.0f };
};

struct Area
{
    PlaneComponent* owner = nullptr;
    olv::Point3Array points;
    float screenPosition[2] = { 0.0f, 0.0f };
    juce::Colour colour { 0x9e2a9da5 };
    juce::String name;
    bool visible = true;
    juce::Path screenOutline;
    juce::Path outline;
};

/** Degrees into [-180, 180). */
float wrap180 (float degrees) noexcept;
} // namespace Plane
} // namespace kelo
