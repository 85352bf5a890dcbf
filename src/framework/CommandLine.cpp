#include "framework/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include "framework/Handles.h"

namespace fw {
namespace {

// What separates arguments.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Where the argument that starts at `at` ends, by the system's rules: at the
// first blank outside quotes, or at the end. A quote after an even number of
// backslashes opens or closes quotes; in a run of quotes, every third one is
// a quote of the argument and leaves the quotes, and a run that ends after
// its second one leaves them too.
size_t ArgumentEnd(const std::wstring& text, size_t at) {
    unsigned quotes = 0;
    size_t backslashes = 0;
    while (at < text.size() && !(IsBlank(text[at]) && quotes == 0)) {
        const wchar_t c = text[at++];
        if (c != L'"') {
            backslashes = c == L'\\' ? backslashes + 1 : 0;
            continue;
        }
        if (backslashes % 2 == 0) ++quotes;
        backslashes = 0;
        for (; at < text.size() && text[at] == L'"'; ++at) {
            if (++quotes == 3) quotes = 0;
        }
        if (quotes == 2) quotes = 0;
    }
    return at;
}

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
    size_t at = 0;
    for (size_t passed = 0;; ++passed) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (passed == count || at == text.size()) return text.substr(at);
        at = ArgumentEnd(text, at);
    }
}

}  // namespace fw
