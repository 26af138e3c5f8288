// Files that start with a VICAR label ("LBLSIZE=..."): read from it when no
// PDS label lies beside them. No Qt here.
#pragma once

#include <cstdint>
#include <string>

#include "pdsfile.h"

// Whether a file's first bytes are a VICAR label.
bool startsWithVicarLabel(const std::string& head);

// The LBLSIZE a VICAR label states; 0 when it cannot be read.
std::int64_t VicarLabelSize(const std::string& head);

// Describes the file `d.path` from the VICAR label at its start: `head` holds
// the file's first bytes, LBLSIZE of them where the file is that long.
void DescribeVicar(FileDescription& d, const std::string& head);
