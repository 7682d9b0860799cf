/*
 * Builds the tool's prefix for standard error and each logger's result line, either tab-separated
 * or JSON, with the fields joined exactly as given.
 */
#include "cli/result_printer.h"

std::ostream& ToolSays(std::ostream& err) { return err << TOOL_PREFIX; }

std::string ResultLine(const std::string& path, const std::string& deviceId, const std::string& name,
                       const std::string& result) {
    return path + '\t' + deviceId + '\t' + name + '\t' + result;
}

std::string ResultText(const LoggerResult& result, bool json) {
    return json ? ResultJson(result) : ResultLine(result.path, result.deviceId, result.name, result.outcome);
}
