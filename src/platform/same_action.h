#pragma once

#include <chrono>

// One action of a user's that asks a program to stop may reach it as several
// signals: a terminal's Ctrl-C reaches the whole foreground process group,
// `timeout` signals its command and then its group, `systemctl stop` every
// process of the unit, a session's end sends SIGTERM and then SIGHUP. Stop
// requests that come within this span of the previous one are one action.
constexpr std::chrono::seconds SAME_ACTION_SPAN{1};
