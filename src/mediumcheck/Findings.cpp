#include "mediumcheck/Findings.h"

#include <algorithm>

#include "framework/Text.h"

namespace mediumcheck {
namespace {

std::wstring Counted(size_t count, const wchar_t* noun) {
    return fw::Format(L"%u %s%s", static_cast<unsigned>(count), noun, count == 1 ? L"" : L"s");
}

}  // namespace

size_t CFindings::Count(Severity severity) const {
    return static_cast<size_t>(std::count_if(m_findings.begin(), m_findings.end(),
                                             [&](const Finding& finding) { return finding.severity == severity; }));
}

void CFindings::Add(Severity severity, const std::wstring& file, const std::wstring& text) {
    m_findings.push_back({severity, file, text});
}

std::wstring FindingLine(const Finding& finding) {
    return (finding.severity == Severity::Error ? L"error: " : L"warning: ") + finding.file + L": " + finding.text;
}

std::wstring SummaryLine(const CFindings& findings) {
    return Counted(findings.Count(Severity::Error), L"error") + L", " +
           Counted(findings.Count(Severity::Warning), L"warning");
}

}  // namespace mediumcheck
