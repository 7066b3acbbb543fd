#pragma once

// The station's command-line options of the window program: the rigctl
// server (--rigctl-server [ADDR:]PORT) and the radio (--rig MODEL,
// --rig-port PORT, --rig-speed BAUD).

#include "platform/cli/command_line.h"
#include "ui/station_control.h"

namespace zerbin {

void declare_station_options(cli::CommandLine& line);

// Reads them into `options`; a usage error gives its exit status, else
// CommandLine::kRun.
int read_station_options(const cli::CommandLine& line, StationOptions& options);

}  // namespace zerbin
