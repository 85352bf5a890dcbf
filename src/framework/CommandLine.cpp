#include "framework/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include "framework/Handles.h"

namespace fw {
namespace {

// What separates arguments.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> SplitArguments(const std::wstring& text) {
    // The system reads the first token as a program's name, by rules of its
    // own, and an empty line as this program's path: a stand-in name goes
    // first, and only what follows it counts.
    const std::wstring line = L"x " + text;
    int count = 0;
    const UniqueLocalMemory list(::CommandLineToArgvW(line.c_str(), &count));
    std::vector<std::wstring> arguments;
    if (!list) return arguments;
    const wchar_t* const* argv = static_cast<const wchar_t* const*>(list.Get());
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

std::wstring TextAfterArguments(const std::wstring& text, size_t count) {
    std::vector<std::wstring> wanted = SplitArguments(text);
    if (count > wanted.size()) return std::wstring();
    wanted.resize(count);
    for (size_t end = 0; end <= text.size(); ++end) {
        const bool atBoundary = end == 0 || end == text.size() || IsBlank(text[end]);
        if (!atBoundary) continue;
        if (SplitArguments(text.substr(0, end)) != wanted) continue;
        while (end < text.size() && IsBlank(text[end])) ++end;
        return text.substr(end);
    }
    return std::wstring();
}

}  // namespace fw
