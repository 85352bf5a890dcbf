/*
 * Builds failure records and turns them into log lines.
 */
#include "framework/Failure.h"

#include "framework/Text.h"

namespace fw {

CFailure CFailure::System(const std::wstring& operation, const std::wstring& path, DWORD error) {
    return CFailure{operation, path, error, Code::SystemError};
}

CFailure CFailure::Com(const std::wstring& operation, const std::wstring& path, HRESULT hr) {
    // The HRESULT's bits are kept unchanged, so 0x80070005 prints as "error 0x80070005". A system
    // error 5 prints as "error 5".
    return CFailure{operation, path, static_cast<unsigned long>(hr), Code::HResult};
}

std::wstring FailureLine(const CFailure& failure) {
    const std::wstring path = failure.path.empty() ? L"(no path)" : failure.path;
    const wchar_t* code = failure.kind == CFailure::Code::HResult ? L"0x%08lX" : L"%lu";
    return L"Failed: " + failure.operation + L" " + path + L": error " + Format(code, failure.code) + L".";
}

}  // namespace fw
