// Loads never run inside a processor's block, and file reads from several
// threads under the one HRTF file lock give what serial reads give.
#include "space/hrtf/HrtfFileLock.h"
#include "space/sdif/SdifUtils.h"
#include "dsp/common/Exception.h"
#include "dsp/dsp/AudioProcessorBase.h"
#include "libsdif/sdif.h"
#include "sofa/SOFASimpleFreeFieldHRIR.h"
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A processor whose block tries to load an HRTF set.
class LoadingProcessor : public olv::AudioProcessorBase
{
public:
    // The test drives this processor with nothing connected to its outlet, so the flag is set to
    // have the block run all the same.
    LoadingProcessor() : olv::AudioProcessorBase (0, 1) { setProcessWhenNoOutletConnected (true); }
    void process (float** outputs, float**, unsigned n) override
    {
        // Recorded before the call that throws, so the test can tell that the block was really
        // entered.
        sawInside = olv::AudioProcessorBase::isInsideBlock();
        // Ones go out before the refusal; the zeros found afterwards must then come from the base
        // class clearing the failed block.
        for (unsigned i = 0; i < n; ++i)
            outputs[0][i] = 1.0f;
        Vort::refuseLoadInsideBlock();
    }
    bool sawInside = false;
};

TEST (HrtfThreads, LoadInsideADrivenBlockIsRefused)
{
    EXPECT_FALSE (olv::AudioProcessorBase::isInsideBlock());
    EXPECT_NO_THROW (Vort::refuseLoadInsideBlock());

    LoadingProcessor p;
    // The start value 5 differs from both the 1 written by the block and the expected 0, so an
    // untouched buffer would show.
    std::vector<double> out (64, 5.0);
    double* outs[] = { out.data() };
    // The exception does not leave this call. It is kept as a message until takeBlockError fetches
    // it.
    p.processWithFlags (outs, nullptr, 64, 0, 0, 0);
    EXPECT_TRUE (p.sawInside);
    std::string message;
    ASSERT_TRUE (p.takeBlockError (message));
    EXPECT_EQ (message, "HRTF sets are not loaded on the audio thread");
    for (double v : out)
        EXPECT_EQ (v, 0.0); // the failing block is silent
    // The mark ends with the block.
    EXPECT_FALSE (olv::AudioProcessorBase::isInsideBlock());
    EXPECT_NO_THROW (Vort::refuseLoadInsideBlock());
}

struct Reads
{
    std::string owner;
    int64_t table = 0;
    std::vector<double> ir;
    // The samples are compared exactly, as repeated reads of one file must give identical values.
    bool operator== (const Reads& o) const { return owner == o.owner && table == o.table && ir == o.ir; }
};

Reads readAll()
{
    Reads r;
    // Held until the return, so the SDIF and SOFA reads form one unit against the other threads.
    std::lock_guard<std::recursive_mutex> lock (Vort::hrtfFileMutex());
    const std::string sdif = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/nvt_tables.sdif";
    if (olv::SdifUtils::isSdifFile (sdif))
    {
        SdifFile* f = SdifOpen (sdif.c_str(), SdifModeRead);
        if (f != nullptr)
        {
            // The name-value tables are in the header chunks, so both header reads come before the
            // lookups.
            SdifReadFileHeader (f);
            SdifReadHeaderChunks (f);
            r.table = olv::SdifUtils::findNameValueTable (f, "HrtfInfos");
            olv::SdifUtils::getNameValue (r.owner, f, "HrtfInfos", "Owner");
        }
        SdifClose (f);
    }
    sofa::SimpleFreeFieldHRIR kemar ("/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa");
    r.ir.resize (4 * 2 * 512);
    // The whole set is read, 710 * 2 * 512 = 727040 values, but only the first 4 * 2 * 512 = 4096
    // are kept for comparison.
    std::vector<double> all (710 * 2 * 512);
    if (kemar.ReadDataIR (all.data(), 710, 2, 512))
        r.ir.assign (all.begin(), all.begin() + static_cast<long> (r.ir.size()));
    return r;
}

TEST (HrtfThreads, ReadsFromFourThreadsMatchSerialReads)
{
    const Reads serial = readAll();
    // Fixed values for the serial read keep the comparison from passing on two equally empty
    // results.
    ASSERT_EQ (serial.owner, "Lab");
    ASSERT_EQ (serial.table, 2);
    // Sized before the threads start: each thread writes its own element, and no reallocation can
    // move it.
    std::vector<Reads> results (4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back ([&results, t] {
            // Repeated passes give the threads more chances to contend for the lock; the last pass
            // is the one compared.
            for (int pass = 0; pass < 3; ++pass)
                results[t] = readAll();
        });
    // Joining first makes the results complete and visible to this thread.
    for (auto& t : threads)
        t.join();
    for (const Reads& r : results)
        EXPECT_TRUE (r == serial);
}
} // namespace
