// The causes of a failed standard stream that the program names itself,
// beside the errno values, which are all positive. The handles give them
// and the report of failed streams names them.
#pragma once

// Standard output is open for reading alone.
inline constexpr int outputOpenForReadingOnly = -1;
