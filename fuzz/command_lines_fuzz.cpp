// Any bytes as the lines of a command file: each line goes to the parameter-file interpreter on
// its own, with list sections read from the same open source, and without a header, as the
// command file executes them. Nothing may address more than the ten result lists, a section may
// never read past the end of the source, and what was read writes out and loads again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/parameter_file.h"
#include "fuzz_support.h"

using namespace kmx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::SilentPrompts prompts;
    engine::Workspace ws;
    files::TextLineSource source(text);
    std::string line;
    std::size_t lines = 0;
    while (source.ReadLine(line)) {
        files::InterpretParameterLine(ws, line, source, prompts);
        fuzz::Require(++lines <= size + 1, "every line read once");
    }
    fuzz::Require(source.AtEnd(), "the source read to its end");
    fuzz::Require(ws.MAnzWieder >= 0 && ws.MAnzWieder <= engine::MaxRepetitions,
                  "MAnzWieder within the ten lists");
    fuzz::Require(ws.ErgList[0].empty(), "ErgList[0] never used");

    const std::string once = files::ParameterFileText(ws);
    engine::Workspace again = ws;  // what the file leaves out (all mode buttons up) stays
    files::TextLineSource written(once);
    fuzz::Require(files::LoadParameterLines(again, written, prompts) == files::LoadOutcome::Loaded,
                  "a written file loads");
    fuzz::Require(files::ParameterFileText(again) == once, "write, read, write is stable");
    return 0;
}
