#include "mediumcheck/Findings.h"

#include <algorithm>

#include "framework/Text.h"

namespace mediumcheck {
namespace {

// Appends "s" unless the count is exactly one: Counted(0, L"error") gives "0 errors" and
// Counted(1, L"error") gives "1 error".
std::wstring Counted(size_t count, const wchar_t* noun) {
    return fw::Format(L"%u %s%s", static_cast<unsigned>(count), noun, count == 1 ? L"" : L"s");
}

}  // namespace

size_t CFindings::Count(Severity severity) const {
    const auto ofSeverity = [&](const Finding& finding) { return finding.GetSeverity() == severity; };
    return static_cast<size_t>(std::count_if(m_findings.begin(), m_findings.end(), ofSeverity));
}

void CFindings::Add(RuleKind kind, const std::wstring& file, const std::vector<std::wstring>& arguments) {
    AddAtLine(kind, file, 0, arguments);
}

void CFindings::AddAtLine(RuleKind kind, const std::wstring& file, size_t line,
                          const std::vector<std::wstring>& arguments) {
    const Rule& rule = RuleOf(kind);
    // The stored pointer is to a row of the rule table, which has static storage, so it stays
    // valid as long as the finding does.
    m_findings.push_back({&rule, file, line, RuleText(rule, arguments)});
}

std::wstring FindingLine(const Finding& finding) {
    return (finding.GetSeverity() == Severity::Error ? L"error: " : L"warning: ") + finding.file + L": " + finding.text;
}

std::wstring SummaryLine(const CFindings& findings) {
    return Counted(findings.Count(Severity::Error), L"error") + L", " +
           Counted(findings.Count(Severity::Warning), L"warning");
}

}  // namespace mediumcheck
