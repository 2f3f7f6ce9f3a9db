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

// The two halves of the same replacement, for contents that someone else writes (the engine
// writing a download). TemporaryFileBeside makes an empty temporary file beside the file the
// name stands for and returns its path, or an empty text with the reason when the file may not
// be replaced or nothing can be created there. MoveIntoPlace moves a complete temporary file
// over the name with the guarantees above; on failure it removes the temporary file.
std::string TemporaryFileBeside(const std::string& fileName, std::string& reason);
bool MoveIntoPlace(const std::string& temporary, const std::string& fileName, std::string& reason);
