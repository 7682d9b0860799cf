#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_status.h"
#include "upgrade/stored_image.h"

// `images`: the three firmware image slots as this run loaded them, so that
// a site checks its images before a logger needs one.

// The slots --require names, separated by commas, by their files' names
// without ".bin" (noise, wind, illuminance); all three when it is not given.
// Nothing, with `error` said, for a name that is none of them.
std::optional<std::vector<const FirmwareImageSlot*>> RequiredImages(const std::optional<std::string>& names,
                                                                    std::string& error);

// One line per slot (with `json`, one JSON object per slot and line): its
// file, the folder it came from, the file's size, version, SHA-256 and the
// name its header carries, and "usable" or why not. CLI_OK when every slot
// of `required` is usable, else CLI_DIFFERS: the images are not as asked,
// as a logger that is not as its profile asks is.
CliStatus ListImages(std::ostream& out, const std::vector<const FirmwareImageSlot*>& required, bool json);
