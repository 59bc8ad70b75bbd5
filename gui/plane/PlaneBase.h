#pragma once
// kelo::PlaneBase: the display settings of the plane view (viewpoint, zoom,
// offsets, background, grid, shoebox, layer flags), its transform from
// metres to pixels, the listener element, the anchors and the observers.
// The sources, loudspeakers and areas are kelo::PlaneComponent's.
//
// Terms: "dirty" marks the cached static layers for a rebuild; "repaint"
// asks JUCE to repaint, skipped while repaints are suspended where noted.
// Thread: JUCE message thread only.

#include "gui/components/KeloComponent.h"
#include "gui/plane/PlaneListener.h"
#include "gui/plane/PlaneOverlays.h"
#include "gui/plane/PlaneTypes.h"

#include "dsp/containers/Vector.h"

#include <string>
#include <vector>

namespace kelo
{
class PlaneBase : public ComponentWithOscInterface
{
public:
    PlaneBase();
    ~PlaneBase() override;

    //==========================================================================
    // Observers
    /** Appends the listener; ignores null and a listener already there. */
    void addListener (PlaneListener* listener);
    /** Removes the first equal pointer; ignores null. */
    void removeListener (PlaneListener* listener);

    //==========================================================================
    // Element getters (the base has no elements: zero point, count 0)
    virtual const olv::Point3& getSourcePosition (int index) const;
    virtual const olv::Point3& getSpeakerPosition (int index) const;
    virtual const olv::Point3& getListenerPosition() const;
    virtual int getNumSources() const { return 0; }
    virtual int getNumSpeakers() const { return 0; }

    //==========================================================================
    // View and zoom
    virtual void setShowViewer (bool shouldShow);
    virtual void setTopView (bool b);
    virtual void setFrontView (bool b);
    /** Exactly "front" selects the front view; any other text the top view. */
    virtual void setViewpoint (const std::string& text);
    void toggleViewpoint();
    /** Nothing when z equals the zoom or the zoom is locked; otherwise the
        clamped zoom, a new layout, dirty, repaint only with notify and
        viewerSettingsChanged always. */
    virtual void setZoom (float z, bool notify = true);
    void zoomIn();
    void zoomOut();
    void zoomBy (float delta);
    virtual void setZoomLock (bool b) { settings.zoomLock = b; }
    virtual void setRightClickLock (bool b) { settings.rightClickLock = b; }
    virtual void setXOffset (float px);
    virtual void setYOffset (float px);
    virtual void setZOffset (float px);
    virtual void setGlobalProportion (float p);
    virtual void setDisplay (bool b) { setRepaintSuspended (b ? 0 : 1); }
    virtual void setRepaintSuspended (int v) { repaintSuspended = v; }

    //==========================================================================
    // Background
    virtual void setBackgroundColour (float r, float g, float b, float a);
    virtual void setBackgroundColour (juce::Colour colour);
    virtual void setBackgroundImageFile (const juce::String& path);
    virtual void clearBackgroundImage();
    virtual void setBackgroundImageOpacity (float o);
    virtual void setBackgroundImageScale (float s);
    virtual void setBackgroundImageXOffset (float value);
    virtual void setBackgroundImageYOffset (float value);
    virtual void setBackgroundImageAngle (float radians);
    virtual void setBackgroundImageQuality (int q);
    void setBackgroundImageQuality (const std::string& text);
    virtual void setShowBackgroundImage (bool b);
    virtual bool getShowBackgroundImage() const { return backgroundImage.visible; }

    //==========================================================================
    // Grid
    virtual void setGridMode (const std::string& text);
    virtual void setGridMode (int mode);
    virtual void setGridModeByLetter (char c);
    virtual void setGridSpacing (float s);
    virtual void setNumGridLines (unsigned n);
    virtual void setNumAngularDivisions (unsigned n);
    virtual void setShowAngularDivisions (bool b);
    virtual void setDashedGrid (bool b);
    virtual void setGridColour (float r, float g, float b, float a, bool notify);
    virtual void setGridColour (juce::Colour colour, bool notify);

    //==========================================================================
    // Layers and overlays
    virtual void setShowLegend (bool b);
    virtual bool getShowLegend() const { return legend.visible; }
    virtual void setShowSpeakersLevels (bool b);
    virtual void setShowSourcesLevels (bool b);
    virtual void setShowShoebox (bool b);
    virtual bool getShowShoebox() const { return shoebox.showShoebox; }
    virtual void setShoeboxCorners (const olv::Point3& a, const olv::Point3& b);

    //==========================================================================
    // Listener (the base has no listener to move: the position and
    // orientation setters do nothing)
    virtual void setListenerPosition (const olv::Point3&, bool) {}
    virtual void setListenerYaw (float, bool) {}
    virtual void setListenerPitch (float, bool) {}
    virtual void setListenerRoll (float, bool) {}
    virtual void setListenerOrientation (float, float, float, bool) {}
    virtual void setListenerEnabled (bool) {}
    virtual void setListenerEditable (bool b);
    virtual bool getListenerEditable() const { return listener.editable; }
    virtual void setShowHeadphones (bool b);
    virtual void setShowListener (bool b);
    virtual bool getShowListener() const { return listener.visible; }
    virtual bool getShowHeadphones() const { return listener.headphonesVisible; }
    virtual void setListenerProportion (float p);

