#pragma once
// kelo::PlaneComponent: the plane view with its sources, loudspeakers,
// selection and display data. Operations with an index do nothing for an
// index outside 0..count-1 (getters give the zero point); counts are cut to
// 0..256. Observers are told synchronously, before the repaint request.
// Thread: JUCE message thread only.

#include "gui/plane/PlaneBase.h"
#include "gui/snapshots/CoordinatesSnapshot.h"

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/geometry/TriangulationXY.h"

#include <memory>
#include <string>

namespace kelo
{
class PlaneComponent : public PlaneBase
{
public:
    static constexpr int maxElements = 256;

    /** numSources sources on the unit circle (source 0 at the front, then
        clockwise), numSpeakers loudspeakers of the default layout (locked),
        size x size pixels with the size limited to 100..1600. */
    PlaneComponent (int numSources, int numSpeakers, int size);
    ~PlaneComponent() override;

    //==========================================================================
    // Sources
    int getNumSources() const override { return (int) sources.size(); }
    const olv::Point3& getSourcePosition (int i) const override;
    virtual void setNumSources (int n, bool notify);
    virtual void setSourcePosition (int i, const olv::Point3& p, bool notify);
    void setSourcePosition (int i, float x, float y, float z, bool notify) { setSourcePosition (i, { x, y, z }, notify); }
    virtual void setSourceDistance (int i, float d, bool notify);
    virtual void setSourceAzimuth (int i, float radians, bool notify);
    virtual void setSourceElevation (int i, float radians, bool notify);
    /** Yaw about the vertical (clockwise from above), then pitch (lifts the
        front) and roll (lowers the right), in degrees. */
    virtual void rotateSource (int i, float yaw, float pitch, float roll, bool notify);
    virtual void rotateAllSources (float yaw, float pitch, float roll, bool notify);
    virtual void setSourceVisible (int i, bool b, bool notify);
    virtual void setShowSources (bool b, bool notify);
    virtual void setSourceCoordinatesVisible (int i, bool b);
    virtual void setSourceName (int i, const std::string& text, bool notify);
    virtual void setAllSourcesName (const std::string& text, bool notify);
    virtual void setSourceLabelVisible (int i, bool b);
    virtual void setShowSourcesLabel (bool b);
    virtual void setSourceEditable (int i, bool b, bool notify);
    virtual void setSourcesEditable (bool b, bool notify);
    virtual void setCircularConstraint (bool b);
    virtual void setRadiusConstraint (bool b);
    virtual void setSourceProportion (float p);
    virtual void setSourceProportionAt (int i, float p);
    virtual void setSourceLevel (int i, float dB);
    /** One value per source in index order, as far as the list goes. */
    virtual void setSourcesLevels (const olv::Vector<float>& levels);
    virtual void setSourceColour (int i, float r, float g, float b, float a, bool notify);
    virtual void setSourceApertureColour (int i, juce::Colour colour);
    virtual void setSourceLabelColour (int i, juce::Colour colour);
    void setAllSourcesApertureColour (float r, float g, float b, float a);
    virtual void setSourceApertureVisible (int i, bool b);
    virtual void setSourceAperture (int i, float degrees, bool notify);
    virtual void setSourceOrientationMode (int i, const std::string& text);
    virtual void setSourceOrientationMode (int i, int mode);
    virtual void setSourceYaw (int i, float degrees, bool notify);
    virtual void setSourceLookAt (int i, const olv::Point3& target, bool notify);
    virtual void setSourceRadius (int i, float metres, bool notify);
    virtual void setSourcesRadius (float metres);
    olv::Point3Array getSourcesPositions() const;
    float getSourceYawDegrees (int i) const;
    bool allSourcesEditable() const;
    bool anySourceEditable() const;
    /** The source record (null outside the range). */
    const Plane::Source* getSource (int i) const;

