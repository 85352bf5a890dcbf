#include "framework/PeImage.h"

#include <cstring>

#include "framework/FileContent.h"

namespace fw {
namespace {

// Larger files are not read whole into memory.
constexpr unsigned long long kLargestImage = 256ULL << 20;
constexpr size_t kLongestExportName = 4096;
constexpr size_t kSectionHeaderSize = 40;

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
    bool ReadName(size_t at, std::string& name) const {
        if (at >= m_bytes.size()) return false;
        const size_t end = m_bytes.find('\0', at);
        if (end == std::string::npos || end - at > kLongestExportName) return false;
        name.assign(m_bytes, at, end - at);
        return true;
    }

private:
    const std::string& m_bytes;
};

struct Section {
    DWORD virtualAddress;
    DWORD virtualSize;
    DWORD rawSize;
    DWORD rawOffset;
};

// The file offset of a relative virtual address: inside the raw data of a
// section that holds it.
bool OffsetOf(const std::vector<Section>& sections, DWORD rva, size_t& offset) {
    for (const Section& section : sections) {
        if (rva < section.virtualAddress) continue;
        const DWORD into = rva - section.virtualAddress;
        if (into >= section.rawSize || into >= (section.virtualSize ? section.virtualSize : section.rawSize)) continue;
        offset = static_cast<size_t>(section.rawOffset) + into;
        return true;
    }
    return false;
}

bool ReadExportNames(const ImageBytes& image, const std::vector<Section>& sections, DWORD exportRva,
                     std::vector<std::string>& names) {
    size_t directory = 0;
    DWORD nameCount = 0;
    DWORD namesRva = 0;
    if (!OffsetOf(sections, exportRva, directory) || !image.Read(directory + 24, nameCount) ||
        !image.Read(directory + 32, namesRva)) {
        return false;
    }
    for (DWORD index = 0; index < nameCount; ++index) {
        size_t entry = 0;
        DWORD nameRva = 0;
        size_t nameOffset = 0;
        std::string name;
        if (!OffsetOf(sections, namesRva + index * 4, entry) || !image.Read(entry, nameRva) ||
            !OffsetOf(sections, nameRva, nameOffset) || !image.ReadName(nameOffset, name)) {
            return false;
        }
        names.push_back(name);
    }
    return true;
}

}  // namespace

bool ParsePeImage(const std::string& bytes, CPeImageFacts& facts) {
    const ImageBytes image(bytes);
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

    std::vector<Section> sections(sectionCount);
    const size_t sectionTable = optionalHeader + optionalSize;
    for (size_t index = 0; index < sections.size(); ++index) {
        const size_t at = sectionTable + index * kSectionHeaderSize;
        Section& section = sections[index];
        if (!image.Read(at + 8, section.virtualSize) || !image.Read(at + 12, section.virtualAddress) ||
            !image.Read(at + 16, section.rawSize) || !image.Read(at + 20, section.rawOffset)) {
            return false;
        }
    }
    facts.exportNames.clear();
    return exportRva == 0 || ReadExportNames(image, sections, exportRva, facts.exportNames);
}

bool ReadPeImageFacts(const std::wstring& path, CPeImageFacts& facts) {
    std::string bytes;
    return ReadWholeFile(path, kLargestImage, bytes) && ParsePeImage(bytes, facts);
}

}  // namespace fw
