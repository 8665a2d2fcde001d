// What every fennick program does first, before it opens any file.
#pragma once

namespace fennick {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that a file the program
// opens later cannot take their place (and receive, say, the summary meant for standard output).
// SIGXFSZ is ignored, so that a write beyond the file size limit fails with EFBIG, is reported
// like a full disk, and leaves whole lines, instead of killing the process mid-line. SIGPIPE is
// ignored for the same reason: a reader that went away (`| head`) makes a write fail with EPIPE,
// which is reported like any other failed write.
void prepareProcess();

}  // namespace fennick
