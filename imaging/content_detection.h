#pragma once
// Finds the reader class that recognises a file by its content.
#include <string>

#include "platform/graphic.h"

// Opens the file read-only (other programs may read it meanwhile, not write)
// and answers the first reader class whose content test accepts it, or none.
// Errors of opening the file pass to the caller.
TGraphicClass ClassFromContent(const std::string& fileName);
