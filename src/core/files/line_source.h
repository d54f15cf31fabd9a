#pragma once
// Lines of an 8-bit text file. A line ends at LF; a CR right before the LF (or at the very end of
// the text) belongs to the line end, so files with CR LF and with LF read alike. A lone CR inside
// a line is kept. Nothing is converted: the bytes of a line, whatever the code page they were
// written in, come back exactly as they stand, so texts round-trip through the program unchanged.
// A final line end adds no empty line; an empty text has no lines.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kmx::files {

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false at the end of the source (or on a read error).
    virtual bool ReadLine(std::string& line) = 0;
    // True once every line has been read.
    virtual bool AtEnd() = 0;
    // The system's error number when reading failed, 0 otherwise.
    virtual int Error() const { return 0; }
};

// Lines of a text in memory (tests, fuzzing).
class TextLineSource final : public LineSource {
public:
    explicit TextLineSource(std::string_view text) : Text(text) {}
    bool ReadLine(std::string& line) override;
    bool AtEnd() override { return Pos >= Text.size(); }

private:
    std::string_view Text;
    std::size_t Pos = 0;
};

// Lines of a file, read in large blocks. Open() failing, or a read failing part-way, sets
// Error() to the system's error number; what was read before stays valid.
class FileLineSource final : public LineSource {
public:
    FileLineSource() = default;
    ~FileLineSource() override;
    FileLineSource(const FileLineSource&) = delete;
    FileLineSource& operator=(const FileLineSource&) = delete;

    bool Open(const std::string& fileName);
    bool ReadLine(std::string& line) override;
    bool AtEnd() override;
    int Error() const override { return ErrorNumber; }

private:
    bool Fill();

    std::FILE* File = nullptr;
    std::vector<char> Buffer;
    std::size_t Pos = 0;
    std::size_t End = 0;
    bool Eof = false;
    int ErrorNumber = 0;
};

// The system's text for an error number ("No space left on device").
std::string ErrorText(int errorNumber);

// True when a file (or anything else) of that name exists.
bool FileExists(const std::string& fileName);

// Appends the line and CR LF: every file the program writes ends its lines so.
inline void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

}  // namespace kmx::files
