// What a check of a medium found: one line per finding, errors for what
// breaks an installation, warnings for what looks wrong.
#pragma once

#include <string>
#include <vector>

#include "mediumcheck/Rules.h"

namespace mediumcheck {

struct Finding {
    const Rule* rule;
    std::wstring file;  // named below the medium's root, such as brand\langs.txt
    size_t line;        // the line of the file it is about; 0 for none
    std::wstring text;

    Severity GetSeverity() const { return rule->severity; }
};

class CFindings {
public:
    // A finding of the rule, its text made of `arguments`.
    void Add(RuleKind kind, const std::wstring& file, const std::vector<std::wstring>& arguments = {});
    // The same about one line of the file.
    void AddAtLine(RuleKind kind, const std::wstring& file, size_t line, const std::vector<std::wstring>& arguments);

    const std::vector<Finding>& All() const { return m_findings; }
    size_t Count(Severity severity) const;

private:
    std::vector<Finding> m_findings;
};

// "error: <file>: <text>" or "warning: <file>: <text>".
std::wstring FindingLine(const Finding& finding);
// "<N> errors, <M> warnings", each in the singular for one.
std::wstring SummaryLine(const CFindings& findings);

}  // namespace mediumcheck
