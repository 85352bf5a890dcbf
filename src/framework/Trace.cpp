/*
 * Holds one process-wide sink pointer without owning it. Trace formats a line, cut to
 * kTraceLineCapacity characters, only while a sink is installed.
 */
#include "framework/Trace.h"

#include <cstdarg>

#include "framework/Text.h"

namespace fw {
namespace {
ITraceSink* g_sink = nullptr;
}  // namespace

void SetTraceSink(ITraceSink* sink) { g_sink = sink; }

void Trace(const wchar_t* format, ...) {
    if (!g_sink) return;
    va_list args;
    va_start(args, format);
    const std::wstring line = FormatV(kTraceLineCapacity, format, args);
    va_end(args);
    g_sink->TraceLine(line);
}

}  // namespace fw
