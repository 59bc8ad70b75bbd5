// SdifLibraryInitOnce from two threads at once starts the library once. A
// program of its own: nothing else may initialise the library first.
#include "tests/sdif/SdifTestSupport.h"

#include <thread>

using namespace sdiftest;

TEST (SdifHeader, InitOnceRunsOnceFromTwoThreads)
{
    MessageCapture messages;
    ASSERT_FALSE (SdifLibraryIsInitialised());
    std::thread a ([] { SdifLibraryInitOnce (""); });
    std::thread b ([] { SdifLibraryInitOnce (""); });
    a.join();
    b.join();
    EXPECT_TRUE (SdifLibraryIsInitialised());
    EXPECT_EQ (messages.text(), "*Sdif* Load Coded Predefinied Types, it can be incomplete (file not found)\n");
    SdifFile* pre = SdifPredefinedTypes();
    ASSERT_NE (pre, nullptr);
    EXPECT_EQ (SdifHashTableGetNbData (pre->frameTypesTable), 27u);
    SdifLibraryInitOnce ("");
    EXPECT_EQ (SdifPredefinedTypes(), pre);
}
