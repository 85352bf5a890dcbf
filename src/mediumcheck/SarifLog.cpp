/*
 * Builds a SARIF log of one check run as UTF-8 JSON and writes it to its file. SarifLog puts
 * together a single run: a driver listing every rule from AllRules, one invocation with the exit
 * code and, when findings exist, one result per finding. Each result's location is a relative URI
 * under kRootBaseId, and FolderUri gives that base its absolute file: URI. CLogFile is used as
 * Create, then Commit. Each failure stores its system error in m_error, which FailureLine turns
 * into text.
 */
#include "mediumcheck/SarifLog.h"

#include <nlohmann/json.hpp>

#include "framework/Module.h"
#include "framework/Path.h"
#include "framework/SystemError.h"
#include "framework/Text.h"
#include "framework/VersionResource.h"

namespace mediumcheck {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kSchema[] = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr char kSarifVersion[] = "2.1.0";

std::string Utf8(const std::wstring& text) { return fw::Utf8Bytes(text); }

Json Message(const std::wstring& text) { return {{"text", Utf8(text)}}; }

const char* Level(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The path's UTF-8 bytes with backslashes as slashes, percent-encoded but
// for the characters a URI's path takes as they are.
std::string EncodedPath(const std::wstring& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : Utf8(path)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Letters, digits and "-._~" are kept, and so are ':' and '/'; every other UTF-8 byte is
        // percent-encoded, so "a b.dll" becomes "a%20b.dll" and 'é' (bytes C3 A9) becomes
        // "%C3%A9".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == ':' || byte == '/') {
            encoded += c;
        } else if (byte == '\\') {
            encoded += '/';
        } else {
            encoded += '%';
            // High nibble first, then low: the byte 0x20 gives "%20".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// With no dot, rfind yields npos and substr keeps the whole name; "a.b.exe" gives "a.b".
std::wstring WithoutExtension(const std::wstring& name) { return name.substr(0, name.rfind(L'.')); }

// The tool, named and versioned by the program's version resource, with every rule.
Json Driver() {
    fw::CProgramVersion version;
    const bool versioned = fw::ReadProgramVersion(version);
    // Falls back to the base name of the module's file when there is no version resource or its
    // internal name is empty.
    const std::wstring name = versioned && !version.internalName.empty()
                                  ? version.internalName
                                  : fw::BaseName(fw::ModuleFileName(fw::kLongestPath));
    Json driver = {{"name", Utf8(WithoutExtension(name))}};
    if (versioned) {
        const WORD* parts = version.fileVersion;
        driver["version"] = Utf8(fw::Format(L"%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]));
        driver["semanticVersion"] = Utf8(fw::Format(L"%u.%u.%u", parts[0], parts[1], parts[2]));
    }
    Json rules = Json::array();
    for (const Rule& rule : AllRules()) {
        rules.push_back({{"id", Utf8(rule.id)},
                         {"name", Utf8(rule.name)},
                         {"shortDescription", Message(rule.shortDescription)},
                         {"fullDescription", Message(rule.fullDescription)},
                         {"defaultConfiguration", {{"level", Level(rule.severity)}}}});
    }
    driver["rules"] = rules;
    return driver;
}

Json Result(const Finding& finding) {
    Json result = {{"ruleId", Utf8(finding.rule->id)},
                   {"ruleIndex", RuleIndex(finding.rule->kind)},
                   {"level", Level(finding.GetSeverity())},
                   {"message", Message(finding.text)}};
    // A finding about the medium as a whole has no place in it.
    if (finding.file.empty()) return result;
    Json location = {{"artifactLocation", {{"uri", RelativeUri(finding.file)}, {"uriBaseId", kRootBaseId}}}};
    // A line of 0 or less gives the location no region, so the finding points at the file alone.
    if (finding.line > 0) location["region"] = {{"startLine", finding.line}};
    result["locations"] = Json::array({{{"physicalLocation", location}}});
    return result;
}

Json Invocation(const CheckRun& run) {
    // Success means that findings exist, whatever the exit code says.
    Json invocation = {{"executionSuccessful", run.findings != nullptr}, {"exitCode", run.exitCode}};
    if (!run.findings) {
        const Json notification = {{"level", "error"}, {"message", Message(run.failure)}};
        invocation["toolExecutionNotifications"] = Json::array({notification});
    }
    return invocation;
}

}  // namespace

std::string FolderUri(const std::wstring& folder) {
    std::wstring path = folder;
    // The system's long-path forms name the same places.
    if (StartsWith(path, L"\\\\?\\UNC\\")) {
        // "\\?\UNC\server\share" loses its 8-character prefix and becomes "\\server\share".
        path = L"\\\\" + path.substr(8);
    } else if (StartsWith(path, L"\\\\?\\")) {
        // "\\?\C:\x" loses its 4-character prefix and becomes "C:\x".
        path = path.substr(4);
    }
    // A share's server is the URI's host; a drive's path starts after an empty one.
    std::string uri = StartsWith(path, L"\\\\") ? "file://" + EncodedPath(path.substr(2))
                                                : "file:///" + EncodedPath(path);
    // Without the trailing slash, a relative URI would replace the folder's last segment instead
    // of resolving below it.
    if (uri.back() != '/') uri += '/';
    return uri;
}

std::string RelativeUri(const std::wstring& name) { return EncodedPath(name); }

std::string SarifLog(const CheckRun& run) {
    Json sarifRun = {{"tool", {{"driver", Driver()}}},
                     {"invocations", Json::array({Invocation(run)})},
                     {"originalUriBaseIds", {{kRootBaseId, {{"uri", FolderUri(run.root)}}}}}};
    // No results at all says that the check did not run; an empty list, that it found nothing.
    if (run.findings) {
        Json results = Json::array();
        for (const Finding& finding : run.findings->All()) results.push_back(Result(finding));
        sarifRun["results"] = results;
    }
    const Json log = {{"$schema", kSchema}, {"version", kSarifVersion}, {"runs", Json::array({sarifRun})}};
    // The log is indented by two spaces, ends with a newline, and has invalid UTF-8 replaced
    // instead of making dump throw.
    return log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool CLogFile::Create(const std::wstring& path) {
    m_strPath = path;
    const std::wstring name = fw::BaseName(path);
    // A path ending in a separator has no base name.
    if (name.empty()) return Fail(ERROR_INVALID_NAME);
    m_folder = fw::CHeldFolder::Following(fw::FolderOf(path));
    if (!m_folder.IsHeld()) return Fail(m_folder.Error());
    // Windows refuses to rename a file over a folder or a read-only file at
    // the end; Wine takes the read-only file. Both are refused before the check.
    const DWORD attributes = fw::DirectoryListing().Attributes(path);
    // INVALID_FILE_ATTRIBUTES means there is nothing to refuse, so Create goes on.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    m_file = std::make_unique<fw::CNewFile>(m_folder, name);
    // Fail always returns false, so a failed Create returns false after it has stored the error.
    return m_file->Create(true, FILE_ATTRIBUTE_NORMAL) || Fail(::GetLastError());
}

bool CLogFile::Commit(const std::string& bytes) {
    if (m_file && m_file->Write(bytes.data(), bytes.size()) && m_file->Commit()) return true;
    // Without a file (Create failed, or an earlier Commit did), this keeps the error already
    // stored. Resetting the file means a later Commit reports that same error.
    const DWORD error = m_file ? ::GetLastError() : m_error;
    m_file.reset();
    return Fail(error);
}

bool CLogFile::Fail(DWORD error) {
    m_error = error;
    return false;
}

std::wstring CLogFile::FailureLine() const {
    const std::wstring reason = fw::SystemErrorText(m_error);
    // An empty system text leaves the line ending at "cannot be written".
    return L"error: " + m_strPath + L": cannot be written" + (reason.empty() ? L"" : L": " + reason);
}

}  // namespace mediumcheck
