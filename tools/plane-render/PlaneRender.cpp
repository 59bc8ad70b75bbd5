// plane-render OUT.png: draws a default 400-pixel plane view (8 sources,
// 8 loudspeakers of the default layout) with the loudspeakers' convex hull
// and triangulation into a PNG file. No display needed.
#include "gui/plane/PlaneComponent.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: plane-render OUT.png\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    kelo::PlaneComponent plane (8, 8, 400);
    plane.setShowSpeakersHull (true);
    plane.setShowSpeakersTriangulation (true);
    juce::Image image (juce::Image::ARGB, plane.getWidth(), plane.getHeight(), true);
    {
        juce::Graphics g (image);
        plane.paintEntireComponent (g, true);
    }
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::fprintf (stderr, "plane-render: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
