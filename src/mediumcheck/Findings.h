// What a check of a medium found: one line per finding, errors for what
// breaks an installation, warnings for what looks wrong.
#pragma once

#include <string>
#include <vector>

namespace mediumcheck {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity;
    std::wstring file;  // named below the medium's root, such as brand\langs.txt
    std::wstring text;
};

class CFindings {
public:
    void Error(const std::wstring& file, const std::wstring& text) { Add(Severity::Error, file, text); }
    void Warning(const std::wstring& file, const std::wstring& text) { Add(Severity::Warning, file, text); }

    const std::vector<Finding>& All() const { return m_findings; }
    size_t Count(Severity severity) const;

private:
    void Add(Severity severity, const std::wstring& file, const std::wstring& text);

    std::vector<Finding> m_findings;
};

// "error: <file>: <text>" or "warning: <file>: <text>".
std::wstring FindingLine(const Finding& finding);
// "<N> errors, <M> warnings", each in the singular for one.
std::wstring SummaryLine(const CFindings& findings);

}  // namespace mediumcheck
