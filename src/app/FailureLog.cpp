/*
 * Turns the exception being handled into a CFailure by rethrowing it and matching its type, then
 * writes that failure's line to theLog. LogCurrentFailure chains the two steps. Both logging
 * functions swallow anything thrown, so they can run inside catch blocks.
 */
#include "app/FailureLog.h"

#include <new>
#include <optional>

#include "app/Globals.h"
#include "framework/FileError.h"
#include "xmlconfig/XMLFile.h"

namespace setup {

fw::CFailure FailureOfCurrentException() {
    try {
        // Rethrows the active exception; with none active, throw; calls std::terminate.
        throw;
    } catch (const XMLException& error) {
        fw::CFailure failure = error.Failure();
        // An exception made without the detail still has its message and code.
        if (failure.operation.empty()) {
            // When the message is empty too, the generic "XML operation" names the failure, and
            // the exception's code is kept.
            failure = fw::CFailure::Com(error.Message().empty() ? L"XML operation" : error.Message(), L"",
                                        error.Code());
        }
        return failure;
    } catch (const fw::CFileError& error) {
        return fw::CFailure::System(L"access", error.FileName(), error.OsError());
    } catch (const std::bad_alloc&) {
        return fw::CFailure::System(L"allocate memory", L"", ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::bad_optional_access&) {
        // The one optional the run insists on is the launcher's own path.
        return fw::CFailure::System(L"read the launcher path", L"", ERROR_INSUFFICIENT_BUFFER);
    } catch (...) {
        // Any other exception type gets E_UNEXPECTED and no path.
        return fw::CFailure::Com(L"unknown operation", L"", E_UNEXPECTED);
    }
}

void LogFailure(const fw::CFailure& failure) noexcept {
    try {
        // Passing the text through "%s" keeps a '%' in a path or message from being read as a
        // format directive.
        theLog.Log(L"%s", fw::FailureLine(failure).c_str());
    } catch (...) {
    }
}

void LogCurrentFailure() noexcept {
    try {
        LogFailure(FailureOfCurrentException());
    } catch (...) {
    }
}

}  // namespace setup
