/*
 * Ends the process through std::exit, with the status the streams return.
 */
#include <cstdlib>

#include "platform.h"
#include "standard_streams.h"

SystemPlatform::SystemPlatform(StandardStreams& streams) : streams(streams) {}

void SystemPlatform::endProcess(int status) { std::exit(streams.endingStatus(status)); }
