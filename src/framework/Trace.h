// Progress lines of the lower layers (the directory walks, for one). They go
// to whatever sink the application installs at start-up, its log; tests may
// install their own. Without a sink the lines are dropped.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

// The longest line, in characters, that formatting makes.
constexpr size_t kTraceLineCapacity = 10240;

class ITraceSink {
public:
    virtual ~ITraceSink() = default;
    // Takes one finished line; may throw what writing it throws.
    virtual void TraceLine(const std::wstring& line) = 0;
};

// Installs a sink; null drops the lines again.
void SetTraceSink(ITraceSink* sink);
// Formats one line (wide printf conventions) and hands it to the sink.
void Trace(const wchar_t* format, ...);

}  // namespace fw
