#include "framework/PeImage.h"

#include <algorithm>
#include <cstring>

#include "framework/FileContent.h"

namespace fw {
namespace {

// Larger files are not read whole into memory.
constexpr unsigned long long kLargestImage = 256ULL << 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kExportDirectorySize = 40;

// Little-endian fields of the image, each read only where it lies whole
// inside the bytes.
class ImageBytes {
public:
    explicit ImageBytes(const std::string& bytes) : m_bytes(bytes) {}

    template <typename T>
    bool Read(size_t at, T& value) const {
        if (at > m_bytes.size() || m_bytes.size() - at < sizeof(T)) return false;
        std::memcpy(&value, m_bytes.data() + at, sizeof(T));
        return true;
    }
    size_t Size() const { return m_bytes.size(); }
    char At(size_t at) const { return m_bytes[at]; }

private:
    const std::string& m_bytes;
};

// The section table, in the ascending order of addresses that the loader
// asks for, so that the section of an address is found by halving.
class SectionTable {
public:
    bool Read(const ImageBytes& image, size_t table, WORD count) {
        if (count > kMostImageSections) return false;
        for (m_count = 0; m_count < count; ++m_count) {
            const size_t at = table + m_count * kSectionHeaderSize;
            Section& section = m_sections[m_count];
            if (!image.Read(at + 8, section.virtualSize) || !image.Read(at + 12, section.virtualAddress) ||
                !image.Read(at + 16, section.rawSize) || !image.Read(at + 20, section.rawOffset)) {
                return false;
            }
            if (m_count > 0 && section.virtualAddress <= m_sections[m_count - 1].virtualAddress) return false;
        }
        return true;
    }

    // The file offset of the relative virtual address `rva`, inside the
    // bytes and the raw data of the section that holds it, and how many
    // bytes of both follow from there.
    bool OffsetOf(const ImageBytes& image, DWORD rva, size_t& offset, size_t& available) const {
        const auto below = [](DWORD address, const Section& section) { return address < section.virtualAddress; };
        const Section* after = std::upper_bound(m_sections, m_sections + m_count, rva, below);
        if (after == m_sections) return false;
        const Section& section = *(after - 1);
        const DWORD into = rva - section.virtualAddress;
        const DWORD extent = section.virtualSize ? std::min(section.virtualSize, section.rawSize) : section.rawSize;
        const unsigned long long at = static_cast<unsigned long long>(section.rawOffset) + into;
        if (into >= extent || at >= image.Size()) return false;
        offset = static_cast<size_t>(at);
        available = std::min<size_t>(extent - into, image.Size() - offset);
        return true;
    }

private:
    struct Section {
        DWORD virtualAddress;
        DWORD virtualSize;
        DWORD rawSize;
        DWORD rawOffset;
    };

    Section m_sections[kMostImageSections];
    WORD m_count = 0;
};

enum class NameMatch { Same, Other, RunsOut };

// The name at `at`, with `available` bytes of its section, against
// `function`, compared in place up to the first byte that differs.
NameMatch CompareName(const ImageBytes& image, size_t at, size_t available, const char* function) {
    for (size_t index = 0;; ++index) {
        if (index == available) return NameMatch::RunsOut;
        if (image.At(at + index) != function[index]) return NameMatch::Other;
        if (function[index] == '\0') return NameMatch::Same;
    }
}

// Reads the names of the export directory at `exportRva` once each; tells
// whether `function` is among them.
bool ReadExportNames(const ImageBytes& image, const SectionTable& sections, DWORD exportRva, const char* function,
                     bool& exported) {
    size_t directory = 0;
    size_t available = 0;
    DWORD nameCount = 0;
    DWORD namesRva = 0;
    if (!sections.OffsetOf(image, exportRva, directory, available) || available < kExportDirectorySize ||
        !image.Read(directory + 24, nameCount) || !image.Read(directory + 32, namesRva)) {
        return false;
    }
    if (nameCount == 0) return true;
    // The table of name addresses lies whole in one section.
    size_t table = 0;
    if (!sections.OffsetOf(image, namesRva, table, available) || available / sizeof(DWORD) < nameCount) return false;
    for (DWORD index = 0; index < nameCount; ++index) {
        DWORD nameRva = 0;
        size_t name = 0;
        if (!image.Read(table + index * sizeof(DWORD), nameRva) ||
            !sections.OffsetOf(image, nameRva, name, available)) {
            return false;
        }
        if (!function) continue;
        const NameMatch match = CompareName(image, name, available, function);
        if (match == NameMatch::RunsOut) return false;
        exported = exported || match == NameMatch::Same;
    }
    return true;
}

}  // namespace

bool ParsePeImage(const std::string& bytes, const char* function, CPeImageFacts& facts) {
    const ImageBytes image(bytes);
    facts = CPeImageFacts();
    WORD dosMagic = 0;
    DWORD headerAt = 0;
    DWORD signature = 0;
    if (!image.Read(0, dosMagic) || dosMagic != IMAGE_DOS_SIGNATURE || !image.Read(0x3C, headerAt) ||
        !image.Read(headerAt, signature) || signature != IMAGE_NT_SIGNATURE) {
        return false;
    }
    const size_t fileHeader = static_cast<size_t>(headerAt) + 4;
    WORD sectionCount = 0;
    WORD optionalSize = 0;
    WORD characteristics = 0;
    WORD optionalMagic = 0;
    const size_t optionalHeader = fileHeader + 20;
    if (!image.Read(fileHeader, facts.machine) || !image.Read(fileHeader + 2, sectionCount) ||
        !image.Read(fileHeader + 16, optionalSize) || !image.Read(fileHeader + 18, characteristics) ||
        !image.Read(optionalHeader, optionalMagic)) {
        return false;
    }
    facts.isLibrary = (characteristics & IMAGE_FILE_DLL) != 0;

    // The data directories follow the fields of the optional header, which
    // are longer in a 64-bit image.
    size_t directories = 0;
    if (optionalMagic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        directories = 96;
    } else if (optionalMagic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        directories = 112;
    } else {
        return false;
    }
    DWORD directoryCount = 0;
    DWORD exportRva = 0;
    if (!image.Read(optionalHeader + directories - 4, directoryCount)) return false;
    const bool hasExportDirectory = directoryCount > IMAGE_DIRECTORY_ENTRY_EXPORT && optionalSize >= directories + 8;
    if (hasExportDirectory && !image.Read(optionalHeader + directories, exportRva)) return false;

    SectionTable sections;
    if (!sections.Read(image, optionalHeader + optionalSize, sectionCount)) return false;
    return exportRva == 0 || ReadExportNames(image, sections, exportRva, function, facts.exportsFunction);
}

bool ReadPeImageFacts(const std::wstring& path, const char* function, CPeImageFacts& facts) {
    std::string bytes;
    return ReadWholeFile(path, kLargestImage, bytes) && ParsePeImage(bytes, function, facts);
}

}  // namespace fw
