/*
 * Holds the display state of the plane view and turns each setting change into the same chain of
 * effects. A setter stores its value, clamped where a range applies, marks the cached layers
 * dirty, tells the observers where the change concerns them, and asks for a repaint. Changes of
 * size, zoom or proportion first rebuild the transform and then the screen positions of listener
 * and anchors, because those positions are computed through the transform. Offset and viewpoint
 * changes recompute the positions alone. getViewerSettings gathers the scattered live values into
 * one record for callers.
 */
#include "gui/plane/PlaneBase.h"

#include "gui/components/ComponentHelpers.h"
#include "gui/icons/Icons.h"
#include "gui/plane/PlaneComponent.h"

#include "dsp/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelo
{
namespace
{
// A function-local static, so the table is built once on the first call and shared by every view
// afterwards.
const std::map<std::string, int>& gridModeNames()
{
    // "cartesian" is the text of mode 2 (gridModeToText), so a saved square
    // grid reads back as square.
    static const std::map<std::string, int> names { { "none", 0 }, { "circular", 1 }, { "square", 2 },
                                                    { "box", 2 },  { "cartesian", 2 } };
    return names;
}
} // namespace

PlaneBase::PlaneBase() : ComponentWithOscInterface ("")
{
    // The elements keep a raw pointer back to this view. The class is non-copyable, so no copy can
    // end up with elements pointing at another view.
    backgroundImage.owner = this;
    grid.owner = this;
    shoebox.owner = this;
    listener.owner = this;
    transform.owner = this;
    axis.owner = this;
    legend.owner = this;
    // Maps icon slot to icon number; the middle two are swapped: slot 1 loads icon 2 and slot 2
    // loads icon 1.
    static const int listenerIcons[4] = { 0, 2, 1, 3 };
    for (int i = 0; i < 4; ++i)
        listener.icons[i] = createDrawableFromSvgText (Icons::getIconSvgText (listenerIcons[i]));
    // Called for its side effect only: the name table is built now instead of at the first lookup.
    gridModeNames();
    updateTransform();
}

PlaneBase::~PlaneBase()
{
    // The list holds raw pointers to anchors the view owns, so they are deleted here. The
    // observers in listeners are not owned and are left alone.
    anchors.deleteAll();
}

//==============================================================================
void PlaneBase::addListener (PlaneListener* l)
{
    // Refusing duplicates means one change reaches an observer once, and a single removeListener
    // is enough to detach it.
    if (l == nullptr || std::find (listeners.begin(), listeners.end(), l) != listeners.end())
        return;
    listeners.push_back (l);
}

void PlaneBase::removeListener (PlaneListener* l)
{
    if (l != nullptr)
        listeners.removeValue (l);
}

PlaneComponent* PlaneBase::sender() noexcept
{
    // Also null while the PlaneBase constructor or destructor runs, since the object's dynamic
    // type is then still PlaneBase.
    return dynamic_cast<PlaneComponent*> (this);
}

void PlaneBase::notifySettingsChanged()
{
    // Looked up once and captured by value; observers must accept null when the view is a bare
    // base.
    PlaneComponent* plane = sender();
    notifyListeners ([plane] (PlaneListener& l) { l.viewerSettingsChanged (plane); });
}

void PlaneBase::requestRepaint()
{
    ++repaintRequests;
    repaint();
}

void PlaneBase::requestRepaintUnlessSuspended()
{
    // Any nonzero value suspends. A suspended request is dropped, not queued, so setting the value
    // back to 0 does not by itself bring a repaint.
    if (repaintSuspended == 0)
        requestRepaint();
}

void PlaneBase::setScreen (float (&screen)[2], juce::Point<float> p) noexcept
{
    screen[0] = p.x;
    screen[1] = p.y;
}

void PlaneBase::updateTransform()
{
    // Call this before updateLayout whenever the size, zoom or proportion changed, otherwise
    // positions are computed with the old transform.
    transform.update (getWidth(), getHeight());
}

void PlaneBase::updateListenerScreenPosition()
{
    // The result depends on the viewpoint as well as the transform, so a switch between top and
    // front view needs this too.
    setScreen (listener.screenPosition, transform.toScreen (listener.position, settings.topView));
}

void PlaneBase::updateAnchorScreenPositions()
{
    for (Plane::Anchor* a : anchors)
        setScreen (a->screenPosition, transform.toScreen (a->position, settings.topView));
}

void PlaneBase::updateLayout()
{
    updateListenerScreenPosition();
    updateAnchorScreenPositions();
}

void PlaneBase::resized()
{
    // Transform first, then positions, then dirty, so that layers cached at the old size are not
    // reused.
    updateTransform();
    updateLayout();
    markDirty();
}

//==============================================================================
const olv::Point3& PlaneBase::getSourcePosition (int) const { return olv::Point3::zero(); }
// The index is ignored, so any value, even a negative one, gives the zero point.
const olv::Point3& PlaneBase::getSpeakerPosition (int) const { return olv::Point3::zero(); }
const olv::Point3& PlaneBase::getListenerPosition() const { return olv::Point3::zero(); }

//==============================================================================
void PlaneBase::setShowViewer (bool b)
{
    showViewer = b;
    requestRepaint();
}

void PlaneBase::setTopView (bool b)
{
    if (b == settings.topView)
        return;
    // topView and frontView are kept opposite. The flags must be written before updateLayout,
    // which reads topView to project the positions, and before the observers are told.
    markDirty();
    settings.topView = b;
    settings.frontView = ! b;
    updateLayout();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setFrontView (bool b)
{
    // Mirror of setTopView: setFrontView (false) therefore selects the top view.
    if (b == settings.frontView)
        return;
    markDirty();
    settings.frontView = b;
    settings.topView = ! b;
    updateLayout();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setViewpoint (const std::string& text)
{
    if (text == "front")
        setFrontView (true);
    else
        setTopView (true);
}

void PlaneBase::toggleViewpoint()
{
    setViewpoint (settings.frontView ? "top" : "front");
}

void PlaneBase::setZoom (float z, bool notify)
{
    // The request is compared before clamping. At zoom 100, a request of 500 passes this test, is
    // clamped back to 100, and still redoes the layout and notifies.
    if (z == transform.zoom || settings.zoomLock)
        return;
    // The lower bound follows the proportion: 0.5 gives a smallest zoom of 0.51.
    // setGlobalProportion caps the proportion at 1, so the bound it yields stays at or below 1.01,
    // under the upper bound as std::clamp requires.
    transform.zoom = std::clamp (z, transform.globalProportion + 0.01f, 100.0f);
    updateTransform();
    updateLayout();
    markDirty();
    if (notify)
        requestRepaint();
    notifySettingsChanged();
}

// Steps are multiplicative, about 1.11 each, so zooming in and then out returns to the start apart
// from rounding and clamping. zoomBy (1) equals one zoomIn, and zoomBy (-2) equals two zoomOut
// steps.
void PlaneBase::zoomIn() { setZoom (transform.zoom * std::pow (2.0f, 0.15f), true); }
void PlaneBase::zoomOut() { setZoom (transform.zoom * std::pow (2.0f, -0.15f), true); }
void PlaneBase::zoomBy (float delta) { setZoom (transform.zoom * std::pow (2.0f, 0.15f * delta), true); }

void PlaneBase::setXOffset (float px)
{
    // The offset goes straight into the transform without updateTransform; only the screen
    // positions are recomputed. Observers are not told, and getViewerSettings carries no offset.
    transform.xOffset = px;
    updateLayout();
    markDirty();
    requestRepaint();
}

void PlaneBase::setYOffset (float px)
{
    transform.yOffset = px;
    updateLayout();
    markDirty();
    requestRepaint();
}

void PlaneBase::setZOffset (float px)
{
    transform.zOffset = px;
    updateLayout();
    markDirty();
    requestRepaint();
}

void PlaneBase::setGlobalProportion (float p)
{
    // Keeps the proportion above zero: 0 becomes 0.001, and 3 becomes 1.
    transform.globalProportion = std::clamp (p, 0.001f, 1.0f);
    updateTransform();
    updateLayout();
    markDirty();
    requestRepaint();
}

//==============================================================================
void PlaneBase::setBackgroundColour (float r, float g, float b, float a)
{
    setBackgroundColour (makeColour (r, g, b, a));
}

void PlaneBase::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    markDirty();
    requestRepaint();
}

static void updateScaledSize (Plane::BackgroundImage& b)
{
    // Derived values, to be recomputed whenever the image size or the scale changes. The cast
    // truncates: 333 pixels at 0.5 give 166.
    b.scaledWidth = (int) ((float) b.imageWidth * b.scaleFactor);
    b.scaledHeight = (int) ((float) b.imageHeight * b.scaleFactor);
}

void PlaneBase::setBackgroundImageFile (const juce::String& path)
{
    backgroundImage.file = path.toStdString();
    // A relative path becomes an empty File, which never exists, so it ends in a null image with
    // size 0. The path text is stored above even when nothing could be loaded.
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    backgroundImage.image = file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    backgroundImage.imageWidth = backgroundImage.image.isValid() ? backgroundImage.image.getWidth() : 0;
    backgroundImage.imageHeight = backgroundImage.image.isValid() ? backgroundImage.image.getHeight() : 0;
    updateScaledSize (backgroundImage);
    markDirty();
    requestRepaint();
}

void PlaneBase::clearBackgroundImage()
{
    // Only the pixels are dropped; the stored path, sizes and scale stay as they were.
    backgroundImage.image = juce::Image();
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageOpacity (float o)
{
    backgroundImage.opacity = o;
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageScale (float s)
{
    // The argument is a percentage: 50 stores 0.5, and an image 200 pixels wide is scaled to 100.
    backgroundImage.scaleFactor = s * 0.01f;
    updateScaledSize (backgroundImage);
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageXOffset (float v)
{
    backgroundImage.xOffset = v;
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageYOffset (float v)
{
    backgroundImage.yOffset = v;
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageAngle (float radians)
{
    backgroundImage.angle = radians;
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageQuality (int q)
{
    backgroundImage.quality = q;
    markDirty();
    requestRepaint();
}

void PlaneBase::setBackgroundImageQuality (const std::string& text)
{
    setBackgroundImageQuality (textToQuality (text));
}

void PlaneBase::setShowBackgroundImage (bool b)
{
    // Unlike the other background setters, this one notifies, as the flag is part of the
    // getViewerSettings record.
    backgroundImage.visible = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

//==============================================================================
void PlaneBase::setGridMode (const std::string& text)
{
    setGridMode (gridModeOfText (text));
}

void PlaneBase::setGridMode (int mode)
{
    // Stored unchecked; gridModeToText reports values other than 0 and 2 as "circular".
    grid.mode = mode;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setGridModeByLetter (char c)
{
    grid.mode = gridModeOfText (std::string (1, c));
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setGridSpacing (float s)
{
    // The lower limit keeps the spacing from reaching zero. The clamped value is stored before
    // notifying, so an observer reading it back sees the one in use.
    grid.spacing = std::clamp (s, 0.1f, 20.0f);
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setNumGridLines (unsigned n)
{
    // The limit is applied while still unsigned, so the cast to int cannot overflow. A caller
    // passing -1 arrives as a huge unsigned value and gets 100 lines; 0 is allowed.
    grid.numLines = (int) std::min (n, 100u);
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setNumAngularDivisions (unsigned n)
{
    grid.numAngularDivisions = (int) std::min (n, 360u);
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setShowAngularDivisions (bool b)
{
    grid.showAngularDivisions = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setDashedGrid (bool b)
{
    grid.dashed = b;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setGridColour (float r, float g, float b, float a, bool notify)
{
    setGridColour (makeColour (r, g, b, a), notify);
}

void PlaneBase::setGridColour (juce::Colour colour, bool notify)
{
    grid.colour = colour;
    markDirty();
    // Colour changes go out through gridColourChanged, not viewerSettingsChanged. The flag
    // silences only the observers; the repaint happens either way.
    if (notify)
        notifyListeners ([colour] (PlaneListener& l) {
            l.gridColourChanged (colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                 colour.getFloatAlpha());
        });
    requestRepaint();
}

//==============================================================================
void PlaneBase::setShowLegend (bool b)
{
    legend.visible = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setShowSpeakersLevels (bool b)
{
    settings.showSpeakersLevels = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setShowSourcesLevels (bool b)
{
    settings.showSourcesLevels = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setShowShoebox (bool b)
{
    shoebox.showShoebox = b;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setShoeboxCorners (const olv::Point3& a, const olv::Point3& b)
{
    olv::makeShoeboxCorners (shoebox.corners, a, b);
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

//==============================================================================
Plane::ViewerSettings PlaneBase::getViewerSettings() const
{
    // Read zoom and grid values from this record, not from getLiveSettings: their setters write to
    // transform and grid, never to settings. Visibility flags come through virtual getters, so
    // overrides in a derived view take effect.
    Plane::ViewerSettings s;
    s.showSources = settings.showSources;
    s.showSpeakers = settings.showSpeakers;
    s.speakersEditable = settings.speakersEditable;
    s.sourcesEditable = settings.sourcesEditable;
    s.circularConstraint = settings.circularConstraint;
    s.radiusConstraint = settings.radiusConstraint;
    s.showRadius = settings.showRadius;
    s.showAperture = settings.showAperture;
    s.showSpeakersHull = settings.showSpeakersHull;
    s.showSpeakersRadius = settings.showSpeakersRadius;
    s.showSpeakersProjection = settings.showSpeakersProjection;
    s.showAreas = settings.showAreas;
    s.areasMonitoring = settings.areasMonitoring;
    s.topView = settings.topView;
    s.showSpeakersTriangulation = settings.showSpeakersTriangulation;
    s.showSpeakersLevels = settings.showSpeakersLevels;
    s.showSourcesLevels = settings.showSourcesLevels;
    s.listenerEditable = getListenerEditable();
    s.showListener = getShowListener();
    s.showHeadphones = getShowHeadphones();
    s.showBackgroundImage = getShowBackgroundImage();
    s.showShoebox = getShowShoebox();
    s.showAnchors = getShowAnchors();
    s.showAnchorsLabel = getShowAnchorsLabel();
    s.showLegend = getShowLegend();
    // Two fields carry the same grid flag and must be filled from the same source to agree.
    s.showAngularDivisions = grid.showAngularDivisions;
    s.gridShowAngularDivisions = grid.showAngularDivisions;
    s.zoom = transform.zoom;
    s.gridMode = grid.mode;
    s.gridSpacing = grid.spacing;
    s.numGridLines = grid.numLines;
    s.numAngularDivisions = grid.numAngularDivisions;
    s.gridColour = grid.colour;
    s.dashedGrid = grid.dashed;
    return s;
}

//==============================================================================
std::string PlaneBase::gridModeToText (int mode)
{
    switch (mode)
    {
        case 0: return "none";
        case 2: return "cartesian";
        default: return "circular";
    }
}

int PlaneBase::gridModeOfText (const std::string& text)
{
    const auto& names = gridModeNames();
    const auto it = names.find (text);
    // The lookup is exact and case-sensitive, so "None" is unknown and gives 1, circular.
    return it == names.end() ? 1 : it->second;
}

std::string PlaneBase::qualityToText (int quality)
{
    // Unknown numbers fall to "medium", which textToQuality turns into 1: a quality of 5 comes
    // back as 1.
    return quality == 0 ? "low" : quality == 2 ? "high" : "medium";
}

int PlaneBase::textToQuality (const std::string& text)
{
    return text == "low" ? 0 : text == "high" ? 2 : 1;
}

const juce::Colour& PlaneBase::getDefaultGridColour()
{
    // Static because a reference is returned; it must outlive the call.
    static const juce::Colour colour (0xffffffff);
    return colour;
}

const juce::Colour& PlaneBase::getDefaultApertureColour()
{
    // ARGB order: white with alpha 0x9e, 158 of 255, about 62 percent opaque.
    static const juce::Colour colour (0x9effffff);
    return colour;
}

// Both texts are derived from the colours above, so changing a default there changes its text as
// well.
std::string PlaneBase::getDefaultGridColourText() { return colourToText (getDefaultGridColour()); }
std::string PlaneBase::getDefaultApertureColourText() { return colourToText (getDefaultApertureColour()); }
} // namespace kelo
