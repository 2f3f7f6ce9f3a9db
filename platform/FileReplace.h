#pragma once

#include <cstddef>
#include <string>

// Writes a whole file so that a file already at that name is either replaced by the complete
// new contents or left byte for byte as it was, whatever fails on the way (a full disk, a
// read-only disk, the process ending). The contents go to a temporary file beside the target,
// which is moved over it only once it is complete; a failure removes the temporary file.
//
// A symbolic link keeps pointing where it did: the file it leads to is the one replaced. A file
// the user may not write is refused, as writing into it would be. The replaced file keeps its
// permission bits. Returns true on success; otherwise reason says why, in the system's words.
bool ReplaceFileContents(const std::string& fileName, const void* data, size_t size,
                         std::string& reason);