    //==========================================================================
    // Anchors (indices outside the list do nothing)
    virtual void setNumAnchors (int n);
    virtual void setShowAnchors (bool b);
    virtual void setAnchorPosition (int i, const olv::Point3& p);
    virtual void setAnchorName (int i, const std::string& text);
    virtual void setShowAnchorsLabel (bool b);
    virtual int getNumAnchors() const { return (int) anchors.size(); }
    virtual bool getShowAnchors() const { return showAnchors; }
    virtual bool getShowAnchorsLabel() const { return showAnchorsLabel; }
    const Plane::Anchor* getAnchor (int i) const;

    /** The snapshot names (the base has none: the list is cleared). */
    virtual void getSnapshotNames (std::vector<std::string>& names) const { names.clear(); }

    //==========================================================================
    /** A new record: the defaults, filled from the live values (frontView,
        zoomLock and rightClickLock keep their defaults). */
    virtual Plane::ViewerSettings getViewerSettings() const;

    /** Recomputes every screen position after a transform change. */
    virtual void updateLayout();

    //==========================================================================
    // Tables and defaults
    /** 0 "none", 1 "circular", 2 "cartesian"; other values the text of 1. */
    static std::string gridModeToText (int mode);
    /** The mode of a name ("none", "circular", "square", "box", "cartesian"); 1 for others. */
    static int gridModeOfText (const std::string& text);
    static std::string qualityToText (int quality);
    static int textToQuality (const std::string& text);
    static const juce::Colour& getDefaultGridColour();
    static const juce::Colour& getDefaultApertureColour();
    static std::string getDefaultGridColourText();
    static std::string getDefaultApertureColourText();

    //==========================================================================
    // State read by painting, interaction and tests
    const Plane::ViewTransform& getTransform() const noexcept { return transform; }
    const Plane::Grid& getGrid() const noexcept { return grid; }
    const Plane::BackgroundImage& getBackgroundImage() const noexcept { return backgroundImage; }
    const Plane::Shoebox& getShoebox() const noexcept { return shoebox; }
    const Plane::ListenerElement& getListener() const noexcept { return listener; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    const Plane::ViewerSettings& getLiveSettings() const noexcept { return settings; }
    bool isShowingViewer() const noexcept { return showViewer; }
    bool getNeedsRedraw() const noexcept { return needsRedraw; }
    void clearNeedsRedraw() noexcept { needsRedraw = false; }
    int getRepaintSuspended() const noexcept { return repaintSuspended; }
    /** Number of repaint requests made so far (suspended ones not counted). */
    int getRepaintRequestCount() const noexcept { return repaintRequests; }

    void resized() override;

    //==========================================================================
    // OSC: "/axis..." goes to the axis, "/legend..." to the legend (whole
    // address parts); nothing else is handled.
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    /** Six nested groups: listener, grid, axis, background colour, background image, legend. */
    olv::OSCBundle getState() const override;
    const Plane::Axis& getAxis() const noexcept { return axis; }

protected:
    /** The sending view as the listeners see it (null for a bare base). */
    PlaneComponent* sender() noexcept;
    /** Calls f on every listener, in order, reading the list afresh. */
    template <typename F>
    void notifyListeners (F&& f)
    {
        for (size_t i = 0; i < listeners.size(); ++i)
            f (*listeners[i]);
    }
    void notifySettingsChanged();
    void markDirty() noexcept { needsRedraw = true; }
    /** Repaint request (always). */
    void requestRepaint();
    /** Repaint request unless repaints are suspended. */
    void requestRepaintUnlessSuspended();
    void updateTransform();
    void updateListenerScreenPosition();
    void updateAnchorScreenPositions();
    static void setScreen (float (&screen)[2], juce::Point<float> p) noexcept;

    bool showViewer = true;
    Plane::BackgroundImage backgroundImage;
    Plane::Grid grid;
    Plane::Axis axis;
    bool showAnchors = false;
    bool showAnchorsLabel = false;
    olv::Vector<Plane::Anchor*> anchors;
    Plane::Shoebox shoebox;
    Plane::Legend legend;
    juce::Colour backgroundColour { 0xffb5b5b5 };
    Plane::ListenerElement listener;
    Plane::ViewTransform transform;
    Plane::ViewerSettings settings;
    olv::Vector<PlaneListener*> listeners;
    juce::Image backgroundCache;
    bool needsRedraw = true;
    bool paintingCache = false;
    int repaintSuspended = 0;
    juce::Rectangle<float> selectionRectangle;
    bool selectionActive = false;
    int repaintRequests = 0;

    JUCE_DECLARE_NON_COPYABLE (PlaneBase)
};
} // namespace kelo