    //==========================================================================
    // Selection
    virtual void setSourceSelected (int i, bool b, bool notify);
    /** Source i is selected exactly when flag i is 1; as far as the list goes. */
    virtual void setSourcesSelection (const olv::Vector<short>& flags, bool notify);
    virtual int getSelectedSpeaker() const { return selectedSpeaker; }
    virtual bool isSourceSelected (int i) const;
    virtual void getSourcesSelection (olv::Vector<short>& flags) const;

    //==========================================================================
    // Loudspeakers
    int getNumSpeakers() const override { return (int) speakers.size(); }
    const olv::Point3& getSpeakerPosition (int i) const override;
    virtual void setNumSpeakers (int n, bool notify);
    virtual void setSpeakerPosition (int i, const olv::Point3& p, bool notify);
    /** Loudspeaker i takes point i, as far as the list goes. */
    virtual void setSpeakersPositions (const olv::Point3Array& positions, bool notify);
    virtual void setSpeakerVisible (int i, bool b, bool notify);
    virtual void setAllSpeakersVisible (bool b, bool notify);
    /** Ignored while the listener wears headphones. */
    virtual void setShowSpeakers (bool b);
    virtual void setSpeakerName (int i, const std::string& text, bool notify);
    virtual void setAllSpeakersName (const std::string& text, bool notify);
    virtual void setSpeakerNameVisible (int i, bool b);
    virtual void setShowSpeakersLabel (bool b);
    virtual void setSpeakerEditable (int i, bool b, bool notify);
    virtual void setSpeakersEditable (bool b, bool notify);
    virtual void setSpeakersProportion (float p);
    virtual void setSpeakerProportionAt (int i, float p);
    virtual void setSpeakerLevel (int i, float dB);
    virtual void setSpeakersLevels (const olv::Vector<float>& levels);
    virtual void setSpeakerColour (int i, float r, float g, float b, float a, bool notify);
    const Plane::Speaker* getSpeaker (int i) const;
    /** The loudspeaker positions in index order. */
    olv::Point3Array getSpeakersPositions() const;
    std::string getSpeakerName (int i) const;
    bool allSpeakersEditable() const;

    //==========================================================================
    // Listener
    const olv::Point3& getListenerPosition() const override { return listener.position; }
    void setListenerEnabled (bool b) override { listenerEnabled = b; }
    bool isListenerEnabled() const noexcept { return listenerEnabled; }
    void setListenerPosition (const olv::Point3& p, bool notify) override;
    void setListenerYaw (float degrees, bool notify) override;
    void setListenerPitch (float degrees, bool notify) override;
    void setListenerRoll (float degrees, bool notify) override;
    /** Roll, pitch, yaw in this order (degrees). */
    void setListenerOrientation (float roll, float pitch, float yaw, bool notify) override;
    void setListenerEditable (bool b) override;
    void setShowHeadphones (bool b) override;

    //==========================================================================
    // Areas (indices outside the list do nothing)
    virtual void setNumAreas (int n);
    int getNumAreas() const noexcept { return (int) areas.size(); }
    const Plane::Area* getArea (int i) const;
    virtual void setAreaPoints (int i, const olv::Point3Array& points);
    virtual void clearArea (int i);
    virtual void clearAllAreas();
    virtual void setAreaName (int i, const juce::String& text);
    virtual void setAreaColour (int i, juce::Colour colour);
    void setAreaColour (int i, float r, float g, float b, float a);
    virtual void setAreaVisible (int i, bool b);
    virtual void setAreasMonitoring (bool b);
    /** One flag per area: 1 when its outline contains the point's x and y. */
    olv::Vector<short> areasContaining (const olv::Point3& p) const;

