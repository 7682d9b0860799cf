#pragma once

#include <string>

#include "profile/profile_json.h"

// Reads and parses the profile file at `path`; messages begin with the path.
ParsedProfile ReadProfile(const std::string& path);
// Reads a profile from an open descriptor (standard input) to its end;
// messages begin with `name`.
ParsedProfile ReadProfileFrom(int fd, const std::string& name);

// Writes the profile to `path` as a whole or not at all: a file beside it is
// written and then renamed over it, so a reader never sees half a profile.
// The file is readable by its owner only, since a profile may hold the PDF
// password. What is not a file (a pipe, a device) is written to in place.
// Returns an empty string, or why the file was not written.
std::string WriteProfileFile(const std::string& path, const Profile& profile);
