#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "framework/SingleInstance.h"

namespace {

constexpr wchar_t kName[] = L"SetupTests-SingleInstance";

// Whether a start on a thread of its own finds itself first.
bool LaterStartIsFirst() {
    bool first = false;
    std::thread([&first] { first = fw::CSingleInstance(kName).IsFirst(); }).join();
    return first;
}

// This thread stands in for an earlier launcher; another thread for the later one.
TEST(SingleInstance, ALaterStartIsFirstOnlyWhenNoRunningLauncherHoldsTheMutex) {
    {
        const fw::CSingleInstance earlier(kName);
        ASSERT_TRUE(earlier.IsFirst());
        EXPECT_FALSE(LaterStartIsFirst()) << "held by a running launcher";
    }
    EXPECT_TRUE(LaterStartIsFirst()) << "let go by a launcher that ended";

    // A launcher that died holding the mutex must not block every later start.
    std::unique_ptr<fw::CSingleInstance> died;
    std::thread([&died] { died = std::make_unique<fw::CSingleInstance>(kName); }).join();
    ASSERT_TRUE(died->IsFirst());
    EXPECT_TRUE(LaterStartIsFirst()) << "abandoned by a launcher that died";
}

}  // namespace
