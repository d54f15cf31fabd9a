#pragma once
// The commands of kmx. A command is a handler taking the arguments after its name; main.cpp
// lists every command once in its table with its usage line and help text.

#include <string>
#include <string_view>
#include <vector>

namespace kmx::cli {

using Args = std::vector<std::string>;

struct Command {
    std::string_view Name;
    std::string_view Usage;  // the arguments after the name
    std::string_view Help;
    int (*Run)(const Args& args);
};

// plan_command.cpp
int PlanCommand(const Args& args);
// resave_command.cpp
int ResaveCommand(const Args& args);
// export_command.cpp
int ExportCommand(const Args& args);
// calibration_command.cpp
int CalibrationCommand(const Args& args);
// calibrate_command.cpp
int CalibrateCommand(const Args& args);
// run_command.cpp
int RunCommand(const Args& args);
int ProbeCommand(const Args& args);
// picture_command.cpp
int RenderCommand(const Args& args);
int RasterCommand(const Args& args);
// analyze_command.cpp
int AnalyzeCommand(const Args& args);
// recover_command.cpp
int RecoverCommand(const Args& args);
// recount_command.cpp
int RecountCommand(const Args& args);

}  // namespace kmx::cli
