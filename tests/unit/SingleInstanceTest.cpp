#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Wine has no private namespaces: what the lock asks of the system for one
// is recorded by calls standing in for the system's.
struct NamespaceRecord {
    bool boundaryMade = false;       // what the system's boundary call answers
    DWORD createError = 0;           // the error of the namespace's creation
    std::vector<BYTE> sidAdded;
    HANDLE namespaceBoundary = nullptr;
    std::wstring alias;
    bool opened = false;
    int boundariesDeleted = 0;
};
NamespaceRecord g_record;
int g_boundary;

HANDLE WINAPI CreateBoundary(LPCWSTR, ULONG) { return g_record.boundaryMade ? &g_boundary : nullptr; }
BOOL WINAPI AddSid(HANDLE*, PSID sid) {
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    g_record.sidAdded.assign(bytes, bytes + ::GetLengthSid(sid));
    return TRUE;
}
VOID WINAPI DeleteBoundary(HANDLE) { ++g_record.boundariesDeleted; }
HANDLE WINAPI CreateNamespace(LPSECURITY_ATTRIBUTES, LPVOID boundary, LPCWSTR alias) {
    g_record.namespaceBoundary = boundary;
    g_record.alias = alias;
    ::SetLastError(g_record.createError);
    return nullptr;
}
HANDLE WINAPI OpenNamespace(LPVOID, LPCWSTR) {
    g_record.opened = true;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}
BOOLEAN WINAPI CloseNamespace(HANDLE, ULONG) { return TRUE; }
const fw::NamespaceCalls kRecordingCalls = {&CreateBoundary,  &AddSid,        &DeleteBoundary,
                                            &CreateNamespace, &OpenNamespace, &CloseNamespace};

bool IsAdministrators(const std::vector<BYTE>& sid) {
    return !sid.empty() && ::IsWellKnownSid(const_cast<BYTE*>(sid.data()), WinBuiltinAdministratorsSid);
}

// The lock's names live in a namespace whose boundary holds the
// Administrators SID; where the system gives no boundary, no SID is added
// (Wine ends the process for that) and the session's names serve.
TEST(SingleInstance, ItsNamespaceIsBoundedByTheAdministratorsSid) {
    const struct {
        const char* name;
        bool boundaryMade;
        DWORD createError;
        bool opened;
    } cases[] = {
        {"no boundaries on this system", false, 0, false},
        {"a fresh namespace", true, ERROR_ACCESS_DENIED, false},
        {"the namespace of a running launcher", true, ERROR_ALREADY_EXISTS, true},
    };
    fw::SetNamespaceCalls(&kRecordingCalls);
    for (const auto& c : cases) {
        g_record = NamespaceRecord{};
        g_record.boundaryMade = c.boundaryMade;
        g_record.createError = c.createError;
        {
            const fw::CSingleInstance instance(kName);
            EXPECT_TRUE(instance.IsFirst()) << c.name;
            EXPECT_FALSE(LaterStartIsFirst()) << c.name << ": the session's names still lock";
        }
        if (c.boundaryMade) {
            EXPECT_TRUE(IsAdministrators(g_record.sidAdded)) << c.name;
            EXPECT_EQ(g_record.namespaceBoundary, &g_boundary) << c.name;
            EXPECT_EQ(g_record.alias, kName) << c.name;
            EXPECT_EQ(g_record.boundariesDeleted, 2) << c.name << ": one per start";
        } else {
            EXPECT_TRUE(g_record.sidAdded.empty()) << c.name;
            EXPECT_EQ(g_record.namespaceBoundary, nullptr) << c.name;
        }
        EXPECT_EQ(g_record.opened, c.opened) << c.name;
    }
    fw::SetNamespaceCalls(nullptr);
}

}  // namespace