    //==========================================================================
    // Snapshots of the source positions
    virtual void storeSnapshot (const std::string& name);
    virtual void recallSnapshot (const std::string& name);
    virtual void interpolateSnapshots (const std::string& a, const std::string& b, float factor);
    virtual void clearSnapshot (const std::string& name);
    virtual void clearAllSnapshots();
    /** The results and exceptions of the snapshot file. */
    virtual bool writeSnapshots (const olv::File& file, const std::string& version, bool overwrite);
    virtual bool readSnapshots (const olv::File& file);
    void getSnapshotNames (std::vector<std::string>& names) const override;

    //==========================================================================
    // Settings of the component
    virtual void setAutoZoom (bool b);
    bool getAutoZoom() const noexcept { return autoZoom; }
    /** Fits the farthest visible source into the view (nothing without one). */
    virtual void adjustZoom (bool notify);
    virtual void setShowAperture (bool b);
    virtual void setShowRadius (bool b);
    virtual void setShowSpeakersHull (bool b);
    virtual void setShowSpeakersRadius (bool b);
    virtual void setShowSpeakersProjection (bool b);
    virtual void setShowSpeakersTriangulation (bool b);
    virtual void setShowAreas (bool b);
    float getSpeakersRadius() const noexcept { return speakersRadius; }

    void updateLayout() override;

    //==========================================================================
    // Painting. The static layers (background to loudspeakers, and the
    // listener while it is not editable) are rendered into a cache image
    // that is rebuilt only when marked dirty; the dynamic layers (meters,
    // apertures, sources, radius disc, selection) are drawn at every paint.
    void paint (juce::Graphics& g) override;
    void resized() override;
    void drawStaticLayers (juce::Graphics& g);
    void drawDynamicLayers (juce::Graphics& g);
    /** How many times the cache image was rendered. */
    int getCacheRenderCount() const noexcept { return cacheRenders; }
    const olv::Vector<float>& getSpeakerDelays() const noexcept { return speakerDelays; }
    /** The text drawn beside a highlighted or selected element. */
    std::string getCoordinatesText (const olv::Point3& p) const;
    /** Screen pixels of one metre as the painter measures it (never below 1). */
    float getPainterMetre() const noexcept;
    /** The sources, the loudspeakers (each one nested bundle), then the base's state. */
    olv::OSCBundle getState() const override;
    /** Re-derives the yaw or relative yaw of source i from its position by its orientation mode. */
    void updateSourceOrientation (int i, bool notify);

