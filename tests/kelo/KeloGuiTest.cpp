// kelo tests that need a display (run under Xvfb): window peers, the
// popup menus (the OpenGL renderer: KeloOpenGLTest.cpp).

#include "gui/components/KeloComponent.h"
#include "gui/plane/PlaneComponent.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

// Puts real windows on the display and checks what depends on one: the default renderer, and menus
// that open, are dismissed and report back. The tests share no state; each shows a component,
// pumps messages so that the window and any menu get handled, and takes the component off the
// desktop at the end. Menus run asynchronously, so the menu tests watch the count of modal
// components to learn when one has opened or closed.
TEST (KeloGui, SoftwareRendererOnScreen)
{
    kelo::Component c ("panel");
    c.setSize (200, 100);
    c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    c.setVisible (true);
    kelotest::pumpMessages();

    ASSERT_NE (c.getPeer(), nullptr);
    EXPECT_EQ (c.getRenderingEngineNames(), juce::StringArray ({ "Software Renderer", "OpenGL Renderer" }));
    EXPECT_EQ (c.getRendererName(), "Software Renderer");
    c.removeFromDesktop();
}

TEST (KeloGui, PopupMenuShownAndDismissed)
{
    kelo::Component c ("panel");
    c.setLookAndFeelByName ("V3");
    c.setSize (200, 100);
    c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    c.setVisible (true);
    kelotest::pumpMessages();

    // Starts at a value no menu returns, so the 0 expected below proves that the callback ran.
    int result = -1;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&c.getLookAndFeel());
    menu.addItem (1, "one");
    menu.addItem (2, "two");
    // The callback writes to a local by reference, so the menu has to be finished before the test
    // returns.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&c), [&] (int r) { result = r; });
    kelotest::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    kelotest::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    // JUCE reports 0 when a menu closes with no item chosen.
    EXPECT_EQ (result, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    c.removeFromDesktop();
}

TEST (KeloGui, PlaneRightClickOpensViewerMenuDismissedHarmlessly)
{
    kelo::PlaneComponent plane (2, 2, 400);
    plane.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    plane.setVisible (true);
    kelotest::pumpMessages();
    // A copy, so the comparison after the menu has closed is not made against the live settings.
    const auto settingsBefore = plane.getViewerSettings();

    plane.mouseDown (kelotest::makeMouseEvent (plane, 100, 100, juce::ModifierKeys::rightButtonModifier));
    kelotest::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    kelotest::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    const auto settingsAfter = plane.getViewerSettings();
    EXPECT_EQ (settingsAfter.speakersEditable, settingsBefore.speakersEditable);
    EXPECT_EQ (settingsAfter.topView, settingsBefore.topView);

    // A menu left open when the view goes away: its late result reaches nothing.
    auto doomed = std::make_unique<kelo::PlaneComponent> (1, 0, 200);
    doomed->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    doomed->setVisible (true);
    doomed->showViewerMenu();
    kelotest::pumpMessages();
    // The view is destroyed while its menu is still open, and only then is the menu dismissed; the
    // other order would deliver the result to a live view. Nothing is asserted here: the check is
    // that the late callback runs without touching the destroyed view.
    doomed.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    kelotest::pumpMessages();
    plane.removeFromDesktop();
}
