#pragma once
// kelo::PlaneComponent: the plane view with its sources, loudspeakers,
// selection and display data. Operations with an index do nothing for an
// index outside 0..count-1 (getters give the zero point); counts are cut to
// 0..256. Observers are told synchronously, before the repaint request.
// Thread: JUCE message thread only.

#include "gui/plane/PlaneBase.h"

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"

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
    // Loudspeakers (the parts construction needs)
    int getNumSpeakers() const override { return (int) speakers.size(); }
    const olv::Point3& getSpeakerPosition (int i) const override;
    virtual void setNumSpeakers (int n, bool notify);
    virtual void setSpeakersPositions (const olv::Point3Array& positions, bool notify);
    virtual void setSpeakersEditable (bool b, bool notify);
    const Plane::Speaker* getSpeaker (int i) const;
    /** The loudspeaker positions in index order. */
    olv::Point3Array getSpeakersPositionsArray() const;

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
    /** Re-derives the yaw or relative yaw of source i from its position by its orientation mode. */
    void updateSourceOrientation (int i, bool notify);

protected:
    bool validSource (int i) const noexcept { return i >= 0 && i < (int) sources.size(); }
    bool validSpeaker (int i) const noexcept { return i >= 0 && i < (int) speakers.size(); }
    /** Stores p as source i's position through the radius constraint rule. */
    void storeSourcePosition (int i, const olv::Point3& p);
    void updateSourceScreenPosition (int i);
    void updateSpeakerScreenPositions();
    /** The common tail of a source move. */
    void afterSourceMoved (int i, bool notify);
    void notifySourceMoved (int i);
    void updateSourcesEditableSetting();
    olv::Vector<short> selectionFlags() const;

    bool listenerEnabled = true;
    olv::Point3Array speakerProjections;
    bool projectionsDirty = true;
    olv::Vector<Plane::Source*> sources;
    olv::Vector<Plane::Speaker*> speakers;
    olv::Vector<Plane::Area*> areas;
    olv::Vector<float> speakerDelays;
    int selectedSpeaker = -1;
    float speakersRadius = 1.0f;
    bool hullDirty = true;
    bool hullVisible = false;
    bool triangulationDirty = true;
    bool triangulationVisible = false;
    std::unique_ptr<juce::Drawable> greySpeakerIcon;
    bool autoZoom = false;
    float lastDragPosition[3] = { 0.0f, 0.0f, 0.0f };
    float mouseDownPosition[2] = { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE (PlaneComponent)
};
} // namespace kelo