    //==========================================================================
    // Mouse, wheel and keyboard
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** The viewer menu with its items and ticks (ids 1, 2, 3, 4, 10, 13, 6, 7, 8). */
    juce::PopupMenu createViewerMenu() const;
    /** Shows the viewer menu; its result is handled only while the view exists. */
    void showViewerMenu();
    /** Applies a menu result; 0 (dismissed) and unknown ids change nothing. */
    void handleViewerMenuResult (int result);
    /** The source, loudspeaker or listener under a screen point (-1 / false for none). */
    int sourceHitTest (juce::Point<float> p) const;
    int speakerHitTest (juce::Point<float> p) const;
    bool listenerHitTest (juce::Point<float> p) const;
    void selectAllSources();
    void selectNextSource();
    void deselectAllSources();
    void cycleGridMode();
    bool isSelectionActive() const noexcept { return selectionActive; }
    juce::Rectangle<float> getSelectionRectangle() const noexcept { return selectionRectangle; }
    bool isPressedOnListener() const noexcept { return pressedOnListener; }

protected:
    bool validSource (int i) const noexcept { return i >= 0 && i < (int) sources.size(); }
    bool validSpeaker (int i) const noexcept { return i >= 0 && i < (int) speakers.size(); }
    /** Stores p as source i's position through the radius constraint rule. */
    void storeSourcePosition (int i, const olv::Point3& p);
    void updateSourceScreenPosition (int i);
    /** Every loudspeaker's screen position and areas check; the triangulation becomes dirty. */
    void updateSpeakerScreenPositions();
    void checkSourceAreas (int i);
    void checkSpeakerAreas (int i);
    void checkListenerAreas();
    void checkAllAreas();
    void rebuildAreaPaths (Plane::Area& area);
    void moveSourcesTo (const olv::Point3Array& positions);
    olv::Point3 toMetres (juce::Point<float> pixel) const;
    void notifySelection();
    void updateSelectionRectangle (juce::Point<float> p);
    void moveListenerBy (const olv::Point3& d);
    void moveSelectedSourcesBy (const olv::Point3& d);
    void moveSpeakerBy (int i, const olv::Point3& d);
    /** Turns a point counter-clockwise by a in the plane of the view. */
    void rotateInView (olv::Point3& p, float a) const;
    void rotateSourceInView (int i, float a);
    void rotateSelectedSourcesInView (float a);
    void rotateAllSourcesInView (float a);
    void rotateSpeakerInView (int i, float a);
    void rotateAllSpeakersInView (float a);
    float dragAngle (const olv::Point3& p, const olv::Point3& last) const;
    bool anySourceSelected() const;
    /** The common tail of a source move. */
    void afterSourceMoved (int i, bool notify);
    /** After one coordinate (distance, azimuth, elevation) of source i was set:
        screen position, areas, the notification, then its orientation. */
    void afterSourceCoordinateSet (int i, bool notify);
    void notifySourceMoved (int i);
    void updateSourcesEditableSetting();
    olv::Vector<short> selectionFlags() const;
    int iconSize (float proportion) const noexcept { return transform.sizeFor (proportion, getWidth()); }
    void drawBackground (juce::Graphics& g);
    void drawBackgroundImage (juce::Graphics& g);
    void drawGrid (juce::Graphics& g);
    void drawAngularDivisions (juce::Graphics& g);
    void drawAxes (juce::Graphics& g);
    void drawLegend (juce::Graphics& g);
    void drawAreas (juce::Graphics& g);
    void drawAnchors (juce::Graphics& g);
    void drawShoebox (juce::Graphics& g);
    void drawSpeakerProjections (juce::Graphics& g);
    void drawTriangulation (juce::Graphics& g);
    void drawHull (juce::Graphics& g);
    void drawSpeakersRadius (juce::Graphics& g);
    void drawSpeaker (juce::Graphics& g, const Plane::Speaker& speaker, bool highlighted);
    void drawListener (juce::Graphics& g);
    void drawMeter (juce::Graphics& g, float left, float centreY, int size, float level);
    void drawAperture (juce::Graphics& g, const Plane::Source& source);
    void drawSource (juce::Graphics& g, const Plane::Source& source);
    void drawRadiusDisc (juce::Graphics& g);
    void drawSelectionRectangle (juce::Graphics& g);
    /** The integer pixel length of one metre of the background image and radius disc (never below 1). */
    int getPainterMetreInt() const noexcept;

    bool listenerEnabled = true;
    olv::Point3Array speakerProjections;
    bool projectionsDirty = true;
    olv::Vector<Plane::Source*> sources;
    olv::Vector<Plane::Speaker*> speakers;
    olv::Vector<Plane::Area*> areas;
    olv::Vector<float> speakerDelays;
    olv::CoordinatesSnapshotList snapshots;
    int selectedSpeaker = -1;
    float speakersRadius = 1.0f;
    bool hullDirty = true;
    bool hullVisible = false;
    bool triangulationDirty = true;
    bool triangulationVisible = false;
    std::unique_ptr<juce::Drawable> greySpeakerIcon;
    bool autoZoom = false;
    juce::Path hullPath;
    olv::Point3Array hullPoints;
    juce::Colour hullColour { 0xff000000 };
    juce::Path triangulationPath;
    olv::TriangulationXY triangulation;
    juce::Colour triangulationColour { 0xff000000 };
    int cacheRenders = 0;
    bool pressedOnListener = false;
    float lastDragPosition[3] = { 0.0f, 0.0f, 0.0f };
    float mouseDownPosition[2] = { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE (PlaneComponent)
};
} // namespace kelo
