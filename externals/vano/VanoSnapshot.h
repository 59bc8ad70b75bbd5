#pragma once
/** Copies of one analysis that the clocks read, and the lock-free triple
    buffer that hands them from the audio thread to the scheduler. */

#include "externals/vano/analysis/VanoAnalysis.h"

#include <atomic>

/** One reported peak. */
struct VanoRow
{
    double f;      ///< kHz
    double L;      ///< dB SPL
    double linear; ///< relative to the reference
    double LX;     ///< dB
    double WS;
};

/** What the results clock sends: counts, maximum levels, the sorted rows up
    to the list maximum and the settings taken with them. */
struct VanoResults
{
    int peakCount, spCount;
    double maxLevelDb, maxLinear;
    int spOnly;
    int rowCount; ///< count of the selected table limited to the list maximum
    double gain, transpo, shift;
    VanoRow rows[kVanoMaxPeaks];
};

/** What the report posts: counts and every row of the selected table. */
struct VanoReport
{
    int peakCount, spCount;
    int rowCount;
    VanoRow rows[kVanoMaxPeaks];
};

/** Triple-buffer indices: the writer fills `back`, then swaps it with the
    middle one and marks it fresh; the reader takes the middle one when it is
    fresh. Writer and reader never hold the same buffer. */
struct VanoTripleIndex
{
    static constexpr int kFresh = 4;
    int back = 0;                  ///< writer only
    int front = 1;                 ///< reader only
    std::atomic<int> middle { 2 }; ///< index | kFresh

    /** Writer: publishes the back buffer; returns the next one to fill. */
    void publish() noexcept { back = middle.exchange (back | kFresh, std::memory_order_acq_rel) & 3; }
    /** Reader: takes the newest published buffer; false when none is new. */
    bool take() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & kFresh) == 0)
            return false;
        front = middle.exchange (front, std::memory_order_acq_rel) & 3;
        return true;
    }
};
