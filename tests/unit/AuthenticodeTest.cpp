// What the signature check asks of the system, and how it reads the answer.
// Wine judges a file signed with an untrusted certificate as trusted, so the
// answers are checked through the mapping as well.
#include <gtest/gtest.h>

#include "framework/Authenticode.h"
#include "framework/Module.h"

#include <softpub.h>

namespace {

TEST(Authenticode, RequestShowsNothingAndFetchesNothing) {
    WINTRUST_FILE_INFO file{};
    const WINTRUST_DATA request = fw::SignatureRequest(file);
    EXPECT_EQ(request.cbStruct, sizeof(WINTRUST_DATA));
    EXPECT_EQ(request.dwUIChoice, static_cast<DWORD>(WTD_UI_NONE));
    EXPECT_EQ(request.fdwRevocationChecks, static_cast<DWORD>(WTD_REVOKE_NONE));
    EXPECT_EQ(request.dwProvFlags, static_cast<DWORD>(WTD_CACHE_ONLY_URL_RETRIEVAL));
    EXPECT_EQ(request.dwStateAction, static_cast<DWORD>(WTD_STATEACTION_IGNORE));
    EXPECT_EQ(request.dwUnionChoice, static_cast<DWORD>(WTD_CHOICE_FILE));
    EXPECT_EQ(request.pFile, &file);
}

TEST(Authenticode, AnswersAreReadAsTrustedUnsignedOrNotTrusted) {
    const struct {
        HRESULT result;
        fw::SignatureStatus status;
    } cases[] = {
        {S_OK, fw::SignatureStatus::Trusted},
        {TRUST_E_NOSIGNATURE, fw::SignatureStatus::Unsigned},
        {TRUST_E_SUBJECT_FORM_UNKNOWN, fw::SignatureStatus::Unsigned},
        {TRUST_E_PROVIDER_UNKNOWN, fw::SignatureStatus::Unsigned},
        {CERT_E_UNTRUSTEDROOT, fw::SignatureStatus::NotTrusted},
        {TRUST_E_BAD_DIGEST, fw::SignatureStatus::NotTrusted},
        {CERT_E_EXPIRED, fw::SignatureStatus::NotTrusted},
        {TRUST_E_EXPLICIT_DISTRUST, fw::SignatureStatus::NotTrusted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::SignatureStatusOf(static_cast<LONG>(c.result)), c.status) << std::hex << c.result;
    }
}

TEST(Authenticode, UnsignedProgramIsUnsigned) {
    const fw::CSignatureCheck check = fw::VerifyFileSignature(fw::ModuleFileName(fw::kLongestPath));
    EXPECT_EQ(check.status, fw::SignatureStatus::Unsigned) << std::hex << check.result;
}

}  // namespace
