/*
 * Reads lines either from a string view held in memory or from a file read in blocks, and both
 * strip the LF and a CR right before it through DropLineEndCr. FileLineSource keeps Pos and End as
 * the unread window of Buffer. Fill refills that window and records end of file or the error
 * number, after which it reads no more.
 */
#include "files/line_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kmx::files {

namespace {

// 65536 bytes per fread.
constexpr std::size_t kBlockSize = 1 << 16;

// Only one CR at the very end goes, so "a\r\r" keeps one CR; the LF is already cut off here.
void DropLineEndCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool TextLineSource::ReadLine(std::string& line) {
    // A text ending in LF leaves Pos equal to its size, so it adds no empty last line.
    if (Pos >= Text.size()) return false;
    auto lf = Text.find('\n', Pos);
    auto end = lf == std::string_view::npos ? Text.size() : lf;
    line.assign(Text.substr(Pos, end - Pos));
    // Example: "a\nb" gives "a" with Pos 2, then "b" with Pos 3, then false.
    Pos = lf == std::string_view::npos ? Text.size() : lf + 1;
    DropLineEndCr(line);
    return true;
}

FileLineSource::~FileLineSource() {
    if (File) std::fclose(File);
}

bool FileLineSource::Open(const std::string& fileName) {
    // errno is cleared so an older value is not taken; when fopen fails without setting it, EIO is
    // recorded instead.
    errno = 0;
    File = std::fopen(fileName.c_str(), "rb");
    if (!File) {
        ErrorNumber = errno != 0 ? errno : EIO;
        return false;
    }
    Buffer.resize(kBlockSize);
    return true;
}

bool FileLineSource::Fill() {
    // End of file and an error both stick: once either is set, Fill never calls fread again.
    if (!File || Eof || ErrorNumber != 0) return false;
    errno = 0;
    End = std::fread(Buffer.data(), 1, Buffer.size(), File);
    Pos = 0;
    if (End == 0) {
        if (std::ferror(File))
            ErrorNumber = errno != 0 ? errno : EIO;
        else
            Eof = true;
        return false;
    }
    return true;
}

bool FileLineSource::AtEnd() {
    if (Pos < End) return false;
    // May read the next block just to learn whether anything is left.
    return !Fill();
}

bool FileLineSource::ReadLine(std::string& line) {
    line.clear();
    // The line is cleared first, so a false result leaves it empty.
    if (Pos >= End && !Fill()) return false;
    for (;;) {
        const char* begin = Buffer.data() + Pos;
        const void* lf = std::memchr(begin, '\n', End - Pos);
        if (lf) {
            const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
            line.append(begin, n);
            Pos += n + 1;
            break;
        }
        // No LF in this block: the rest joins the line and the next block goes on with it, so one
        // line may span many blocks.
        line.append(begin, End - Pos);
        Pos = End;
        if (!Fill()) {
            if (ErrorNumber != 0) return false;  // a torn line is not handed on
            break;                               // the last line has no line end
        }
    }
    // Stripping after joining also catches a CR LF split across two blocks.
    DropLineEndCr(line);
    return true;
}

std::string ErrorText(int errorNumber) {
    return std::strerror(errorNumber);
}

bool FileExists(const std::string& fileName) {
    std::error_code ec;
    // The error_code overload makes a failed query give false instead of throwing.
    return !fileName.empty() && std::filesystem::exists(fileName, ec);
}

}  // namespace kmx::files
