#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cli/logger_result.h"

// What the tool says in its own name on standard error starts so: a line
// that names no logger is still the tool's, among other programs' lines.
inline constexpr std::string_view TOOL_PREFIX = "datalogger-cli: ";

// Begins one of the tool's lines on `err` and hands the stream on for the
// message: ToolSays(err) << "no logger is attached\n".
std::ostream& ToolSays(std::ostream& err);

// The line apply and watch print for one logger:
// "<path>\t<device ID>\t<name>\t<result>", the path where the logger was
// found, the device ID and name empty when it was never read.
std::string ResultLine(const std::string& path, const std::string& deviceId, const std::string& name,
                       const std::string& result);

// One logger's result line as apply, watch and --all print it on standard
// output: its --json line, or its ResultLine; without a newline.
std::string ResultText(const LoggerResult& result, bool json);
