#pragma once
// The control's host fixture and a recorder of what the panel of an object
// reports: the reports are what the object's listener turns into outlet
// messages, so a test sees what a message or an attribute moved in the
// panel, once per change.

#include "tests/externals/orvelverbcontrol/ControlFixture.h"

#include "gui/panel/OrvelVerbComponent.h"
#include "platform/maxhost/Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

/** Records each report of a panel as text: "tr0 2", "early start 10",
    "air 1", "direct 0 0 0 0 250 4000", "source 1", "speakers", "viewer",
    "close"; values read back from the panel's getters at report time. */
class PanelReports : public kelo::OrvelVerbComponentListener
{
public:
    explicit PanelReports (kelo::OrvelVerbComponent& p) : panel (p) { panel.addListener (this); }
    ~PanelReports() override { panel.removeListener (this); }

    std::vector<std::string> log;

    void sourceMoved (int sourceIndex) override { log.push_back ("source " + std::to_string (sourceIndex + 1)); }
    void speakersMoved() override { log.push_back ("speakers"); }
    void viewerSettingsChanged() override { log.push_back ("viewer"); }
    void closeRequested() override { log.push_back ("close"); }

    void timeStructureParameterChanged (const int& id) override
    {
        static const char* const names[] = { "gain",          "tr0",           "trl",          "trm",
                                             "trh",           "fl",            "fh",           "early start",
                                             "early end",     "early distr",   "early shape",  "early width",
                                             "cluster start", "cluster end",   "cluster distr", "reverb start",
                                             "modaldensity",  "air",           "infinite",     "airfreq" };
        const float values[] = { panel.getGain(),         panel.getTr0(),          panel.getTrl(),
                                 panel.getTrm(),          panel.getTrh(),          panel.getFl(),
                                 panel.getFh(),           panel.getEarlyStart(),   panel.getEarlyEnd(),
                                 panel.getEarlyDistr(),   panel.getEarlyShape(),   panel.getEarlyWidth(),
                                 panel.getClusterStart(), panel.getClusterEnd(),   panel.getClusterDistr(),
                                 panel.getReverbStart(),  panel.getModalDensity(), (float) panel.getRoomAirAbsorption(),
                                 (float) panel.getInfinite(), panel.getRoomAirRolloff() };
        if (id < 0 || id >= 20)
        {
            log.push_back ("unknown " + std::to_string (id));
            return;
        }
        log.push_back (std::string (names[id]) + " " + number (values[id]));
    }

    void filterChanged (const int& band) override
    {
        static const char* const names[] = { "direct", "room", "early", "cluster" };
        const olv::HLShelfParameters* blocks[] = { &panel.getDirectFilter(), &panel.getRoomFilter(),
                                                   &panel.getEarlyFilter(), &panel.getClusterFilter() };
        if (band < 0 || band >= 4)
            return;
        const olv::HLShelfParameters& b = *blocks[band];
        log.push_back (std::string (names[band]) + " " + number (b.G0) + " " + number (b.Gl) + " " + number (b.Gm)
                       + " " + number (b.Gh) + " " + number (b.fl) + " " + number (b.fh));
    }

    /** A float as "%g" writes it (six significant digits). */
    static std::string number (float v)
    {
        char text[32];
        std::snprintf (text, sizeof text, "%g", static_cast<double> (v));
        return text;
    }

private:
    kelo::OrvelVerbComponent& panel;
};

/** The control's host fixture, with the panel's reports recorded. */
class ControlPanelTest : public ControlHostTest
{
protected:
    void TearDown() override
    {
        reports.clear();
        ControlHostTest::TearDown();
    }

    /** Creates an object, drains what its creation queued, records its
        panel's reports from then on and clears the host's records. */
    t_orvelverb_control* make (const std::string& box = kBox)
    {
        t_orvelverb_control* x = create (box);
        reports.push_back (std::make_unique<PanelReports> (*x->panel));
        maxhost::test::clearRecords();
        return x;
    }

    /** The reports of the panel of the n-th object made (from 0). */
    std::vector<std::string>& reported (size_t n = 0) { return reports.at (n)->log; }

    static std::vector<std::string> bugs() { return maxhost::test::consoleTexts (Kind::Bug); }

    /** The left outlet's messages as "selector atoms" (floats "%g"). */
    static std::vector<std::string> outletTexts (t_orvelverb_control* x)
    {
        std::vector<std::string> out;
        for (const auto& m : sentOn (x, 0))
        {
            std::string t = m.selector;
            for (const t_atom& a : m.atoms)
            {
                t += ' ';
                if (a.a_type == A_FLOAT)
                    t += PanelReports::number (static_cast<float> (a.a_w.w_float)) + "f";
                else if (a.a_type == A_LONG)
                    t += std::to_string (a.a_w.w_long);
                else if (a.a_type == A_SYM)
                    t += a.a_w.w_sym->s_name;
            }
            out.push_back (t);
        }
        return out;
    }

    std::vector<std::unique_ptr<PanelReports>> reports;
};
