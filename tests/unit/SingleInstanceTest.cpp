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
    std::vector<BYTE> labelAdded;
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
BOOL WINAPI AddLabel(HANDLE*, PSID label) {
    const BYTE* bytes = static_cast<const BYTE*>(label);
    g_record.labelAdded.assign(bytes, bytes + ::GetLengthSid(label));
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
const fw::NamespaceCalls kRecordingCalls = {&CreateBoundary,  &AddSid,        &AddLabel,      &DeleteBoundary,
                                            &CreateNamespace, &OpenNamespace, &CloseNamespace};
// A system without labels for boundaries (Windows Vista).
const fw::NamespaceCalls kRecordingCallsWithoutLabels = {&CreateBoundary,  &AddSid,        nullptr,       &DeleteBoundary,
                                                         &CreateNamespace, &OpenNamespace, &CloseNamespace};

bool IsWellKnown(const std::vector<BYTE>& sid, WELL_KNOWN_SID_TYPE type) {
    return !sid.empty() && ::IsWellKnownSid(const_cast<BYTE*>(sid.data()), type);
}

// The lock's names live in a namespace whose boundary holds the
// Administrators SID and the High integrity label where the system has
// labels; where the system gives no boundary, nothing is added (Wine ends
// the process for that) and the session's names serve.
TEST(SingleInstance, ItsNamespaceIsBoundedByTheAdministratorsSidAndTheHighLabel) {
    const struct {
        const char* name;
        const fw::NamespaceCalls* calls;
        bool boundaryMade;
        DWORD createError;
        bool opened;
    } cases[] = {
        {"no boundaries on this system", &kRecordingCalls, false, 0, false},
        {"a fresh namespace", &kRecordingCalls, true, ERROR_ACCESS_DENIED, false},
        {"the namespace of a running launcher", &kRecordingCalls, true, ERROR_ALREADY_EXISTS, true},
        {"no labels on this system", &kRecordingCallsWithoutLabels, true, ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : cases) {
        fw::SetNamespaceCalls(c.calls);
        g_record = NamespaceRecord{};
        g_record.boundaryMade = c.boundaryMade;
        g_record.createError = c.createError;
        {
            const fw::CSingleInstance instance(kName);
            EXPECT_TRUE(instance.IsFirst()) << c.name;
            EXPECT_FALSE(LaterStartIsFirst()) << c.name << ": the session's names still lock";
        }
        EXPECT_EQ(IsWellKnown(g_record.labelAdded, WinHighLabelSid), c.boundaryMade && c.calls->addLabel) << c.name;
        if (c.boundaryMade) {
            EXPECT_TRUE(IsWellKnown(g_record.sidAdded, WinBuiltinAdministratorsSid)) << c.name;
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
