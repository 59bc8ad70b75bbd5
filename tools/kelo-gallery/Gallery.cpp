// kelo-gallery OUT_DIR
// Renders every built-in icon (the 22 fixed ones, the loudspeaker and the
// source in two colours and both shapes), a sheet of them all and a board of controls in each of
// the two styles to PNG files in OUT_DIR, which is created when missing.
// Needs no display. Exits with 1 when a file cannot be written.

#include "gui/components/ComponentHelpers.h"
#include "gui/components/KeloComponent.h"
#include "gui/icons/Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file for appending, so without the delete a second run
    // would put the new PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** The SVG text drawn fitted into a size x size white square. */
juce::Image renderIcon (const std::string& svg, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    // Text that gives no drawable leaves a plain white square. Otherwise a 4-pixel margin stays
    // free on each side: a 128 square fits the icon into 120 x 120.
    if (auto drawable = kelo::createDrawableFromSvgText (svg))
        drawable->drawWithin (g, juce::Rectangle<float> (4.0f, 4.0f, (float) size - 8.0f, (float) size - 8.0f),
                              juce::RectanglePlacement::centred, 1.0f);
    return image;
}

/** A board of the controls whose drawing the styles replace or keep. */
class Board : public kelo::Component
{
public:
    // Gives the controls fixed states and values, so pictures of two styles differ only by how the
    // style draws them. JUCE has to be initialised before a board is built.
    explicit Board (const std::string& style) : kelo::Component ("board " + style)
    {
        setLookAndFeelByName (style);
        on.setToggleState (true, juce::dontSendNotification);
        disabled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
        // Each range is set before its value, because a slider clamps a value to the range it has
        // at that moment.
        bar.setRange (0.0, 1.0);
        bar.setValue (0.6);
        line.setRange (0.0, 1.0);
        line.setValue (0.3);
        vertical.setRange (0.0, 1.0);
        vertical.setValue (0.7);
        smallKnob.setRange (0.0, 1.0);
        smallKnob.setValue (0.4);
        bigKnob.setRange (0.0, 1.0);
        bigKnob.setValue (0.65);
        combo.addItem ("aed", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        group.setText ("Decay Times");

        // The group goes in first, so it lies behind the controls that its frame encloses.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &group, &on, &off, &small, &disabled, &bar, &line,
                                                                            &vertical, &smallKnob, &bigKnob, &button, &combo })
            addAndMakeVisible (c);

        // The size change calls resized(), which places the children, so it comes once they are
        // all added.
        setSize (520, 300);
    }

    // Fills the whole board, so the snapshot has no transparent areas.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffd4d4d4)); }

    void resized() override
    {
        group.setBounds (4, 4, 512, 292);
        on.setBounds (16, 24, 140, 24);
        off.setBounds (16, 52, 140, 24);
        // 10 pixels tall, against 24 and 40 for the other toggles, so the drawing is seen at
        // several heights.
        small.setBounds (16, 80, 140, 10);
        disabled.setBounds (16, 96, 140, 40);
        bar.setBounds (170, 24, 200, 22);
        line.setBounds (170, 56, 200, 40);
        vertical.setBounds (390, 24, 40, 160);
        smallKnob.setBounds (170, 110, 24, 24);
        bigKnob.setBounds (210, 110, 120, 120);
        button.setBounds (16, 150, 120, 26);
        combo.setBounds (16, 190, 120, 24);
    }

private:
    juce::GroupComponent group;
    juce::ToggleButton on { "toggle on" }, off { "toggle off" }, small { "10 px" }, disabled { "disabled" };
    juce::Slider bar { juce::Slider::LinearBar, juce::Slider::TextBoxLeft };
    juce::Slider line { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Slider vertical { juce::Slider::LinearBarVertical, juce::Slider::NoTextBox };
    juce::Slider smallKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider bigKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::TextButton button { "Text button" };
    juce::ComboBox combo;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelo-gallery OUT_DIR\n";
        return 2;
    }

    // Declared before any image or component so that it is destroyed after them; JUCE's GUI
    // classes need it alive.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory, an absolute path as it stands.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! out.createDirectory())
    {
        std::cerr << "kelo-gallery: cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    std::vector<std::pair<juce::String, std::string>> icons;
    // Indexed by icon number, so the order must follow the numbering in Icons and there must be at
    // least numIcons names. The number also goes into the file name: index 4 gives
    // icon-04-search.png.
    static const char* const names[] = { "listenerFront", "listenerFrontHeadphones", "listenerTop", "listenerTopHeadphones",
                                         "search", "lockClosed", "lockOpen", "smallLockClosed", "smallLockOpen", "add",
                                         "remove", "close", "warning", "cloudUpload", "cloudDownload", "power",
                                         "circularArrow", "refresh", "zoomOut", "zoomIn", "edit", "settings" };
    for (int i = 0; i < kelo::Icons::numIcons; ++i)
        icons.push_back ({ juce::String::formatted ("icon-%02d-", i) + names[i], kelo::Icons::getIconSvgText (i) });
    icons.push_back ({ "loudspeaker-blue", kelo::Icons::getLoudspeakerSvgText ({ 0.0f, 0.3f, 1.0f, 1.0f }) });
    icons.push_back ({ "loudspeaker-red-half", kelo::Icons::getLoudspeakerSvgText ({ 1.0f, 0.0f, 0.0f, 0.5f }) });
    icons.push_back ({ "source-disc-orange", kelo::Icons::getSourceSvgText ({ 1.0f, 0.5f, 0.0f, 1.0f }, true) });
    icons.push_back ({ "source-square-green", kelo::Icons::getSourceSvgText ({ 0.0f, 0.8f, 0.2f, 0.7f }, false) });

    bool ok = true;
    const int perRow = 7;
    // The row count is rounded up: 22 + 4 = 26 pictures give (26 + 6) / 7 = 4 rows, so the sheet
    // is 896 x 512.
    juce::Image sheet (juce::Image::ARGB, perRow * 128, ((int) icons.size() + perRow - 1) / perRow * 128, true);
    juce::Graphics sheetGraphics (sheet);
    int cell = 0;

    for (const auto& [name, svg] : icons)
    {
        const auto image = renderIcon (svg, 128);
        // writePng stands left of the &&, so one failure does not keep later files from being
        // written, while ok stays false from then on.
        ok = writePng (image, out.getChildFile (name + ".png")) && ok;
        // Cells fill from left to right, then down: cell 9 lands in column 2, row 1, at (256,
        // 128).
        sheetGraphics.drawImageAt (image, (cell % perRow) * 128, (cell / perRow) * 128);
        ++cell;
    }
    ok = writePng (sheet, out.getChildFile ("icons-sheet.png")) && ok;

    for (const char* style : { "V2", "V3" })
    {
        // The board is not put on the desktop; the snapshot paints it straight into an image, so
        // no window is needed.
        Board board (style);
        ok = writePng (board.createComponentSnapshot (board.getLocalBounds()),
                       out.getChildFile (juce::String ("controls-") + style + ".png")) && ok;
    }

    if (! ok)
    {
        std::cerr << "kelo-gallery: a file could not be written in " << out.getFullPathName() << "\n";
        return 1;
    }
    // The 3 added to the icons are the sheet and the two boards.
    std::cout << "kelo-gallery: " << icons.size() + 3 << " pictures in " << out.getFullPathName() << "\n";
    return 0;
}
