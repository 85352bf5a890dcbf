/*
 * Checks that setup::FailureOfCurrentException, called inside a catch-all handler, turns each kind
 * of exception a run can end with into a failure that fw::FailureLine renders as one fixed-form
 * line. COM results print in hex (0x80070005), system error codes in decimal (32, 112), and
 * failures without a path say "(no path)".
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "app/FailureLog.h"
#include "framework/FileError.h"
#include "xmlconfig/XMLFile.h"

namespace {

// Each kind of exception that can end a run, and the line it leaves.
TEST(FailureLog, EachExceptionOfTheRunGivesOneLineInTheFixedForm) {
    // Each case pairs a name for the failure message, a callable that throws, and the exact line
    // expected from it.
    const struct {
        const char* name;
        std::function<void()> fail;
        std::wstring line;
    } cases[] = {
        {"XML failure on a file",
         [] { throw XMLException(L"message", fw::CFailure::Com(L"replace", L"C:\\a.xml", E_ACCESSDENIED)); },
         L"Failed: replace C:\\a.xml: error 0x80070005."},
        {"XML save refused by the system",
         [] {
             throw XMLException(L"message", fw::CFailure::System(L"replace", L"C:\\a.xml", ERROR_SHARING_VIOLATION));
         },
         L"Failed: replace C:\\a.xml: error 32."},
        {"XML failure without detail", [] { throw XMLException(-2147467259); },
         L"Failed: XML operation (no path): error 0x80004005."},
        {"file error", [] { throw fw::CFileError(fw::CFileError::diskFull, ERROR_DISK_FULL, L"c:\\setup.log"); },
         L"Failed: access c:\\setup.log: error 112."},
        {"out of memory", [] { throw std::bad_alloc(); }, L"Failed: allocate memory (no path): error 8."},
        {"launcher path too long", [] { std::optional<std::wstring>().value(); },
         L"Failed: read the launcher path (no path): error 122."},
        {"anything else", [] { throw 7; }, L"Failed: unknown operation (no path): error 0x8000FFFF."},
    };
    for (const auto& c : cases) {
        std::wstring line;
        // The conversion runs inside catch(...) because it reads the exception currently being
        // handled; if fail() throws nothing, line stays empty and the check fails.
        try {
            c.fail();
        } catch (...) {
            line = fw::FailureLine(setup::FailureOfCurrentException());
        }
        EXPECT_EQ(line, c.line) << c.name;
    }
}

}  // namespace
