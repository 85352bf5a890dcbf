// The log line that tells why an operation failed, after the operation's own
// lines: "Failed: <operation> <path>: error <n>.".
#pragma once

#include "framework/Failure.h"

namespace setup {

// What the exception being handled tells of the failure: an XML failure its
// HRESULT and file, a file error its system error and file, a lack of memory
// or a launcher path that does not fit what they are (with no path). Call
// only while an exception is being handled.
fw::CFailure FailureOfCurrentException();

// Writes the failure's line to the log. Never throws: a log that cannot take
// the line stays without it.
void LogFailure(const fw::CFailure& failure) noexcept;
// The same for the exception being handled.
void LogCurrentFailure() noexcept;

}  // namespace setup
